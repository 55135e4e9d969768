"""The page itself in headless chromium: monochrome, the keys and their codes,
the touch keys, the end of a game and a new one, and the names the page gives
its parts."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from gwweb import wait_until  # noqa: E402

GREY, WHITE, BLACK = "rgb(170, 170, 170)", "rgb(255, 255, 255)", "rgb(0, 0, 0)"
TRANSPARENT = "rgba(0, 0, 0, 0)"


class BrowserScreen(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(20), "NUM")
        self.server = gwweb.start_server(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)

    def field(self, page, row, col, width=10):
        return page.row(row)[col:col + width]

    def cursor(self, page):
        return page.js("return gridwit.cursor()")

    def ctrl(self, page, letter):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        page.focus()
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(letter).key_up(Keys.CONTROL).perform()

    def shift_tab(self, page):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        page.focus()
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

    def test_monochrome_keeps_the_monochrome_meanings(self):
        page = gwweb.open_page(self, self.driver, self.server.url + "?mono=1")
        # The title copies in bright white (0x0F) or reverse video (0x70), on black.
        seen = {}

        def both_seen():
            s = page.cell_style(1, 12)
            seen[s["attr"]] = s
            return 0x0F in seen and 0x70 in seen
        self.assertTrue(wait_until(both_seen), seen.keys())
        self.assertLessEqual(set(seen), {0x0F, 0x70})
        self.assertEqual((seen[0x0F]["color"], seen[0x0F]["background"]), (WHITE, BLACK))
        self.assertEqual((seen[0x70]["color"], seen[0x70]["background"]), (BLACK, GREY))
        # The header: its title in reverse video, the publisher lines in light grey.
        gwweb.play(self, page, [("<Enter>", "Select Quiz")])
        self.assertEqual(page.row(0)[31:46], " G R I D W I T ")
        header = page.cell_style(0, 32)
        self.assertEqual((header["attr"], header["color"], header["background"]), (0x70, BLACK, GREY))
        publisher = page.cell_style(1, 40) if page.row(1)[40] != " " else page.cell_style(2, 40)
        self.assertEqual((publisher["attr"], publisher["color"], publisher["background"]), (0x07, GREY, BLACK))
        # A revealed block: its name underlined (0x01) on the block's reverse video.
        gwweb.play(self, page, emperors.TO_BOARD[1:] + [("?<Right>", "Name 1")])
        self.assertTrue(wait_until(lambda: page.attr(2, 10) == 0x01), page.attr(2, 10))
        name = page.cell_style(2, 10)
        self.assertEqual((name["color"], name["background"], name["decoration"]), (GREY, BLACK, "underline"))
        block = page.cell_style(1, 10)
        self.assertEqual((block["attr"], block["background"]), (0x70, GREY))
        # The block under the cursor: light grey on black, no underline.
        under = page.cell_style(2, 24)
        self.assertEqual((under["attr"], under["background"], under["decoration"]), (0x07, BLACK, "none"))
        # Blinking in monochrome: the result of a one-player game.
        gwweb.play(self, page, emperors.answer_right(2, "Ann   100") + [("<Esc>", "Quiz Over!")])
        self.assertEqual(page.attr(11, 35), 0x87)
        for phase in ([True, TRANSPARENT], [False, GREY]):
            self.assertTrue(wait_until(lambda: page.blink_phase(11, 35) == phase), page.blink_phase(11, 35))

    def test_colour_by_default(self):
        page = gwweb.open_page(self, self.driver, self.server.url)
        gwweb.play(self, page, [("<Enter>", "Select Quiz")])
        header = page.cell_style(0, 32)
        self.assertEqual((header["attr"], header["color"], header["background"]), (0x05, "rgb(170, 0, 170)", BLACK))

    def test_keys_reach_the_game_in_its_codes(self):
        page = gwweb.open_page(self, self.driver, self.server.url)
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1")])
        # Characters beyond ASCII as their code page 437 byte; one the code
        # page has only below 0x80 (a smiley) is not sent at all.
        page.keys("zo\u00e9\u263ax")
        self.assertTrue(wait_until(lambda: self.field(page, 6, 42) == "Zo\u00e9x      "), self.field(page, 6, 42))
        self.assertEqual(page.js("return gridwit.bytes()")[6 * 80 + 44], 0x82)
        # Backspace; Insert shows the half block cursor and back.
        page.keys("<Backspace>")
        self.assertTrue(wait_until(lambda: self.field(page, 6, 42) == "Zo\u00e9       "), self.field(page, 6, 42))
        page.keys("<Ins>")
        self.assertTrue(wait_until(lambda: self.cursor(page)["shape"] == 2), self.cursor(page))
        page.keys("<Ins>")
        self.assertTrue(wait_until(lambda: self.cursor(page)["shape"] == 1), self.cursor(page))
        # Home, then Ctrl-Y blanks the field from the cursor.
        page.keys("<Home>")
        self.assertTrue(wait_until(lambda: self.cursor(page) == {"row": 6, "col": 42, "shape": 1}), self.cursor(page))
        self.ctrl(page, "y")
        self.assertTrue(wait_until(lambda: self.field(page, 6, 42) == " " * 10), self.field(page, 6, 42))
        # Tab to the next field, Shift-Tab back.
        page.keys("<Tab>")
        self.assertTrue(wait_until(lambda: self.cursor(page)["row"] == 8), self.cursor(page))
        self.shift_tab(page)
        self.assertTrue(wait_until(lambda: self.cursor(page)["row"] == 6), self.cursor(page))
        # Text from a phone's soft keyboard comes as input events.
        page.js("""const t = document.getElementById('typing');
                   t.focus(); t.value = 'q\u00fc';
                   t.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'q\u00fc'}));""")
        self.assertTrue(wait_until(lambda: self.field(page, 6, 42) == "Q\u00fc        "), self.field(page, 6, 42))
        page.js("document.activeElement.blur()")
        # F1 is the game's, not the browser's.
        gwweb.play(self, page, [("<F1>", " Gridwit Help "), ("<Enter>", "!Gridwit Help"), ("<Esc>", "Select Quiz")])
        # Ctrl-C over selected text copies it and does not reach the game:
        # the menu is still there for the next key.
        page.js("""const range = document.createRange();
                   range.selectNodeContents(document.getElementById('screen').children[0]);
                   getSelection().removeAllRanges(); getSelection().addRange(range);""")
        self.ctrl(page, "c")
        page.keys("<Down>")
        self.assertTrue(wait_until(lambda: page.attr(8, 24) == 0x4F), page.attr(8, 24))
        page.js("getSelection().removeAllRanges()")
        # Ctrl-C leaves the menu like Esc: the program ends.
        self.ctrl(page, "c")
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertEqual(page.js("return gridwit.message()"), "The game has ended.")

    def test_touch_keys_play_without_taking_the_focus(self):
        page = gwweb.open_page(self, self.driver, self.server.url)

        touch = page.touch
        touch("Enter")
        self.assertTrue(page.shows("Select Quiz"), page.screen())
        touch("\u2193")
        self.assertTrue(wait_until(lambda: page.attr(8, 24) == 0x4F), page.attr(8, 24))  # the bar on Quit
        touch("\u2191")
        self.assertTrue(wait_until(lambda: page.attr(7, 24) == 0x4F), page.attr(7, 24))
        touch("Enter")
        self.assertTrue(page.shows("Name Of Player 1"), page.screen())
        touch("F1")
        self.assertTrue(page.shows(" Gridwit Help "), page.screen())
        touch("Space")
        self.assertTrue(page.hides(" Gridwit Help "), page.screen())
        self.assertEqual(page.js("return document.activeElement.tagName"), "BODY")
        # The keyboard still goes to the game; PgDn takes the set-up screen.
        page.keys("ann")
        self.assertTrue(page.shows("Ann"), page.screen())
        touch("PgDn")
        self.assertTrue(page.shows("High Score"), page.screen())
        # F2 and ? reveal; the names show once the cursor has left.
        touch("F2")
        touch("\u2192")
        self.assertTrue(page.shows("Name 1"), page.screen())
        touch("?")
        touch("\u2190")
        self.assertTrue(page.shows("Name 2"), page.screen())
        touch("Esc")
        self.assertTrue(page.shows("Select Quiz"), page.screen())

    def test_a_new_game_after_the_end(self):
        page = gwweb.open_page(self, self.driver, self.server.url)
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertEqual(page.js("return document.getElementById('ended-text').textContent"), "The game has ended.")
        self.assertEqual(page.js("return document.activeElement.id"), "again")
        self.assertTrue(wait_until(lambda: not self.server.game_pids()), self.server.game_pids())
        page.keys("<Enter>")  # on the focused button
        self.assertTrue(page.shows("G R I D W I T"), page.screen())
        self.assertEqual(page.state(), "playing")
        self.assertTrue(page.js("return document.getElementById('ended').hidden"))
        self.assertEqual(len(self.server.game_pids()), 1)
        # The other kind of screen, from the same place.
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Esc>", None)])
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        page.js("document.getElementById('switch-mode').click()")
        self.assertTrue(wait_until(lambda: page.js("return location.search") == "?mono=1"))
        gwweb.play(self, page, [("", "G R I D W I T"), ("<Enter>", "Select Quiz")])
        self.assertEqual(page.attr(0, 32), 0x70)

    def test_the_page_names_its_parts(self):
        page = gwweb.open_page(self, self.driver, self.server.url)
        names = page.js("""
            const s = document.getElementById('screen');
            return {role: s.getAttribute('role'), label: s.getAttribute('aria-label'),
                    toolbar: document.getElementById('touch').getAttribute('role'),
                    unnamed: [...document.querySelectorAll('button')].filter((b) => !b.getAttribute('aria-label')
                                && !b.textContent.trim()).length,
                    lang: document.documentElement.lang, title: document.title,
                    external: [...document.querySelectorAll('[src], link[href]')]
                                .filter((e) => !(e.src || e.href).startsWith('data:')).length};""")
        self.assertEqual(names["role"], "application")
        self.assertEqual(names["label"], "Gridwit game screen")
        self.assertEqual(names["toolbar"], "toolbar")
        self.assertEqual(names["unnamed"], 0)
        self.assertEqual((names["lang"], names["title"]), ("en", "Gridwit"))
        self.assertEqual(names["external"], 0, "the page loads nothing from elsewhere")


if __name__ == "__main__":
    unittest.main()
