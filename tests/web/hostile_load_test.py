"""The server under hostile load: attackers from 100 addresses
(127.0.0.2-.101) while players come from others (127.0.0.200-.250). Each
attack runs on a server of its own, for a bounded count of connections and
seconds, and then the players arrive:

- bodies that never end, sent to the workshop without a session: the
  server and every game stay small, and the players play;
- games started and dropped, started and never played, and upgrades that
  never start a game: those give way, and at least 58 of 60 players get
  the title within 5 s and keep their game;
- request heads that never end, more of them than the server's
  connections (its open files held low), and everything at once: the
  same;
- 8 addresses of one IPv6 /64 (in a network namespace of the test's own,
  or skipped with a message): they hold one address's share of games.

    hostile_load_test.py BUILD_DIR [--ipv6-inside SCRATCH]
"""

import asyncio
import contextlib
import os
import re
import resource
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402

ATTACKERS = ["127.0.0.%d" % i for i in range(2, 102)]
PLAYERS = ["127.0.0.%d" % (200 + i % 51) for i in range(60)]
# Room for the 60 players, which the attackers fill first.
GAMES = 64
TITLE_SECONDS = 5.0
MOST_PLAYERS_LEFT_OUT = 2
MEMORY_LIMIT = 64 << 20


def rss_of(pid):
    """The resident memory of a process in bytes, 0 once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            m = re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M)
    except (FileNotFoundError, ProcessLookupError):
        return 0
    return int(m.group(1)) * 1024 if m else 0


async def until(condition, what, seconds=wp.STEP_SECONDS, then=None):
    """Polls `condition` (calling `then` at each look) while the attackers'
    and players' tasks run; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        check(time.monotonic() < deadline, "timed out waiting for " + what)
        if then:
            then()
        await asyncio.sleep(0.05)


# ------------------------------------------------------------- the attackers


class Attack:
    """The attackers' connections, each a task, ended together."""

    def __init__(self, port, host="127.0.0.1"):
        self.port, self.host = port, host
        self.tasks = []
        self.writers = []
        self.stopped = asyncio.Event()
        self.games = 0  # games that sent their first frame
        self.closed_by_server = 0  # slow heads the server closed

    async def open(self, source):
        reader, writer = await asyncio.open_connection(self.host, self.port, local_addr=(source, 0))
        self.writers.append(writer)
        return reader, writer

    def origin(self):
        host = "[%s]" % self.host if ":" in self.host else self.host
        return ("http://%s:%d" % (host, self.port)).encode()

    async def upgrade(self, source, start):
        """A WebSocket to /game; with `start`, its game started and its first
        frame read. None when the server refused the game."""
        reader, writer = await self.open(source)
        request, _ = raw.upgrade_request(self.port, origin=self.origin(),
                                         host=self.origin()[len(b"http://"):])
        writer.write(request)
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), wp.STEP_SECONDS)
        if not head.startswith(b"HTTP/1.1 101 "):
            writer.close()
            return None
        if not start:
            return reader, writer
        writer.write(raw.frame(0x2, wp.start_message()))
        data = b""
        while True:
            chunk = await asyncio.wait_for(reader.read(65536), wp.STEP_SECONDS)
            if not chunk:
                writer.close()
                return None
            data += chunk
            frames = raw.server_frames(data)
            if any(op == 0x8 for op, _ in frames):
                writer.close()
                return None
            if any(payload[:1] == b"F" for _, payload in frames):
                self.games += 1
                return reader, writer

    def spawn(self, coroutine):
        self.tasks.append(asyncio.ensure_future(coroutine))

    async def started_games(self, source, count, drop):
        """`count` games started, then dropped (the page gone, the game
        waiting to be taken back) or held without a key."""
        for _ in range(count):
            with contextlib.suppress(OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                got = await self.upgrade(source, start=True)
                if got and drop:
                    got[1].close()

    async def never_started(self, source, most):
        """One upgrade at a time that never sends its start message, opened
        again whenever the server ends it, at most `most` times."""
        for _ in range(most):
            if self.stopped.is_set():
                return
            with contextlib.suppress(OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                got = await self.upgrade(source, start=False)
                if got:
                    reader, _ = got
                    with contextlib.suppress(asyncio.TimeoutError):
                        await asyncio.wait_for(reader.read(), wp.STEP_SECONDS)

    async def slow_head(self, source, opens=1):
        """A request head a byte a second that never ends, opened again
        when the server closes it, `opens` times in all."""
        for _ in range(opens):
            with contextlib.suppress(OSError):
                reader, writer = await self.open(source)
                writer.write(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.port)
                closed = asyncio.ensure_future(reader.read())
                while not self.stopped.is_set() and not closed.done():
                    await asyncio.wait([closed, asyncio.ensure_future(self.stopped.wait())], timeout=1)
                    if not closed.done():
                        writer.write(b"a")
                        await writer.drain()
                if closed.done():
                    self.closed_by_server += 1
                closed.cancel()
                writer.close()
            if self.stopped.is_set():
                return

    async def endless_body(self, source, path, opens):
        """A POST of 4 MiB to `path` of which the server is sent a part,
        64 KiB at a time, opened again when the server closes, `opens` times."""
        for _ in range(opens):
            if self.stopped.is_set():
                return
            with contextlib.suppress(OSError, ConnectionError):
                reader, writer = await self.open(source)
                writer.write(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:%d\r\n"
                             b"Content-Type: application/json\r\nContent-Length: 4194303\r\n\r\n"
                             % (path.encode(), self.port, self.port))
                chunk = b"{" * 65536
                for _ in range(63):
                    if self.stopped.is_set() or writer.is_closing():
                        break
                    writer.write(chunk)
                    await asyncio.wait_for(writer.drain(), wp.STEP_SECONDS)
                writer.close()

    async def end(self):
        self.stopped.set()
        for w in self.writers:
            w.close()
        for t in self.tasks:
            t.cancel()
        await asyncio.gather(*self.tasks, return_exceptions=True)


# --------------------------------------------------------------- the players


async def players_arrive(server, sources):
    """Every player connects at once; each that gets the title within
    TITLE_SECONDS then goes to the menu, and at the end shows that its game
    is still its own. Returns (players, seconds to the title of each)."""
    url, origin = server.url, server.origin

    async def one(source):
        p = wp.Player(url, origin, source=source)
        t0 = time.monotonic()
        try:
            await asyncio.wait_for(p.connect(), wp.STEP_SECONDS)
        except (wp.GameEnded, asyncio.TimeoutError, OSError, Exception):
            return p, None
        return p, time.monotonic() - t0
    results = await asyncio.gather(*(one(s) for s in sources))
    players = [p for p, t in results if t is not None and t <= TITLE_SECONDS]
    times = sorted(t for _, t in results if t is not None)
    left_out = len(sources) - len(players)
    check(left_out <= MOST_PLAYERS_LEFT_OUT,
          "%d of %d players got no title within %.0f s (times: %s)"
          % (left_out, len(sources), TITLE_SECONDS, ["%.1f" % t for t in times[-5:]]))
    # Each goes on to the menu, and on in it once all are there: no game
    # that someone plays gives way.
    await asyncio.gather(*(p.press(wp.ENTER, lambda s: s.has("Select Quiz"), "the menu", timed=False)
                           for p in players))

    async def on_in_the_menu(p):
        frames = p.screen.frames
        await p.press(wp.DOWN, lambda s: s.frames > frames, "the bar to move", timed=False)
    await asyncio.gather(*(on_in_the_menu(p) for p in players))
    for p in players:
        check(not p.ended, "a player's game ended: %r" % p.end_reason)
    await asyncio.gather(*(p.close() for p in [p for p, _ in results]))
    return players, times


def report(name, times):
    print("ok %s: %d players, title in %.2f s at the median, %.2f s at most"
          % (name, len(times), times[len(times) // 2] if times else 0, times[-1] if times else 0), flush=True)


# ------------------------------------------------------------------- the cases


def serve(build, scratch, name, extra=(), files=None):
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    return wp.Server(build, folder, games=GAMES, extra=["--resume", "120"] + list(extra), files=files)


def finish(server):
    """The games left (the attack's, and the players' waiting to be taken
    back) end with the server, which leaves nothing behind."""
    check(server.stop() == 0, "the server's exit status")
    check(not server.children(), "a game outlived the server")
    check(not server.private_folders(), "the private folder is left")


def games_case(build, scratch, name, attack, extra=(), files=None):
    """The attackers hold every game as `attack` does, then the players come."""
    server = serve(build, scratch, name, extra, files)
    try:
        async def run():
            a = Attack(server.port)
            try:
                if await attack(a, server) != "no games":
                    check(len(server.children()) >= GAMES, "the attack holds %d games" % len(server.children()))
                _, times = await players_arrive(server, PLAYERS)
            finally:
                await a.end()
            return times
        report(name, asyncio.run(run()))
        finish(server)
    finally:
        server.kill()


async def dropped(a, server):
    await asyncio.gather(*(a.started_games(s, 1, drop=True) for s in ATTACKERS))
    await until(lambda: len(server.children()) >= GAMES, "the dropped games")


async def never_played(a, server):
    await asyncio.gather(*(a.started_games(s, 1, drop=False) for s in ATTACKERS))
    # Nobody has played them for longer than --give-way-after 1 s.
    t0 = time.monotonic()
    await until(lambda: time.monotonic() - t0 > 1.5, "the attack's games to go unplayed")


async def never_started(a, server):
    for s in ATTACKERS:
        a.spawn(a.never_started(s, 12))
    await until(lambda: len(server.children()) >= GAMES, "the never-started games")
    # A page sends its start at once: these have not for 2 s.
    t0 = time.monotonic()
    await until(lambda: time.monotonic() - t0 > 2.5, "the attack's games to go unstarted")


async def slow_heads(a, server):
    for s in ATTACKERS:
        for _ in range(16):
            a.spawn(a.slow_head(s))
    await until(lambda: len(a.writers) >= 1600, "the slow heads")
    return "no games"  # each address's share of connections is taken


async def pool_full(a, server):
    """More slow heads than the server's connections, opened again as the
    server closes them (its open files held to 400: a pool of 136)."""
    for s in ATTACKERS[:30]:
        for _ in range(16):
            a.spawn(a.slow_head(s, opens=20))
    await until(lambda: len(a.writers) >= 480, "the slow heads")
    # The pool is full: new heads take the places of the oldest.
    await until(lambda: a.closed_by_server >= 100, "the server to close the oldest heads")
    return "no games"


async def everything(a, server):
    await asyncio.gather(*(a.started_games(s, 1, drop=s in ATTACKERS[::2]) for s in ATTACKERS))
    for s in ATTACKERS:
        for _ in range(8):
            a.spawn(a.slow_head(s))
        a.spawn(a.never_started(s, 3))
    await until(lambda: len(a.writers) >= 900, "the slow heads and upgrades")
    # Unplayed for longer than --give-way-after 1 s, unstarted for 2 s.
    t0 = time.monotonic()
    await until(lambda: time.monotonic() - t0 > 2.5, "the attack's games to go unplayed")


def give_way_reason_case(build, scratch):
    """With every game taken, the one nobody played makes room for a new
    player, and its page hears why; a game that is played does not."""
    folder = os.path.join(scratch, "give_way_reason")
    os.mkdir(folder)
    server = wp.Server(build, folder, games=2, extra=["--resume", "120", "--give-way-after", "1"])
    try:
        async def run():
            a = Attack(server.port)
            try:
                reader, _ = await a.upgrade(ATTACKERS[0], start=True)
                t0 = time.monotonic()
                played = wp.Player(server.url, server.origin, source=PLAYERS[0])
                await played.connect()
                await until(lambda: time.monotonic() - t0 > 1.5, "the first game to go unplayed")
                await played.press(wp.ENTER, lambda s: s.has("Select Quiz"), "the menu", timed=False)
                # Full: the new player takes the unplayed game's place.
                newcomer = wp.Player(server.url, server.origin, source=PLAYERS[1])
                await newcomer.connect()
                data = b""
                while raw.close_frame_of(data) is None:
                    chunk = await asyncio.wait_for(reader.read(65536), wp.STEP_SECONDS)
                    check(chunk, "closed without a close frame: %r" % raw.server_frames(data)[-2:])
                    data += chunk
                reason = b"The game ended to make room for another player."
                check(raw.close_frame_of(data) == (1001, reason), "the close: %r" % (raw.close_frame_of(data),))
                check((0x2, b"E" + reason) in raw.server_frames(data), "no end message with the reason")
                # The one that is played plays on.
                frames = played.screen.frames
                await played.press(wp.DOWN, lambda s: s.frames > frames, "the bar to move", timed=False)
                check(not played.ended, "the played game ended")
                await played.close()
                await newcomer.close()
            finally:
                await a.end()
        asyncio.run(run())
        print("ok give_way_reason", flush=True)
        finish(server)
    finally:
        server.kill()


def body_flood_case(build, scratch):
    """16 addresses x 16 connections sending 4 MiB bodies that never end to
    the workshop, none with a session: the server and its games stay under
    64 MiB while 8 players play."""
    folder = os.path.join(scratch, "body_flood")
    os.mkdir(folder)
    server = wp.Server(build, folder, games=GAMES, extra=["--workshop"])
    try:
        peak = {"server": 0, "game": 0}

        def sample():
            peak["server"] = max(peak["server"], rss_of(server.pid))
            for pid in server.children():
                peak["game"] = max(peak["game"], rss_of(pid))

        async def run():
            a = Attack(server.port)
            try:
                for s in ATTACKERS[:16]:
                    for i in range(16):
                        a.spawn(a.endless_body(s, "/workshop/api/session" if i % 2 else "/workshop/api/publish", 4))
                # The bodies come for a while (each connection is answered
                # at once and closed within 2 s, and opened again) ...
                t0 = time.monotonic()
                await until(lambda: time.monotonic() - t0 > 3, "the flood to go on", then=sample)
                # ... and go on while the players play.
                players = asyncio.ensure_future(players_arrive(server, PLAYERS[:8]))
                await until(players.done, "the players", then=sample)
                _, times = players.result()
            finally:
                await a.end()
            return times
        times = asyncio.run(run())
        check(peak["server"] < MEMORY_LIMIT and peak["game"] < MEMORY_LIMIT,
              "peak memory: the server %.1f MiB, a game %.1f MiB" % (peak["server"] / 2**20, peak["game"] / 2**20))
        report("body_flood (server %.1f MiB, games %.1f MiB at most)"
               % (peak["server"] / 2**20, peak["game"] / 2**20), times)
        finish(server)
    finally:
        server.kill()


# ---------------------------------------------------------- one IPv6 network


NET = "2001:db8:1:2::"
SERVER_ADDRESS = "2001:db8:1:2::ffff"
OTHER_NETWORK = "2001:db8:9:9::1"


def ipv6_case(build, scratch):
    """Runs ipv6_inside in a network namespace of its own (unshare -n)."""
    unshare, ip = shutil.which("unshare"), shutil.which("ip")
    if os.geteuid() != 0 or not unshare or not ip:
        print("skipped ipv6_share: needs root, unshare and ip for a network namespace", flush=True)
        return
    folder = os.path.join(scratch, "ipv6")
    os.mkdir(folder)
    done = subprocess.run([unshare, "-n", sys.executable, os.path.abspath(__file__), build, "--ipv6-inside", folder],
                          capture_output=True, text=True, timeout=300)
    sys.stdout.write(done.stdout)
    if done.returncode == 3:
        return  # skipped inside, with its message
    check(done.returncode == 0, "the IPv6 case: %s" % (done.stderr.strip() or done.stdout.strip()))


def ipv6_inside(build, folder):
    setup = [["ip", "link", "set", "lo", "up"], ["ip", "-6", "addr", "add", SERVER_ADDRESS + "/64", "dev", "lo"],
             ["ip", "-6", "addr", "add", OTHER_NETWORK + "/64", "dev", "lo"]]
    setup += [["ip", "-6", "addr", "add", "%s%x/64" % (NET, i), "dev", "lo", "nodad"] for i in range(1, 9)]
    for command in setup:
        if subprocess.run(command, capture_output=True).returncode != 0:
            print("skipped ipv6_share: %s failed in the namespace" % " ".join(command), flush=True)
            sys.exit(3)
    server = wp.Server(build, folder, games=GAMES, listen=SERVER_ADDRESS, extra=[])
    try:
        async def run():
            a = Attack(server.port, host=SERVER_ADDRESS)
            try:
                await asyncio.gather(*(a.started_games("%s%x" % (NET, i), 4, drop=False) for i in range(1, 9)))
                held = a.games
                await players_arrive(server, [OTHER_NETWORK])
            finally:
                await a.end()
            return held
        held = asyncio.run(run())
        check(held == 4, "8 addresses of one /64 held %d games, not the one share of 4" % held)
        print("ok ipv6_share: 8 addresses of one /64 held %d games" % held, flush=True)
        finish(server)
    finally:
        server.kill()


def main():
    build = sys.argv[1]
    if len(sys.argv) == 4 and sys.argv[2] == "--ipv6-inside":
        ipv6_inside(build, sys.argv[3])
        return
    # Some 2,000 connections at once.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with wp.scratch_folder("gw-web-hostile-") as scratch:
        give_way_reason_case(build, scratch)
        body_flood_case(build, scratch)
        games_case(build, scratch, "dropped_games", dropped)
        games_case(build, scratch, "never_played_games", never_played, extra=["--give-way-after", "1"])
        games_case(build, scratch, "never_started_games", never_started)
        games_case(build, scratch, "slow_heads", slow_heads)
        games_case(build, scratch, "pool_full", pool_full, files=400)
        games_case(build, scratch, "everything", everything, extra=["--give-way-after", "1"])
        ipv6_case(build, scratch)


if __name__ == "__main__":
    wp.run_main(main)
