"""The order in which a change reaches the disk, seen by strace on the real
programs: every rename that commits a quiz (gridwit-quiz add, the workshop's
publish) is followed by an fsync of the folder it renamed into before the
next rename, so a power cut never leaves the catalogue naming tables that
are not there."""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402

CALLS = "trace=open,openat,rename,renameat,renameat2,fsync,fdatasync,close"
SOURCE = "title: Durable\nfile: DURABLE\n" + "".join(
    "item: Answer %d\nclue: A clue for item %d\n" % (i, i) for i in range(1, 17))


def renames_without_folder_sync(log_lines):
    """The renames of an strace log (one or many processes) that no fsync of
    their target's folder follows before the same process renames again."""
    dirs = {}  # (pid, fd) -> folder opened with O_DIRECTORY
    pending = {}  # pid -> [(rename text, folder)]
    unsynced = []
    for line in log_lines:
        found = re.match(r"(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
        if not found:
            continue
        pid, call, args, result = found.group(1), found.group(2), found.group(3), int(found.group(4))
        if result < 0:
            continue
        if call in ("open", "openat") and "O_DIRECTORY" in args:
            dirs[(pid, result)] = os.path.normpath(re.search(r'"([^"]*)"', args).group(1))
        elif call == "close":
            dirs.pop((pid, int(args)), None)
        elif call.startswith("rename"):
            unsynced.extend(text for text, _ in pending.get(pid, []))
            target = re.findall(r'"([^"]*)"', args)[-1]
            pending[pid] = [(line.strip(), os.path.dirname(os.path.normpath(target)))]
        elif call in ("fsync", "fdatasync"):
            folder = dirs.get((pid, int(args)))
            pending[pid] = [(t, f) for t, f in pending.get(pid, []) if f != folder]
    for waiting in pending.values():
        unsynced.extend(text for text, _ in waiting)
    return unsynced


@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class DurableRenames(unittest.TestCase):
    def setUp(self):
        self.folder = gwweb.scratch_folder(self)
        self.data = os.path.join(self.folder, "data")
        self.log = os.path.join(self.folder, "strace.log")
        gwweb.run([gwweb.QUIZ_TOOL, "samples", self.data])

    def traced_renames(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        self.assertTrue(any("rename" in line for line in lines), "no rename was traced")
        return lines

    def test_the_quiz_tool_syncs_the_folder_after_each_rename(self):
        source = os.path.join(self.folder, "durable.quiz")
        with open(source, "w", encoding="utf-8") as f:
            f.write(SOURCE)
        for round in ("new", "replaced"):
            done = subprocess.run(["strace", "-f", "-qq", "-e", CALLS, "-o", self.log,
                                   gwweb.QUIZ_TOOL, "add", self.data, source],
                                  capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            self.assertEqual(renames_without_folder_sync(self.traced_renames()), [], round)

    def test_the_workshops_publish_syncs_the_folder_after_each_rename(self):
        server, key = wc.start_workshop(self, self.data, os.path.join(self.folder, "tmp"))
        client = wc.Workshop(server.url)
        self.assertEqual(client.open_session(key), 200)
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-e", CALLS, "-o", self.log,
                                   "-p", str(server.process.pid)], stderr=subprocess.DEVNULL)
        try:
            # strace says nothing when it has attached; a request traced
            # after the log has its first line is traced whole.
            self.assertTrue(gwweb.wait_until(lambda: self.probe_traced(client)), "strace did not attach")
            status, data = client.json("POST", "publish", {"quiz": wc.quiz_form("Durable", "DURABLE")})
            self.assertEqual(status, 200, data)
        finally:
            tracer.terminate()
            tracer.wait(timeout=gwweb.DEADLINE)
        self.assertEqual(renames_without_folder_sync(self.traced_renames()), [])

    def probe_traced(self, client):
        client.json("GET", "catalogue")
        return os.path.exists(self.log) and os.path.getsize(self.log) > 0


if __name__ == "__main__":
    unittest.main()
