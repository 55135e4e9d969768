"""A whole one-player game by taps alone on a portrait phone, in headless
chromium through its DevTools protocol: the title, the quiz tapped in the
menu, the name typed on the soft keyboard the tap brought up, every block
tapped, its answer box opened by a tap and its answer tapped in the help
list. The taps are counted against the same game played with the touch keys
alone, as the page was played before it took taps."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from gwweb import wait_until  # noqa: E402

HELP_ROWS = range(16, 24)  # the help list's eight item rows; its bottom border on row 24


def block_cell(block):
    """A cell in the middle of block `block`'s window."""
    return 1 + 5 * ((block - 1) // 4) + 1, 5 + 18 * ((block - 1) % 4) + 8


def arrows_between(a, b):
    """Arrow keys from block a to block b, the short way round each wrapping line."""
    rows = (((b - 1) // 4) - ((a - 1) // 4)) % 4
    cols = (((b - 1) % 4) - ((a - 1) % 4)) % 4
    return min(rows, 4 - rows) + min(cols, 4 - cols)


class TapsOnly(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(16), "NUM")
        self.server = gwweb.start_server(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)
        self.taps = 0
        self.swipes = 0

    def cdp(self, command, params):
        return self.driver.execute_cdp_cmd(command, params)

    def tap_at(self, x, y):
        self.taps += 1
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def still(self, page):
        """Waits until the close-up has stopped moving."""
        where = "const b = document.getElementById('board'); return [b.scrollLeft, b.scrollTop];"
        last = [None]

        def unmoved():
            now, before = page.js(where), last[0]
            last[0] = now
            return now == before
        wait_until(unmoved, interval=0.1)

    def tap_cell(self, page, row, col):
        """A tap on the cell, once the close-up is still; where it does not
        show the cell, a swipe first brings it into view."""
        self.still(page)
        at = page.js("return gridwit.cellCentre(arguments[0], arguments[1])", row, col)
        box = page.js("const r = document.getElementById('board').getBoundingClientRect();"
                      "return [r.left, r.top, r.right, r.bottom];")
        margin = 6
        if not (box[0] + margin <= at["x"] <= box[2] - margin and box[1] + margin <= at["y"] <= box[3] - margin):
            self.swipes += 1
            middle = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
            # A finger drawn from the middle of the close-up, the cell's way.
            dx, dy = middle[0] - at["x"], middle[1] - at["y"]
            self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": middle[0], "y": middle[1]}]})
            for step in range(1, 11):
                self.cdp("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [
                    {"x": middle[0] + dx * step / 10, "y": middle[1] + dy * step / 10}]})
            self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            self.still(page)
            at = page.js("return gridwit.cellCentre(arguments[0], arguments[1])", row, col)
        self.tap_at(at["x"], at["y"])

    def tap_key(self, page, label):
        box = page.js("""for (const b of document.querySelectorAll('#touch button')) {
                             if (b.textContent === arguments[0]) {
                                 b.scrollIntoView({block: 'nearest'});
                                 const r = b.getBoundingClientRect();
                                 return {x: r.left + r.width / 2, y: r.top + r.height / 2};
                             }
                         }
                         return null;""", label)
        self.assertIsNotNone(box, label)
        self.tap_at(box["x"], box["y"])

    def type_on_soft_keyboard(self, text):
        for ch in text:
            self.taps += 1
            self.cdp("Input.insertText", {"text": ch})

    def help_list_row(self, page, answer):
        """The screen row of `answer` in the help list, or None."""
        for r in HELP_ROWS:
            if re.search(r"\b" + re.escape(answer) + r" *\u2551", page.row(r)):
                return r
        return None

    def test_a_whole_game_by_taps(self):
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": 360, "height": 740, "deviceScaleFactor": 3, "mobile": True})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page = gwweb.open_page(self, self.driver, self.server.url)
        # Text too small for a phone in the whole screen: a close-up of it.
        self.assertGreaterEqual(page.js("return parseFloat(getComputedStyle(document.getElementById('screen')).fontSize)"),
                                12)
        before = 0  # the same game with the touch keys alone

        # The title goes on; the quiz on the menu's bar opens with a tap.
        self.tap_cell(page, 12, 40)
        before += 1
        self.assertTrue(page.shows("Select Quiz"), page.screen())
        self.tap_cell(page, 7, 30)
        before += 1
        self.assertTrue(page.shows("Name Of Player 1"), page.screen())

        # The name field takes the tap and brings up the keyboard.
        self.tap_cell(page, 6, 44)
        self.assertTrue(wait_until(lambda: page.js("return document.activeElement.id") == "typing"))
        self.type_on_soft_keyboard("ann")
        self.assertTrue(wait_until(lambda: page.row(6)[42:52] == "Ann       "), page.screen())
        self.tap_key(page, "PgDn")
        before += 1 + 3 + 1  # a tap for the keyboard, the name, PgDn
        self.assertTrue(page.shows("High Score"), page.screen())
        page.js("document.activeElement.blur()")

        cursor = 1
        for block in range(1, 17):
            # The block, tapped, is played; a tap where the answer box
            # appears opens it, and Enter on it opens the help list.
            self.tap_cell(page, *block_cell(block))
            self.assertTrue(page.shows("100 Pts."), page.screen())
            record = int(re.search(r"Clue of item (\d+)", page.screen()).group(1))
            answer = "Name %d Item" % record
            self.tap_cell(page, 23, 40)
            self.assertTrue(page.shows("Answer:"), page.screen())
            self.tap_key(page, "Enter")
            self.assertTrue(page.shows("Help List"), page.screen())
            place = sorted("Name %d Item" % k for k in range(1, 17)).index(answer)
            if self.help_list_row(page, answer) is None:
                # Further down the list: PgDn twice shows its second page.
                self.tap_key(page, "PgDn")
                self.tap_key(page, "PgDn")
                self.assertTrue(wait_until(lambda: self.help_list_row(page, answer) is not None), page.screen())
            row = self.help_list_row(page, answer)
            self.tap_cell(page, row, 40)
            self.assertTrue(page.hides("Help List"), page.screen())
            self.assertTrue(wait_until(lambda: ("Ann %5d" % (100 * block)) in page.screen()), page.screen())
            # With the touch keys: the arrows, Enter for the block, for the
            # answer box and for the help list, the arrows in the list
            # (going round from its top), Enter.
            before += arrows_between(cursor, block) + 3 + min(place, 16 - place) + 1
            cursor = block

        # The result, and a tap for the next game.
        self.assertTrue(page.shows("Quiz Over!"), page.screen())
        self.tap_cell(page, 12, 40)
        before += 1
        self.assertTrue(page.hides("Quiz Over!"), page.screen())
        self.assertTrue(page.shows("High Score"), page.screen())

        print("\ntaps for a whole one-player game at 360x740: %d by taps (and %d swipes of the close-up), "
              "%d with the touch keys alone" % (self.taps, self.swipes, before), file=sys.stderr)
        self.assertLess(self.taps, before)


if __name__ == "__main__":
    unittest.main()
