"""The server's processes, from outside: a game starter that dies is
replaced while its games play on (they are still counted, taken back after
a dropped connection and reaped when they end); no game process holds the
workshop's key or a teacher's session, which the server itself does hold;
a workshop request waiting for the data folder's lock holds up no page
and no game; and an ended game's folder serves the next game empty.

    processes_test.py BUILD_DIR
"""

import asyncio
import fcntl
import http.client
import json
import os
import signal
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import websockets  # noqa: E402

import wire_player as wp  # noqa: E402
import workshop_client as wc  # noqa: E402
from wire_player import check  # noqa: E402

ALL_IN_USE = "All games are in use, try again later."


async def to_menu(p):
    await p.connect()
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
    await p.press(wp.SPACE, wp.menu_settled, "the quiz menu", timed=False)
    return p.screen.attr(7, 25)


async def quit_from_menu(p, bar_attr):
    await p.press(wp.UP, wp.bar_on_quit(bar_attr), "the bar on Quit")
    await p.ws.send(wp.key_message(wp.ENTER))
    await p.wait_end()


async def refused(server):
    """The close reason of a page that finds every game taken."""
    async with websockets.connect(server.url, origin=server.origin, open_timeout=wp.STEP_SECONDS) as ws:
        try:
            await ws.send(wp.start_message())
            while True:
                await asyncio.wait_for(ws.recv(), wp.STEP_SECONDS)
        except websockets.ConnectionClosed:
            pass
        return ws.close_reason


async def take_back(server, p):
    """`p`'s game over a new connection, offering its token: the whole
    screen comes again."""
    await p.ws.close()
    p.ws = await websockets.connect(server.url, origin=server.origin, subprotocols=["gridwit-resume." + p.token],
                                    open_timeout=wp.STEP_SECONDS, compression=None, max_size=1 << 20,
                                    ping_interval=None)
    p.screen = wp.Screen()
    await p.wait_for(wp.menu_settled, "the menu again, whole")


def replaced_starter_case(build, scratch):
    server = wp.Server(build, scratch, games=2, extra=wp.OPEN_ADDRESS_LIMITS + ("--resume", "60"))
    try:
        first = server.starter()
        check(first is not None, "no game starter among %s" % wp.children_of(server.pid))

        async def run():
            a = wp.Player(server.url, server.origin)
            bar = await to_menu(a)
            [game] = server.children()
            os.kill(first, signal.SIGKILL)
            wp.wait_until(lambda: server.starter() not in (None, first), wp.STEP_SECONDS, "another starter")
            wp.wait_until(lambda: "the game starter (process %d) was ended by signal 9; starting another" % first
                          in server.stderr(), wp.STEP_SECONDS, "the server to say so")
            # The game plays on, now the server's own child, and is still
            # counted: one more game fills the server.
            check(game in wp.children_of(server.pid), "the game is not the server's child")
            await a.press(wp.DOWN, lambda s: s.attr(8, 25) == bar, "the bar on the second quiz")
            await a.press(wp.UP, lambda s: s.attr(7, 25) == bar, "the bar on the first quiz")
            b = wp.Player(server.url, server.origin)
            await to_menu(b)
            check(len(server.children()) == 2, "two games: %s" % server.children())
            reason = await refused(server)
            check(reason == ALL_IN_USE, "a third game: %r" % reason)
            # The older game's page drops and comes back with its token.
            check(a.token is not None, "no token for the first game")
            await take_back(server, a)
            check(game in server.children(), "the game taken back is another process")
            # Its end is seen: its place is free again and its folder gone.
            await quit_from_menu(a, bar)
            wp.wait_until(lambda: game not in server.children() and len(server.game_folders()) == 1,
                          wp.STEP_SECONDS, "the first game reaped (folders %s)" % server.game_folders())
            c = wp.Player(server.url, server.origin)
            bar_c = await to_menu(c)
            for p, bar_p in ((b, bar), (c, bar_c)):
                await quit_from_menu(p, bar_p)

        asyncio.run(run())
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def readable_memory(pid):
    """The bytes of every readable mapping of a process (very large ones,
    such as a sanitizer's shadow, left out); None when /proc/PID/mem
    cannot be read here."""
    chunks = []
    try:
        maps = open("/proc/%d/maps" % pid).read().splitlines()
        mem = open("/proc/%d/mem" % pid, "rb", buffering=0)
    except OSError:
        return None
    with mem:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            if fields[1][0] != "r" or end - start > 256 << 20 or (len(fields) > 5 and fields[5] == "[vvar]"):
                continue
            try:
                mem.seek(start)
                chunks.append(mem.read(end - start))
            except OSError:
                pass
    return b"".join(chunks) if chunks else None


def open_session(server, key):
    """A teacher's session: the cookie's value."""
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=wp.STEP_SECONDS)
    try:
        conn.request("POST", "/workshop/api/session", body=json.dumps({"key": key}),
                     headers={"Origin": server.origin, "Content-Type": "application/json"})
        answer = conn.getresponse()
        answer.read()
        check(answer.status == 200, "the session: %d" % answer.status)
        cookie = answer.getheader("Set-Cookie")
        return cookie.split(";")[0].split("=", 1)[1]
    finally:
        conn.close()


def secrets_case(build, scratch):
    key = "k3y-" + os.urandom(24).hex()
    key_file = os.path.join(scratch, "key")
    with open(key_file, "w") as f:
        f.write(key + "\n")
    os.chmod(key_file, 0o600)
    server = wp.Server(build, scratch, extra=wp.OPEN_ADDRESS_LIMITS + ("--workshop-key-file", key_file))
    try:
        session = open_session(server, key)

        async def run():
            p = wp.Player(server.url, server.origin)
            bar = await to_menu(p)
            [game] = server.children()
            own = readable_memory(server.pid)
            if own is None:
                print("skipped: /proc/PID/mem cannot be read here")
                return
            check(key.encode() in own, "the key is not found in the server's own memory: the search is blind")
            check(session.encode() in own, "the session is not found in the server's own memory")
            for what, pid in (("the game", game), ("the game starter", server.starter())):
                memory = readable_memory(pid)
                check(memory, "the memory of %s cannot be read" % what)
                check(key.encode() not in memory, "%s holds the workshop's key" % what)
                check(session.encode() not in memory, "%s holds a teacher's session" % what)
            print("  searched %d KiB of the game's memory, %d KiB of the server's"
                  % (len(readable_memory(game)) // 1024, len(own) // 1024))
            await quit_from_menu(p, bar)

        asyncio.run(run())
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def blocked_on(path):
    """True while some process waits for a flock on `path` (/proc/locks
    shows a waiter with "->")."""
    st = os.stat(path)
    device = "%02x:%02x:%d" % (os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)
    with open("/proc/locks") as f:
        return any("->" in line and "FLOCK" in line and device in line for line in f)


def publish_waits_case(build, scratch):
    """While a publish waits for the data folder's lock (held here), pages
    load, the workshop's page loads and a game starts: nothing of the
    server waits with it."""
    key = "k3y-" + os.urandom(24).hex()
    key_file = os.path.join(scratch, "key")
    with open(key_file, "w") as f:
        f.write(key + "\n")
    os.chmod(key_file, 0o600)
    server = wp.Server(build, scratch, extra=wp.OPEN_ADDRESS_LIMITS + ("--workshop-key-file", key_file))
    try:
        teacher = wc.Workshop(server.origin + "/")
        check(teacher.open_session(key) == 200, "no session")
        lock = os.path.join(server.data, "GW.LCK")
        held_rounds = 0
        # A round counts when everything was served while the publish still
        # waited: a very slow machine may need more than the lock's 2.5 s.
        for _ in range(3):
            answers = []
            with open(lock, "a+") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                publish = threading.Thread(target=lambda: answers.append(
                    teacher.json("POST", "publish", {"quiz": wc.quiz_form("Waiting", "WAITING")})))
                publish.start()
                wp.wait_until(lambda: blocked_on(lock) or answers, wp.STEP_SECONDS, "the publish to wait for the lock")
                for _ in range(5):
                    status, _, body = teacher.request("GET", "/", cookie=False, origin=False, csrf=False)
                    check(status == 200 and b"<html" in body.lower(), "the game's page: %d" % status)
                status, _, _ = teacher.request("GET", "/workshop", origin=False, csrf=False)
                check(status == 200, "the workshop's page: %d" % status)

                # A game starts: its own process answers the handshake. (Its
                # first frame may wait for the lock: a game reads the
                # catalogue, and readers queue behind a waiting writer.)
                # The page then drops, without waiting for a close that the
                # game, in its wait, would not answer.
                async def one_game():
                    ws = await websockets.connect(server.url, origin=server.origin, open_timeout=wp.STEP_SECONDS)
                    await ws.send(wp.start_message())
                    check(server.children(), "no game process")
                    ws.transport.abort()

                asyncio.run(one_game())
                if not answers and blocked_on(lock):
                    held_rounds += 1
                fcntl.flock(held, fcntl.LOCK_UN)
            publish.join(wp.STEP_SECONDS)
            check(answers and answers[0][0] in (200, 409), "the publish's answer: %r" % answers)
            if held_rounds:
                break
        check(held_rounds > 0, "the pages and the game waited for the publish")
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def reused_folder_case(build, scratch):
    """An ended game's working folder serves the next game empty: nothing a
    pupil's game left there is seen by the next pupil's."""
    server = wp.Server(build, scratch)
    try:
        async def run():
            a = wp.Player(server.url, server.origin)
            bar = await to_menu(a)
            [game] = server.children()
            folder = os.readlink("/proc/%d/cwd" % game)
            with open(os.path.join(folder, "LEFT.TXT"), "w") as f:
                f.write("the first pupil's\n")
            os.mkdir(os.path.join(folder, "SUB"))
            await quit_from_menu(a, bar)
            server.wait_no_games()
            root = os.path.dirname(folder)
            spares = [n for n in os.listdir(root) if n.startswith("spare.")]
            check(len(spares) == 1 and not os.listdir(os.path.join(root, spares[0])),
                  "the ended game's folder, emptied: %s" % os.listdir(root))
            b = wp.Player(server.url, server.origin)
            bar_b = await to_menu(b)
            [second] = server.children()
            reused = os.readlink("/proc/%d/cwd" % second)
            check(os.path.dirname(reused) == root and not any(n.startswith("spare.") for n in os.listdir(root)),
                  "the spare folder was not taken: %s" % os.listdir(root))
            check("LEFT.TXT" not in os.listdir(reused) and "SUB" not in os.listdir(reused),
                  "the next game sees %s" % os.listdir(reused))
            await quit_from_menu(b, bar_b)

        asyncio.run(run())
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
        check(not server.private_folders(), "the private folder is left: %s" % server.private_folders())
    finally:
        server.kill()


def main():
    build = sys.argv[1]
    with wp.scratch_folder("gw-web-processes-") as scratch:
        for c in (replaced_starter_case, secrets_case, publish_waits_case, reused_folder_case):
            folder = os.path.join(scratch, c.__name__)
            os.mkdir(folder)
            t0 = time.monotonic()
            c(build, folder)
            print("ok %s (%.1f s)" % (c.__name__, time.monotonic() - t0), flush=True)


if __name__ == "__main__":
    wp.run_main(main)
