"""The quiz workshop at https://127.0.0.1:PORT/workshop through Debian's nginx
with the example site file: the session cookie is marked Secure, a change
needs the https Origin the browser sees, and a quiz is published through
the proxy."""

import http.client
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import nginx_proxy  # noqa: E402
import workshop_client as wc  # noqa: E402


class WorkshopBehindNginx(gwweb.WebTestCase):
    def setUp(self):
        super().setUp()
        reason = nginx_proxy.missing()
        if reason:
            self.skipTest(reason)
        gwweb.run([gwweb.QUIZ_TOOL, "new", self.data])

    def request(self, proxy, method, path, body=None, origin=None, cookie=None, csrf=None):
        conn = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=gwweb.DEADLINE,
                                           context=nginx_proxy.client_context())
        headers = {}
        if origin:
            headers["Origin"] = origin
        if cookie:
            headers["Cookie"] = "gw_workshop=" + cookie
        if csrf:
            headers["X-CSRF-Token"] = csrf
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        try:
            conn.request(method, path, body=data, headers=headers)
            res = conn.getresponse()
            return res.status, dict(res.getheaders()), res.read()
        finally:
            conn.close()

    def test_secure_cookie_and_the_https_origin(self):
        server, key = wc.start_workshop(self, self.data, self.server_tmp, ("--trust-proxy", "127.0.0.1"))
        port = int(server.url.rsplit(":", 1)[1].strip("/"))
        proxy = nginx_proxy.Nginx(os.path.join(self.folder, "nginx"), [port])
        self.addCleanup(proxy.stop)
        status, _, page = self.request(proxy, "GET", "/workshop")
        self.assertEqual(status, 200)
        # The Origin the browser sees is https: an http one is another origin.
        status, _, _ = self.request(proxy, "POST", "/workshop/api/session", {"key": key},
                                    origin="http://127.0.0.1:%d" % proxy.port)
        self.assertEqual(status, 403)
        status, headers, body = self.request(proxy, "POST", "/workshop/api/session", {"key": key}, origin=proxy.origin)
        self.assertEqual(status, 200, body)
        cookie = headers["Set-Cookie"]
        self.assertIn("; Secure", cookie)
        session = re.match(r"gw_workshop=([0-9a-f]+);", cookie).group(1)
        csrf = json.loads(body)["csrf"]
        status, _, body = self.request(proxy, "POST", "/workshop/api/publish", {"quiz": wc.quiz_form("Proxied", "PROXIED")},
                                       origin=proxy.origin, cookie=session, csrf=csrf)
        self.assertEqual(status, 200, body)
        self.assertIn("Proxied", gwweb.run([gwweb.QUIZ_TOOL, "list", self.data]))
        # Past nginx's own limit of the example site: refused there or here, unread.
        status, _, _ = self.request(proxy, "POST", "/workshop/api/import", {"kind": "csv", "text": "x" * (5 << 20)},
                                    origin=proxy.origin, cookie=session, csrf=csrf)
        self.assertEqual(status, 413)


if __name__ == "__main__":
    unittest.main()
