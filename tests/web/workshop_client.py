"""A client of the quiz workshop over plain HTTP: its session cookie, its
CSRF token and the page's Origin, each of which a test may leave out."""

import hashlib
import http.client
import json
import os
import re
import urllib.parse

import gwweb


def start_workshop(test, data, tmp, extra=(), quiet=True):
    """gridwit-web with --workshop; the server and the key it printed."""
    server = gwweb.start_server(test, data, tmp, ("--workshop",) + tuple(extra), quiet)
    line = gwweb.wait_until(lambda: _workshop_line(server))
    test.assertTrue(line, "no workshop line: " + "".join(server.stderr))
    found = re.search(r"The quiz workshop is at (http://\S+)/workshop#key=([A-Za-z0-9_-]+|\.\.\. \(the key in .*\))$",
                      line.strip())
    test.assertTrue(found, line)
    test.assertEqual(found.group(1) + "/", server.url)
    return server, found.group(2)


def _workshop_line(server):
    try:
        while True:
            line = server.lines.get_nowait()
            server.seen = getattr(server, "seen", []) + [line]
            if line.startswith("The quiz workshop is at "):
                return line
    except Exception:  # queue.Empty
        return None


class Workshop:
    def __init__(self, url, source_address=None):
        parts = urllib.parse.urlsplit(url)
        self.host, self.port = parts.hostname, parts.port
        self.origin = "http://%s:%d" % (self.host, self.port)
        self.source_address = source_address
        self.cookie = None
        self.csrf = None

    def request(self, method, path, body=None, origin=True, csrf=True, cookie=True, headers=None, raw=None):
        """(status, headers, body bytes) of one request on a new connection."""
        conn = http.client.HTTPConnection(self.host, self.port, timeout=gwweb.DEADLINE,
                                          source_address=self.source_address)
        h = dict(headers or {})
        if origin is True:
            h["Origin"] = self.origin
        elif origin:
            h["Origin"] = origin
        if cookie and self.cookie:
            h["Cookie"] = "gw_workshop=" + self.cookie
        if csrf is True and self.csrf:
            h["X-CSRF-Token"] = self.csrf
        elif csrf and csrf is not True:
            h["X-CSRF-Token"] = csrf
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
            h["Content-Type"] = "application/json"
        try:
            conn.request(method, path, body=data, headers=h)
            res = conn.getresponse()
            return res.status, dict(res.getheaders()), res.read()
        finally:
            conn.close()

    def json(self, method, route, body=None, **kw):
        status, headers, data = self.request(method, "/workshop/api/" + route, body, **kw)
        try:
            return status, json.loads(data.decode())
        except ValueError:
            return status, data

    def open_session(self, key):
        status, headers, data = self.request("POST", "/workshop/api/session", {"key": key}, csrf=False, cookie=False)
        if status == 200:
            cookie = headers.get("Set-Cookie", "")
            self.cookie = re.match(r"gw_workshop=([0-9a-f]+);", cookie).group(1)
            self.csrf = json.loads(data.decode())["csrf"]
            self.set_cookie = cookie
        return status


def items(n, prefix="Item"):
    return [{"name1": "%s%d" % (prefix, i), "name2": "Part", "clues": ["First clue of %d." % i, "Last clue of %d." % i]}
            for i in range(1, n + 1)]


def quiz_form(title, file_name, n=16, intro=""):
    return {"title": title, "file_name": file_name, "intro": intro, "items": items(n)}


def tree_snapshot(root, skip=()):
    """Every file and folder under `root` (but those under `skip`), with a hash of each file's bytes."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if any(rel == s or rel.startswith(s + os.sep) for s in skip):
            dirs[:] = []
            continue
        seen[rel + "/"] = "dir"
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                seen[os.path.join(rel, name)] = hashlib.sha256(f.read()).hexdigest()
    return seen
