"""Games in browser tabs on one data folder: two tabs at once, a tab closed
in the middle of a game, the server stopped in the middle of a game, and a
tab turned away when every game is in use."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from emperors import LEAVE_QUIZ, REPLAY, TO_BOARD, answer_right  # noqa: E402
from gwweb import wait_until  # noqa: E402

# Forty items dealt in record order: the first game takes 1 to 16, the second 17 to 32.
FILE_NAME = "NUM"

# A first game of 100 points, left; the second game's first block open.
TO_SECOND_GAMES_BLOCK = TO_BOARD + answer_right(1) + LEAVE_QUIZ + REPLAY + [("<Enter>", "Clue of item 17")]


def game_folder(pid):
    """The working folder of a game process."""
    try:
        return os.readlink("/proc/%d/cwd" % pid)
    except OSError:
        return None


class BrowserSessions(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), FILE_NAME)

    def expect_sound_folder(self):
        self.assertEqual(gwweb.index_faults(self.data), [])

    def test_two_tabs_deal_on_from_each_other_and_keep_the_higher_score(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        a = gwweb.open_page(self, driver, server.url)
        b = gwweb.new_tab(driver, server.url)
        self.assertTrue(b.shows("G R I D W I T"), b.screen())
        self.assertTrue(wait_until(lambda: len(server.game_pids()) == 2), server.game_pids())
        # A: one game of 100 on items 1 to 16; its deal is in the catalogue at once.
        gwweb.play(self, a, TO_BOARD + answer_right(1) + LEAVE_QUIZ)
        self.assertEqual(gwweb.catalogue_of(self.data), (17, 0))
        # B deals on from A: a game of 200 on items 17 to 32, then a second
        # game (33 to 40 and 1 to 8: the order used up, NEXT_ITEM 0); B ends first.
        gwweb.play(self, b, TO_BOARD + answer_right(17) + [("<Right>", None)] + answer_right(18, "Ann   200") +
                   LEAVE_QUIZ + REPLAY + [("<Esc>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: b.state() == "ended"), b.state())
        self.assertTrue(wait_until(lambda: len(server.game_pids()) == 1), server.game_pids())
        self.assertEqual(gwweb.catalogue_of(self.data), (0, 200))
        gwweb.play(self, a, [("<Esc>", None)])
        self.assertTrue(wait_until(lambda: a.state() == "ended"), a.state())
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertEqual(gwweb.catalogue_of(self.data), (0, 200),
                         "the game that ended last put back its own place or its lower score")
        self.expect_sound_folder()

    def test_a_tab_closed_in_the_middle_of_a_game(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        keep = driver.current_window_handle  # the browser stays open on a blank tab
        page = gwweb.new_tab(driver, server.url)
        gwweb.play(self, page, TO_SECOND_GAMES_BLOCK)
        pids = server.game_pids()
        self.assertEqual(len(pids), 1)
        folder = game_folder(pids[0])
        self.assertTrue(folder and os.path.isdir(folder), folder)
        self.assertTrue(folder.startswith(os.path.realpath(self.server_tmp) + "/"), folder)
        driver.close()
        driver.switch_to.window(keep)
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(gwweb.catalogue_of(self.data), (33, 100))
        self.assertIsNone(server.process.poll(), "the server stopped with the game")
        self.expect_sound_folder()

    def test_the_server_stopped_in_the_middle_of_games(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TO_SECOND_GAMES_BLOCK)
        other = gwweb.new_tab(driver, server.url)
        self.assertTrue(other.shows("G R I D W I T"), other.screen())
        pids = server.game_pids()
        self.assertEqual(len(pids), 2)
        self.assertEqual(server.terminate(), 0)
        for pid in pids:
            self.assertFalse(os.path.exists("/proc/%d" % pid) and game_folder(pid), "game %d is still there" % pid)
        self.assertEqual(os.listdir(self.server_tmp), [], "the server's temporary folders are left")
        # The score of the first game is there, and the place of its second
        # deal: the tab that only showed the title screen put nothing back.
        self.assertEqual(gwweb.catalogue_of(self.data), (33, 100))
        for tab in (page, other):
            self.assertTrue(wait_until(lambda: tab.state() == "ended"), tab.state())
            self.assertTrue(tab.js("return !document.getElementById('ended').hidden"))
            self.assertTrue(wait_until(lambda: tab.js("return gridwit.message()") == "The server is stopping."),
                            tab.js("return gridwit.message()"))
        self.expect_sound_folder()

    def test_a_tab_beyond_the_game_limit_is_told_to_try_later(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--games", "1"])
        driver = gwweb.start_browser(self, self.downloads)
        first = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, first, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: first.state() == "ended"), first.state())
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        # The one game goes to a second tab; the first asks for a new one in vain.
        second = gwweb.new_tab(driver, server.url)
        self.assertTrue(second.shows("G R I D W I T"), second.screen())
        first.js("document.getElementById('again').click()")
        self.assertTrue(wait_until(lambda: first.state() == "ended"), first.state())
        self.assertEqual(first.js("return gridwit.message()"), "All games are in use, try again later.")
        self.assertEqual(first.js("return document.getElementById('ended-text').textContent"),
                         "All games are in use, try again later.")
        self.assertEqual(first.js("return document.getElementById('ended-note').textContent"),
                         "Trying again every few seconds.")
        # Once the second game has ended the first tab gets a game again by itself.
        gwweb.play(self, second, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: second.state() == "ended"), second.state())
        self.assertTrue(first.shows("G R I D W I T"), first.screen())
        self.assertEqual(first.state(), "playing")
        # A page opened meanwhile is the server's own refusal, which asks
        # again by itself and becomes the game once one is free.
        third = gwweb.new_tab(driver, server.url)
        self.assertTrue(wait_until(lambda: "All games are in use, try again later." in
                                   third.js("return document.body.innerText")))
        gwweb.play(self, first, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: first.state() == "ended"), first.state())
        self.assertTrue(third.shows("G R I D W I T"), third.js("return document.body.innerText"))


if __name__ == "__main__":
    unittest.main()
