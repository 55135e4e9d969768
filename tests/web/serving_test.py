"""What a server left running for a school must withstand: the Host of
every request checked, sound WebSocket keys, the close handshake that
ends a game at once, the shares of each client address (slow request
heads, games held, games started), and forwarded headers believed only
from a trusted proxy. Clients come from 127.0.0.2, 127.0.0.3 ... so that
each has an address of its own.

    serving_test.py BUILD_DIR
"""

import asyncio
import base64
import concurrent.futures
import os
import selectors
import socket
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402

TOO_MANY_GAMES = b"Too many games from your address, try again later."
TOO_MANY_CONNECTIONS = b"Too many connections from your address, try again later."


def refusal_of(port, source=None, origin=None, extra=b""):
    """(close code, reason) of a handshake that the server accepts only to
    close at once, or what it answered instead."""
    s = raw.connect(port, source=source)
    try:
        request, _ = raw.upgrade_request(port, origin=origin or b"http://127.0.0.1:%d" % port, extra=extra)
        s.sendall(request)
        head, rest = raw.read_head(s)
        if not head.startswith(b"HTTP/1.1 101 "):
            return head[:80]
        answer = raw.read_until_closed(s, websocket=True, data=rest)
    finally:
        s.close()
    return raw.close_frame_of(answer)


def started_game(port, source=None, extra=b"", origin=None):
    """A raw WebSocket from `source` whose game has sent its first frame."""
    s, rest = raw.open_websocket(port, origin or b"http://127.0.0.1:%d" % port, source=source, extra=extra)
    s.sendall(raw.frame(0x2, wp.start_message()))
    data = rest
    deadline = time.monotonic() + wp.STEP_SECONDS
    while not any(op == 0x2 and p[:1] == b"F" for op, p in raw.server_frames(data)):
        check(time.monotonic() < deadline, "no first frame")
        chunk = s.recv(65536)
        check(chunk, "closed before the first frame: %r" % data[-80:])
        data += chunk
    return s


def play_from(server, source, headers=None):
    asyncio.run(wp.play_run(wp.Player(server.url, server.origin, source=source, headers=headers)))


# ------------------------------------------------------------ request checks


def hosts_keys_and_targets_case(server):
    port = server.port
    o = server.origin.encode()
    # A key must be the base64 of 16 bytes.
    for key in (b"", b"not base64 at all!!!!!==", base64.b64encode(b"x" * 15), base64.b64encode(b"x" * 17),
                b"AAAAAAAAAAAAAAAAAAAAAB==", b"AAAAAAAAAAAAAAAAAAAA*A=="):
        extra = b"Sec-WebSocket-Key: " + key + b"\r\n"
        request, _ = raw.upgrade_request(port, origin=o, key=b"", extra=extra)
        answer = raw.exchange(port, request)
        check(raw.status_of(answer) == 400, "key %r answered %r" % (key, answer[:60]))
        check(not server.children(), "key %r started a game" % key)
    # One Host, and a sound one, in every request.
    h = b"Host: 127.0.0.1:%d\r\n" % port
    for what, request in (
            ("no Host", b"GET / HTTP/1.1\r\n\r\n"),
            ("no Host in HTTP/1.0", b"GET / HTTP/1.0\r\n\r\n"),
            ("two Hosts", b"GET / HTTP/1.1\r\n" + h + h + b"\r\n"),
            ("an empty Host", b"GET / HTTP/1.1\r\nHost: \r\n\r\n"),
            ("a Host with a path", b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d/x\r\n\r\n" % port),
            ("a Host with a user", b"GET / HTTP/1.1\r\nHost: me@127.0.0.1:%d\r\n\r\n" % port),
            ("a target with a bad authority", b"GET http://me@127.0.0.1/ HTTP/1.1\r\n" + h + b"\r\n")):
        answer = raw.exchange(port, request)
        check(raw.status_of(answer) == 400, "%s answered %r" % (what, answer[:60]))
    # Only this server's names: a name of another site made to resolve here
    # (DNS rebinding) gets no page and no game, whatever its Origin says.
    for host in (b"evil.example:%d" % port, b"evil.example", b"127.0.0.1.evil.example:%d" % port,
                 b"localhost.evil.example", b"192.0.2.1:%d" % port):
        answer = raw.get(port, b"/", host=host)
        check(raw.status_of(answer) == 421, "Host %r answered %r" % (host, answer[:60]))
        for origin in (b"http://" + host, None, o):
            request, _ = raw.upgrade_request(port, origin=origin, host=host)
            answer = raw.exchange(port, request)
            check(raw.status_of(answer) == 421, "an upgrade to %r from %r answered %r" % (host, origin, answer[:60]))
            check(not server.children(), "an upgrade to %r started a game" % host)
    for host in (b"localhost:%d" % port, b"LOCALHOST", b"127.0.0.1:%d" % (port + 1), b"127.0.0.1",
                 b"[::1]:%d" % port, b"[::1]"):
        answer = raw.get(port, b"/", host=host)
        check(raw.status_of(answer) == 200, "Host %r answered %r" % (host, answer[:60]))
    # An absolute-form target is served as its path, its authority the Host.
    absolute = b"http://127.0.0.1:%d" % port
    for target, status in ((absolute + b"/", 200), (absolute, 200), (absolute + b"/?mono=1", 200),
                           (b"HTTP://localhost:%d/" % port, 200), (absolute + b"/GW.DBF", 404),
                           (b"http://evil.example:%d/" % port, 421)):
        answer = raw.get(port, target)
        check(raw.status_of(answer) == status, "%r answered %r" % (target, answer[:60]))
    request, _ = raw.upgrade_request(port, origin=o, target=absolute + b"/game")
    s = raw.connect(port)
    try:
        s.sendall(request)
        head, _ = raw.read_head(s)
        check(head.startswith(b"HTTP/1.1 101 "), "an absolute-form upgrade: %r" % head[:60])
    finally:
        s.close()
    server.wait_no_games()


def named_hosts_case(build, scratch):
    """--host names the server may be asked for; * allows any."""
    server = wp.Server(build, scratch, extra=["--host", "quiz.example", "--host", "[2001:db8::7]"])
    try:
        port = server.port
        for host, status in ((b"quiz.example:%d" % port, 200), (b"QUIZ.example", 200), (b"[2001:db8::7]:443", 200),
                             (b"127.0.0.1:%d" % port, 200), (b"other.example:%d" % port, 421)):
            answer = raw.get(port, b"/", host=host)
            check(raw.status_of(answer) == status, "Host %r answered %r" % (host, answer[:60]))
        s = raw.connect(port)
        try:
            request, _ = raw.upgrade_request(port, origin=b"http://quiz.example:%d" % port,
                                             host=b"quiz.example:%d" % port)
            s.sendall(request)
            head, _ = raw.read_head(s)
            check(head.startswith(b"HTTP/1.1 101 "), "a game for quiz.example: %r" % head[:60])
        finally:
            s.close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()
    server = wp.Server(build, scratch + "-any", extra=["--host", "*"])
    try:
        answer = raw.get(server.port, b"/", host=b"anything.example")
        check(raw.status_of(answer) == 200, "--host *: %r" % answer[:60])
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def close_handshake_ends_the_game_at_once_case(server):
    """A page that closes and then leaves TCP open: the server closes the
    connection once the close handshake is done, and the game's process
    ends, long before any time limit."""
    s = started_game(server.port)
    try:
        t0 = time.monotonic()
        s.sendall(raw.frame(0x8, b"\x03\xe8"))
        data = b""
        s.settimeout(wp.STEP_SECONDS)
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        closed = time.monotonic() - t0
        check(raw.close_frame_of(data) is not None, "no close frame in answer")
        server.wait_no_games()
        gone = time.monotonic() - t0
    finally:
        s.close()
    # A game that waited for the client to close would take 10 s or more.
    check(gone < 5, "the half-closed game lived %.1f s (its socket closed after %.1f s)" % (gone, closed))
    return gone


# ------------------------------------------------------- shares per address


class SlowHeads:
    """`count` connections from `source`, each sending a request head a
    byte a second and never ending it; each one the server closes is opened
    again, at most `most_opens` times in all."""

    def __init__(self, port, source, count, most_opens):
        self.port, self.source, self.count, self.most_opens = port, source, count, most_opens
        self.opens = 0
        self.selector = selectors.DefaultSelector()
        self.open = set()

    def _open_one(self):
        if self.opens >= self.most_opens:
            return
        self.opens += 1
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.bind((self.source, 0))
        s.connect_ex(("127.0.0.1", self.port))
        self.selector.register(s, selectors.EVENT_READ, b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.port)
        self.open.add(s)

    def _drop(self, s):
        self.selector.unregister(s)
        self.open.discard(s)
        s.close()

    def run(self, until, seconds):
        """Keeps the heads coming until `until()` or `seconds` pass."""
        end = time.monotonic() + seconds
        for _ in range(self.count):
            self._open_one()
        next_byte = next_reopen = time.monotonic()
        while not until() and time.monotonic() < end:
            for key, _ in self.selector.select(0.1):
                try:
                    if key.fileobj.recv(4096):
                        continue
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    pass
                self._drop(key.fileobj)
            now = time.monotonic()
            if now >= next_byte:
                next_byte = now + 1
                for s in list(self.open):
                    data = self.selector.get_key(s).data
                    try:
                        s.send(data or b"a")
                        self.selector.modify(s, selectors.EVENT_READ, b"")
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        self._drop(s)
            # Those closed are opened again, up to 200 a second.
            if now >= next_reopen:
                next_reopen = now + 0.1
                for _ in range(min(20, self.count - len(self.open))):
                    self._open_one()

    def close(self):
        for s in list(self.open):
            self._drop(s)


def slow_head_flood_case(build, scratch):
    """300 request heads kept open at a byte a second from 127.0.0.2 (more
    than the server holds in all), each one dropped opened again: meanwhile
    127.0.0.3 loads the page 15 times and starts 15 games, and plays a
    whole run."""
    server = wp.Server(build, scratch, extra=["--per-address-starts", "100"])
    flood = SlowHeads(server.port, "127.0.0.2", 300, 20000)
    try:
        done = []

        def other_address():
            try:
                for _ in range(15):
                    page = raw.get(server.port, b"/", source="127.0.0.3")
                    check(raw.status_of(page) == 200, "a page load of 127.0.0.3: %r" % page[:60])
                for _ in range(15):
                    s = started_game(server.port, source="127.0.0.3")
                    s.close()
                    server.wait_no_games()
                play_from(server, "127.0.0.3")
                done.append(True)
            except BaseException as e:
                done.append(e)

        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            # The flood has its share first.
            t0 = time.monotonic()
            other = None
            flood.run(lambda: time.monotonic() - t0 > 3, 10)
            other = pool.submit(other_address)
            flood.run(lambda: bool(done), 300)
            other.result()
        check(done == [True], "the other address: %r" % done)
        check(server.proc.poll() is None, "the server ended")
        print("  the flood opened %d connections; the other address was served" % flood.opens, flush=True)
    finally:
        flood.close()
        server.kill()


def connection_share_case(build, scratch):
    """--per-address-connections 2: with two request heads of 127.0.0.2
    waiting, its third connection is told at once, as a page (503) or as a
    game (1013); 127.0.0.3 is served."""
    server = wp.Server(build, scratch, extra=["--per-address-connections", "2"])
    waiting = []
    try:
        for _ in range(2):
            s = raw.connect(server.port, source="127.0.0.2")
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % server.port)
            waiting.append(s)
        # Both are the server's before the third comes.
        wp.wait_until(lambda: raw.status_of(raw.get(server.port, b"/", source="127.0.0.2")) == 503,
                      wp.STEP_SECONDS, "the third connection of 127.0.0.2 to be refused")
        page = raw.get(server.port, b"/", source="127.0.0.2")
        check(raw.status_of(page) == 503 and TOO_MANY_CONNECTIONS in raw.body_of(page), "its page: %r" % page[:80])
        got = refusal_of(server.port, source="127.0.0.2")
        check(got == (1013, TOO_MANY_CONNECTIONS), "its game: %r" % (got,))
        check(raw.status_of(raw.get(server.port, b"/", source="127.0.0.3")) == 200, "the page of 127.0.0.3")
        started_game(server.port, source="127.0.0.3").close()
        server.wait_no_games()
        check(not server.children(), "a game for the refused connection")
        check(server.stop() == 0, "the server's exit status")
    finally:
        for s in waiting:
            s.close()
        server.kill()


def held_games_case(build, scratch):
    """--per-address-games 2: a third game of 127.0.0.2 is closed with 1013
    and its page is 503, while 127.0.0.3 plays; a game that ends gives its
    place back."""
    server = wp.Server(build, scratch, extra=["--per-address-games", "2"])
    try:
        held = [started_game(server.port, source="127.0.0.2") for _ in range(2)]
        check(refusal_of(server.port, source="127.0.0.2") == (1013, TOO_MANY_GAMES), "a third game of 127.0.0.2")
        page = raw.get(server.port, b"/", source="127.0.0.2")
        check(raw.status_of(page) == 503 and TOO_MANY_GAMES in raw.body_of(page), "its page: %r" % page[:80])
        check(len(server.children()) == 2, "a process for the refused game")
        # The refusal's close handshake done, the server closes at once.
        play_from(server, "127.0.0.3")
        held[0].close()
        wp.wait_until(lambda: len(server.children()) == 1, wp.STEP_SECONDS, "the closed game to end")
        third = started_game(server.port, source="127.0.0.2")
        third.close()
        held[1].close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def game_starts_case(build, scratch):
    """--per-address-starts 3: a fourth game begun within the minute is
    refused; another address is not."""
    server = wp.Server(build, scratch, extra=["--per-address-starts", "3"])
    try:
        for _ in range(3):
            started_game(server.port, source="127.0.0.2").close()
            server.wait_no_games()
        check(refusal_of(server.port, source="127.0.0.2") == (1013, TOO_MANY_GAMES), "a fourth start")
        check(raw.status_of(raw.get(server.port, b"/", source="127.0.0.2")) == 503, "its page")
        started_game(server.port, source="127.0.0.3").close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def forwarded_headers_case(build, scratch):
    """--trust-proxy 127.0.0.1: from there, X-Forwarded-For names the
    client whose share counts, and X-Forwarded-Proto and -Host the page's
    origin; from 127.0.0.2 the same headers are ignored."""
    server = wp.Server(build, scratch, extra=["--per-address-games", "1", "--trust-proxy", "127.0.0.1",
                                              "--host", "quiz.example"])
    try:
        port = server.port
        o = server.origin.encode()

        def forwarded(client, proto=b"http", host=None):
            return (b"X-Forwarded-For: 198.51.100.9, " + client + b"\r\nX-Forwarded-Proto: " + proto +
                    b"\r\nX-Forwarded-Host: " + (host or b"127.0.0.1:%d" % port) + b"\r\n")

        # Through the proxy: one game for each forwarded client.
        a = started_game(port, extra=forwarded(b"10.0.0.1"))
        check(refusal_of(port, extra=forwarded(b"10.0.0.1")) == (1013, TOO_MANY_GAMES), "a second game of 10.0.0.1")
        b = started_game(port, extra=forwarded(b"10.0.0.2"))
        # The page's origin as the client sees it.
        c = started_game(port, extra=forwarded(b"10.0.0.3", b"https", b"quiz.example"),
                         origin=b"https://quiz.example")
        for extra, origin, status in ((forwarded(b"10.0.0.4", b"https"), o, 403),
                                      (forwarded(b"10.0.0.4", host=b"evil.example"), b"http://evil.example", 421)):
            request, _ = raw.upgrade_request(port, origin=origin, extra=extra)
            answer = raw.exchange(port, request)
            check(raw.status_of(answer) == status, "%r answered %r" % (extra, answer[:60]))
        # Not the proxy: the headers are nothing, the connection's address
        # is the client.
        d = started_game(port, source="127.0.0.2", extra=forwarded(b"10.0.0.5"))
        check(refusal_of(port, source="127.0.0.2", extra=forwarded(b"10.0.0.6")) == (1013, TOO_MANY_GAMES),
              "a forged X-Forwarded-For was believed")
        request, _ = raw.upgrade_request(port, origin=b"https://quiz.example",
                                         extra=forwarded(b"10.0.0.7", b"https", b"quiz.example"))
        answer = raw.exchange(port, request, source="127.0.0.3")
        # Its Host is this server's, and its Origin is not that Host.
        check(raw.status_of(answer) == 403, "a forged X-Forwarded-Host was believed: %r" % answer[:60])
        for s in (a, b, c, d):
            s.close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


def main():
    build = sys.argv[1]
    with wp.scratch_folder("gw-web-serving-") as scratch:
        os.mkdir(os.path.join(scratch, "main"))
        server = wp.Server(build, os.path.join(scratch, "main"))
        try:
            for c in (hosts_keys_and_targets_case, close_handshake_ends_the_game_at_once_case):
                t0 = time.monotonic()
                gone = c(server)
                if gone is not None:
                    print("  the half-closed game's process was gone %.2f s after its close" % gone)
                check(server.proc.poll() is None, "the server ended")
                server.wait_no_games()
                print("ok %s (%.1f s)" % (c.__name__, time.monotonic() - t0), flush=True)
            server.check_indexes()
            check(server.stop() == 0, "the server's exit status")
            server.check_quiet()
        finally:
            server.kill()
        for c in (named_hosts_case, connection_share_case, held_games_case, game_starts_case, forwarded_headers_case, slow_head_flood_case):
            folder = os.path.join(scratch, c.__name__)
            os.mkdir(folder)
            t0 = time.monotonic()
            c(build, folder)
            print("ok %s (%.1f s)" % (c.__name__, time.monotonic() - t0), flush=True)


if __name__ == "__main__":
    wp.run_main(main)
