"""The quiz workshop over HTTP: the key, the session, the Origin and the
CSRF token that every read and change needs; wrong keys limited per
address; publishing, changing, removing and downloading as the quiz tool
does; and hostile input that must never write anything."""

import json
import os
import socket
import subprocess
import sys
import time
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402

ROUTES_THAT_READ = ["catalogue", "quiz/CAPITALS", "download/CAPITALS.quiz", "download/CAPITALS.csv",
                    "download/CAPITALS.tsv", "template.csv", "session", "trash"]
ROUTES_THAT_POST = ["check", "preview", "import", "import-file", "publish", "remove", "restore", "study-cards"]
# The Results part.
ROUTES_THAT_READ += ["results", "results/results.csv?period=week", "results/items.csv", "results/sheet/CAPITALS.prn",
                     "results/cards/CAPITALS.tsv"]
ROUTES_THAT_POST += ["results/clear"]


class WorkshopHttp(gwweb.WebTestCase):
    def setUp(self):
        super().setUp()
        gwweb.run([gwweb.QUIZ_TOOL, "samples", self.data])
        self.server, self.key = wc.start_workshop(self, self.data, self.server_tmp)
        self.client = wc.Workshop(self.server.url)

    def snapshot(self):
        return wc.tree_snapshot(self.folder, skip=("tmp", "downloads"))

    def assert_check_passes(self):
        done = subprocess.run([gwweb.QUIZ_TOOL, "check", self.data], capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout.decode() + done.stderr.decode())
        self.assertEqual(gwweb.index_faults(self.data), [])

    def test_without_the_key_nothing_is_read_or_written(self):
        before = self.snapshot()
        status, page_headers, page = self.client.request("GET", "/workshop")
        self.assertEqual(status, 200)
        self.assertNotIn(b"CAPITALS", page)  # the page itself holds no data
        self.assertNotIn(self.key.encode(), page)
        for wrong in ("", "0" * 64, self.key[:-1], self.key + "0", self.key.upper()):
            self.assertEqual(self.client.open_session(wrong), 403, wrong)
        self.assertIsNone(self.client.cookie)
        self.client.cookie = "0" * 64  # a session the server never made
        self.client.csrf = "0" * 64
        for route in ROUTES_THAT_READ:
            status, _ = self.client.json("GET", route)
            self.assertEqual(status, 403, route)
        for route in ROUTES_THAT_POST:
            body = {"quiz": wc.quiz_form("Sneaky", "SNEAKY"), "file_name": "CAPITALS", "confirm": "CAPITALS"}
            status, _ = self.client.json("POST", route, body)
            self.assertEqual(status, 403, route)
        # The key in a query string is not a key.
        status, _, _ = self.client.request("GET", "/workshop/api/catalogue?key=" + self.key)
        self.assertEqual(status, 403)
        self.assertEqual(self.snapshot(), before)
        # Games never need the key.
        status, _, page = self.client.request("GET", "/")
        self.assertEqual(status, 200)

    def test_the_key_gives_a_session_cookie_for_the_workshop_alone(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        cookie = self.client.set_cookie
        for part in ("HttpOnly", "SameSite=Strict", "Path=/workshop"):
            self.assertIn(part, cookie)
        self.assertNotIn("Max-Age", cookie)  # it lapses 12 hours after its last use, not its first
        self.assertNotIn("Secure", cookie)  # plain http, no proxy
        status, data = self.client.json("GET", "catalogue")
        self.assertEqual(status, 200)
        titles = {q["file_name"]: q for q in data["quizzes"]}
        self.assertIn("CAPITALS", titles)
        self.assertGreaterEqual(titles["CAPITALS"]["items"], 16)
        self.assertEqual(titles["CAPITALS"]["findings"], [])
        # The session's token is read back by the page after a reload.
        status, data = self.client.json("GET", "session")
        self.assertEqual((status, data["csrf"]), (200, self.client.csrf))
        # The key is written nowhere: not in the server's output past its line, not in a file.
        self.assertNotIn(self.key, "".join(self.server.stderr))
        for folder, _, files in os.walk(self.folder):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertNotIn(self.key.encode(), f.read(), name)

    def test_a_change_needs_the_origin_and_the_token(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        before = self.snapshot()
        body = {"quiz": wc.quiz_form("Made Here", "MADE")}
        for kw in ({"origin": None}, {"origin": "http://evil.example"}, {"origin": "null"},
                   {"origin": self.client.origin + ".evil.example"}, {"csrf": None}, {"csrf": "0" * 64},
                   {"csrf": self.client.csrf[:-1]}):
            status, _ = self.client.json("POST", "publish", body, **kw)
            self.assertEqual(status, 403, kw)
            status, _ = self.client.json("POST", "remove", {"file_name": "CAPITALS", "confirm": "CAPITALS"}, **kw)
            self.assertEqual(status, 403, kw)
        self.assertEqual(self.snapshot(), before)
        status, data = self.client.json("POST", "publish", body)
        self.assertEqual(status, 200, data)
        self.assertEqual({k: data[k] for k in ("file_name", "replaced", "high_score", "items", "trashed")},
                         {"file_name": "MADE", "replaced": False, "high_score": 0, "items": 16, "trashed": ""})
        self.assert_check_passes()
        listed = gwweb.run([gwweb.QUIZ_TOOL, "list", self.data])
        self.assertIn("Made Here", listed)

    def test_clearing_results_needs_the_origin_the_token_and_the_name_again(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        results = os.path.join(self.data, "GWRESULT.DBF")
        with open(results, "wb") as f:  # a table of no layout: read, never written
            f.write(b"left alone")
        body = {"what": "all", "confirm": "ALL"}
        for kw in ({"origin": "http://evil.example"}, {"csrf": None}, {"csrf": "0" * 64}):
            status, _ = self.client.json("POST", "results/clear", body, **kw)
            self.assertEqual(status, 403, kw)
        for wrong in ({"what": "all"}, {"what": "all", "confirm": "yes"}, {"what": "player", "name": "Ann"},
                      {"what": "quiz", "name": "CAPITALS", "confirm": "WORLD"}, {"what": "everything", "confirm": "ALL"}):
            status, data = self.client.json("POST", "results/clear", wrong)
            self.assertEqual(status, 400, (wrong, data))
        status, data = self.client.json("GET", "results?period=yesterday")
        self.assertEqual(status, 400, data)
        with open(results, "rb") as f:
            self.assertEqual(f.read(), b"left alone")
        # A sheet of a file name the tool would never make is refused before the folder is asked.
        status, _, _ = self.client.request("GET", "/workshop/api/results/sheet/..%2FGW.prn")
        self.assertEqual(status, 400)

    def test_wrong_keys_are_limited_per_address(self):
        for address in ("127.0.0.2", "127.0.0.3"):
            try:
                socket.create_connection(("127.0.0.1", self.client.port), source_address=(address, 0)).close()
            except OSError:
                self.skipTest("no loopback address " + address)
        guesser = wc.Workshop(self.server.url, source_address=("127.0.0.2", 0))
        for _ in range(10):
            self.assertEqual(guesser.open_session("f" * 64), 403)
        # Past the limit even the right key is refused from that address...
        self.assertEqual(guesser.open_session(self.key), 429)
        # ...but not from another.
        other = wc.Workshop(self.server.url, source_address=("127.0.0.3", 0))
        self.assertEqual(other.open_session(self.key), 200)

    def test_publish_change_download_and_remove(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        form = wc.quiz_form("Rome", "ROME", 16, intro="Welcome to Rome.\n\nAnswer in Latin.")
        status, data = self.client.json("POST", "publish", {"quiz": form})
        self.assertEqual(status, 200, data)
        catalogue = gwweb.Dbf(os.path.join(self.data, "GW.DBF"))
        record = next(r for r in range(1, catalogue.count + 1) if catalogue.get(r, "FILENAME") == b"ROME")
        catalogue.put_number(record, "HIGHSCORE", 345)
        catalogue.put_number(record, "NEXT_ITEM", 7)
        catalogue.save()
        # Changed: the high score stays, the place starts anew.
        version = data["version"]
        form["items"].append({"name1": "Extra", "name2": "", "clues": ["One more."]})
        status, data = self.client.json("POST", "publish", {"quiz": form, "version": version})
        self.assertEqual((status, data["replaced"], data["high_score"], data["items"]), (200, True, 345, 17))
        catalogue = gwweb.Dbf(os.path.join(self.data, "GW.DBF"))
        self.assertEqual(catalogue.get(record, "HIGHSCORE"), 345)
        self.assertEqual(catalogue.get(record, "NEXT_ITEM"), 0)
        self.assert_check_passes()
        # Read back: the form and the downloads are what the tool exports.
        status, answer = self.client.json("GET", "quiz/rome")
        back = answer["quiz"]
        self.assertEqual((status, back["title"], len(back["items"])), (200, "Rome", 17))
        self.assertEqual(answer["version"], data["version"])
        self.assertEqual(back["intro"], "Welcome to Rome.\n\nAnswer in Latin.")
        for kind, args in (("quiz", []), ("csv", ["--csv"])):
            status, headers, body = self.client.request("GET", "/workshop/api/download/ROME." + kind)
            self.assertEqual(status, 200)
            self.assertIn('attachment; filename="ROME.%s"' % kind, headers["Content-Disposition"])
            exported = subprocess.run([gwweb.QUIZ_TOOL, "export", self.data, "ROME", *args], capture_output=True,
                                      timeout=60).stdout
            self.assertEqual(body, exported)
        status, headers, cards = self.client.request("GET", "/workshop/api/download/ROME.tsv")
        lines = cards.decode().splitlines()
        self.assertEqual(len(lines), 17)
        self.assertEqual(lines[0], "First clue of 1.<br>Last clue of 1.\tItem1 Part")
        # A study sheet as the game printed it: its missed items as cards.
        sheet = (b"\n\n    Gridwit Study Sheet - Rome" + b" " * 50 + b"Ann\n    " + b"-" * 76 + b"\n\n"
                 b"    1.) First clue of 3.\n        Last clue of 3.\n        -> Item3 Part\n\n\f")
        status, headers, cards = self.client.request("POST", "/workshop/api/study-cards", raw=sheet,
                                                     headers={"Content-Type": "application/octet-stream"})
        self.assertEqual((status, cards), (200, b"First clue of 3.<br>Last clue of 3.\tItem3 Part\n"))
        status, _, _ = self.client.request("POST", "/workshop/api/study-cards", raw=b"\x00junk")
        self.assertEqual(status, 422)
        status, headers, template = self.client.request("GET", "/workshop/api/template.csv")
        self.assertEqual(status, 200)
        self.assertTrue(template.startswith(b"\xef\xbb\xbf"))
        # Removed only when confirmed; its files go into the trash with its record.
        status, _ = self.client.json("POST", "remove", {"file_name": "ROME"})
        self.assertEqual(status, 400)
        status, data = self.client.json("POST", "remove", {"file_name": "ROME", "confirm": "rome"})
        self.assertEqual(status, 200, data)
        names = set(os.listdir(os.path.join(self.data, "removed", data["trashed"])))
        self.assertEqual(names, {"ROME1.DBF", "ROME3.NTX", "ROME4.DBF", "ROME5.NTX", "ROME.TXT", "GW.DBF", "GW.NTX"})
        self.assertFalse(any(n.upper().startswith("ROME") for n in os.listdir(self.data)))
        self.assertNotIn("Rome", gwweb.run([gwweb.QUIZ_TOOL, "list", self.data]))
        self.assert_check_passes()
        # Listed with the version the publish replaced, newest first; restored with its high score.
        status, trash = self.client.json("GET", "trash")
        self.assertEqual([(e["name"], e["items"], e["high_score"]) for e in trash["removed"]],
                         [(data["trashed"], 17, 345), (trash["removed"][1]["name"], 16, 345)])
        for bad in ("../GW", "ROME", "ROME-20270101-000000/../..", ""):
            status, _ = self.client.json("POST", "restore", {"name": bad})
            self.assertIn(status, (400, 409), bad)
        status, back = self.client.json("POST", "restore", {"name": data["trashed"]})
        self.assertEqual((status, back["file_name"], back["title"], back["high_score"]), (200, "ROME", "Rome", 345))
        self.assertIn("Rome", gwweb.run([gwweb.QUIZ_TOOL, "list", self.data]))
        self.assert_check_passes()

    def test_a_publish_names_its_version_and_of_two_at_once_one_wins(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        status, first = self.client.json("POST", "publish", {"quiz": wc.quiz_form("Rome", "ROME"), "version": None})
        self.assertEqual(status, 200, first)
        # The check says what a publish would meet: a file name and a title in use.
        status, checked = self.client.json("POST", "check", {"quiz": wc.quiz_form("World Capitals", "rome"),
                                                              "editing": ""})
        said = {(f["field"], f["kind"]) for f in checked["findings"]}
        self.assertTrue({("file_name", "warning"), ("title", "warning")} <= said, checked["findings"])
        status, checked = self.client.json("POST", "check", {"quiz": wc.quiz_form("Rome", "ROME"), "editing": "rome"})
        self.assertFalse([f for f in checked["findings"] if f["field"] in ("file_name", "title")], checked)
        # A new quiz under a file name in use, and an edit of a version that
        # is not the folder's: 409, nothing written, the folder's version said.
        before = self.snapshot()
        for version, conflict in ((None, "in_use"), ("0123456789abcdef", "changed")):
            status, data = self.client.json("POST", "publish", {"quiz": wc.quiz_form("Mine", "ROME", 17),
                                                                "version": version})
            self.assertEqual((status, data.get("conflict"), data.get("version")), (409, conflict, first["version"]), data)
            self.assertIn("nothing was written", data["error"])
        status, data = self.client.json("POST", "publish", {"quiz": wc.quiz_form("Mine", "GONE"), "version": "0" * 16})
        self.assertEqual((status, data.get("conflict")), (409, "removed"), data)
        self.assertEqual(self.snapshot(), before)
        # Two pages made from the same version publish at once: one wins, the
        # other is told and its quiz is unchanged for a second try.
        other = wc.Workshop(self.server.url)
        self.assertEqual(other.open_session(self.key), 200)
        barrier = threading.Barrier(2)
        answers = {}

        def publish(client, title):
            barrier.wait(timeout=gwweb.DEADLINE)
            answers[title] = client.json("POST", "publish", {"quiz": wc.quiz_form(title, "ROME", 18),
                                                             "version": first["version"]})
        threads = [threading.Thread(target=publish, args=(c, t)) for c, t in ((self.client, "Page A"), (other, "Page B"))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=gwweb.DEADLINE)
        statuses = sorted(a[0] for a in answers.values())
        self.assertEqual(statuses, [200, 409], answers)
        winner = next(t for t, a in answers.items() if a[0] == 200)
        loser = next(t for t, a in answers.items() if a[0] == 409)
        self.assertEqual(answers[loser][1]["conflict"], "changed")
        status, now = self.client.json("GET", "quiz/ROME")
        self.assertEqual(now["quiz"]["title"], winner)
        self.assertEqual(now["version"], answers[loser][1]["version"])
        # Told, the loser publishes over the winner's version, which is kept in the trash.
        status, data = other.json("POST", "publish", {"quiz": wc.quiz_form(loser, "ROME", 18), "version": now["version"]})
        self.assertEqual((status, data["replaced"]), (200, True), data)
        status, trash = other.json("GET", "trash")
        self.assertEqual([e["title"] for e in trash["removed"]][:2], [winner, "Rome"])
        self.assert_check_passes()

    def exchange(self, head, body=b"", whole=True):
        """(status, answer) of a request sent as it is on a connection of its
        own; only `body` of its body is sent, and the answer is read without
        waiting for the rest unless `whole`."""
        with socket.create_connection((self.client.host, self.client.port), timeout=gwweb.DEADLINE) as s:
            s.sendall(head + b"\r\n\r\n" + body)
            answer = b""
            while b"\r\n\r\n" not in answer or whole:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        return int(answer.split(b" ", 2)[1]) if answer else None, answer

    def test_cookies_in_several_headers_and_bodies_before_a_session(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        head = ("GET /workshop/api/catalogue HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n"
                % (self.client.host, self.client.port)).encode()
        # A browser behind some proxies sends its cookies in several headers.
        status, answer = self.exchange(head + b"Cookie: theme=dark\r\nCookie: gw_workshop=%s; lang=en"
                                       % self.client.cookie.encode())
        self.assertEqual(status, 200, answer[:200])
        post = ("POST /workshop/api/%s HTTP/1.1\r\nHost: %s:%d\r\nOrigin: %s\r\nContent-Type: application/json\r\n"
                "Content-Length: %d")
        where = (self.client.host, self.client.port, self.client.origin)
        # Without a session a body is not read at all: the refusal comes with
        # the head, though most of the body never will.
        status, _ = self.exchange((post % (("publish",) + where + (4194303,))).encode(), b"{" * 100, whole=False)
        self.assertEqual(status, 403)
        # The key exchange takes a key, not a megabyte.
        status, _ = self.exchange((post % (("session",) + where + (1025,))).encode(), b"{" * 100, whole=False)
        self.assertEqual(status, 413)
        key = b'{"key": "%s"}' % self.key.encode()
        status, _ = self.exchange((post % (("session",) + where + (len(key),))).encode() +
                                  b"\r\nConnection: close", key)
        self.assertEqual(status, 200)

    def test_answers_name_no_server_path_and_are_bounded(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        # A damaged quiz: its findings name the file alone, in the workshop's words.
        os.remove(os.path.join(self.data, "CAPITALS4.DBF"))
        status, headers, body = self.client.request("GET", "/workshop/api/catalogue")
        self.assertEqual(status, 200)
        text = body.decode()
        self.assertIn("CAPITALS4.DBF", text)
        for word in (self.data, self.folder, "warning: ", "gridwit-quiz "):
            self.assertNotIn(word, text)
        # A check of 20,000 empty items answers 100 findings and a count of the rest.
        status, headers, body = self.client.request("POST", "/workshop/api/check",
                                                    {"quiz": {"title": "", "file_name": "", "items": [{}] * 20000}})
        self.assertEqual(status, 200)
        findings = json.loads(body)["findings"]
        self.assertEqual(len(findings), 101)
        self.assertRegex(findings[-1]["message"], r"^and \d+ more$")
        self.assertLess(len(body), 64 * 1024)

    def test_large_bodies_are_read_a_few_at_a_time(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        head = ("POST /workshop/api/check HTTP/1.1\r\nHost: %s:%d\r\nOrigin: %s\r\nCookie: gw_workshop=%s\r\n"
                "X-CSRF-Token: %s\r\nContent-Type: application/json\r\nContent-Length: %%d"
                % (self.client.host, self.client.port, self.client.origin, self.client.cookie, self.client.csrf))
        # Eight uploads of 3 MiB on their way hold every place...
        holders = []
        try:
            for _ in range(8):
                s = socket.create_connection((self.client.host, self.client.port), timeout=gwweb.DEADLINE)
                s.sendall((head % (3 << 20)).encode() + b"\r\n\r\n" + b" " * 100000)
                holders.append(s)
            # ... once the server has taken them all, a ninth is told to come back.
            deadline = time.monotonic() + gwweb.DEADLINE
            while True:
                status, _ = self.exchange((head % (1 << 20)).encode(), b" " * 1000, whole=False)
                if status == 503 or time.monotonic() > deadline:
                    break
            self.assertEqual(status, 503)
        finally:
            for s in holders:
                s.close()
        # Their places free as they go; a small body never needs one.
        body = b'{"quiz": {"title": "T", "file_name": "T", "intro": "", "items": []}}'
        status, _ = self.exchange((head % len(body)).encode() + b"\r\nConnection: close", body)
        self.assertEqual(status, 200)
        deadline = time.monotonic() + gwweb.DEADLINE
        while True:
            status, _ = self.exchange((head % (100000 + len(body))).encode() + b"\r\nConnection: close",
                                      body + b" " * 100000)
            if status != 503 or time.monotonic() > deadline:
                break
        self.assertEqual(status, 200)

    def test_hostile_input_writes_nothing(self):
        self.assertEqual(self.client.open_session(self.key), 200)
        before = self.snapshot()
        for name in ("/", "..", "../GW", "../../etc/x", "A/B", "a\\b", "NUL\u0000X", "GW.DBF", "NINECHARS", "",
                     " ", "-X", "\u00e9t\u00e9", "CON:", "~root"):
            status, data = self.client.json("POST", "publish", {"quiz": wc.quiz_form("Hostile", name)})
            self.assertEqual(status, 422, name)
            self.assertTrue(any(f["field"] == "file_name" for f in data["findings"]), (name, data))
            status, _ = self.client.json("POST", "remove", {"file_name": name, "confirm": name})
            self.assertEqual(status, 400, name)
        for target in ("quiz/..%2FGW", "quiz/../GW", "download/..%2F..%2Fx.quiz", "quiz/%00", "download/GW.DBF.quiz",
                       "quiz/" + "A" * 9):
            status, _ = self.client.json("GET", target)
            self.assertIn(status, (400, 404), target)
        # A title of 10,000 characters: a finding, nothing written.
        status, data = self.client.json("POST", "publish", {"quiz": wc.quiz_form("T" * 10000, "LONG")})
        self.assertEqual(status, 422)
        self.assertTrue(any(f["field"] == "title" and "(10000)" in f["message"] for f in data["findings"]))
        # Binary junk as CSV, as a source, as pasted cells and as a file:
        # errors, or a form whose check stops it, and no crash.
        junk = bytes(range(256)).decode("latin-1") * 50
        for kind in ("csv", "quiz", "paste"):
            status, data = self.client.json("POST", "import", {"kind": kind, "text": junk, "title": "J", "file_name": "J"})
            self.assertEqual(status, 200, kind)
            status, checked = self.client.json("POST", "check", {"quiz": data["quiz"]})
            self.assertTrue(data["errors"] or not checked["sound"], kind)
        for name in ("x.csv", "x.quiz", "x.xlsx", "x.ods", "x.txt", ""):
            status, _, body = self.client.request("POST", "/workshop/api/import-file", raw=bytes(range(256)) * 50,
                                                  headers={"Content-Type": "application/octet-stream",
                                                           "X-File-Name": name})
            self.assertEqual(status, 200, name)
        status, _, _ = self.client.request("POST", "/workshop/api/import", raw=b"\xff\xfe{not json",
                                           headers={"Content-Type": "application/json"})
        self.assertEqual(status, 400)
        for junk_body in ([], "text", {"quiz": "x"}, {"quiz": {"items": [1, None, {"clues": 5}]}}):
            status, _ = self.client.json("POST", "check", junk_body)
            self.assertIn(status, (200, 400), junk_body)
        # 100 MB announced: refused at the 4 MiB limit before it is read.
        status = self.announce_upload(100 * 1024 * 1024)
        self.assertEqual(status, 413)
        # Just over the limit, sent whole without a length (chunked): refused too.
        status = self.chunked_upload(4 * 1024 * 1024 + 1024)
        self.assertEqual(status, 413)
        self.assertEqual(self.snapshot(), before)
        # The server still answers.
        status, _ = self.client.json("GET", "catalogue")
        self.assertEqual(status, 200)

    def announce_upload(self, length):
        """A POST that announces `length` bytes and sends a few; the status read back."""
        with socket.create_connection(("127.0.0.1", self.client.port), timeout=gwweb.DEADLINE) as s:
            s.sendall(("POST /workshop/api/import HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: %s\r\n"
                       "Cookie: gw_workshop=%s\r\nX-CSRF-Token: %s\r\nContent-Type: application/json\r\n"
                       "Content-Length: %d\r\n\r\n" % (self.client.port, self.client.origin, self.client.cookie,
                                                       self.client.csrf, length)).encode() + b"{" * 4096)
            return self.status_of(s)

    def chunked_upload(self, length):
        with socket.create_connection(("127.0.0.1", self.client.port), timeout=gwweb.DEADLINE) as s:
            s.sendall(("POST /workshop/api/import HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: %s\r\n"
                       "Cookie: gw_workshop=%s\r\nX-CSRF-Token: %s\r\nContent-Type: application/json\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n" % (self.client.port, self.client.origin,
                                                               self.client.cookie, self.client.csrf)).encode())
            chunk = b"%x\r\n%s\r\n" % (65536, b"x" * 65536)
            sent = 0
            try:
                while sent < length:  # bounded: at most the limit and one chunk more
                    s.sendall(chunk)
                    sent += 65536
                s.sendall(b"0\r\n\r\n")
            except OSError:
                pass  # the server may close as soon as it has answered
            return self.status_of(s)

    @staticmethod
    def status_of(s):
        data = b""
        try:
            while b"\r\n" not in data:
                more = s.recv(4096)
                if not more:
                    break
                data += more
        except OSError:
            pass
        return int(data.split(b" ")[1]) if data.startswith(b"HTTP/1.1 ") else None


class WorkshopKeyFile(gwweb.WebTestCase):
    def test_a_key_file_open_to_others_is_refused_and_a_sound_one_used(self):
        gwweb.run([gwweb.QUIZ_TOOL, "samples", self.data])
        key_file = os.path.join(self.folder, "key")
        with open(key_file, "w") as f:
            f.write("k" * 40 + "\n")
        os.chmod(key_file, 0o644)
        done = subprocess.run([gwweb.WEB_BINARY, "--listen", "127.0.0.1:0", "--workshop-key-file", key_file, self.data],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"only its owner may read", done.stderr)
        self.assertNotIn(b"k" * 40, done.stderr)
        os.chmod(key_file, 0o600)
        server, said = wc.start_workshop(self, self.data, self.server_tmp, ("--workshop-key-file", key_file))
        # A kept key is not printed: a service's output is its log.
        self.assertEqual(said, "... (the key in %s)" % key_file)
        self.assertEqual(wc.Workshop(server.url).open_session("k" * 40), 200)


if __name__ == "__main__":
    unittest.main()
