"""The idle limit's end: a page left without a key for the limit is told why
its game ended, and the game is over, not waiting to be taken back. Most of
it is waiting for the minute to pass, so it may run beside another browser
test."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from gwweb import wait_until  # noqa: E402


class BrowserIdleEnd(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), "NUM")

    def test_the_idle_limit_says_why_the_game_ended(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--idle", "1", "--resume", "60"])
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        self.assertTrue(wait_until(lambda: page.state() == "ended", timeout=60 + gwweb.DEADLINE), page.state())
        self.assertEqual(page.js("return gridwit.message()"), "The game ended after 1 minute without a key.")
        self.assertEqual(page.js("return document.getElementById('ended-text').textContent"),
                         "The game ended after 1 minute without a key.")
        # Over, not waiting to be taken back.
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertIsNone(page.js("return sessionStorage.getItem('gridwit.game')"))



if __name__ == "__main__":
    unittest.main()
