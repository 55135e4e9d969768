"""gridwit-web behind Debian's nginx with TLS, as examples/ sets it up: the
limits per address apply to the address nginx forwards, a client's own
X-Forwarded-For changes nothing, the Origin is the https one; and two
servers behind one nginx on one data folder play 64 scripted games at
once, every quiz's place and high score kept and every index sound.

    proxy_test.py BUILD_DIR
"""

import asyncio
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nginx_proxy  # noqa: E402
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402

TOO_MANY_GAMES = b"Too many games from your address, try again later."
BEHIND = ["--trust-proxy", "127.0.0.1"]


def upgrade_through(proxy, source, origin=None, extra=b""):
    """An upgrade sent through nginx from `source`: the socket, the
    response head and what came after it."""
    s = nginx_proxy.tls_connect(proxy.port, source)
    request, _ = raw.upgrade_request(proxy.port, origin=origin or proxy.origin.encode(), extra=extra)
    s.sendall(request)
    head, rest = raw.read_head(s)
    return s, head, rest


def game_through(proxy, source, extra=b""):
    """A game begun through nginx from `source`, its first frame read."""
    s, head, data = upgrade_through(proxy, source, extra=extra)
    check(head.startswith(b"HTTP/1.1 101 "), "no game through nginx for %s: %r" % (source, head[:80]))
    s.sendall(raw.frame(0x2, wp.start_message()))
    deadline = time.monotonic() + wp.STEP_SECONDS
    while not any(op == 0x2 and p[:1] == b"F" for op, p in raw.server_frames(data)):
        check(time.monotonic() < deadline, "no first frame")
        chunk = s.recv(65536)
        check(chunk, "closed before the first frame: %r" % data[-80:])
        data += chunk
    return s


def refusal_through(proxy, source, extra=b""):
    s, head, rest = upgrade_through(proxy, source, extra=extra)
    try:
        if not head.startswith(b"HTTP/1.1 101 "):
            return head[:80]
        return raw.close_frame_of(raw.read_until_closed(s, websocket=True, data=rest))
    finally:
        s.close()


def page_through(proxy, source, target=b"/"):
    s = nginx_proxy.tls_connect(proxy.port, source)
    try:
        s.sendall(b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % proxy.port)
        return raw.read_until_closed(s)
    finally:
        s.close()


def forwarded_address_case(build, scratch):
    server = wp.Server(build, os.path.join(scratch, "server"), extra=BEHIND + ["--per-address-games", "1"])
    proxy = nginx_proxy.Nginx(os.path.join(scratch, "nginx"), [server.port])
    held = []
    try:
        page = page_through(proxy, "127.0.0.2")
        check(raw.status_of(page) == 200, "the page through nginx")
        check(b"\r\nStrict-Transport-Security: max-age=31536000\r\n" in page.split(b"\r\n\r\n")[0] + b"\r\n",
              "no HSTS through nginx: %r" % page.split(b"\r\n\r\n")[0])
        # The server's figures: on the machine, not through the site.
        check(raw.status_of(page_through(proxy, "127.0.0.2", b"/metrics")) == 404, "/metrics through nginx")
        check(raw.status_of(raw.get(server.port, b"/metrics")) == 200, "/metrics on loopback")
        held.append(game_through(proxy, "127.0.0.2"))
        # The share is of the address nginx saw, whatever the client says.
        for forged in (b"X-Forwarded-For: 10.9.9.9\r\n", b"X-Forwarded-For: 127.0.0.3\r\n",
                       b"Forwarded: for=10.9.9.8\r\n", b"X-Real-IP: 10.9.9.7\r\n"):
            got = refusal_through(proxy, "127.0.0.2", extra=forged)
            check(got == (1013, TOO_MANY_GAMES), "%r: %r" % (forged, got))
        page = page_through(proxy, "127.0.0.2")
        check(raw.status_of(page) == 503 and TOO_MANY_GAMES in page, "the page of 127.0.0.2: %r" % page[:80])
        held.append(game_through(proxy, "127.0.0.3"))
        check(raw.status_of(page_through(proxy, "127.0.0.4")) == 200, "the page of 127.0.0.4")
        # The page's origin is https: an http one is another site's.
        s, head, _ = upgrade_through(proxy, "127.0.0.4", origin=b"http://127.0.0.1:%d" % proxy.port)
        s.close()
        check(head.startswith(b"HTTP/1.1 403 "), "an http Origin through nginx: %r" % head[:60])
        s, head, _ = upgrade_through(proxy, "127.0.0.4", origin=b"https://evil.example")
        s.close()
        check(head.startswith(b"HTTP/1.1 403 "), "a foreign Origin through nginx: %r" % head[:60])
        for s in held:
            s.close()
        server.wait_no_games()
        check(server.stop() == 0, "the server's exit status")
    finally:
        for s in held:
            s.close()
        proxy.stop()
        server.kill()


async def play_behind(proxy, servers, clients):
    context = nginx_proxy.client_context()
    # Four pages from each of 16 addresses, so that nginx spreads them.
    players = [wp.Player(proxy.url, proxy.origin, source="127.0.1.%d" % (10 + i % 16), ssl_context=context)
               for i in range(clients)]
    counts = []

    def all_there():
        counts[:] = [len(s.children()) for s in servers]
        check(sum(counts) == clients, "%s game processes for %d pages" % (counts, clients))

    gathering = wp.Gathering(clients, all_there)
    try:
        results = await asyncio.gather(*(wp.play_gathered(p, gathering, i % 2 == 0) for i, p in enumerate(players)),
                                       return_exceptions=True)
    finally:
        await asyncio.gather(*(p.close() for p in players))
    failures = [r for r in results if isinstance(r, BaseException)]
    for r in failures[:3]:
        print("a page: %s: %s" % (type(r).__name__, r), file=sys.stderr)
    check(not failures, "%d of %d pages did not play to the end" % (len(failures), clients))
    return counts


def two_servers_case(build, scratch, clients=64):
    first = wp.Server(build, os.path.join(scratch, "a"), games=clients, extra=BEHIND)
    second = wp.Server(build, os.path.join(scratch, "b"), games=clients, extra=BEHIND, data=first.data)
    proxy = None
    try:
        proxy = nginx_proxy.Nginx(os.path.join(scratch, "nginx"), [first.port, second.port], "nginx-gridwit-two")
        catalogue = os.path.join(first.data, "GW.DBF")
        titles = wp.read_dbf_field(catalogue, "TITLE")
        before = {f: wp.read_dbf_field(catalogue, f) for f in ("NEXT_ITEM", "HIGHSCORE")}
        counts = asyncio.run(play_behind(proxy, [first, second], clients))
        check(all(counts), "one server had every game: %s" % counts)
        for s in (first, second):
            s.wait_no_games()
        after = {f: wp.read_dbf_field(catalogue, f) for f in ("NEXT_ITEM", "HIGHSCORE")}
        check(wp.read_dbf_field(catalogue, "TITLE") == titles, "the catalogue's quizzes changed")
        # Every run plays the first quiz; the others are as they were.
        check(after["NEXT_ITEM"][1:] == before["NEXT_ITEM"][1:] and after["HIGHSCORE"] == before["HIGHSCORE"],
              "the catalogue went from %s to %s" % (before, after))
        # Each run deals twice, and each deal goes on where the last one, on
        # either server, left the quiz.
        order = wp.live_order(os.path.join(first.data, wp.read_dbf_field(catalogue, "FILENAME")[0] + "1.DBF"))
        want = wp.expected_next_item(order, 2 * clients)
        check(int(after["NEXT_ITEM"][0] or "0") == want,
              "the first quiz's place: %s, its %d deals left it at %d" % (after["NEXT_ITEM"][0], 2 * clients, want))
        indexes = first.check_indexes()
        for s in (first, second):
            check(s.stop() == 0, "a server's exit status")
            s.check_quiet()
        print("  %d games on two servers (%d and %d), %d indexes sound" % (clients, counts[0], counts[1], indexes))
    finally:
        if proxy is not None:
            proxy.stop()
        first.kill()
        second.kill()


def main():
    reason = nginx_proxy.missing()
    if reason:
        print("SKIP: " + reason)
        return
    build = sys.argv[1]
    with wp.scratch_folder("gw-web-proxy-") as scratch:
        for c in (forwarded_address_case, two_servers_case):
            folder = os.path.join(scratch, c.__name__)
            t0 = time.monotonic()
            c(build, folder)
            print("ok %s (%.1f s)" % (c.__name__, time.monotonic() - t0), flush=True)


if __name__ == "__main__":
    wp.run_main(main)
