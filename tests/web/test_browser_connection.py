"""The page when the connection fails and for players who do not see the
screen move, in headless chromium: a game that stops answering is noticed
within seconds and the keys typed meanwhile reach it in order once it is
back; a page whose game has gone starts a new one; input-method corrections
stay in their field; steady text marks whose turn it is; the live region
says what the player needs once."""

import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from emperors import TO_BOARD  # noqa: E402
from gwweb import wait_until  # noqa: E402

TWO_PLAYERS = [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1"), ("ann<Enter>bob<Enter>YYN", "High Score")]
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]


def rgb(hex_colour):
    return "rgb(%d, %d, %d)" % tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


class BrowserConnection(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), "NUM")

    def cdp(self, driver, command, params=None):
        return driver.execute_cdp_cmd(command, params or {})

    def said(self, page):
        return page.js("return gridwit.said()")

    # ---- Dropping out and coming back -------------------------------------------

    def test_a_frozen_game_is_noticed_and_the_keys_typed_meanwhile_arrive_in_order(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--resume", "60"])
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TO_BOARD)
        [pid] = server.game_pids()
        # The game stops answering, its connection open: no word from it.
        os.kill(pid, signal.SIGSTOP)
        self.addCleanup(lambda: os.kill(pid, signal.SIGCONT) if pid in server.game_pids() else None)
        frozen = time.monotonic()
        self.assertTrue(wait_until(lambda: page.js("return !document.getElementById('away').hidden")),
                        page.state())
        noticed = time.monotonic() - frozen
        print("\na frozen game noticed after %.1f s" % noticed, file=sys.stderr)
        self.assertLess(noticed, 15)
        # Keys typed meanwhile wait, and the page says so.
        page.keys("<Right><Enter>")
        self.assertTrue(wait_until(lambda: "2 keys wait to be sent." in
                                   page.js("return document.getElementById('away').textContent")),
                        page.js("return document.getElementById('away').textContent"))
        # Back: the page takes the game again and the keys arrive once each,
        # in order: block 2 is played.
        os.kill(pid, signal.SIGCONT)
        self.assertTrue(page.shows("100 Pts."), page.screen())
        self.assertIn("Clue of item 2", page.screen())
        self.assertTrue(wait_until(lambda: page.js("return document.getElementById('away').hidden")))
        self.assertEqual(server.game_pids(), [pid])

    def test_a_page_whose_game_has_gone_starts_a_new_one(self):
        server = gwweb.start_server(self, self.data, self.server_tmp, ["--resume", "60"])
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TO_BOARD)
        [pid] = server.game_pids()
        # The game is gone (as after the grace period) and the page's
        # connection drops: it comes back to no game, and starts a new one.
        os.kill(pid, signal.SIGKILL)
        self.assertTrue(wait_until(lambda: pid not in server.game_pids()))
        page.js("gridwit.drop()")
        self.assertTrue(page.shows("G R I D W I T"), page.screen())
        self.assertTrue(wait_until(lambda: page.state() == "playing"), page.state())
        self.assertNotEqual(page.js("return gridwit.message()"), "The connection to the game was lost.")
        self.assertTrue(wait_until(lambda: len(server.game_pids()) == 1 and server.game_pids() != [pid]))
        self.assertTrue(wait_until(lambda: any("a new game starts" in s for s in self.said(page))),
                        self.said(page))

    # ---- Input methods ----------------------------------------------------------

    def compose(self, driver, steps, commit):
        for text in steps:
            self.cdp(driver, "Input.imeSetComposition",
                     {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        self.cdp(driver, "Input.insertText", {"text": commit})

    def test_a_composed_correction_stays_in_its_field(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        self.cdp(driver, "Emulation.setDeviceMetricsOverride",
                 {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        self.cdp(driver, "Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1")])
        page.js("document.getElementById('typing').focus()")
        # A name as long as its field, composed, then corrected as it is
        # committed: the correction replaces it there, and only then does
        # the full field move on.
        word = "christophe"
        self.compose(driver, [word[:k] for k in range(1, len(word) + 1)], "Christophe")
        self.assertTrue(wait_until(lambda: page.row(6)[42:52] == "Christophe"), page.screen())
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["row"] == 8), page.screen())
        self.assertEqual(page.row(8)[42:52], " " * 10)
        # A yes/no option: "n" corrected to "N" sets that option only.
        self.cdp(driver, "Input.insertText", {"text": "\n"})
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["row"] == 10), page.screen())
        self.compose(driver, ["n"], "N")
        self.assertTrue(wait_until(lambda: page.row(10)[39] == "N"), page.screen())
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["row"] == 12), page.screen())
        self.assertEqual(page.row(12)[53], "Y")
        self.assertEqual(page.row(6)[42:52], "Christophe")

    # ---- Steady text and the live region -------------------------------------

    def test_steady_text_marks_whose_turn_it_is_without_moving(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        driver.get(server.url)
        page = gwweb.Page(driver)
        page.js("localStorage.setItem('gridwit.steady', '1')")
        page = gwweb.open_page(self, driver, server.url)
        gwweb.play(self, page, TWO_PLAYERS)
        self.assertTrue(wait_until(lambda: page.attr(23, 3) & 0x80), page.attributes()[23 * 80 + 3])
        attr = page.attr(23, 3) & 0x7f
        styles = set()
        for _ in range(8):  # across a few blink periods: nothing changes
            style = page.cell_style(23, 3)
            styles.add((style["color"], style["background"]))
            self.assertFalse(page.js("return gridwit.blinkOff()"))
            time.sleep(0.15)
        # Reverse video: the attribute's background as the text's colour.
        self.assertEqual(styles, {(rgb(PALETTE[(attr >> 4) & 7]), rgb(PALETTE[attr & 15]))})
        other = page.cell_style(23, 62)
        self.assertEqual(other["color"], rgb(PALETTE[page.attr(23, 62) & 15]))
        # The turn passes: the marker goes with it.
        gwweb.play(self, page, [("?", None), ("<Right><Enter>", "100 Pts."), ("<Esc>", "!Pts.")])
        self.assertTrue(wait_until(lambda: page.attr(23, 62) & 0x80 and not page.attr(23, 3) & 0x80))

    def test_the_live_region_names_the_bar_the_block_and_the_title_once(self):
        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        page = gwweb.open_page(self, driver, server.url)
        # The title's copies recolour all the while; it is said once.
        self.assertTrue(wait_until(lambda: any("GRIDWIT" in s for s in self.said(page))), self.said(page))
        time.sleep(2)
        self.assertEqual(sum(s.count("GRIDWIT") for s in self.said(page)), 1, self.said(page))
        self.assertFalse(any("G R I D" in s for s in self.said(page)), self.said(page))
        gwweb.play(self, page, [("<Enter>", "Select Quiz")])
        self.assertTrue(wait_until(lambda: any("Select Quiz" in s for s in self.said(page))), self.said(page))
        # The bar moved to Quit: its line is said, not a letter of the item it left.
        before = len(self.said(page))
        page.keys("<Down>")
        self.assertTrue(wait_until(lambda: len(self.said(page)) > before and
                                   self.said(page)[-1].startswith("Quit")), self.said(page))
        last = self.said(page)[-1]
        self.assertNotRegex(last, r"(^|\. )[A-Z]\.?$")
        page.keys("<Up><Enter>")
        gwweb.play(self, page, [("ann<Enter><Enter>YYN", "High Score")])
        # The block cursor: where it went and what the block holds (once the
        # board, dealt, has been read).
        self.assertTrue(wait_until(lambda: any("High Score" in s for s in self.said(page))), self.said(page))
        page.keys("<Right>")
        self.assertTrue(wait_until(lambda: any("Block 2, row 1, column 2: open" in s for s in self.said(page))),
                        self.said(page))
        page.keys("?")
        self.assertTrue(wait_until(lambda: any("Name 2" in s for s in self.said(page))), self.said(page))
        told = len(self.said(page))
        page.keys("<Left>")
        self.assertTrue(wait_until(lambda: len(self.said(page)) > told and
                                   "Block 1, row 1, column 1: open" in self.said(page)[-1]), self.said(page))
        page.keys("<Right>")
        self.assertTrue(wait_until(lambda: any(re.search(r"Block 2, row 1, column 2: revealed, Name 2 Item", s)
                                               for s in self.said(page))), self.said(page))


if __name__ == "__main__":
    unittest.main()
