"""The web server's figures, from outside, on the real binary:

- the time from connecting to the first frame, on an idle server and with
  many pages connecting at once;
- the memory of a game process (RSS and PSS from /proc/PID/smaps_rollup),
  alone and with many games at once;
- with many games at once on two CPUs (the server under taskset), the time
  from a key sent to the frame that answers it.

    /usr/bin/python3 bench/web_load.py [BUILD_DIR] [PAGES] [ROUNDS]

PAGES (64) play the scripted run of tests/web together, ROUNDS (3) times,
from several client processes on the other CPUs when there are any. Goals:
the first frame within 50 ms, at most 5 MB per game, every key within
100 ms.
"""

import asyncio
import multiprocessing
import os
import statistics
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import wire_player as wp  # noqa: E402

SERVER_CPUS = "0,1"


def memory_of(pid):
    """Rss and Pss of a process in KiB."""
    figures = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] in ("Rss:", "Pss:"):
                figures[parts[0][:-1]] = int(parts[1])
    return figures["Rss"], figures["Pss"]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def ms(seconds):
    return "%7.1f ms" % (seconds * 1000)


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%d CPUs, %s, %s" % (os.cpu_count(), model, " ".join(os.uname()[2:3]))


async def idle_first_frames(server, count):
    """One page at a time: connect, first frame, hang up."""
    times, memory = [], None
    for i in range(count):
        p = wp.Player(server.url, server.origin)
        await p.connect()
        times.append(p.connect_to_first_frame)
        if i == 0:
            await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
            memory = memory_of(server.children()[0])
        await p.close()
        await asyncio.get_running_loop().run_in_executor(None, server.wait_no_games)
    return times, memory


# The steps whose key takes the data folder's lock: the quiz opened, its
# items dealt (and shuffled when the deal comes round to the start).
FOLDER_STEPS = {"the introduction", "the board", "the next game's board"}


def page_worker(url, origin, pages, cpus, on_board, go, results):
    """One client process: `pages` pages playing whole runs; all of them
    wait on their first board until every process's pages are there."""
    if cpus:
        os.sched_setaffinity(0, cpus)

    async def everyone_on_board():
        loop = asyncio.get_running_loop()
        await loop.run_in_executor(None, on_board.wait)
        await loop.run_in_executor(None, go.wait)

    async def run():
        players = [wp.Player(url, origin) for _ in range(pages)]
        gathering = wp.Gathering(pages, everyone_on_board)

        try:
            await asyncio.gather(*(wp.play_gathered(p, gathering) for p in players))
        finally:
            await asyncio.gather(*(p.close() for p in players))
        return [(p.connect_to_first_frame, list(zip(p.latencies, p.steps))) for p in players]

    try:
        results.put(("ok", asyncio.run(run())))
    except BaseException as e:
        on_board.abort()
        go.abort()
        results.put(("failed", "%s: %s" % (type(e).__name__, e)))


def many_at_once(server, pages, processes, cpus):
    """Every page plays a whole run, spread over client processes; the game
    processes' memory is read while all of them are on their first board."""
    on_board = multiprocessing.Barrier(processes + 1)
    go = multiprocessing.Barrier(processes + 1)
    results = multiprocessing.Queue()
    shares = [pages // processes + (1 if i < pages % processes else 0) for i in range(processes)]
    workers = [multiprocessing.Process(target=page_worker,
                                       args=(server.url, server.origin, n, cpus, on_board, go, results))
               for n in shares]
    for w in workers:
        w.start()
    try:
        on_board.wait(wp.STEP_SECONDS * 4)
        children = server.children()
        wp.check(len(children) == pages, "%d game processes for %d pages" % (len(children), pages))
        memory = [memory_of(pid) for pid in children]
        server_memory = memory_of(server.pid)
        go.wait(wp.STEP_SECONDS)
    except threading.BrokenBarrierError:
        pass
    outcomes = [results.get(timeout=wp.STEP_SECONDS * 10) for _ in workers]
    for w in workers:
        w.join()
    failed = [why for status, why in outcomes if status != "ok"]
    wp.check(not failed, "pages failed: %s" % failed[:3])
    played = [page for _, pages_of in outcomes for page in pages_of]
    return played, memory, server_memory


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    others = sorted(os.sched_getaffinity(0) - {0, 1})
    if others:
        os.sched_setaffinity(0, others)

    firsts, keys, memory = [], [], []
    processes = max(1, min(8, len(others) or 1))
    with wp.scratch_folder("gw-web-bench-") as scratch:
        server = wp.Server(build, scratch, games=pages, cpus=SERVER_CPUS)
        try:
            idle, alone = asyncio.run(idle_first_frames(server, 30))
            for _ in range(rounds):
                played, per_game, server_memory = many_at_once(server, pages, processes, others)
                firsts += [first for first, _ in played]
                keys += [step for _, steps in played for step in steps]
                memory += per_game
                server.wait_no_games()
            server.check_indexes()
            wp.check(server.stop() == 0, "the server's exit status")
        finally:
            server.kill()

    print("Machine: %s" % machine())
    print("gridwit-web on CPUs %s; %d pages at once, %d rounds; the pages in %d processes on CPUs %s"
          % (SERVER_CPUS, pages, rounds, processes, ",".join(map(str, others)) or "(the same)"))
    print()
    print("%-44s %10s %10s %10s  %s" % ("", "median", "99th", "max", "goal"))
    screen = [t for t, what in keys if what not in FOLDER_STEPS]
    folder = [t for t, what in keys if what in FOLDER_STEPS]
    for name, values, goal in (
            ("connect to first frame, one page (%d)" % len(idle), idle, "50 ms"),
            ("connect to first frame, %d at once (%d)" % (pages, len(firsts)), firsts, "50 ms"),
            ("key to its frame, %d games (%d keys)" % (pages, len(keys)), [t for t, _ in keys], "100 ms"),
            ("  keys of the screen alone (%d)" % len(screen), screen, "100 ms"),
            ("  keys that take the folder's lock (%d)" % len(folder), folder, "100 ms")):
        print("%-44s %s %s %s  %s" % (name, ms(statistics.median(values)), ms(percentile(values, 99)),
                                      ms(max(values)), goal))
    print()
    rss = [r for r, _ in memory]
    pss = [p for _, p in memory]
    print("%-44s %10s %10s" % ("memory (KiB)", "RSS", "PSS"))
    print("%-44s %10d %10d" % ("a game alone, title screen", alone[0], alone[1]))
    print("%-44s %10d %10d" % ("per game, %d at once, median" % pages, statistics.median(rss), statistics.median(pss)))
    print("%-44s %10d %10d" % ("per game, %d at once, max" % pages, max(rss), max(pss)))
    print("%-44s %10d %10d" % ("the server itself, %d games running" % pages, server_memory[0], server_memory[1]))


if __name__ == "__main__":
    wp.run_main(main, "web_load")
