"""What an administrator reads of a running server: the event lines on
standard error (a game started and ended and how, refusals with their
reason and address, workshop logins, wrong keys and their limit, a publish
and a removal; never the key, a token or a cookie), --quiet, and GET
/metrics, answered to loopback and --metrics-from addresses only."""

import asyncio
import fcntl
import os
import re
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import raw_wire as raw  # noqa: E402
import wire_player as wp  # noqa: E402
import workshop_client as wc  # noqa: E402


def event_lines(server):
    return [line for line in "".join(server.stderr).splitlines() if line]


def metrics_of(port, source=None, extra=b""):
    """(status, body) of GET /metrics from `source`."""
    answer = raw.get(port, b"/metrics", source=source, extra=extra)
    return raw.status_of(answer), raw.body_of(answer).decode()


def metric(body, name):
    found = re.search(r"^%s (\S+)$" % re.escape(name), body, re.M)
    return float(found.group(1)) if found else None


class ServerEvents(unittest.TestCase):
    def setUp(self):
        for path in (gwweb.WEB_BINARY, gwweb.QUIZ_TOOL):
            if not os.path.exists(path):
                self.skipTest(path + " is not built")
        self.folder = gwweb.scratch_folder(self)
        self.data = os.path.join(self.folder, "data")
        gwweb.run([gwweb.QUIZ_TOOL, "samples", self.data])

    def start(self, *extra, quiet=False):
        server, key = wc.start_workshop(self, self.data, os.path.join(self.folder, "tmp"),
                                        ("--games", "1", "--metrics-from", "192.0.2.8") + extra, quiet=quiet)
        server.port = int(re.search(r":(\d+)/$", server.url).group(1))
        server.origin = server.url.rstrip("/")
        server.ws = "ws://127.0.0.1:%d/game" % server.port
        return server, key

    def wait_for_line(self, server, pattern):
        found = gwweb.wait_until(lambda: [l for l in event_lines(server) if re.fullmatch(pattern, l)])
        self.assertTrue(found, "no line %r in:\n%s" % (pattern, "\n".join(event_lines(server))))
        return found[0]

    def test_games_refusals_and_the_workshop_are_logged_without_secrets(self):
        server, key = self.start()
        self.wait_for_line(server, r"server-started listen=127\.0\.0\.1:\d+ games=1 workshop=yes")

        # A whole game, left by the game's own menu.
        asyncio.run(wp.play_run(wp.Player(server.ws, server.origin, source="127.0.0.2")))
        self.wait_for_line(server, r"game-started address=127\.0\.0\.2 games=1")
        self.wait_for_line(server, r"game-ended address=127\.0\.0\.2 seconds=\d+ how=quit games=0")

        # A game whose page goes away before it starts; while it is there,
        # the one place is taken and the next page is refused.
        s, _ = raw.open_websocket(server.port, server.origin.encode(), source="127.0.0.4")
        gwweb.wait_until(lambda: [l for l in event_lines(server) if "game-started address=127.0.0.4" in l])
        page = raw.get(server.port, b"/", source="127.0.0.5")
        self.assertEqual(raw.status_of(page), 503)
        self.wait_for_line(server, r"refused reason=games-full address=127\.0\.0\.5")
        # The same refusal again within the minute is counted, not written.
        raw.get(server.port, b"/", source="127.0.0.5")
        s.close()
        self.wait_for_line(server, r"game-ended address=127\.0\.0\.4 seconds=\d+ how=not-started games=0")
        self.assertEqual(len([l for l in event_lines(server) if "reason=games-full" in l]), 1)

        # Another site's page asking for a game.
        request, _ = raw.upgrade_request(server.port, origin=b"http://evil.example")
        refused = raw.exchange(server.port, request, source="127.0.0.6")
        self.assertEqual(raw.status_of(refused), 403)
        self.wait_for_line(server, r"refused reason=origin address=127\.0\.0\.6")

        # Wrong keys up to the limit, then the refusal; a login; a publish
        # and a removal with the quiz's file name.
        guesser = wc.Workshop(server.url, source_address=("127.0.0.7", 0))
        for n in range(1, 11):
            self.assertEqual(guesser.open_session("0" * 64), 403)
        self.wait_for_line(server, r"workshop-wrong-key address=127\.0\.0\.7 wrong=10 limit=10")
        self.wait_for_line(server, r"workshop-key-limit address=127\.0\.0\.7")
        self.assertEqual(guesser.open_session(key), 429)
        self.wait_for_line(server, r"refused reason=wrong-keys address=127\.0\.0\.7")
        teacher = wc.Workshop(server.url, source_address=("127.0.0.8", 0))
        self.assertEqual(teacher.open_session(key), 200)
        self.wait_for_line(server, r"workshop-login address=127\.0\.0\.8")
        status, _ = teacher.json("POST", "publish", {"quiz": wc.quiz_form("Logged", "LOGGED")})
        self.assertEqual(status, 200)
        self.wait_for_line(server, r"quiz-published file=LOGGED address=127\.0\.0\.8 replaced=no")
        status, _ = teacher.json("POST", "remove", {"file_name": "logged", "confirm": "LOGGED"})
        self.assertEqual(status, 200)
        self.wait_for_line(server, r"quiz-removed file=LOGGED address=127\.0\.0\.8")
        status, state = teacher.json("GET", "status")
        self.assertEqual(status, 200)
        self.assertEqual(state["games_running"], 0)
        self.assertGreaterEqual(state["refusals_today"], 4)

        server.stop()
        self.wait_for_line(server, r"server-stopping games=0")
        self.wait_for_line(server, r"server-stopped")
        text = "".join(server.stderr)
        for secret in (key, teacher.cookie, teacher.csrf):
            self.assertNotIn(secret, text)
        # Every line is of the vocabulary.
        vocabulary = ("server-started", "server-stopping", "server-stopped", "game-started", "game-ended", "refused",
                      "workshop-login", "workshop-wrong-key", "workshop-key-limit", "quiz-published", "quiz-removed")
        for line in event_lines(server):
            self.assertIn(line.split(" ")[0], vocabulary, line)

    def test_quiet_writes_no_event_line(self):
        server, key = self.start(quiet=True)
        asyncio.run(wp.play_run(wp.Player(server.ws, server.origin)))
        gwweb.wait_until(lambda: metric(metrics_of(server.port)[1], 'gridwit_games_ended_total{how="quit"}') == 1)
        server.stop()
        self.assertEqual(event_lines(server), [])

    def test_metrics_only_to_loopback_and_named_addresses(self):
        server, key = self.start("--trust-proxy", "127.0.0.9")
        asyncio.run(wp.play_run(wp.Player(server.ws, server.origin)))
        gwweb.wait_until(lambda: metric(metrics_of(server.port)[1], 'gridwit_games_ended_total{how="quit"}') == 1)
        status, body = metrics_of(server.port)
        self.assertEqual(status, 200)
        for name, value in (("gridwit_games_running", 0), ("gridwit_games_started_total", 1),
                            ('gridwit_games_ended_total{how="quit"}', 1), ("gridwit_workshop_publishes_total", 0),
                            ('gridwit_refusals_total{reason="games-full"}', 0)):
            self.assertEqual(metric(body, name), value, name)
        for name in ("gridwit_waiting_connections", "gridwit_folder_lock_waits_total",
                     "gridwit_folder_lock_wait_seconds_total", "gridwit_folder_lock_timeouts_total"):
            self.assertIsNotNone(metric(body, name), name)
        self.assertIn("# TYPE gridwit_games_started_total counter", body)
        # Any of 127.0.0.0/8: yes; a proxy that is not trusted, forwarding
        # for anyone: no; a trusted proxy for a client far away: no, for
        # one named by --metrics-from or on loopback: yes.
        cases = [("127.0.0.3", b"", 200),
                 ("127.0.0.1", b"X-Forwarded-For: 192.0.2.7\r\n", 404),
                 ("127.0.0.1", b"X-Forwarded-For: 192.0.2.8\r\n", 404),
                 ("127.0.0.9", b"X-Forwarded-For: 192.0.2.8\r\n", 200),
                 ("127.0.0.1", b"Forwarded: for=127.0.0.1\r\n", 404),
                 ("127.0.0.9", b"X-Forwarded-For: 192.0.2.7\r\n", 404),
                 ("127.0.0.9", b"X-Forwarded-For: 127.0.0.1\r\n", 200)]
        for source, extra, expected in cases:
            status, body = metrics_of(server.port, source=source, extra=extra)
            self.assertEqual(status, expected, (source, extra))
            if status != 200:
                self.assertNotIn("gridwit_", body)
        # A game's wait for the folder's lock, held here, reaches the
        # server's figures while it waits.
        waits = metric(metrics_of(server.port)[1], "gridwit_folder_lock_waits_total")
        with open(os.path.join(self.data, "GW.LCK"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            s, _ = raw.open_websocket(server.port, server.origin.encode())
            s.sendall(raw.frame(0x2, wp.start_message()))
            seen = gwweb.wait_until(
                lambda: metric(metrics_of(server.port)[1], "gridwit_folder_lock_waits_total") > waits)
            fcntl.flock(lock, fcntl.LOCK_UN)
        s.close()
        self.assertTrue(seen, "no lock wait counted")


if __name__ == "__main__":
    unittest.main()
