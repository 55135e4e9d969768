"""The page on other devices and for other players, in headless chromium
driven through its DevTools protocol: phone, tablet and desktop viewports and
browser zoom, text from input methods and soft keyboards, the touch keys, the
accessibility tree and what the page says aloud, copying, high contrast and
steady text."""

import fcntl
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from gwweb import wait_until  # noqa: E402

# (name, CSS width, CSS height, device pixels per CSS pixel, touch)
DEVICES = [
    ("phone portrait", 360, 740, 3, True),
    ("phone portrait, larger", 390, 844, 3, True),
    ("phone landscape", 844, 390, 3, True),
    ("tablet portrait", 768, 1024, 2, True),
    ("tablet landscape", 1024, 768, 2, True),
    ("desktop", 1280, 800, 1, False),
]
ZOOMS = [1, 2, 3]
# Two players: the name of the player whose turn it is blinks.
TWO_PLAYERS = [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1"), ("ann<Enter>bob<Enter>YYN", "High Score")]
DESKTOP = (1280, 800)

# Every cell's box, from ranges over the rows' text, with the visual viewport.
MEASURE = """
    const boxes = [];
    for (const row of document.getElementById('screen').children) {
        const cells = [];
        // Across from the characters, up and down from their row, which
        // cuts the taller line glyphs to its height.
        const rowBox = row.getBoundingClientRect();
        const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            for (let i = 0; i < node.length; i++) {
                const range = document.createRange();
                range.setStart(node, i);
                range.setEnd(node, i + 1);
                const r = range.getBoundingClientRect();
                cells.push([r.left, rowBox.top, r.right, rowBox.bottom]);
            }
        }
        boxes.push(cells);
    }
    const vv = window.visualViewport;
    const keys = [...document.querySelectorAll('#touch button')].filter((b) => !b.hidden).map((b) => {
        const r = b.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
    });
    return {boxes: boxes, vw: vv.width, vh: vv.height, vx: vv.offsetLeft, vy: vv.offsetTop,
            dpr: window.devicePixelRatio, keys: keys, layout: gridwit.layout(),
            font: parseFloat(getComputedStyle(document.getElementById('screen')).fontSize)};"""

CONTRAST = """
    function rgb(s) { const m = s.match(/[\\d.]+/g).map(Number); return m; }
    function lum(c) {
        const v = c.slice(0, 3).map((x) => { x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
        return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
    }
    const low = [];
    for (const row of document.getElementById('screen').children) {
        for (const run of row.children) {
            if (!run.textContent.trim()) continue;
            const s = getComputedStyle(run);
            const f = rgb(s.color), b = rgb(s.backgroundColor);
            if (f.length > 3 && f[3] === 0) continue;  // a blinking run in its off phase
            const a = lum(f), c = lum(b);
            const ratio = (Math.max(a, c) + 0.05) / (Math.min(a, c) + 0.05);
            if (ratio < 4.5) low.push([run.textContent.trim(), s.color, s.backgroundColor, ratio]);
        }
    }
    return low;"""


def cdp(driver, command, params=None):
    return driver.execute_cdp_cmd(command, params or {})


def emulate(driver, width, height, scale, touch):
    cdp(driver, "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch})
    cdp(driver, "Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})


class BrowserDevices(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        gwweb.make_data_folder(self.data, emperors.numbered_source(20), "NUM")
        self.server = gwweb.start_server(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)

    def load(self, url=None):
        self.driver.get(url or self.server.url)
        page = gwweb.Page(self.driver)
        self.assertTrue(page.shows("G R I D W I T"), page.screen())
        return page

    def field(self, page, row, col, width=10):
        return page.row(row)[col:col + width]

    def said(self, page):
        return page.js("return [...document.getElementById('said').children].map((p) => p.textContent).join('\\n')")

    # ---- Fit ------------------------------------------------------------------

    def fitted(self, page, what):
        """The screen's measures once every cell lies inside the visual viewport,
        each cell as wide as the others, half as wide as high, in its column."""
        problems = []

        def check():
            m = page.js(MEASURE)
            boxes = m["boxes"]
            del problems[:]
            if [len(r) for r in boxes] != [80] * 25:
                problems.append("cells per row %s" % [len(r) for r in boxes])
                return None
            left, top = boxes[0][0][0], boxes[0][0][1]
            cw = (boxes[0][79][2] - left) / 80
            ch = (boxes[24][0][3] - top) / 25
            for r, row in enumerate(boxes):
                for c, (x0, y0, x1, y1) in enumerate(row):
                    if x0 < m["vx"] - 0.5 or y0 < m["vy"] - 0.5 or x1 > m["vx"] + m["vw"] + 0.5 or \
                            y1 > m["vy"] + m["vh"] + 0.5:
                        problems.append("cell %d,%d at %s outside %s" % (r, c, (x0, y0, x1, y1), m))
                        return None
                    if abs(x0 - (left + c * cw)) > 0.75 or abs(y0 - (top + r * ch)) > 0.75:
                        problems.append("cell %d,%d at %s, not in its column or row" % (r, c, (x0, y0)))
                        return None
            if abs(cw / ch - 0.5) > 0.02:
                problems.append("cells %.2f x %.2f" % (cw, ch))
                return None
            m["size"] = (cw * 80 * m["dpr"], ch * 25 * m["dpr"])
            m["css"] = (cw * 80, ch * 25)
            return m
        m = wait_until(check)
        self.assertTrue(m, "%s: %s" % (what, problems))
        return m

    def close_up(self, page):
        return page.js("return document.getElementById('board').classList.contains('close-up')")

    def font(self, page):
        return page.js("return parseFloat(getComputedStyle(document.getElementById('screen')).fontSize)")

    def whole_screen(self, page, name):
        """Where the whole screen's text would be under 12 CSS px the page
        shows a close-up at 12 px or more; its key shows the whole screen.
        The whole screen's measures."""
        if self.close_up(page):
            self.assertGreaterEqual(self.font(page), 12, name)
            page.touch("\u2922")
            self.assertTrue(wait_until(lambda: not self.close_up(page)), name)
            m = self.fitted(page, name + ", whole")
            self.assertLess(m["font"], 12, "%s: a close-up where the whole screen was readable" % name)
            return m
        m = self.fitted(page, name)
        self.assertGreaterEqual(m["font"], 12, name)
        return m

    def test_the_whole_screen_shows_on_phones_tablets_and_desktops(self):
        for name, width, height, scale, touch in DEVICES:
            emulate(self.driver, width, height, scale, touch)
            page = self.load()
            m = self.whole_screen(page, name)
            # The screen takes most of the room it can have.
            self.assertGreater(max(m["css"][0] / width, m["css"][1] / height), 0.8, (name, m["css"]))
            for left, top, w, h in m["keys"]:
                self.assertGreaterEqual(min(w, h), 44, "%s: a touch key of %gx%g" % (name, w, h))
                if touch:
                    self.assertTrue(0 <= left and left + w <= width + 0.5 and 0 <= top and top + h <= height + 0.5,
                                    "%s: a touch key at %s outside the window" % (name, (left, top)))
            # A quarter turn refits.
            if name.startswith("phone portrait,"):
                emulate(self.driver, height, width, scale, touch)
                self.fitted(page, name + " turned")

    def test_zoom_enlarges_the_text(self):
        sizes = {}
        for zoom in ZOOMS:
            # The browser at zoom z: a viewport of 1/z the pixels, each z device pixels.
            emulate(self.driver, DESKTOP[0] // zoom, DESKTOP[1] // zoom, zoom, False)
            page = self.load()
            self.assertTrue(wait_until(lambda: self.font(page) > 0))
            sizes[zoom] = self.font(page) * zoom  # device pixels
            if not self.close_up(page):
                self.fitted(page, "zoom %d00%%" % zoom)
        print("\ntext at zoom 100/200/300%%: %s device px" % [round(sizes[z], 1) for z in ZOOMS], file=sys.stderr)
        for zoom in ZOOMS[1:]:
            self.assertGreaterEqual(sizes[zoom], 0.95 * zoom * sizes[1], sizes)

    def test_the_screen_refits_when_the_soft_keyboard_comes_and_goes(self):
        emulate(self.driver, 390, 844, 3, True)
        page = self.load()
        # The close-up keeps its readable text with the keyboard up.
        gwweb.play(self, page, emperors.TO_BOARD + [("<Enter>", "100 Pts."), ("<Enter>", "Answer:")])
        emulate(self.driver, 390, 420, 3, True)
        self.assertTrue(wait_until(lambda: self.close_up(page) and self.font(page) >= 12))
        # The answer line and the clue lines in view.
        box = page.js("""const b = document.getElementById('board').getBoundingClientRect();
                         const a = gridwit.cellCentre(23, 31), c = gridwit.cellCentre(2, 36);
                         return [b.left, b.top, b.right, b.bottom, a.x, a.y, c.x, c.y];""")
        self.assertTrue(wait_until(lambda: (lambda b: all(b[0] <= x <= b[2] for x in (b[4], b[6])) and
                                            all(b[1] <= y <= b[3] for y in (b[5], b[7])))(page.js(
                                    """const b = document.getElementById('board').getBoundingClientRect();
                                       const a = gridwit.cellCentre(23, 31), c = gridwit.cellCentre(2, 36);
                                       return [b.left, b.top, b.right, b.bottom, a.x, a.y, c.x, c.y];"""))), box)
        # The whole screen, then, refits with the keyboard coming and going.
        emulate(self.driver, 390, 844, 3, True)
        before = self.whole_screen(page, "phone")["css"]
        # A keyboard takes the lower half of the visual viewport.
        emulate(self.driver, 390, 420, 3, True)
        during = self.fitted(page, "keyboard up")
        self.assertLessEqual(during["css"][1], 420)
        emulate(self.driver, 390, 844, 3, True)
        self.assertEqual(self.fitted(page, "keyboard gone")["css"], before)

    # ---- Text from input methods and soft keyboards --------------------------

    def compose(self, steps, commit):
        for text in steps:
            cdp(self.driver, "Input.imeSetComposition",
                {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        cdp(self.driver, "Input.insertText", {"text": commit})

    def test_composed_and_soft_keyboard_text_reaches_the_game_once(self):
        emulate(self.driver, 390, 844, 3, True)
        page = self.load()
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1")])
        # Where the game wants text a phone is told to tap, and the tap
        # brings up the keyboard (focuses the text field).
        self.assertTrue(wait_until(lambda: page.js("return document.getElementById('hint').textContent")
                                   == "Tap the screen to type."))
        cdp(self.driver, "Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": 150, "y": 60}]})
        cdp(self.driver, "Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.assertTrue(wait_until(lambda: page.js("return document.activeElement.id") == "typing"))
        self.assertEqual(page.js("return document.getElementById('hint').textContent"), "")
        # A word built up by the keyboard, then committed.
        self.compose(["z", "zo", "zoe"], "zoe")
        self.assertTrue(wait_until(lambda: self.field(page, 6, 42) == "Zoe       "), self.field(page, 6, 42))
        # A word corrected while it is composed; Enter and Backspace from the
        # keyboard itself.
        cdp(self.driver, "Input.insertText", {"text": "\n"})
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["row"] == 8))
        self.compose(["b", "bi", "bib", "bob"], "bobby")
        self.assertTrue(wait_until(lambda: self.field(page, 8, 42) == "Bobby     "), self.field(page, 8, 42))
        cdp(self.driver, "Input.dispatchKeyEvent", {"type": "keyDown", "key": "Backspace", "code": "Backspace",
                                                    "windowsVirtualKeyCode": 8})
        cdp(self.driver, "Input.dispatchKeyEvent", {"type": "keyUp", "key": "Backspace", "code": "Backspace",
                                                    "windowsVirtualKeyCode": 8})
        self.assertTrue(wait_until(lambda: self.field(page, 8, 42) == "Bobb      "), self.field(page, 8, 42))
        # The options through the touch keys, then an answer composed on the board.
        page.js("document.activeElement.blur()")
        page.touch("PgDn")
        self.assertTrue(page.shows("High Score"), page.screen())
        gwweb.play(self, page, [("<Enter>", "100 Pts."), ("<Enter>", "Answer:")])
        page.js("document.getElementById('typing').focus()")
        self.compose(["nam", "name"], "name")
        cdp(self.driver, "Input.insertText", {"text": " 1 item"})
        cdp(self.driver, "Input.insertText", {"text": "\n"})
        self.assertTrue(page.shows("Zoe   100"), page.screen())

    def test_every_key_of_the_game_has_a_touch_key(self):
        page = self.load()
        labels = page.js("return [...document.querySelectorAll('#touch button')].map((b) => b.textContent)")
        for label in ("F1", "F2", "Esc", "\u2190", "\u2191", "\u2193", "\u2192", "PgUp", "PgDn", "Home", "End",
                      "Ins", "Del", "\u232b", "Tab", "Enter", "?", "Space", "\u2328"):
            self.assertIn(label, labels)
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1"), ("abc", "Abc")])
        for label, field, cursor in (("Home", "Abc", 42), ("Del", "bc", 42), ("End", "bc", 44), ("\u232b", "b", 43),
                                     ("Ins", "b", 43)):
            page.touch(label)
            self.assertTrue(wait_until(lambda: self.field(page, 6, 42).rstrip() == field and
                                       page.js("return gridwit.cursor()")["col"] == cursor),
                            (label, self.field(page, 6, 42), page.js("return gridwit.cursor()")))
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["shape"] == 2))
        page.touch("Tab")
        self.assertTrue(wait_until(lambda: page.js("return gridwit.cursor()")["row"] == 8))

    # ---- Reading ---------------------------------------------------------------

    def test_the_accessibility_tree_and_what_the_page_says(self):
        page = self.load()
        # A message box: the quiz is in use by another program.
        gwweb.play(self, page, [("<Enter>", "Select Quiz")])
        with open(os.path.join(self.data, "GW.LCK"), "a+") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            page.keys("<Enter>")
            self.assertTrue(page.shows("Quiz In Use, Try Again Later."), page.screen())
            self.assertTrue(wait_until(lambda: "Quiz In Use, Try Again Later. Press Any Key..." in self.said(page)),
                            self.said(page))
        gwweb.play(self, page, [("<Enter>", "!Quiz In Use")])
        gwweb.play(self, page, emperors.TO_BOARD[1:])
        nodes = cdp(self.driver, "Accessibility.getFullAXTree")["nodes"]

        def value(node, key):
            return (node.get(key) or {}).get("value")
        shown = [n for n in nodes if not n.get("ignored")]
        screens = [n for n in shown if value(n, "role") == "application"]
        self.assertEqual([value(n, "name") for n in screens], ["Gridwit game screen"])
        generic = [n for n in shown if value(n, "role") == "generic"]
        self.assertLess(len(generic), 10, "one node a cell or so: %d generic nodes" % len(generic))
        self.assertLess(len(shown), 600, len(shown))
        live = [n for n in shown if value(n, "role") == "log"]
        self.assertEqual(len(live), 1)
        # A clue line is said as it appears, and not the whole screen.
        self.assertTrue(wait_until(lambda: "High Score" in self.said(page)), self.said(page))
        gwweb.play(self, page, [("<Enter>", "100 Pts.")])
        self.assertTrue(wait_until(lambda: "Clue of item 1" in self.said(page)), self.said(page))
        self.assertNotIn("F1=Help", self.said(page).split("Clue of item 1")[-1])
        # The last line opens the answer box by itself.
        gwweb.play(self, page, [(" ", "More on item 1"), ("", "Answer:")])
        self.assertTrue(wait_until(lambda: "More on item 1" in self.said(page)), self.said(page))
        # The status line's score.
        gwweb.play(self, page, [("name 1 item<Enter>", "Ann    95")])
        self.assertTrue(wait_until(lambda: "Ann 95" in self.said(page)), self.said(page))
        # The entry under the help list's bar as it moves.
        gwweb.play(self, page, [("<Right><Enter>", "100 Pts."), ("<Enter>", "Answer:"), ("<Enter>", " Help List ")])
        before = self.said(page)
        page.keys("<Down>")
        self.assertTrue(wait_until(lambda: self.said(page) != before and "Name" in self.said(page)[len(before):]),
                        self.said(page)[len(before):])

    def test_copying_keeps_the_blanks(self):
        page = self.load()
        gwweb.play(self, page, emperors.TO_BOARD)
        copied = page.js("""
            const range = document.createRange();
            const screen = document.getElementById('screen');
            range.setStartBefore(screen.children[0]);
            range.setEndAfter(screen.children[24]);
            getSelection().removeAllRanges(); getSelection().addRange(range);
            const text = getSelection().toString();
            getSelection().removeAllRanges();
            return [text, screen.innerText];""")
        rows = page.rows()
        for text in copied:
            self.assertEqual(text.rstrip("\n").split("\n"), rows)
        self.assertIn("F1=Help", rows[24])
        self.assertEqual(len(rows[24]), 80)

    # ---- Options ---------------------------------------------------------------

    def test_high_contrast_raises_every_colour_and_keeps_the_layout(self):
        page = self.load()
        gwweb.play(self, page, emperors.TO_BOARD)
        low = page.js(CONTRAST)
        self.assertTrue(low, "the game's own colours are kept by default")
        self.assertIn("F1=Help", [text for text, *_ in low])
        rows = page.rows()
        page.touch("Aa")
        page.js("document.getElementById('opt-contrast').click(); document.getElementById('options-close').click()")
        self.assertEqual(page.js(CONTRAST), [])
        self.assertEqual(page.rows(), rows)
        # The other screens of a game, and the setting kept for the next page.
        for keys, wait in [("<Enter>", "100 Pts."), ("<F1>", "Gridwit Help"), ("<Esc>", "!Gridwit Help"),
                           ("<Enter>", "Answer:"), ("<Enter>", " Help List ")]:
            gwweb.play(self, page, [(keys, wait)])
            self.assertEqual(page.js(CONTRAST), [], wait)
        page = self.load()
        gwweb.play(self, page, [("<Enter>", "Select Quiz")])
        self.assertEqual(page.js(CONTRAST), [])
        self.assertTrue(page.js("return document.getElementById('opt-contrast').checked"))

    def test_steady_text_stops_blinking(self):
        cdp(self.driver, "Emulation.setEmulatedMedia",
            {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        page = self.load()
        self.assertTrue(page.js("return document.getElementById('opt-steady').checked"))
        gwweb.play(self, page, TWO_PLAYERS)
        self.assertTrue(wait_until(lambda: page.attr(23, 3) == 0x85))
        phases = set()
        wait_until(lambda: phases.add(tuple(page.blink_phase(23, 3))) or len(phases) > 1, timeout=2.0)
        # Never off, and marked without moving: the blinking name (magenta)
        # stands in reverse video, black on magenta.
        self.assertEqual(phases, {(False, "rgb(0, 0, 0)")})
        self.assertEqual(page.js("return gridwit.cellStyle(23, 3).background"), "rgb(170, 0, 170)")
        gwweb.play(self, page, [("<Enter>", "100 Pts."), ("<Enter>", "Answer:")])
        self.assertEqual(page.js("return getComputedStyle(document.getElementById('cursor'), '::after')"
                                 ".animationName"), "none")
        # Turned off, and remembered so.
        page.touch("Aa")
        page.js("document.getElementById('opt-steady').click(); document.getElementById('options-close').click()")
        self.assertTrue(wait_until(lambda: page.js("return gridwit.blinkOff()")))
        self.assertEqual(page.js("return localStorage.getItem('gridwit.steady')"), "0")


if __name__ == "__main__":
    unittest.main()
