"""The web server's figures, from outside, on the real binary:

- the time from connecting to the first frame, on an idle server and with
  many pages connecting at once, and of it the time to the handshake (which
  the game's own process answers, once the server has handed the
  connection to the game starter and the starter has forked the game);
- the memory of a game process (RSS and PSS from /proc/PID/smaps_rollup),
  alone and with many games at once;
- with many games at once on two CPUs (the server under taskset), the time
  from a key sent to the frame that answers it;
- the CPU time per game of the server, the game starter and the games.

    /usr/bin/python3 bench/web_load.py [BUILD_DIR] [PAGES] [ROUNDS]
    /usr/bin/python3 bench/web_load.py [BUILD_DIR] [PAGES] [ROUNDS] --in-step [--spread SECONDS] [--where]
    /usr/bin/python3 bench/web_load.py [BUILD_DIR] [LOADS] [ROUNDS] --publish-waits

PAGES (64) play the scripted run of tests/web together, ROUNDS (3) times,
from several client processes on the other CPUs when there are any. Goals:
the first frame within 50 ms, at most 5 MB per game, every key within
100 ms.

With --in-step every page takes each step of a short run (connect, title,
menu, a quiz, set-up, deal, board, back to the menu, Quit) at the same
moment as every other page, as a class does when the teacher says "go";
all of them play the first quiz. Goals at 1,000 pages: every game ends,
none sees "Quiz In Use", every index passes gwdb check and the catalogue
holds the quiz's place as the last deal left it; keys that take the data
folder's lock within 100 ms and keys of the screen alone within 20 ms at
the 99th percentile; the first frame within 300 ms at the 99th percentile
with all connecting at once; at most 0.25 MiB PSS per game. With --spread
the pages connect one after another over SECONDS instead, take each step as
soon as their screen is there, meet only on their board (where the memory
is read) and go on from there in the same turns: goals at 5,000 pages over
a few seconds: every game ends, lock keys within 100 ms, the first frame
within 500 ms, 0.25 MiB PSS per game. The server needs a process per game:
run it where the limits allow (ulimit -u). With --where as well, the server
runs with bench/lock_times.c preloaded, and the figures say where the time
goes: how long the data folder's lock was waited for and held, shared and
alone, and the fsyncs and the game starter's forks.

With --publish-waits, LOADS (50) loads of the game's page and ten new games,
one at a time, while a workshop publish waits 2 s for the data folder's
lock, which the benchmark holds, and the same on an idle server, ROUNDS
times: a page load within 50 ms at the 99th percentile.
"""
import asyncio
import multiprocessing
import os
import statistics
import subprocess
import sys
import threading
import time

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


def cpu_seconds(pid):
    """(own, of its reaped children) CPU seconds of a process, user and system."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick, (int(fields[13]) + int(fields[14])) / tick


def cpu_times(server):
    """The CPU seconds of the server and of the game starter, as
    cpu_seconds gives them (a server that forks its games itself: none of
    its own for a starter, its reaped children as the starter's)."""
    starter = server.starter()
    if starter is None:
        own, children = cpu_seconds(server.pid)
        return (own, 0.0), (0.0, children)
    return cpu_seconds(server.pid), cpu_seconds(starter)


def cpu_report(server, pages, before):
    """The CPU time of the server, the game starter and the games (which
    the starter reaps) since `before` (None: since they started)."""
    now = cpu_times(server)
    (server_own, _), (starter_own, games) = now
    if before:
        (b_server, _), (b_starter, b_games) = before
        server_own, starter_own, games = server_own - b_server, starter_own - b_starter, games - b_games
    print("CPU per game: the server %.2f ms, the game starter %.2f ms, the game itself %.2f ms (%d games)"
          % (server_own * 1000 / pages, starter_own * 1000 / pages, games * 1000 / pages, pages))
    return now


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


def page_worker(url, origin, pages, cpus, on_board, go, results, spread=0.0, first_index=0, all_pages=1):
    """One client process: `pages` pages playing whole runs; all of them
    wait on their first board until every process's pages are there. With
    `spread`, the pages of every process connect one after another, evenly
    over that many seconds."""
    if cpus:
        os.sched_setaffinity(0, cpus)

    async def everyone_on_board():
        loop = asyncio.get_running_loop()
        await loop.run_in_executor(None, on_board.wait)
        await loop.run_in_executor(None, go.wait)

    async def run():
        players = [wp.Player(url, origin) for _ in range(pages)]
        gathering = wp.Gathering(pages, everyone_on_board)

        async def one(i, p):
            await asyncio.sleep(spread * (first_index + i) / all_pages)
            await wp.play_gathered(p, gathering)

        try:
            await asyncio.gather(*(one(i, p) for i, p in enumerate(players)))
        finally:
            await asyncio.gather(*(p.close() for p in players))
        return [(p.connect_to_first_frame, list(zip(p.latencies, p.steps)), p.connect_to_open) for p in players]

    try:
        results.put(("ok", asyncio.run(run())))
    except BaseException as e:
        on_board.abort()
        go.abort()
        results.put(("failed", "%s: %s" % (type(e).__name__, e)))


def many_at_once(server, pages, processes, cpus, spread=0.0):
    """Every page plays a whole run, spread over client processes; the game
    processes' memory is read while all of them are on their first board."""
    on_board = multiprocessing.Barrier(processes + 1)
    go = multiprocessing.Barrier(processes + 1)
    results = multiprocessing.Queue()
    shares = [pages // processes + (1 if i < pages % processes else 0) for i in range(processes)]
    # The pages connect in turns across the processes: page k of all of
    # them at k * spread / pages.
    firsts = [sum(shares[:i]) for i in range(processes)]
    workers = [multiprocessing.Process(target=page_worker,
                                       args=(server.url, server.origin, n, cpus, on_board, go, results,
                                             spread, first, pages))
               for n, first in zip(shares, firsts)]
    for w in workers:
        w.start()
    try:
        on_board.wait(wp.STEP_SECONDS * 4 + spread)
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


# ------------------------------------------------------------ in step


IN_USE = "Quiz In Use"
# The keys of the in-step run that take the data folder's lock: the quiz
# opened (shared), its items dealt (alone) and Quit's write-back (alone).
IN_STEP_FOLDER_STEPS = {"the introduction", "the board", "the end"}


class Lockstep:
    """Every page of every client process arrives at each step before any
    of them takes it: the pages of one process gather in its event loop,
    the last of them meets the other processes at a barrier."""

    def __init__(self, pages, barrier):
        self.pages, self.barrier = pages, barrier
        self.arrived = 0
        self.released = asyncio.Event()
        self.failed = None

    async def step(self):
        if self.failed is not None:
            raise self.failed
        released = self.released
        self.arrived += 1
        if self.arrived == self.pages:
            self.arrived = 0
            self.released = asyncio.Event()
            try:
                await asyncio.get_running_loop().run_in_executor(None, self.barrier.wait, wp.STEP_SECONDS * 4)
            except threading.BrokenBarrierError:
                self.failed = wp.Failure("another client process failed")
            released.set()
        await asyncio.wait_for(released.wait(), wp.STEP_SECONDS * 8)
        if self.failed is not None:
            raise self.failed

    def give_up(self, error):
        if self.failed is None:
            self.failed = wp.Failure("another page failed: %s" % error)
        self.barrier.abort()
        self.released.set()


def never_in_use(condition):
    """The condition, failing at once when the screen says the quiz is in use."""
    def check(s):
        wp.check(IN_USE not in s.text(), "the game said \"Quiz In Use\":\n" + s.text())
        return condition(s)
    return check


async def in_step_run(p, lockstep):
    """One page's run, every key sent when every page is ready to send it."""
    await lockstep.step()
    await p.connect()
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")

    async def press(code, condition, what, timed=True):
        await lockstep.step()
        await p.press(code, never_in_use(condition), what, timed)

    # The title screen looks for a key between copies of its title, 50 ms
    # apart by design: that key's time is not the server's.
    await press(wp.SPACE, wp.menu_settled, "the quiz menu", timed=False)
    bar_attr = p.screen.attr(7, 25)
    await press(wp.ENTER, lambda s: s.has("Press Any Key To Continue..."), "the introduction")
    await press(wp.SPACE, lambda s: s.has("Name Of Player 1") and s.cursor[:2] == (6, 42), "the set-up screen")
    for i, c in enumerate("Ann"):
        await press(ord(c), wp.field_shows(6, 42, "Ann"[:i + 1]), "a name typed")
    await press(wp.ENTER, wp.cursor_at(8, 42), "the second name field")
    for i, c in enumerate("Bob"):
        await press(ord(c), wp.field_shows(8, 42, "Bob"[:i + 1]), "a name typed")
    await press(wp.ENTER, wp.cursor_at(10, 39), "the help list field")
    await press(wp.ENTER, wp.cursor_at(12, 53), "the clues field")
    await press(ord("n"), lambda s: wp.cursor_at(14, 44)(s) and s.row(12)[53] == "N", "all clue lines at once")
    await press(wp.ENTER, lambda s: wp.board_edge(s) and "High Score" in s.row(23) and wp.turn_of(1)(s),
                "the board")
    cursor_attr = p.screen.attr(*wp.block_corner(1))
    await lockstep.step()  # the memory is read here, every game on its board
    for key, block in ((wp.RIGHT, 2), (wp.DOWN, 6), (wp.LEFT, 5), (wp.UP, 1)):
        await press(key, wp.cursor_on(block, cursor_attr), "the cursor on block %d" % block)
    await press(wp.ESC, wp.menu_settled, "the quiz menu again")
    await press(wp.UP, wp.bar_on_quit(bar_attr), "the bar on Quit")
    await lockstep.step()
    t0 = time.monotonic()
    await p.ws.send(wp.key_message(wp.ENTER))
    await p.wait_end()
    p.latencies.append(time.monotonic() - t0)
    p.steps.append("the end")


# The steps at which the pages of the in-step run wait for each other: up to
# the one where all of them are on their board (connect, menu, quiz, set-up,
# two names of three letters, four fields and the deal, the board), and in
# all (then four moves, the menu, the bar on Quit, Quit).
IN_STEP_STEPS_TO_BOARD = 1 + 1 + 1 + 1 + 6 + 5 + 1
IN_STEP_STEPS = IN_STEP_STEPS_TO_BOARD + 4 + 1 + 1 + 1


class SpreadSteps:
    """The steps of one page of a spread run: it connects `delay` seconds
    after the start, takes every step as soon as its screen is there, and
    meets every other page only on its board, twice: when all are there
    (their memory is read) and to go on, `delay` seconds after which it
    plays on."""

    def __init__(self, lockstep, delay):
        self.lockstep, self.delay, self.taken = lockstep, delay, 0

    async def step(self):
        self.taken += 1
        if self.taken == 1:
            await asyncio.sleep(self.delay)
        elif self.taken == IN_STEP_STEPS_TO_BOARD + 1:
            await self.lockstep.step()
            await self.lockstep.step()
            # And on from the board in the same turns.
            await asyncio.sleep(self.delay)

    def give_up(self, error):
        self.lockstep.give_up(error)


def in_step_worker(url, origin, pages, cpus, barrier, results, spread=0.0, first_index=0, all_pages=1):
    """One client process of the in-step run; with `spread`, of the spread
    run, the pages of every process connecting in turns over that many
    seconds."""
    if cpus:
        os.sched_setaffinity(0, cpus)

    async def run():
        lockstep = Lockstep(pages, barrier)
        players = [wp.Player(url, origin) for _ in range(pages)]

        async def one(i, p):
            steps = SpreadSteps(lockstep, spread * (first_index + i) / all_pages) if spread else lockstep
            try:
                await in_step_run(p, steps)
            except BaseException as e:
                lockstep.give_up(e)
                raise

        try:
            await asyncio.gather(*(one(i, p) for i, p in enumerate(players)))
        finally:
            await asyncio.gather(*(p.close() for p in players))
        return [(p.connect_to_first_frame, list(zip(p.latencies, p.steps)), p.connect_to_open) for p in players]

    try:
        results.put(("ok", asyncio.run(run())))
    except BaseException as e:
        barrier.abort()
        results.put(("failed", "%s: %s" % (type(e).__name__, e)))


def in_step(server, pages, processes, cpus, spread=0.0):
    """Every page plays the in-step run (or with `spread`, the spread run);
    the game processes' memory is read while all of them are on their
    board."""
    barrier = multiprocessing.Barrier(processes + 1)
    results = multiprocessing.Queue()
    shares = [pages // processes + (1 if i < pages % processes else 0) for i in range(processes)]
    firsts = [sum(shares[:i]) for i in range(processes)]
    workers = [multiprocessing.Process(target=in_step_worker,
                                       args=(server.url, server.origin, n, cpus, barrier, results, spread, first,
                                             pages))
               for n, first in zip(shares, firsts)]
    for w in workers:
        w.start()
    memory, server_memory = [], (0, 0)
    try:
        for step in range(1 if spread else IN_STEP_STEPS_TO_BOARD):
            barrier.wait(wp.STEP_SECONDS * 4 + spread)
        children = server.children()
        wp.check(len(children) == pages, "%d game processes for %d pages" % (len(children), pages))
        memory = [memory_of(pid) for pid in children]
        server_memory = memory_of(server.pid)
        for step in range(1 if spread else IN_STEP_STEPS - IN_STEP_STEPS_TO_BOARD):
            barrier.wait(wp.STEP_SECONDS * 4)
    except threading.BrokenBarrierError:
        pass  # every process is past its last step, or one failed
    outcomes = [results.get(timeout=wp.STEP_SECONDS * 10) for _ in workers]
    for w in workers:
        w.join()
    failed = [why for status, why in outcomes if status != "ok"]
    wp.check(not failed, "pages failed: %s" % failed[:3])
    played = [page for _, pages_of in outcomes for page in pages_of]
    return played, memory, server_memory


def first_quiz(server):
    """FILENAME and catalogue record index of the quiz the menu lists first."""
    return server.quizzes_in_menu_order()[0]


def start_server(build, scratch, pages, where, extra=None):
    """The server on CPUs 0 and 1; with `where`, with bench/lock_times.c
    preloaded, recording into the file named second."""
    times = os.path.join(scratch, "lock-times")
    if where:
        shim = os.path.join(scratch, "lock_times.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(HERE, "lock_times.c"), "-ldl"],
                       check=True)
        os.environ.update(LD_PRELOAD=shim, LOCK_TIMES_FILE=times)
    if extra is None:
        # One client address for every page: its shares as large as the run.
        extra = ("--per-address-connections", "1000", "--per-address-games", str(max(1000, pages)),
                 "--per-address-starts", "10000")
    try:
        return wp.Server(build, scratch, games=pages, cpus=SERVER_CPUS, extra=extra), times
    finally:
        os.environ.pop("LD_PRELOAD", None)
        os.environ.pop("LOCK_TIMES_FILE", None)


def in_step_main(build, pages, rounds, others, processes, where, spread=0.0):
    firsts, opens, keys, memory, alone, places = [], [], [], [], None, []
    with wp.scratch_folder("gw-web-bench-") as scratch:
        server, times = start_server(build, scratch, pages, where)
        try:
            quiz, record = first_quiz(server)
            _, alone = asyncio.run(idle_first_frames(server, 1))
            server.wait_no_games()
            before = cpu_times(server)
            for r in range(rounds):
                played, per_game, server_memory = in_step(server, pages, processes, others, spread)
                firsts += [first for first, *_ in played]
                opens += [opened for *_, opened in played]
                keys += [step for _, steps, _ in played for step in steps]
                memory += per_game
                server.wait_no_games()
                order = wp.live_order(os.path.join(server.data, quiz + "1.DBF"))
                want = wp.expected_next_item(order, pages * (r + 1))
                got = int(server.next_items()[record] or "0")
                if got != want:
                    places.append("after round %d NEXT_ITEM of %s is %d, the deals left it at %d"
                                  % (r + 1, quiz, got, want))
            cpu_report(server, pages * rounds, before)
            indexes = server.check_indexes()
            wp.check(server.stop() == 0, "the server's exit status")
        finally:
            server.kill()
        if where:
            where_the_time_goes(times, pages)
            print()

    print("Machine: %s; load average %s" % (machine(), load_average()))
    how = "connecting one after another over %g s" % spread if spread else "in step"
    print("gridwit-web on CPUs %s; %d pages %s, %d rounds, on %s; the pages in %d processes on CPUs %s"
          % (SERVER_CPUS, pages, how, rounds, quiz, processes, ",".join(map(str, others)) or "(the same)"))
    print("every game ended, none said \"Quiz In Use\", %d indexes passed gwdb check" % indexes)
    print("the quiz's place in the catalogue: %s" % ("as the last deal left it" if not places
                                                     else "LOST: " + "; ".join(places)))
    print()
    print("%-50s %10s %10s %10s  %s" % ("", "median", "99th", "max", "goal (99th)"))
    rows = [("connect to first frame, %d %s (%d)" % (pages, "spread" if spread else "at once", len(firsts)), firsts,
             "500 ms" if spread else "300 ms"),
            ("  of it, to the handshake (the game's process)", opens, ""),
            ("  of it, the handshake to the first frame", [f - o for f, o in zip(firsts, opens)], "")]
    screen = [t for t, what in keys if what not in IN_STEP_FOLDER_STEPS]
    rows.append(("keys of the screen alone (%d)" % len(screen), screen, "20 ms"))
    for what, name in (("the introduction", "opening the quiz"), ("the board", "the deal"),
                       ("the end", "Quit's write-back")):
        values = [t for t, w in keys if w == what]
        rows.append(("keys that take the lock: %s (%d)" % (name, len(values)), values, "100 ms"))
    folder = [t for t, what in keys if what in IN_STEP_FOLDER_STEPS]
    rows.append(("keys that take the lock, all (%d)" % len(folder), folder, "100 ms"))
    for name, values, goal in rows:
        print("%-50s %s %s %s  %s" % (name, ms(statistics.median(values)), ms(percentile(values, 99)),
                                      ms(max(values)), goal))
    print()
    rss = [r for r, _ in memory]
    pss = [p for _, p in memory]
    print("%-44s %10s %10s" % ("memory (KiB)", "RSS", "PSS"))
    print("%-44s %10d %10d" % ("a game alone, title screen", alone[0], alone[1]))
    print("%-44s %10d %10d" % ("per game, %d on the board, median" % pages, statistics.median(rss),
                               statistics.median(pss)))
    print("%-44s %10d %10d  goal: PSS 256" % ("per game, %d on the board, max" % pages, max(rss), max(pss)))
    print("%-44s %10d %10d" % ("all games, %d on the board, sum" % pages, sum(rss) // rounds, sum(pss) // rounds))
    print("%-44s %10d %10d" % ("the server itself, %d games running" % pages, server_memory[0], server_memory[1]))


def where_the_time_goes(path, pages):
    """The figures that bench/lock_times.c recorded in the server and its
    games: the folder's lock per kind, the turnstile, fsyncs and forks."""
    locks, syncs, forks = {}, {}, []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "lock":
                locks.setdefault((parts[1], parts[2]), []).append((int(parts[3]), int(parts[4])))
            elif parts[0] == "fsync":
                name = parts[1].upper()
                kind = "index" if name.endswith(".NTX") or ".NTX" in name else "other"
                syncs.setdefault(kind, []).append(int(parts[2]))
            elif parts[0] == "fork":
                forks.append(int(parts[1]))

    def row(name, values):
        values = [v / 1e6 for v in values]
        print("%-50s %6d %s %s %s %8.0f ms" % (name, len(values), ms(statistics.median(values)),
                                                ms(percentile(values, 99)), ms(max(values)), sum(values) * 1000))

    print()
    print("Where the time goes (bench/lock_times.c in the server and its games), %d pages:" % pages)
    print("%-50s %6s %10s %10s %10s %11s" % ("", "count", "median", "99th", "max", "total"))
    for (name, kind), pairs in sorted(locks.items()):
        row("%s %s: waited" % (name, kind), [w for w, _ in pairs])
        row("%s %s: held" % (name, kind), [h for _, h in pairs])
    for kind, values in sorted(syncs.items()):
        row("fsync of %s files" % kind, values)
    if forks:
        row("fork of a game by the game starter", forks)


def blocked_on(path):
    """True while some process waits for a flock on `path` (/proc/locks)."""
    st = os.stat(path)
    device = "%02x:%02x:%d" % (os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)
    with open("/proc/locks") as f:
        return any("->" in line and "FLOCK" in line and device in line for line in f)


def page_loads(teacher, count):
    """The times of `count` loads of the game's page, each on a connection
    of its own."""
    times = []
    for _ in range(count):
        t0 = time.monotonic()
        status, _, _ = teacher.request("GET", "/", cookie=False, origin=False, csrf=False)
        times.append(time.monotonic() - t0)
        wp.check(status == 200, "the game's page: %d" % status)
    return times


def new_games(server, count):
    """(to the handshake, to the first frame) of `count` games, one after
    another, each closed at once."""
    async def run():
        figures = []
        for _ in range(count):
            p = wp.Player(server.url, server.origin)
            await p.connect()
            figures.append((p.connect_to_open, p.connect_to_first_frame))
            p.ws.transport.abort()
        return figures
    return asyncio.run(run())


def publish_waits_main(build, pages, rounds):
    """Page loads and new games while a workshop publish waits 2 s for the
    data folder's lock (held here), beside the same on an idle server."""
    import fcntl
    import workshop_client as wc
    key = "bench-" + os.urandom(24).hex()
    idle_loads, idle_games, loads, games, answers = [], [], [], [], []
    with wp.scratch_folder("gw-web-bench-") as scratch:
        key_file = os.path.join(scratch, "key")
        with open(key_file, "w") as f:
            f.write(key + "\n")
        os.chmod(key_file, 0o600)
        server, _ = start_server(build, scratch, 64, False,
                                 extra=wp.OPEN_ADDRESS_LIMITS + ("--workshop-key-file", key_file))
        try:
            teacher = wc.Workshop(server.origin + "/")
            wp.check(teacher.open_session(key) == 200, "no workshop session")
            lock = os.path.join(server.data, "GW.LCK")
            for r in range(rounds):
                idle_loads += page_loads(teacher, pages)
                idle_games += new_games(server, 10)
                server.wait_no_games()
                with open(lock, "a+") as held:
                    fcntl.flock(held, fcntl.LOCK_EX)
                    t0 = time.monotonic()
                    publish = threading.Thread(target=lambda: answers.append(teacher.json(
                        "POST", "publish", {"quiz": wc.quiz_form("Waiting", "WAITING%d" % r)})))
                    publish.start()
                    wp.wait_until(lambda: blocked_on(lock), wp.STEP_SECONDS, "the publish to wait")
                    loads += page_loads(teacher, pages)
                    games += new_games(server, 10)
                    wp.check(blocked_on(lock), "the publish stopped waiting before the loads were done")
                    while time.monotonic() - t0 < 2.0:
                        time.sleep(0.05)
                    fcntl.flock(held, fcntl.LOCK_UN)
                publish.join(wp.STEP_SECONDS)
                server.wait_no_games()
            wp.check(server.stop() == 0, "the server's exit status")
        finally:
            server.kill()
    print("Machine: %s; load average %s" % (machine(), load_average()))
    print("gridwit-web on CPUs %s; %d rounds of %d page loads and 10 new games, one at a time, with a workshop"
          " publish waiting 2 s for the data folder's lock (held by the benchmark) and without; the publishes"
          " answered %s" % (SERVER_CPUS, rounds, pages, sorted(set(a[0] for a in answers))))
    print()
    print("%-50s %10s %10s %10s  %s" % ("", "median", "99th", "max", "goal (99th)"))
    for name, values, goal in (
            ("page load, idle (%d)" % len(idle_loads), idle_loads, ""),
            ("page load, a publish waiting (%d)" % len(loads), loads, "50 ms"),
            ("new game to its handshake, idle (%d)" % len(idle_games), [o for o, _ in idle_games], ""),
            ("new game to its handshake, a publish waiting", [o for o, _ in games], ""),
            ("new game to its first frame, idle", [f for _, f in idle_games], ""),
            ("new game to its first frame, a publish waiting", [f for _, f in games], "")):
        print("%-50s %s %s %s  %s" % (name, ms(statistics.median(values)), ms(percentile(values, 99)),
                                      ms(max(values)), goal))


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    flags = ("--in-step", "--where", "--publish-waits")
    spread = 0.0
    if "--spread" in sys.argv:
        at = sys.argv.index("--spread")
        spread = float(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    args = [a for a in sys.argv[1:] if a not in flags]
    build = args[0] if len(args) > 0 else os.path.join(HERE, "..", "build")
    pages = int(args[1]) if len(args) > 1 else 64
    rounds = int(args[2]) if len(args) > 2 else 3
    others = sorted(os.sched_getaffinity(0) - {0, 1})
    if others:
        os.sched_setaffinity(0, others)
    if "--in-step" in sys.argv[1:]:
        in_step_main(build, pages, rounds, others, max(1, min(12, len(others) or 1)), "--where" in sys.argv[1:],
                     spread)
        return
    if "--publish-waits" in sys.argv[1:]:
        publish_waits_main(build, pages, rounds)
        return
    if others:
        os.sched_setaffinity(0, others)

    firsts, opens, keys, memory = [], [], [], []
    processes = max(1, min(8, len(others) or 1))
    where = "--where" in sys.argv[1:]
    with wp.scratch_folder("gw-web-bench-") as scratch:
        server, times = start_server(build, scratch, pages, where)
        try:
            idle, alone = asyncio.run(idle_first_frames(server, 30))
            server.wait_no_games()
            before = cpu_times(server)
            for _ in range(rounds):
                played, per_game, server_memory = many_at_once(server, pages, processes, others, spread)
                firsts += [first for first, *_ in played]
                opens += [opened for *_, opened in played]
                keys += [step for _, steps, _ in played for step in steps]
                memory += per_game
                server.wait_no_games()
            cpu_report(server, pages * rounds, before)
            server.check_indexes()
            wp.check(server.stop() == 0, "the server's exit status")
        finally:
            server.kill()
        if where:
            where_the_time_goes(times, pages)
            print()

    print("Machine: %s; load average %s" % (machine(), load_average()))
    print("gridwit-web on CPUs %s; %d pages %s, %d rounds; the pages in %d processes on CPUs %s"
          % (SERVER_CPUS, pages, "connecting over %g s" % spread if spread else "at once", rounds, processes,
             ",".join(map(str, others)) or "(the same)"))
    print()
    print("%-44s %10s %10s %10s  %s" % ("", "median", "99th", "max", "goal"))
    screen = [t for t, what in keys if what not in FOLDER_STEPS]
    folder = [t for t, what in keys if what in FOLDER_STEPS]
    # Thousands of games connecting over a few seconds have goals of their own.
    many = pages > 1000
    for name, values, goal in (
            ("connect to first frame, one page (%d)" % len(idle), idle, "50 ms"),
            ("connect to first frame, %d pages (%d)" % (pages, len(firsts)), firsts, "500 ms" if many else "50 ms"),
            ("  of it, to the handshake (the game's process)", opens, ""),
            ("key to its frame, %d games (%d keys)" % (pages, len(keys)), [t for t, _ in keys], "100 ms"),
            ("  keys of the screen alone (%d)" % len(screen), screen, "20 ms" if many else "100 ms"),
            ("  keys that take the folder's lock (%d)" % len(folder), folder, "100 ms")):
        print("%-44s %s %s %s  %s" % (name, ms(statistics.median(values)), ms(percentile(values, 99)),
                                      ms(max(values)), goal))
    print()
    rss = [r for r, _ in memory]
    pss = [p for _, p in memory]
    print("%-44s %10s %10s" % ("memory (KiB)", "RSS", "PSS"))
    print("%-44s %10d %10d" % ("a game alone, title screen", alone[0], alone[1]))
    print("%-44s %10d %10d" % ("per game, %d at once, median" % pages, statistics.median(rss), statistics.median(pss)))
    print("%-44s %10d %10d  goal: PSS %d" % ("per game, %d at once, max" % pages, max(rss), max(pss),
                                              256 if many else 5 * 1024))
    print("%-44s %10d %10d" % ("all games, %d at once, sum" % pages, sum(rss) // rounds, sum(pss) // rounds))
    print("%-44s %10d %10d" % ("the server itself, %d games running" % pages, server_memory[0], server_memory[1]))


if __name__ == "__main__":
    wp.run_main(main, "web_load")
