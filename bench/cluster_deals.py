"""Deals per second and the folder's lock, two hosts on a GlusterFS volume
against one host on a local disk:

- one host: gridwit-web on a data folder on this machine's disk, nginx in
  front;
- two hosts: the cluster of tests/cluster (three storage hosts with a
  replica-3 volume tuned as doc/serving.md says, two hosts of gridwit-web
  on their FUSE mounts, nginx in front), all network namespaces.

In each, PAGES pages (48) set up a game of the 1,600-item drill and then
deal at the same moment; the figure is deals per second from that moment
to the last board, ROUNDS (3) times. bench/lock_times.c, loaded into the
servers and their games, records every lock of the folder: the waits and
holds of the exclusive lock (the deals) at the median and the 99th
percentile.

    /usr/bin/python3 bench/cluster_deals.py [BUILD_DIR] [PAGES] [ROUNDS]

Needs root, network namespaces, FUSE, GlusterFS and nginx (make deps).

Measured on a shared 15-core build machine (2027-01-03), 48 pages:

                         deals/s  deal key p99  turnstile p99  lock held p50/p99
    one host, local disk   5,455        8.1 ms         6.1 ms     0.1 / 1.4 ms
    two hosts, GlusterFS      37     1,416 ms       1,235 ms      24 / 52 ms

On the volume a deal holds the folder's lock for about 24 ms (each read
and write under it a round trip to the storage hosts), so deals of one
folder follow one another at about 40 a second however many hosts serve
it: 48 pages dealing at the same moment see their boards within 1.4 s.
"""
import asyncio
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tests", "cluster"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import cluster_test as ct  # noqa: E402
import gluster  # noqa: E402
import hosts  # noqa: E402
import nginx_proxy  # noqa: E402
import wire_player as wp  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


async def to_setup(p):
    """The title, the menu, the drill, two players: the last Enter of the
    set-up deals."""
    await p.connect()
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
    await p.press(wp.SPACE, ct.menu_settled, "the quiz menu", timed=False)
    await p.press(wp.ENTER, lambda s: s.has("Press Any Key To Continue..."), "the introduction")
    await p.press(wp.SPACE, lambda s: s.has("Name Of Player 1") and s.cursor[:2] == (6, 42), "the set-up screen")
    await wp.type_text(p, "Ann", 6, 42)
    await p.press(wp.ENTER, wp.cursor_at(8, 42), "the second name field")
    await wp.type_text(p, "Bob", 8, 42)
    await p.press(wp.ENTER, wp.cursor_at(10, 39), "the help list field")
    await p.press(wp.ENTER, wp.cursor_at(12, 53), "the clues field")
    await p.press(ord("n"), lambda s: wp.cursor_at(14, 44)(s) and s.row(12)[53] == "N", "all clue lines at once")


async def deal_round(url, origin, pages, deal_keys):
    """Seconds from the moment every page deals to the last board; each
    page's time from its deal's key to its board goes to deal_keys."""
    context = nginx_proxy.client_context()
    players = [wp.Player(url, origin, source=ct.client_address(i), ssl_context=context) for i in range(pages)]
    try:
        await asyncio.gather(*(to_setup(p) for p in players))
        t0 = time.monotonic()
        await asyncio.gather(*(p.press(wp.ENTER, ct.never_in_use(lambda s: wp.board_edge(s) and
                                                                  "High Score" in s.row(23)), "the board")
                               for p in players))
        seconds = time.monotonic() - t0
        deal_keys += [p.latencies[-1] for p in players]
        await asyncio.gather(*(p.press(wp.ESC, ct.menu_settled, "the menu again") for p in players))
        return seconds
    finally:
        await asyncio.gather(*(p.close() for p in players))


def lock_figures(paths):
    """{(file, kind): (waits, holds)} in seconds, of every lock recorded."""
    figures = {}
    for path in paths:
        if not os.path.exists(path):
            continue
        with open(path) as f:
            for line in f:
                parts = line.split()
                if parts[0] == "lock":
                    waits, holds = figures.setdefault((parts[1], parts[2]), ([], []))
                    waits.append(int(parts[3]) / 1e6)
                    holds.append(int(parts[4]) / 1e6)
    return figures


def ms(values, p):
    return "%7.1f ms" % (1000 * (statistics.median(values) if p == 50 else percentile(values, p)))


def report(name, rounds, pages, deal_keys, locks):
    rates = [pages / s for s in rounds]
    print("%-22s %6.0f deals/s (rounds: %s)" % (name, statistics.median(rates), ", ".join("%.0f" % r for r in rates)))
    print("%-22s the deal's key to its board: %s median, %s 99th" % ("", ms(deal_keys, 50), ms(deal_keys, 99)))
    # A deal waits at the turnstile (behind the other changes), then for
    # the lock itself (the readers before it), and holds the lock alone.
    for (file, kind), label in ((("GWTURN.LCK", "alone"), "waited at the turnstile"),
                                (("GW.LCK", "alone"), "waited for the lock alone")):
        waits = locks.get((file, kind), ([], []))[0]
        if waits:
            print("%-22s %-30s %s median, %s 99th" % ("", label, ms(waits, 50), ms(waits, 99)))
    holds = locks.get(("GW.LCK", "alone"), ([], []))[1]
    if holds:
        print("%-22s %-30s %s median, %s 99th (%d locks)" % ("", "held the lock alone", ms(holds, 50), ms(holds, 99),
                                                               len(holds)), flush=True)


def drill_folder(build, scratch, data, run=subprocess.run):
    source = os.path.join(scratch, "drill.quiz")
    ct.drill_source(source)
    tool = os.path.join(build, "tools", "gridwit-quiz", "gridwit-quiz")
    run([tool, "samples", data])
    run([tool, "add", data, source])


def one_host(build, scratch, shim, pages, rounds):
    os.mkdir(scratch)
    data = os.path.join(scratch, "data")
    drill_folder(build, scratch, data, lambda argv: subprocess.run(argv, check=True, capture_output=True))
    times = os.path.join(scratch, "lock-times")
    os.environ.update(LD_PRELOAD=shim, LOCK_TIMES_FILE=times)
    try:
        server = wp.Server(build, os.path.join(scratch, "server"), games=pages,
                           extra=list(wp.OPEN_ADDRESS_LIMITS) + ["--trust-proxy", "127.0.0.1"], data=data)
    finally:
        os.environ.pop("LD_PRELOAD", None)
        os.environ.pop("LOCK_TIMES_FILE", None)
    proxy = nginx_proxy.Nginx(os.path.join(scratch, "nginx"), [server.port])
    try:
        keys = []
        took = [asyncio.run(deal_round(proxy.url, proxy.origin, pages, keys)) for _ in range(rounds)]
        server.wait_no_games()
    finally:
        proxy.stop()
        server.kill()
    report("one host, local disk", took, pages, keys, lock_figures([times]))


def two_hosts(build, scratch, shim, pages, rounds):
    os.mkdir(scratch)
    with hosts.Hosts(os.path.join(scratch, "hosts")) as made:
        storage = [made.add("s%d" % i) for i in (1, 2, 3)]
        clients = [made.add("c%d" % i) for i in (1, 2)]
        front = made.add("front")
        volume = gluster.Volume(storage, clients, scratch)
        data = os.path.join(volume.mount_points["c1"], "quizzes")
        drill_folder(build, scratch, data, lambda argv: clients[0].run(argv))
        times = [os.path.join(c.folder, "lock-times") for c in clients]
        servers = [ct.HostServer(c, build, data, front, env=["LD_PRELOAD=" + shim, "LOCK_TIMES_FILE=" + t])
                   for c, t in zip(clients, times)]
        with hosts.in_network_of(front):
            nginx = ct.Front(os.path.join(front.folder, "nginx"), ["%s:%d" % (c.address, ct.PORT) for c in clients])
            try:
                keys = []
                took = [asyncio.run(deal_round(nginx.url, nginx.origin, pages, keys)) for _ in range(rounds)]
                wp.wait_until(lambda: not any(s.games() for s in servers), wp.STEP_SECONDS, "the games to end")
            finally:
                nginx.stop()
        report("two hosts, GlusterFS", took, pages, keys, lock_figures(times))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 48
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    for reason in (hosts.missing(), gluster.missing(), nginx_proxy.missing()):
        if reason:
            print("cluster_deals: skipped, it cannot run here: %s" % reason)
            return
    with wp.scratch_folder("gw-cluster-bench-") as scratch:
        shim = os.path.join(scratch, "lock_times.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(HERE, "lock_times.c"), "-ldl"],
                       check=True)
        print("%d pages dealing at once, %d rounds; %s" % (pages, rounds, time.strftime("%Y-%m-%d")), flush=True)
        one_host(build, os.path.join(scratch, "one"), shim, pages, rounds)
        two_hosts(build, os.path.join(scratch, "two"), shim, pages, rounds)
        shutil.rmtree(os.path.join(scratch, "two"), ignore_errors=True)


if __name__ == "__main__":
    wp.run_main(main)
