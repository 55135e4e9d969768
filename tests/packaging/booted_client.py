"""The pupils and teachers of booted_service_test.sh: run on the host in the
network namespace of the booted system (nsenter -n), they reach its nginx
at https://127.0.0.1/ from addresses of its loopback.

    booted_client.py play SOURCE          a whole game, left by its menu
    booted_client.py hold SOURCE FILE     a game begun and held until FILE
                                          appears
    booted_client.py foreign SOURCE       a game asked for by another site
    booted_client.py guess SOURCE         wrong workshop keys to the limit
    booted_client.py publish SOURCE KEY   a login, a quiz published and
                                          removed again
"""

import asyncio
import http.client
import json
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import nginx_proxy  # noqa: E402
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402

ORIGIN = "https://127.0.0.1"
URL = "wss://127.0.0.1/game"


def player(source):
    return wp.Player(URL, ORIGIN, source=source, ssl_context=nginx_proxy.client_context())


async def hold(source, until):
    p = player(source)
    await p.connect()
    deadline = time.monotonic() + 600
    while not os.path.exists(until):
        check(time.monotonic() < deadline, "never told to let the game go")
        try:
            await p._next_message(0.2)
        except asyncio.TimeoutError:
            pass
    await p.close()


def request(source, method, path, body=None, headers=None):
    conn = http.client.HTTPSConnection("127.0.0.1", 443, timeout=wp.STEP_SECONDS, source_address=(source, 0),
                                       context=nginx_proxy.client_context())
    h = {"Origin": ORIGIN, **(headers or {})}
    data = None
    if body is not None:
        data = json.dumps(body).encode()
        h["Content-Type"] = "application/json"
    try:
        conn.request(method, path, body=data, headers=h)
        res = conn.getresponse()
        return res.status, res.getheader("Set-Cookie"), res.read()
    finally:
        conn.close()


def quiz_form(title, file_name):
    items = [{"name1": "Answer%d" % i, "name2": "", "clues": ["A clue of %d." % i, "Its last clue."]}
             for i in range(1, 17)]
    return {"title": title, "file_name": file_name, "intro": "", "items": items}


def main():
    what, source = sys.argv[1], sys.argv[2]
    if what == "play":
        asyncio.run(wp.play_run(player(source)))
    elif what == "hold":
        asyncio.run(hold(source, sys.argv[3]))
    elif what == "foreign":
        s = nginx_proxy.tls_connect(443, source)
        try:
            up, _ = raw.upgrade_request(443, origin=b"https://evil.example", host=b"127.0.0.1")
            s.sendall(up)
            head, _ = raw.read_head(s)
        finally:
            s.close()
        check(head.startswith(b"HTTP/1.1 403 "), "another site's game: %r" % head[:60])
    elif what == "guess":
        for n in range(10):
            status, _, _ = request(source, "POST", "/workshop/api/session", {"key": "0" * 64})
            check(status == 403, "wrong key %d: %d" % (n + 1, status))
        status, _, _ = request(source, "POST", "/workshop/api/session", {"key": "0" * 64})
        check(status == 429, "a key after the limit: %d" % status)
    elif what == "publish":
        status, cookie, data = request(source, "POST", "/workshop/api/session", {"key": sys.argv[3]})
        check(status == 200, "the login: %d %r" % (status, data[:80]))
        check(cookie and "; Secure" in cookie, "the cookie is not Secure behind https: %r" % cookie)
        session = cookie.split(";")[0]
        csrf = json.loads(data.decode())["csrf"]
        status, _, data = request(source, "POST", "/workshop/api/publish", {"quiz": quiz_form("Booted", "BOOTED")},
                                  {"Cookie": session, "X-CSRF-Token": csrf})
        check(status == 200, "the publish: %d %r" % (status, data[:200]))
        status, _, data = request(source, "POST", "/workshop/api/remove", {"file_name": "BOOTED", "confirm": "BOOTED"},
                                  {"Cookie": session, "X-CSRF-Token": csrf})
        check(status == 200, "the removal: %d %r" % (status, data[:200]))
    else:
        raise SystemExit("unknown command " + what)


if __name__ == "__main__":
    wp.run_main(main)
