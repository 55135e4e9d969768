"""gridwit-web on several hosts, one data folder on a GlusterFS replica-3
volume, nginx in front, and hosts that die. The hosts are namespaces made
here (hosts.py): three storage hosts, two client hosts each running
gridwit-web on its own FUSE mount of the volume, and a front host with
nginx and the players.

- A 1,600-item quiz added by gridwit-quiz, and another published in the
  workshop of one host.
- Games dealt on every client host at once: every page plays to its board
  (one deal of the 1,600-item quiz each), and the quiz's place is exactly
  where all the deals together leave it.
- A storage host crashed mid-deal, then brought back: the games go on,
  the place is exact, the volume heals.
- A client host crashed mid-deal: its games end, the other host's play to
  their end, the place is a whole number of deals, and the crashed host's
  pages start their next games on the other host.

After each, the folder is sound: `gridwit-quiz check` and every index
against its table by `gwdb check`, on every live client host.

    cluster_test.py BUILD_DIR
"""

import asyncio
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "web"))
import gluster  # noqa: E402
import hosts  # noqa: E402
import nginx_proxy  # noqa: E402
import wire_player as wp  # noqa: E402
import workshop_client as wc  # noqa: E402
from wire_player import check  # noqa: E402

QUIZ_ITEMS = 1600
PER_ORDER = QUIZ_ITEMS // 16  # deals before the quiz is shuffled again
PORT = 8080
# How long the volume takes to give a dead host up (network.ping-timeout
# and the TCP timeouts of gluster.VOLUME_OPTIONS), with a margin: every
# program on it waits this much longer for the folder's lock.
FAILOVER_SECONDS = "15"
IN_USE = "Quiz In Use"
WORKSHOP_KEY = "cluster-test-workshop-key-0123456789"


def drill_source(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("title: Abacus Drill\nfile: DRILL\nintro:\nA long drill of numbered items.\n\n")
        for i in range(1, QUIZ_ITEMS + 1):
            f.write("item: Number | %d\nThe clue of item %d.\nIts second line.\n" % (i, i))


class HostServer:
    """gridwit-web on a client host, on the volume's data folder."""

    def __init__(self, host, build, data, front, env=(), extra=()):
        """`env`: more NAME=VALUE settings of the server's environment;
        `extra`: more options."""
        self.host, self.data = host, data
        self.tmp = os.path.join(host.folder, "tmp")
        os.makedirs(self.tmp)
        self.stdout_path = os.path.join(host.folder, "server.out")
        self.stderr_path = os.path.join(host.folder, "server.err")
        argv = ["env", "TMPDIR=" + self.tmp, "GRIDWIT_FAILOVER_SECONDS=" + FAILOVER_SECONDS] + list(env)
        argv += [os.path.join(build, "gridwit-web"), "--listen", "%s:%d" % (host.address, PORT),
                "--trust-proxy", front.address, "--host", "127.0.0.1", "--games", "64", "--resume", "0"]
        argv += list(wp.OPEN_ADDRESS_LIMITS) + list(extra) + [data]
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = host.popen(argv, stdout=out, stderr=err)
        wp.wait_until(self._started, wp.STEP_SECONDS, "gridwit-web on " + host.name)

    def _started(self):
        if self.proc.poll() is not None:
            raise wp.Failure("gridwit-web on %s ended at start: %s" % (self.host.name, self.stderr()))
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read().startswith("Gridwit is served at http://%s:%d/\n" % (self.host.address, PORT))

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def games(self):
        # nsenter and env exec the server: the pid is its own.
        pid = self.proc.pid
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                return len(f.read().split())
        except FileNotFoundError:
            return 0


class Front:
    """nginx on the front host with the example site for several hosts,
    logging which host each game went to."""

    def __init__(self, folder, upstreams):
        self.folder = folder
        os.makedirs(folder)
        self.cert, self.key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                               "-out", self.cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                               "-addext", "subjectAltName=IP:127.0.0.1"], capture_output=True, timeout=120)
        check(made.returncode == 0, "openssl: %s" % made.stderr.decode(errors="replace"))
        with open(os.path.join(nginx_proxy.EXAMPLES, "nginx-gridwit-hosts"), encoding="utf-8") as f:
            site = f.read()
        self.port = 8443
        site = nginx_proxy.site_for_test(site, self.port, [], self.cert, self.key)
        ups = iter(upstreams)
        site = re.sub(r"server 192\.0\.2\.\d+:\d+", lambda m: "server %s" % next(ups), site)
        check(next(ups, None) is None, "the site has fewer upstream servers than the test")
        self.log = os.path.join(folder, "games.log")
        with open(os.path.join(folder, "site.conf"), "w", encoding="utf-8") as out:
            out.write(site)
        with open(os.path.join(folder, "nginx.conf"), "w", encoding="utf-8") as out:
            out.write("""daemon off;
worker_processes 1;
pid %(f)s/nginx.pid;
error_log %(f)s/error.log;
events { worker_connections 1024; }
http {
    log_format upstream "$remote_addr $upstream_addr $request_uri";
    access_log %(f)s/games.log upstream;
    client_body_temp_path %(f)s/body;
    proxy_temp_path %(f)s/proxy;
    fastcgi_temp_path %(f)s/fastcgi;
    uwsgi_temp_path %(f)s/uwsgi;
    scgi_temp_path %(f)s/scgi;
    proxy_max_temp_file_size 0;
    include %(f)s/site.conf;
}
""" % {"f": folder})
        self.proc = subprocess.Popen([nginx_proxy.NGINX, "-p", folder, "-c", os.path.join(folder, "nginx.conf"),
                                      "-e", os.path.join(folder, "error.log")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wp.wait_until(self._listening, wp.STEP_SECONDS, "nginx")
        self.origin = "https://127.0.0.1:%d" % self.port
        self.url = "wss://127.0.0.1:%d/game" % self.port

    def _listening(self):
        check(self.proc.poll() is None, "nginx ended at start")
        try:
            with nginx_proxy.socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def upstreams_of_games(self):
        """{client address: set of host addresses its games went to}"""
        seen = {}
        with open(self.log, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[2] == "/game":
                    seen.setdefault(parts[0], set()).update(a.rsplit(":", 1)[0] for a in parts[1].split(", "))
        return seen

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=wp.STEP_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def never_in_use(condition):
    def look(s):
        check(IN_USE not in s.text(), "the game said \"Quiz In Use\":\n" + s.text())
        return condition(s)
    return look


def quit_row(s):
    """The menu's row of Quit, below its quizzes; None without one."""
    return next((r for r in range(8, 22) if s.row(r)[24:28] == "Quit"), None)


def menu_settled(s):
    # The bar on the first quiz, the drill; the second quiz plain.
    return s.has("Select Quiz") and quit_row(s) is not None and s.attr(7, 25) != s.attr(8, 25)


def bar_on_quit(bar_attr):
    return lambda s: s.attr(quit_row(s), 25) == bar_attr and s.attr(7, 25) != bar_attr


async def deal_run(p, on_board=None):
    """The title, the menu, the first quiz, two players, the board (one
    deal), back to the menu and Quit."""
    await p.connect()
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
    await p.press(wp.SPACE, menu_settled, "the quiz menu", timed=False)
    bar_attr = p.screen.attr(7, 25)
    await p.press(wp.ENTER, lambda s: s.has("Press Any Key To Continue..."), "the introduction")
    await p.press(wp.SPACE, lambda s: s.has("Name Of Player 1") and s.cursor[:2] == (6, 42), "the set-up screen")
    await wp.type_text(p, "Ann", 6, 42)
    await p.press(wp.ENTER, wp.cursor_at(8, 42), "the second name field")
    await wp.type_text(p, "Bob", 8, 42)
    await p.press(wp.ENTER, wp.cursor_at(10, 39), "the help list field")
    await p.press(wp.ENTER, wp.cursor_at(12, 53), "the clues field")
    await p.press(ord("n"), lambda s: wp.cursor_at(14, 44)(s) and s.row(12)[53] == "N", "all clue lines at once")
    await p.press(wp.ENTER, never_in_use(lambda s: wp.board_edge(s) and "High Score" in s.row(23)), "the board")
    if on_board is not None:
        await on_board(p)
    await p.press(wp.ESC, menu_settled, "the quiz menu again")
    await p.press(wp.UP, bar_on_quit(bar_attr), "the bar on Quit")
    await p.ws.send(wp.key_message(wp.ENTER))
    await p.wait_end()


def client_address(i):
    return "127.0.1.%d" % (10 + i % 16)


class Outcome:
    def __init__(self, player, error, seconds):
        self.error = error  # None when the page played to its end
        self.seconds = seconds  # from the start to the end or the failure
        self.slowest_key = max(player.latencies, default=0.0)


async def deal_everywhere(front, pages, on_board=None):
    """`pages` deal runs at once from 16 client addresses, their outcomes."""
    context = nginx_proxy.client_context()
    players = [wp.Player(front.url, front.origin, source=client_address(i), ssl_context=context)
               for i in range(pages)]
    t0 = time.monotonic()

    async def one(p):
        try:
            await deal_run(p, on_board)
            return Outcome(p, None, time.monotonic() - t0)
        except Exception as e:  # noqa: BLE001 - the test looks at each page's failure
            return Outcome(p, e, time.monotonic() - t0)

    try:
        return await asyncio.gather(*(one(p) for p in players))
    finally:
        await asyncio.gather(*(p.close() for p in players))


class Folder:
    """The data folder on the volume, looked at from a client host."""

    def __init__(self, build, data):
        self.build, self.data = build, data
        self.quiz_tool = os.path.join(build, "tools", "gridwit-quiz", "gridwit-quiz")
        self.gwdb = os.path.join(build, "tools", "gwdb", "gwdb")

    def check_sound(self, host):
        t0 = time.monotonic()
        checked = self._check_sound(host)
        timed("the folder checked on %s, %d indexes sound" % (host.name, checked), time.monotonic() - t0)
        return checked

    def _check_sound(self, host):
        # The folder's bytes as the host reads them, copied in a few large
        # reads and checked on its local disk: the checks read a record at
        # a time, a round trip each on the volume.
        copy = os.path.join(host.folder, "checked")
        shutil.rmtree(copy, ignore_errors=True)
        host.run(["cp", "-r", self.data, copy], timeout=120)
        r = host.run([self.quiz_tool, "check", copy], check=False, timeout=120)
        check(r.returncode == 0, "gridwit-quiz check on %s: %s%s" % (host.name, r.stdout, r.stderr))
        names = os.listdir(copy)
        checked = 0
        for ntx in (n for n in names if n.upper().endswith(".NTX")):
            base = ntx[:-4]
            table = base if base.upper() == "GW" else base[:-1] + ("1" if base[-1] == "3" else "4")
            r = host.run([self.gwdb, "check", os.path.join(copy, table + ".DBF"), os.path.join(copy, ntx)],
                         check=False, timeout=120)
            check(r.returncode == 0 and "OK" in r.stdout, "gwdb check %s on %s: %s%s"
                  % (ntx, host.name, r.stdout, r.stderr))
            checked += 1
        return checked

    def place(self, host):
        """The order of the drill and its NEXT_ITEM, read on `host`."""
        scratch = os.path.join(host.folder, "look")
        os.makedirs(scratch, exist_ok=True)
        for name in ("GW.DBF", "DRILL1.DBF"):
            host.run(["cp", os.path.join(self.data, name), scratch])
        titles = wp.read_dbf_field(os.path.join(scratch, "GW.DBF"), "FILENAME")
        next_item = int(wp.read_dbf_field(os.path.join(scratch, "GW.DBF"), "NEXT_ITEM")[titles.index("DRILL")] or 0)
        return wp.live_order(os.path.join(scratch, "DRILL1.DBF")), next_item


def deals_made(order, next_item):
    """How many deals of the present order lead to `next_item`."""
    if next_item == 0:
        return 0
    position = order.index(next_item)
    check(position % 16 == 0, "NEXT_ITEM %d is no deal's start in the order" % next_item)
    return position // 16


def timed(what, seconds):
    print("  %s: %.1f s" % (what, seconds), flush=True)


def main():
    build = os.path.abspath(sys.argv[1])
    for reason in (hosts.missing(), gluster.missing(), nginx_proxy.missing()):
        if reason:
            print("SKIP: the cluster test cannot run here: %s" % reason)
            sys.exit(77)
    t_start = time.monotonic()
    with wp.scratch_folder("gw-cluster-") as scratch, hosts.Hosts(os.path.join(scratch, "hosts")) as made:
        storage = [made.add("s%d" % i) for i in (1, 2, 3)]
        clients = [made.add("c%d" % i) for i in (1, 2)]
        front = made.add("front")
        t0 = time.monotonic()
        volume = gluster.Volume(storage, clients, scratch)
        timed("the volume up and mounted on two hosts", time.monotonic() - t0)
        c1, c2 = clients
        data = os.path.join(volume.mount_points["c1"], "quizzes")
        folder = Folder(build, data)
        source = os.path.join(scratch, "drill.quiz")
        drill_source(source)
        c1.run([folder.quiz_tool, "samples", data])
        t0 = time.monotonic()
        c1.run(["env", "GRIDWIT_FAILOVER_SECONDS=" + FAILOVER_SECONDS, folder.quiz_tool, "add", data, source],
               timeout=300)
        timed("gridwit-quiz add of a %d-item quiz" % QUIZ_ITEMS, time.monotonic() - t0)
        key_file = os.path.join(scratch, "workshop.key")
        with open(os.path.join(scratch, "workshop.key"), "w") as f:
            f.write(WORKSHOP_KEY + "\n")
        os.chmod(key_file, 0o600)
        servers = [HostServer(c, build, data, front, extra=["--workshop", "--workshop-key-file", key_file] if c is c1
                              else []) for c in clients]
        with hosts.in_network_of(front):
            publish_from_the_workshop(c1)
            nginx = Front(os.path.join(front.folder, "nginx"), ["%s:%d" % (c.address, PORT) for c in clients])
            try:
                every_deal(nginx, servers, folder, c1)
                storage_crash(nginx, volume, storage[2], folder, clients)
                client_crash(nginx, servers, folder, c1, c2)
            finally:
                nginx.stop()
        t0 = time.monotonic()
    timed("the hosts torn down", time.monotonic() - t0)
    print("ok cluster (%.1f s)" % (time.monotonic() - t_start), flush=True)


def publish_from_the_workshop(host):
    """A quiz of as many items as the drill published in the workshop of
    `host`'s server, straight to the host (not through nginx)."""
    workshop = wc.Workshop("http://%s:%d/" % (host.address, PORT))
    check(workshop.open_session(WORKSHOP_KEY) == 200, "no workshop session on %s" % host.name)
    t0 = time.monotonic()
    status, data = workshop.json("POST", "publish", {"quiz": wc.quiz_form("Workshop Drill", "WDRILL", QUIZ_ITEMS)})
    check(status == 200 and data.get("items") == QUIZ_ITEMS, "the workshop's publish: %s %s" % (status, data))
    timed("the workshop's publish of a %d-item quiz on %s" % (QUIZ_ITEMS, host.name), time.monotonic() - t0)


def every_deal(nginx, servers, folder, c1, pages=32):
    order, before = folder.place(c1)
    start = deals_made(order, before)
    counts = []

    async def on_board(_p):
        counts.append([s.games() for s in servers])

    t0 = time.monotonic()
    outcomes = asyncio.run(deal_everywhere(nginx, pages, on_board))
    bad = [o.error for o in outcomes if o.error is not None]
    check(not bad, "%d of %d pages failed, the first: %s" % (len(bad), pages, bad[:1]))
    timed("%d deals on two hosts at once" % pages, time.monotonic() - t0)
    check(all(max(c[i] for c in counts) > 0 for i in range(len(servers))),
          "a host had no games: %s" % counts[-1:])
    order, after = folder.place(c1)
    check(start + pages < PER_ORDER, "too many deals for one order")
    check(deals_made(order, after) == start + pages,
          "the drill's place %d is %d deals on, not %d" % (after, deals_made(order, after), start + pages))
    folder.check_sound(c1)
    print("ok deals on every host at once", flush=True)


def storage_crash(nginx, volume, victim, folder, clients, pages=24):
    c1 = clients[0]
    order, before = folder.place(c1)
    start = deals_made(order, before)
    crashed = []

    async def on_board(_p):
        # The storage host dies once a third of the pages have dealt.
        if not crashed and len(crashed_after) >= pages // 3:
            crashed.append(time.monotonic())
            await asyncio.get_running_loop().run_in_executor(None, victim.crash)
        crashed_after.append(1)

    crashed_after = []
    t0 = time.monotonic()
    outcomes = asyncio.run(deal_everywhere(nginx, pages, on_board))
    bad = [o.error for o in outcomes if o.error is not None]
    check(crashed, "the storage host was not crashed")
    check(not bad, "%d of %d pages failed with a storage host down, the first: %s" % (len(bad), pages, bad[:1]))
    timed("%d deals with %s crashed after %d (the slowest key %.1f s)"
          % (pages, victim.name, pages // 3, max(o.slowest_key for o in outcomes)), time.monotonic() - t0)
    order, after = folder.place(c1)
    check(deals_made(order, after) == start + pages,
          "the drill's place %d is %d deals on, not %d" % (after, deals_made(order, after), start + pages))
    for c in clients:
        folder.check_sound(c)
    t0 = time.monotonic()
    volume.restart_storage(victim)
    volume.wait_healed()
    timed("%s back and the volume healed" % victim.name, time.monotonic() - t0)
    for c in clients:
        folder.check_sound(c)
    print("ok a storage host crashed and brought back", flush=True)


def client_crash(nginx, servers, folder, c1, c2, pages=24):
    order, before = folder.place(c1)
    start = deals_made(order, before)
    routes = nginx.upstreams_of_games()
    on_c2 = {a for a, ups in routes.items() if ups == {c2.address}}
    check(on_c2, "no client address went to %s: %s" % (c2.name, routes))
    crashed = []
    boards = []

    async def on_board(p):
        boards.append(p.source)
        if not crashed and sum(1 for a in boards if a in on_c2) >= 2:
            crashed.append(time.monotonic())
            await asyncio.get_running_loop().run_in_executor(None, c2.crash)

    t0 = time.monotonic()
    outcomes = asyncio.run(deal_everywhere(nginx, pages, on_board))
    check(crashed, "the client host was not crashed")
    lost = [o for i, o in enumerate(outcomes) if o.error is not None and client_address(i) in on_c2]
    kept = [o for i, o in enumerate(outcomes) if client_address(i) not in on_c2]
    timed("%d deals with %s crashed mid-deal (its pages ended within %.1f s of the crash, the slowest key of %s %.1f s)"
          % (pages, c2.name, max((t0 + o.seconds - crashed[0] for o in lost), default=0), c1.name,
             max(o.slowest_key for o in kept)), time.monotonic() - t0)
    failed = [o.error for o in kept if o.error is not None]
    check(not failed, "%d pages of %s failed, the first: %s" % (len(failed), c1.name, failed[:1]))
    order, after = folder.place(c1)
    made = deals_made(order, after) - start
    survivors = pages - len([a for i, a in enumerate(map(client_address, range(pages))) if a in on_c2])
    check(survivors <= made <= pages, "%d deals made of %d, %d of them on %s" % (made, pages, survivors, c1.name))
    folder.check_sound(c1)
    # The crashed host's pages start their next games on the other host.
    again = asyncio.run(deal_everywhere(nginx, 16))
    bad = [o.error for o in again if o.error is not None]
    check(not bad, "%d of 16 pages failed after the crash, the first: %s" % (len(bad), bad[:1]))
    folder.check_sound(c1)
    print("ok a client host crashed", flush=True)


def main_reporting_hosts():
    # A test run stopped by SIGTERM tears its hosts down too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    try:
        main()
    except hosts.HostError as e:
        raise wp.Failure(str(e))


if __name__ == "__main__":
    wp.run_main(main_reporting_hosts)
