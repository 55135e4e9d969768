"""Coming back to a game: a page whose connection dropped, or that was
reloaded, takes its game back with the game's token and gets the whole screen;
a closed tab's game ends once the grace period has run out; a wrong token
gets nothing; leaving in the middle of a game asks first. (The idle
limit's end is test_browser_idle_end.)"""

import asyncio
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from emperors import LEAVE_QUIZ, REPLAY, TO_BOARD, answer_right  # noqa: E402
from gwweb import wait_until  # noqa: E402

# A first game of 100 points, the second game's board with 100 more.
TO_SECOND_GAME = TO_BOARD + answer_right(1) + LEAVE_QUIZ + REPLAY + answer_right(17, "Ann   100")


def game_folder(pid):
    try:
        return os.readlink("/proc/%d/cwd" % pid)
    except OSError:
        return None


async def offer_token(port, token):
    """A handshake that offers `token`: the close code and reason, and every message before it."""
    import websockets
    messages = []
    async with websockets.connect("ws://127.0.0.1:%d/game" % port, origin="http://127.0.0.1:%d" % port,
                                  subprotocols=["gridwit-resume." + token], open_timeout=gwweb.DEADLINE,
                                  close_timeout=gwweb.DEADLINE) as ws:
        try:
            while True:
                messages.append(await asyncio.wait_for(ws.recv(), gwweb.DEADLINE))
        except websockets.ConnectionClosed:
            pass
        return ws.close_code, ws.close_reason, messages


class BrowserResume(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), "NUM")

    def screen_of(self, page):
        return page.js("return [gridwit.rows(), gridwit.attributes(), gridwit.cursor()]")

    def test_a_dropped_or_reloaded_page_takes_its_game_back(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--resume", "60"])
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TO_SECOND_GAME + [("<Right>", None)])
        [pid] = server.game_pids()
        before = wait_until(lambda: (lambda a, b: a if a == b else None)(self.screen_of(page), self.screen_of(page)))
        self.assertTrue(before)
        # The connection drops: the page comes back by itself, to the same
        # game process, and plays on.
        page.js("gridwit.drop()")
        self.assertTrue(wait_until(lambda: page.state() == "playing" and self.screen_of(page) == before),
                        (page.state(), page.screen()))
        self.assertEqual(server.game_pids(), [pid])
        gwweb.play(self, page, answer_right(18, "Ann   200"))
        # A reload takes it back too, with the whole screen.
        shown = self.screen_of(page)
        driver.refresh()
        self.assertTrue(wait_until(lambda: page.js("return window.gridwit && gridwit.state()") == "playing" and
                                   self.screen_of(page) == shown), page.screen())
        self.assertEqual(server.game_pids(), [pid])
        # The game goes on to its end and writes the catalogue back.
        gwweb.play(self, page, LEAVE_QUIZ + [("<Esc>", None)])
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertEqual(page.js("return gridwit.message()"), "The game has ended.")
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertEqual(gwweb.catalogue_of(self.data), (33, 200))

    def test_a_closed_tab_ends_its_game_after_the_grace_period(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--resume", "3"])
        driver = gwweb.start_browser(self, self.downloads)
        keep = driver.current_window_handle
        page = gwweb.new_tab(driver, server.url)
        gwweb.play(self, page, TO_SECOND_GAME)
        [pid] = server.game_pids()
        folder = game_folder(pid)
        closed = time.monotonic()
        driver.close()
        driver.switch_to.window(keep)
        # The game waits out the grace period for the page, then ends as a
        # hang-up does: its folder goes, the catalogue keeps the quiz's place
        # and the first game's score.
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertGreater(time.monotonic() - closed, 2.5)
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(gwweb.catalogue_of(self.data), (33, 100))
        self.assertEqual(gwweb.index_faults(self.data), [])

    def test_a_wrong_token_gets_nothing(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--resume", "60"])
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TO_BOARD)
        token = page.js("return JSON.parse(sessionStorage.getItem('gridwit.game')).token")
        self.assertRegex(token, "^[0-9a-f]{32}$")
        port = int(server.url.rsplit(":", 1)[1].strip("/"))
        wrong = ("%032x" % (int(token, 16) ^ 1))
        for offered in (wrong, "0" * 32):
            code, reason, messages = asyncio.run(offer_token(port, offered))
            self.assertEqual((code, reason, messages), (4404, "The game is no longer there.", []))
        # The game itself went on untouched.
        self.assertEqual(page.state(), "playing")
        gwweb.play(self, page, answer_right(1))
        self.assertEqual(len(server.game_pids()), 1)

    def test_leaving_in_the_middle_of_a_game_asks_first(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        leave = "const e = new Event('beforeunload', {cancelable: true}); dispatchEvent(e); return e.defaultPrevented"
        self.assertTrue(page.js(leave))
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertFalse(page.js(leave))


if __name__ == "__main__":
    unittest.main()
