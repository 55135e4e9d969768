"""A whole two-player game in headless chromium against the same game in a
terminal: the screens, their colours, blinking and cursor as the page shows
them, the help screens, the tones, and the study sheet downloaded byte for
byte as the terminal game prints it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from gwweb import wait_until  # noqa: E402

RGB = {  # the sixteen PC colours as the browser reports them
    0: "rgb(0, 0, 0)", 1: "rgb(0, 0, 170)", 3: "rgb(0, 170, 170)", 4: "rgb(170, 0, 0)", 5: "rgb(170, 0, 170)",
    7: "rgb(170, 170, 170)", 14: "rgb(255, 255, 85)", 15: "rgb(255, 255, 255)",
}
TRANSPARENT = "rgba(0, 0, 0, 0)"
TITLE_COLOURS = {0x01, 0x02, 0x04, 0x03, 0x05, 0x0E, 0x0F, 0x06, 0x09, 0x0A, 0x0B, 0x0C, 0x0D}


def wait_for_step(screen, wait):
    if wait is None:
        return True
    if wait.startswith("!"):
        return screen.hides(wait[1:])
    return screen.shows(wait)


def settled_rows(terminal):
    """The pane's rows once two captures in a row agree."""
    last = [None]

    def same():
        rows = terminal.rows()
        agreed = rows == last[0]
        last[0] = rows
        return rows if agreed else None
    return wait_until(same, interval=0.1) or last[0]


def play_in_terminal(test, folder, data, sheet):
    """The game script in the terminal game; the rows of each step of SAME_SCREENS."""
    terminal = gwweb.Terminal(test, folder, ["env", "GRIDWIT_PRINTER=" + sheet, gwweb.GAME_BINARY, data])
    screens = {}
    for step, keys, wait in emperors.TWO_PLAYER_GAME:
        terminal.keys(keys)
        test.assertTrue(wait_for_step(terminal, wait), "terminal, step %s:\n%s" % (step, terminal.screen()))
        if step in emperors.SAME_SCREENS:
            screens[step] = settled_rows(terminal)
    test.assertTrue(terminal.shows("exit=0"), terminal.screen())
    return screens


class BrowserGame(gwweb.WebTestCase):
    need_tmux = True

    def assert_at(self, page, row, col, text):
        self.assertEqual(page.row(row)[col:col + len(text)], text, "at row %d, column %d" % (row, col))

    # ---- checks of single steps, in the page ----

    def check_title(self, page):
        four = "G R I D W I T " * 4
        self.assertTrue(wait_until(lambda: all(page.row(r)[12:68] == four for r in (1, 2, 3))), page.screen())
        seen = set()
        # The copies keep changing colour, always from the title colours on black.
        self.assertTrue(wait_until(lambda: seen.add(page.attr(1, 12)) or len(seen) >= 3), seen)
        self.assertLessEqual(seen, TITLE_COLOURS)

    def check_menu(self, page):
        self.assert_at(page, 6, 32, " Select Quiz ")
        self.assertEqual(page.attr(6, 32), 0x71)
        self.assert_at(page, 7, 24, "Emperors")
        self.assert_at(page, 8, 24, "Quit")
        self.assertEqual(page.attr(7, 24), 0x4F)  # the bar
        style = page.cell_style(7, 24)
        self.assertEqual((style["color"], style["background"]), (RGB[15], RGB[4]))
        self.assertEqual(page.attr(8, 24), 0x78)  # the hot letter brightened
        self.assertEqual(page.cell_style(8, 25)["background"], RGB[7])

    def check_setup(self, page):
        self.assert_at(page, 6, 24, "Name Of Player 1")
        self.assert_at(page, 17, 25, "\u25c4 PgDn To Accept Defaults \u25ba")
        self.assertEqual(page.attr(6, 24), 0x30)
        self.assertEqual(page.cell_style(6, 24)["background"], RGB[3])
        self.assertEqual(page.attr(6, 42), 0x1E)
        style = page.cell_style(6, 42)
        self.assertEqual((style["color"], style["background"]), (RGB[14], RGB[1]))
        self.assert_at(page, 4, 21, "\u250c" + "\u2500" * 34 + "\u2510")
        # The cursor, an underline, on the first field.
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()") == {"row": 6, "col": 42, "shape": 1}),
                        page.js("return gridwit.cursor()"))
        self.assertIn("cu", page.cell_style(6, 42)["classes"].split())

    def check_setup_help(self, page):
        self.assert_at(page, 1, 8, "\u2554" + "\u2550" * 24)
        self.assert_at(page, 1, 33, " Gridwit Help ")
        self.assert_at(page, 3, 10, "At least one player's name must be entered.")
        self.assert_at(page, 22, 20, "\u25c4 Press Any Key To Exit The Help Screen \u25ba")
        self.assertEqual(page.attr(3, 10), 0x70)

    def check_board(self, page):
        # Ann's turn: her name blinks, Bob's does not.
        self.assertTrue(wait_until(lambda: page.attr(23, 3) == 0x85), page.attr(23, 3))
        self.assert_at(page, 23, 3, "Ann")
        self.assert_at(page, 23, 62, "Bob")
        self.assertEqual(page.attr(23, 62), 0x03)
        self.assert_at(page, 24, 36, "F1=Help")
        self.assertEqual(page.attr(24, 36), 0x04)
        self.assert_at(page, 0, 4, "\u250c" + "\u2500" * 17 + "\u252c")
        self.assertEqual(page.attr(0, 4), 0x1F)
        # Every blinking cell goes blank and comes back, all at once.
        for phase in ([True, TRANSPARENT], [False, RGB[5]]):
            self.assertTrue(wait_until(lambda: page.blink_phase(23, 3) == phase), page.blink_phase(23, 3))
            self.assertEqual(page.blink_phase(23, 62), [phase[0], RGB[3]])

    def check_block_1_won(self, page):
        self.assert_at(page, 23, 3, "Ann   100")
        self.assertTrue(wait_until(lambda: page.attr(23, 62) == 0x83))  # Bob's turn

    def check_block_5_wrong(self, page):
        self.assertIn([100, 100], page.js("return gridwit.tones()"))  # the beep
        self.assert_at(page, 0, 36, "95 Pts.")
        self.assertEqual(page.attr(0, 36), 0x4F)

    def check_block_5_missed(self, page):
        # Block 1, left by the cursor, in Ann's colour with its names.
        self.assertEqual(page.row(2)[5:22].strip(), "Julius")
        self.assertEqual(page.row(3)[5:22].strip(), "Caesar")
        self.assertEqual(page.attr(1, 5), 0x50)
        self.assertEqual(page.cell_style(1, 5)["background"], RGB[5])

    def check_help_list(self, page):
        self.assert_at(page, 16, 33, "Augustus".ljust(15))
        self.assertEqual(page.attr(16, 33), 0x4F)

    def check_block_6_clues(self, page):
        # Block 10, revealed and left: its name in yellow on blue.
        self.assertEqual(page.row(12)[23:40].strip(), "Titus")
        self.assertEqual(page.attr(12, 29), 0x1E)

    def check_bonus(self, page):
        self.assert_at(page, 11, 33, "50 Point Bonus!")
        self.assertEqual(page.attr(11, 33), 0xF5)
        self.assertIn("k", page.cell_style(11, 33)["classes"].split())
        self.assertTrue(wait_until(lambda: [700, 250] in page.js("return gridwit.tones()")))

    def check_result(self, page):
        self.assert_at(page, 11, 30, "The Winner Is - Ann!")
        self.assertEqual(page.attr(11, 30), 0xF5)
        self.assertEqual(page.attr(10, 30), 0x75)  # the window's blank row does not blink

    def check_quit(self, page):
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        self.assertEqual(page.js("return gridwit.message()"), "The game has ended.")
        self.assertTrue(page.js("return !document.getElementById('ended').hidden"))

    # ---- the test ----

    def test_a_whole_game_in_the_page_and_in_the_terminal(self):
        terminal_data = os.path.join(self.folder, "terminal-data")
        gwweb.make_data_folder(terminal_data, emperors.quiz_source(), emperors.FILE_NAME)
        gwweb.make_data_folder(self.data, emperors.quiz_source(), emperors.FILE_NAME)
        terminal_sheet = os.path.join(self.folder, "terminal-sheet.prn")
        terminal_screens = play_in_terminal(self, self.folder, terminal_data, terminal_sheet)

        server = gwweb.start_server(self, self.data, self.server_tmp)
        driver = gwweb.start_browser(self, self.downloads)
        driver.get(server.url)
        page = gwweb.Page(driver)
        checks = {name[len("check_"):].replace("_", " "): getattr(self, name)
                  for name in dir(self) if name.startswith("check_")}
        for step, keys, wait in emperors.TWO_PLAYER_GAME:
            page.keys(keys)
            self.assertTrue(wait_for_step(page, wait), "page, step %s:\n%s" % (step, page.screen()))
            try:
                if step in checks:
                    checks[step](page)
            except AssertionError as e:
                raise AssertionError("step %s: %s\n%s" % (step, e, page.screen())) from None
            if step in terminal_screens:
                same = wait_until(lambda: gwweb.same_rows(page.rows(), terminal_screens[step]))
                self.assertTrue(same, "step %s, page:\n%s\nterminal:\n%s" %
                                (step, page.screen(), "\n".join(terminal_screens[step])))
                # Selected and copied, the screen is the terminal's, blanks and all.
                copied = page.js("""
                    const range = document.createRange();
                    const screen = document.getElementById('screen');
                    range.setStartBefore(screen.firstChild);
                    range.setEndAfter(screen.lastChild);
                    getSelection().removeAllRanges(); getSelection().addRange(range);
                    const text = getSelection().toString();
                    getSelection().removeAllRanges();
                    return text;""")
                self.assertTrue(gwweb.same_rows(copied.rstrip("\n").split("\n"), terminal_screens[step]),
                                "step %s, copied:\n%s" % (step, copied))

        # The sheet: its readable copy downloaded at once, and on request the
        # bytes the terminal game printed.
        txt = os.path.join(self.downloads, "GWSTUDY.txt")
        self.assertTrue(wait_until(lambda: os.path.exists(txt) and os.path.getsize(txt) > 0), os.listdir(self.downloads))
        self.assertTrue(page.js("return !document.getElementById('printbar').hidden"))
        page.js("document.getElementById('sheet-prn').click()")
        prn = os.path.join(self.downloads, "GWSTUDY.PRN")
        self.assertTrue(wait_until(lambda: os.path.exists(prn) and os.path.getsize(prn) > 0), os.listdir(self.downloads))
        expected = gwweb.read_bytes(terminal_sheet)
        self.assertTrue(wait_until(lambda: gwweb.read_bytes(prn) == expected), gwweb.read_bytes(prn))
        # One sheet a player, each with that player's misses.
        sheets = expected.split(b"\f")
        self.assertEqual(len(sheets), 3)
        for (player, records), sheet, name in zip(sorted(emperors.MISSED.items()), sheets, (b"Ann", b"Bob")):
            self.assertIn(name + b"\n", sheet)
            answers = [line[len(b"        -> "):].strip() for line in sheet.split(b"\n") if line.startswith(b"        -> ")]
            self.assertEqual(answers, [emperors.answer(r).encode() for r in records], "player %d" % player)
        # Its text copy: every byte through the glyph table.
        glyphs = page.js("return gridwit.glyphs()")
        text = "".join(chr(b) if b in (9, 10, 12, 13) else (" " if b == 0 else chr(glyphs[b])) for b in expected)
        self.assertTrue(wait_until(lambda: gwweb.read_bytes(txt) == text.encode("utf-8")), gwweb.read_bytes(txt))

        # Nothing went wrong in the page's script.
        self.assertEqual([e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"], [])
        # The catalogue as the terminal game left its own.
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.assertEqual(gwweb.catalogue_of(self.data), gwweb.catalogue_of(terminal_data))
        self.assertEqual(gwweb.catalogue_of(self.data)[1], 445)
        self.assertEqual(gwweb.index_faults(self.data), [])


if __name__ == "__main__":
    unittest.main()
