"""Bad input from outside: malformed requests, handshakes and frames, junk
messages, wrong origins, slow and dropped connections, more games than
allowed, and a stop mid-game. The server must answer as it should, keep
serving a normal game, leave no game process or folder behind and write
nothing but its address line.

    bad_input_test.py BUILD_DIR
"""

import asyncio
import concurrent.futures
import contextlib
import os
import signal
import socket
import struct
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402

CASES = []


def case(function):
    CASES.append(function)
    return function


def host_line(server):
    return b"Host: 127.0.0.1:%d\r\n" % server.port


def play_normal_game(server):
    asyncio.run(wp.play_run(wp.Player(server.url, server.origin)))


# ------------------------------------------------------------------ requests


@case
def malformed_requests_are_answered_with_their_status(server):
    """Each fault of a request's head gets the status HTTP gives it, and
    the connection then ends."""
    h = host_line(server)
    o = b"Origin: %s\r\n" % server.origin.encode()
    upgrade, _ = raw.upgrade_request(server.port, origin=server.origin.encode())
    head, _, _ = upgrade.partition(b"\r\n\r\n")
    key = [line for line in head.split(b"\r\n") if line.lower().startswith(b"sec-websocket-key:")][0]
    for what, request, status in (
            ("garbage", b"GARBAGE\r\n\r\n", 400),
            ("binary", b"\x00\x01\xff\xfe\x16\x03\x01\r\n\r\n", 400),
            ("HTTP/0.9", b"GET /\r\n\r\n", 400),
            ("HTTP/1.2", b"GET / HTTP/1.2\r\n" + h + b"\r\n", 505),
            ("HTTP/9.9", b"GET / HTTP/9.9\r\n" + h + b"\r\n", 505),
            ("two spaces", b"GET  /  HTTP/1.1\r\n" + h + b"\r\n", 400),
            ("a header without a colon", b"GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400),
            ("a URL over 8 KiB", b"GET /" + b"x" * 9000 + b" HTTP/1.1\r\n" + h + b"\r\n", 414),
            ("a header over 8 KiB", b"GET / HTTP/1.1\r\n" + h + b"X-Long: " + b"a" * 20000 + b"\r\n\r\n", 431),
            ("2000 headers", b"GET / HTTP/1.1\r\n" + h + b"".join(b"X-%d: y\r\n" % i for i in range(2000)) + b"\r\n",
             431),
            ("a port past 65535", b"GET / HTTP/1.1\r\nHost: 127.0.0.1:99999\r\n\r\n", 400),
            ("a Content-Length of -1", b"GET / HTTP/1.1\r\n" + h + b"Content-Length: -1\r\n\r\n", 400),
            ("a Content-Length not a number", b"POST / HTTP/1.1\r\n" + h + b"Content-Length: 1x\r\n\r\n", 400),
            ("two Content-Lengths", b"GET / HTTP/1.1\r\n" + h + b"Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400),
            ("xchunked", b"POST / HTTP/1.1\r\n" + h + b"Transfer-Encoding: xchunked\r\n\r\nabc", 400),
            ("chunked, identity", b"POST / HTTP/1.1\r\n" + h + b"Transfer-Encoding: chunked, identity\r\n\r\n", 400),
            ("gzip, chunked", b"POST / HTTP/1.1\r\n" + h + b"Transfer-Encoding: gzip, chunked\r\n\r\n", 501),
            ("a body on GET /", b"GET / HTTP/1.1\r\n" + h + b"Content-Length: 10\r\n\r\n0123456789", 413),
            ("a chunked body on GET /", b"GET / HTTP/1.1\r\n" + h + b"Transfer-Encoding: chunked\r\n\r\nzz\r\n", 413),
            ("POST / with a body", b"POST / HTTP/1.1\r\n" + h + b"Content-Length: 3\r\n\r\nabc", 405),
            ("an upgrade with a body", head + b"\r\nContent-Length: 99999999\r\n\r\n", 413),
            ("two WebSocket keys", head + b"\r\n" + key + b"\r\n\r\n", 400),
            ("a good Origin, then another", head + b"\r\nOrigin: http://evil.example\r\n\r\n", 400),
            ("another Origin, then a good one",
             head.replace(o.rstrip(b"\r\n"), b"Origin: http://evil.example") + b"\r\n" + o + b"\r\n", 400)):
        answer = raw.exchange(server.port, request)
        check(raw.status_of(answer) == status, "%s was answered %r, not %d" % (what, answer[:60], status))
        check(b"connection: close" in answer.lower(), "%s left the connection open" % what)
    server.wait_no_games()


@case
def only_the_page_and_the_game_are_served(server):
    page = raw.get(server.port, b"/")
    check(raw.status_of(page) == 200 and b"<html" in raw.body_of(page).lower(), "GET / is not the page")
    # Its one script runs by its hash, no other script at all; no frame
    # may hold it.
    policy = [line for line in page.split(b"\r\n\r\n")[0].split(b"\r\n")
              if line.lower().startswith(b"content-security-policy:")]
    check(len(policy) == 1 and b"script-src 'sha256-" in policy[0] and b"script-src 'unsafe" not in policy[0],
          "the page's policy: %r" % policy)
    check(b"\r\nX-Frame-Options: DENY\r\n" in page, "the page may be framed")
    check(raw.status_of(raw.get(server.port, b"/?from=mail#x")) == 200, "GET / with a query")
    head = raw.get(server.port, b"/", method=b"HEAD")
    check(raw.status_of(head) == 200 and raw.body_of(head) == b"", "HEAD / answered %r" % head[:80])
    check(raw.status_of(raw.get(server.port, b"/game")) == 426, "GET /game without an upgrade")
    absolute = b"http://127.0.0.1:%d" % server.port
    for target in (b"/index.html", b"/game/", b"/GAME", b"//", b"/./", b"/favicon.ico", b"/GW.DBF", b"/GW.NTX",
                   b"/CMakeLists.txt", b"/etc/passwd", b"/../../etc/passwd", b"/..%2f..%2fetc%2fpasswd",
                   b"/%2e%2e/", b"/%2e%2e/%2e%2e/etc/passwd", b"/%2fetc%2fpasswd", b"/\\..\\..\\etc\\passwd",
                   absolute + b"/../../etc/passwd", absolute + b"/GW.DBF", b"/" + b"x" * 4000):
        answer = raw.get(server.port, target)
        check(raw.status_of(answer) == 404, "%r answered %r" % (target[:60], answer[:60]))
        check(b"root:" not in answer and b"GW.DBF" not in raw.body_of(answer), "%r served a file" % target)
    # A target that is neither a path nor an http address is no request.
    for target in (b"file:///etc/passwd", b"*", b"etc/passwd"):
        answer = raw.get(server.port, target)
        check(raw.status_of(answer) == 400, "%r answered %r" % (target[:60], answer[:60]))
    for method in (b"POST", b"PUT", b"DELETE", b"OPTIONS", b"PATCH"):
        answer = raw.get(server.port, b"/", method=method)
        check(raw.status_of(answer) == 405, "%s / answered %r" % (method.decode(), answer[:60]))


@case
def a_wrong_or_missing_origin_is_forbidden_and_starts_no_game(server):
    port = server.port
    for origin in (None, b"", b"null", b"http://evil.example", b"http://127.0.0.1:%d" % (port + 1),
                   b"http://localhost:%d" % port, b"http://127.0.0.1:%d/" % port,
                   b"http://127.0.0.1:%d@evil.example" % port, b"ftp://127.0.0.1:%d" % port):
        request, _ = raw.upgrade_request(port, origin=origin)
        answer = raw.exchange(port, request)
        # A game's own process would have answered the handshake.
        check(raw.status_of(answer) == 403, "origin %r answered %r" % (origin, answer[:60]))
        check(not server.children(), "origin %r left a game process" % origin)


@case
def malformed_handshakes_are_refused(server):
    o = server.origin.encode()
    for what, (request, _), status in (
            ("no key", raw.upgrade_request(server.port, origin=o, key=b""), 400),
            ("no version", raw.upgrade_request(server.port, origin=o, version=b""), 400),
            ("version 12", raw.upgrade_request(server.port, origin=o, version=b"12"), 426),
            ("POST", raw.upgrade_request(server.port, origin=o, method=b"POST"), 405)):
        answer = raw.exchange(server.port, request)
        check(raw.status_of(answer) == status, "%s answered %r" % (what, answer[:80]))
        server.wait_no_games()


# -------------------------------------------------------- frames and messages


def started_game(server):
    """A raw WebSocket whose game is running: the start sent and the first
    frame read."""
    s, rest = raw.open_websocket(server.port, server.origin.encode())
    s.sendall(raw.frame(0x2, wp.start_message()))
    data = rest
    deadline = time.monotonic() + wp.STEP_SECONDS
    while not any(op == 0x2 and p[:1] == b"F" for op, p in raw.server_frames(data)):
        check(time.monotonic() < deadline, "no first frame")
        chunk = s.recv(65536)
        check(chunk, "closed before the first frame")
        data += chunk
    return s


def check_hang_up(server, what, send, code):
    """`send` on a running game's socket ends that game: the server closes
    the connection with `code`, the game's process ends and its folder
    goes."""
    s = started_game(server)
    try:
        check(len(server.children()) == 1, "%s: no game process" % what)
        try:
            send(s)
        except (BrokenPipeError, ConnectionResetError):
            pass
        answer = raw.read_until_closed(s, websocket=True)
    finally:
        s.close()
    close = raw.close_frame_of(answer)
    check(close is not None and close[0] == code, "%s: closed with %r, not %d" % (what, close, code))
    server.wait_no_games()


@case
def malformed_frames_end_the_game(server):
    binary, text, cont, close, ping = 0x2, 0x1, 0x0, 0x8, 0x9
    key = wp.key_message(wp.ENTER)
    # 1002: a protocol error; 1009: too big; 1007: not UTF-8; 1000: the
    # game refused the message and hung up.
    for what, data, code in (
            ("reserved opcode 3", raw.frame(0x3, key), 1002),
            ("reserved control opcode 11", raw.frame(0xB, b""), 1002),
            ("unmasked frame", raw.frame(binary, key, masked=False), 1002),
            ("reserved bits 2 and 3", raw.frame(binary, key, rsv=3), 1002),
            ("compressed bit without compression", raw.frame(binary, key, rsv=4), 1002),
            ("continuation with nothing to continue", raw.frame(cont, key), 1002),
            ("fragmented ping", raw.frame(ping, b"x", fin=False), 1002),
            ("ping longer than 125 bytes", raw.frame(ping, b"x" * 126), 1002),
            ("close with a one-byte payload", raw.frame(close, b"\x03"), 1002),
            ("16-bit length field for 3 bytes", bytes([0x82, 0x80 | 126]) + struct.pack(">H", 3) + b"\0" * 7, 1002),
            ("64-bit length of 2^63 - 1", raw.frame(binary, b"", length=(1 << 63) - 1), 1009),
            ("64-bit length with the top bit", raw.frame(binary, b"", length=(1 << 64) - 1), 1009),
            ("length 2^32", raw.frame(binary, b"", length=1 << 32), 1009),
            ("message of 1 MB", raw.frame(binary, b"K" * (1 << 20)), 1009),
            ("text that is not UTF-8", raw.frame(text, b"\xff\xfe"), 1007),
            ("text frame", raw.frame(text, b"K\r\0"), 1000)):
        check_hang_up(server, what, lambda s: s.sendall(data), code)


@case
def messages_that_are_not_the_pages_end_the_game(server):
    cases = (("a second start", wp.start_message()),
             ("one byte", b"K"),
             ("an empty message", b""),
             ("key code 0", b"K\0\0"),
             ("key code 0x1234", b"K\x34\x12"),
             ("an unknown kind", b"Z\r\0"),
             ("binary junk", b"\xff\xfe\xfd"))
    for what, message in cases:
        check_hang_up(server, what, lambda s: s.sendall(raw.frame(0x2, message)), 1000)
    for what, message in (("a key of four bytes", b"K\r\0\0"), ("a message of 4 KiB", os.urandom(4096))):
        check_hang_up(server, what, lambda s: s.sendall(raw.frame(0x2, message)), 1009)
    # Through a real client too: a text message, a fragmented oversized one.
    async def via_client(message):
        p = wp.Player(server.url, server.origin)
        await p.connect()
        await p.ws.send(message)
        return await p.wait_end(told=False)
    # 1009: the message is too big.
    for message, code in (("K\r\0", 1000), ([b"K", b"\r", b"\0", b"\0"], 1009)):
        got = asyncio.run(via_client(message))
        check(got == code, "%r closed with %s" % (message, got))
        server.wait_no_games()


@case
def junk_on_the_board_ends_the_game_as_a_hang_up(server):
    # A hang-up leaves every screen along its normal path, so the catalogue
    # is written back with the deal's NEXT_ITEM.
    before = server.next_items()

    async def run():
        p = wp.Player(server.url, server.origin)
        await wp.play_to_board(p)
        await p.ws.send(b"\xff\xfe\xfd")
        await p.wait_end(told=False)
    asyncio.run(run())
    server.wait_no_games()
    check(server.next_items()[0] != before[0], "NEXT_ITEM not written back: %s" % server.next_items())


@case
def a_message_before_the_start_ends_the_game_before_it_starts(server):
    s, rest = raw.open_websocket(server.port, server.origin.encode())
    try:
        s.sendall(raw.frame(0x2, wp.key_message(wp.ENTER)))
        answer = raw.read_until_closed(s, websocket=True, data=rest)
    finally:
        s.close()
    check(not any(op == 0x2 and p[:1] == b"F" for op, p in raw.server_frames(answer)), "a frame without a start")
    server.wait_no_games()


# ------------------------------------------------- slow and dropped connections


def close_after(port, request, trickle=False):
    """Sends the start of a request that never ends (a byte every half a
    second when `trickle`) and returns the seconds until the server closes."""
    t0 = time.monotonic()
    s = raw.connect(port)
    try:
        s.sendall(request)
        deadline = t0 + wp.STEP_SECONDS
        s.settimeout(0.5)
        while time.monotonic() < deadline:
            try:
                if not s.recv(4096):
                    return time.monotonic() - t0
            except socket.timeout:
                if trickle:
                    try:
                        s.sendall(b"a")
                    except (BrokenPipeError, ConnectionResetError):
                        return time.monotonic() - t0
            except ConnectionResetError:
                return time.monotonic() - t0
        raise wp.Failure("a slow request was never closed")
    finally:
        s.close()


def never_started(server):
    """A WebSocket that never sends its start message."""
    t0 = time.monotonic()
    s, rest = raw.open_websocket(server.port, server.origin.encode())
    try:
        raw.read_until_closed(s, websocket=True, data=rest)
    finally:
        s.close()
    return time.monotonic() - t0


@case
def slow_requests_are_closed_after_the_request_time_while_a_game_is_served(server):
    h = host_line(server)
    slow = [(b"GET / HTTP/1.1\r\n" + h + b"X-Slow: ", True)] * 3 + [
        (b"GET /game HTTP/1.1\r\n" + h + b"Upgrade: websocket\r\nX-Slow: ", True),
        (b"", False),
        (b"GET / HTTP/1.1\r\n" + h, False)]
    with concurrent.futures.ThreadPoolExecutor(len(slow) + 1) as pool:
        waits = [pool.submit(close_after, server.port, r, t) for r, t in slow]
        waits.append(pool.submit(never_started, server))
        # A whole game is played while the slow ones wait (on a machine
        # this slow that it takes 10 s, for part of it).
        play_normal_game(server)
        times = [w.result() for w in waits]
    # The server gives a request's head 10 s, and a page 5 s for its start.
    check(all(t >= 9 for t in times[:-1]), "slow requests closed after %s s" % ["%.1f" % t for t in times])
    # A page that never starts its game holds it for the start's 5 s, not
    # for the request's 10 s or more.
    check(4.5 <= times[-1] < 9, "a game without its start closed after %.1f s" % times[-1])
    server.wait_no_games()


def drop(port, kind, origin):
    """One connection dropped at some point of its way to a game."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(wp.STEP_SECONDS)
    try:
        s.connect(("127.0.0.1", port))
        request, _ = raw.upgrade_request(port, origin=origin)
        if kind == 0:
            pass
        elif kind == 1:
            s.sendall(b"GET / HT")
        elif kind == 2:
            s.sendall(request[:len(request) // 2])
        elif kind == 3:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
        elif kind == 4:
            s.sendall(request)
        elif kind == 5:
            s.sendall(request)
            raw.read_head(s)
        elif kind == 6:
            s.sendall(request)
            raw.read_head(s)
            s.sendall(raw.frame(0x2, wp.start_message()))
        elif kind == 7:
            s.sendall(request[:len(request) - 5])
            # A reset rather than a close.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except (BrokenPipeError, ConnectionResetError):
        pass
    finally:
        s.close()


@case
def a_thousand_dropped_connections_while_a_game_is_served(server):
    origin = server.origin.encode()

    def flood():
        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            for f in [pool.submit(drop, server.port, i % 8, origin) for i in range(1000)]:
                f.result()

    async def meanwhile():
        loop = asyncio.get_running_loop()
        flooding = loop.run_in_executor(None, flood)
        await wp.play_run(wp.Player(server.url, server.origin))
        await flooding

    asyncio.run(meanwhile())
    server.wait_no_games()
    play_normal_game(server)
    server.wait_no_games()


# ------------------------------------------------------- servers of their own


def games_limit_case(build, scratch):
    """--games 2: a third game is closed with 1013 and the reason, GET / is
    503 with that text; a game that ends frees its place."""
    server = wp.Server(build, scratch, games=2)
    try:
        async def run():
            players = [wp.Player(server.url, server.origin) for _ in range(2)]
            for p in players:
                await p.connect()
            s, rest = raw.open_websocket(server.port, server.origin.encode())
            try:
                answer = raw.read_until_closed(s, websocket=True, data=rest)
            finally:
                s.close()
            close = raw.close_frame_of(answer)
            check(close == (1013, b"All games are in use, try again later."), "the third game: %r" % (close,))
            page = raw.get(server.port, b"/")
            check(raw.status_of(page) == 503 and b"All games are in use, try again later." in raw.body_of(page),
                  "GET / with all games in use: %r" % page[:80])
            check(len(server.children()) == 2, "a game process for the refused page")
            await players[0].close()
            wp.wait_until(lambda: len(server.children()) == 1, wp.STEP_SECONDS, "the closed game to end")
            check(raw.status_of(raw.get(server.port, b"/")) == 200, "GET / once a place is free")
            await wp.play_run(wp.Player(server.url, server.origin))
            await players[1].close()
        asyncio.run(run())
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
        check(not server.private_folders(), "the private folder is left")
        server.check_quiet()
    finally:
        server.kill()


def stop_mid_game_case(build, scratch):
    """SIGTERM with a game on its board: the game ends as on a hang-up (its
    deal already in the catalogue), the server exits 0 and leaves nothing."""
    server = wp.Server(build, scratch)
    try:
        before = server.next_items()

        async def run():
            p = wp.Player(server.url, server.origin)
            await wp.play_to_board(p)
            check(len(server.children()) == 1 and len(server.game_folders()) == 1, "the game's process and folder")
            dealt = server.next_items()
            check(dealt[0] != before[0] and dealt[1:] == before[1:],
                  "NEXT_ITEM %s after the deal, before %s" % (dealt, before))
            server.proc.send_signal(signal.SIGTERM)
            await p.wait_end(code=1001, reason="The server is stopping.")
            return dealt
        dealt = asyncio.run(run())
        check(server.proc.wait(timeout=wp.STEP_SECONDS) == 0, "the server's exit status")
        after = server.next_items()
        check(after == dealt, "NEXT_ITEM %s at the end, %s after the deal" % (after, dealt))
        check(not server.children(), "a game process outlived the server")
        check(not server.private_folders(), "the private folder is left: %s" % server.private_folders())
        server.check_indexes()
        server.check_quiet()
    finally:
        server.kill()


def resume_after_the_end_case(build, scratch):
    """A page that offers a game's token while the game, over, waits for
    its own page's close: told 4404 at once, like a token of no game."""
    server = wp.Server(build, scratch, extra=list(wp.OPEN_ADDRESS_LIMITS) + ["--resume", "60"])
    try:
        s, data = raw.open_websocket(server.port, server.origin.encode())
        try:
            s.sendall(raw.frame(0x2, wp.start_message()))

            def read_until(want):
                nonlocal data
                deadline = time.monotonic() + wp.STEP_SECONDS
                while not want(raw.server_frames(data)):
                    check(time.monotonic() < deadline, "timed out; frames: %r" % raw.server_frames(data)[-3:])
                    s.settimeout(1)
                    try:
                        chunk = s.recv(65536)
                    except socket.timeout:
                        continue
                    check(chunk, "the game closed early")
                    data += chunk
                return raw.server_frames(data)
            frames = read_until(lambda f: any(p[:1] == b"R" for _, p in f) and any(p[:1] == b"F" for _, p in f))
            token = [p for _, p in frames if p[:1] == b"R"][0][1:17].hex()
            shown = len(frames)
            s.sendall(raw.frame(0x2, wp.key_message(wp.ENTER)))
            read_until(lambda f: len(f) > shown)
            s.sendall(raw.frame(0x2, wp.key_message(wp.ESC)))
            # The game is over and closes; this page does not answer, so the
            # game waits for it a moment before it ends.
            read_until(lambda f: any(op == 0x8 for op, _ in f))
            check(server.children(), "the game ended before the test could offer its token")
            offer, _ = raw.upgrade_request(server.port, origin=server.origin.encode(),
                                           extra=b"Sec-WebSocket-Protocol: gridwit-resume.%s\r\n" % token.encode())
            t0 = time.monotonic()
            other = raw.connect(server.port)
            try:
                other.sendall(offer)
                head, rest = raw.read_head(other)
                check(head.startswith(b"HTTP/1.1 101 "), "the offer was answered %r" % head)
                while raw.close_frame_of(rest) is None and time.monotonic() - t0 < wp.STEP_SECONDS:
                    other.settimeout(1)
                    with contextlib.suppress(socket.timeout):
                        chunk = other.recv(4096)
                        check(chunk, "closed without a close frame: %r" % rest)
                        rest += chunk
            finally:
                other.close()
            check(raw.close_frame_of(rest) == (4404, b"The game is no longer there."), "the offer heard %r" % rest)
            check(time.monotonic() - t0 < 5, "the answer took %.1f s" % (time.monotonic() - t0))
        finally:
            s.close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
        server.check_quiet()
    finally:
        server.kill()


def main():
    build = sys.argv[1]
    with wp.scratch_folder("gw-web-bad-") as scratch:
        os.mkdir(os.path.join(scratch, "main"))
        # Room for the games that the dropped connections start.
        server = wp.Server(build, os.path.join(scratch, "main"), games=200)
        try:
            for c in CASES:
                t0 = time.monotonic()
                c(server)
                check(server.proc.poll() is None, "the server ended")
                server.wait_no_games()
                print("ok %s (%.1f s)" % (c.__name__, time.monotonic() - t0), flush=True)
            # Still a game to the end, and nothing left.
            play_normal_game(server)
            server.wait_no_games()
            server.check_indexes()
            check(server.stop() == 0, "the server's exit status")
            check(not server.private_folders(), "the private folder is left")
            server.check_quiet()
        finally:
            server.kill()
        for name, c in (("games_limit", games_limit_case), ("stop_mid_game", stop_mid_game_case),
                        ("resume_after_the_end", resume_after_the_end_case)):
            os.mkdir(os.path.join(scratch, name))
            t0 = time.monotonic()
            c(build, os.path.join(scratch, name))
            print("ok %s (%.1f s)" % (name, time.monotonic() - t0), flush=True)


if __name__ == "__main__":
    wp.run_main(main)
