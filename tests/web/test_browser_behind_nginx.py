"""A whole game in headless chromium at https://127.0.0.1:PORT/, through
Debian's nginx with the example site file and a certificate of the test's
own (certificate errors ignored by the browser): the page, its WebSocket
over TLS and the catalogue written back at the end."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
import nginx_proxy  # noqa: E402
from emperors import LEAVE_QUIZ, TO_BOARD, answer_right  # noqa: E402
from gwweb import wait_until  # noqa: E402


class BrowserBehindNginx(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        reason = nginx_proxy.missing()
        if reason:
            self.skipTest(reason)
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), "NUM")

    def test_a_whole_game_over_tls(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--trust-proxy", "127.0.0.1"])
        port = int(server.url.rsplit(":", 1)[1].strip("/"))
        proxy = nginx_proxy.Nginx(os.path.join(self.folder, "nginx"), [port])
        self.addCleanup(proxy.stop)
        driver = gwweb.start_browser(self, self.downloads, flags=("--ignore-certificate-errors",))
        page = gwweb.open_page(self, driver, proxy.page_url)
        self.assertTrue(driver.current_url.startswith("https://127.0.0.1:%d/" % proxy.port), driver.current_url)
        gwweb.play(self, page, TO_BOARD + answer_right(1) + LEAVE_QUIZ + [("<Esc>", None)])
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertEqual(gwweb.catalogue_of(self.data), (17, 100))
        self.assertEqual(gwweb.index_faults(self.data), [])


if __name__ == "__main__":
    unittest.main()
