"""The page readable on every screen, in headless chromium: no dark hairline
inside a coloured area at any device pixel ratio (screenshots read pixel by
pixel), the study sheet's bar and the end dialog inside a narrow phone, the
touch keys' labels inside their keys, high contrast first on a small screen,
and no colour cycling under reduced motion."""

import base64
import io
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
from emperors import TO_BOARD  # noqa: E402
from gwweb import wait_until  # noqa: E402
from test_browser_devices import CONTRAST  # noqa: E402

# Where the screen shows now, in CSS pixels.
SCREEN_BOX = """const r = document.getElementById('screen').getBoundingClientRect();
                return [r.left, r.top, r.width / 80, r.height / 25, window.devicePixelRatio];"""


def emulate(driver, width, height, scale, mobile):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5})


class BrowserReadable(gwweb.WebTestCase):

    def setUp(self):
        super().setUp()
        try:
            import PIL  # noqa: F401
        except ImportError:
            self.skipTest("python3-pil is not installed")
        gwweb.make_data_folder(self.data, emperors.numbered_source(40), "NUM")
        self.server = gwweb.start_server(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)

    def screenshot(self):
        from PIL import Image
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def off_pixels(self, image, page, top, left, bottom, right, colour):
        """Rows of device pixels inside the cells top..bottom, left..right
        (inclusive) with a pixel that is not `colour`, one device pixel in
        from the area's edges."""
        x0, y0, cw, ch, dpr = page.js(SCREEN_BOX)
        px0 = int((x0 + left * cw) * dpr) + 1
        px1 = int((x0 + (right + 1) * cw) * dpr) - 2
        py0 = int((y0 + top * ch) * dpr) + 1
        py1 = int((y0 + (bottom + 1) * ch) * dpr) - 2
        bad = []
        for y in range(py0, py1 + 1):
            for x in range(px0, px1 + 1):
                if max(abs(a - b) for a, b in zip(image.getpixel((x, y)), colour)) > 8:
                    bad.append((y, x, image.getpixel((x, y))))
                    break
        return bad

    def test_no_hairlines_at_any_device_pixel_ratio(self):
        for scale in (1, 2, 2.625, 3):
            emulate(self.driver, 1280, 800, scale, False)  # the window's own size: no zoom
            page = gwweb.open_page(self, self.driver, self.server.url)
            gwweb.play(self, page, [("<Enter>", "Select Quiz")])
            self.assertTrue(wait_until(lambda: page.attr(7, 23) == 0x70))
            shot = self.screenshot()
            # The menu's blank first column, down its items: light grey.
            self.assertEqual(self.off_pixels(shot, page, 7, 23, 8, 23, (170, 170, 170)), [], "menu at %g" % scale)
            gwweb.play(self, page, [("<Enter>", "Name Of Player 1"), ("ann<Enter><Enter>YYN", "High Score")])
            self.assertTrue(wait_until(lambda: page.attr(2, 30) == 0x1F and page.attr(2, 10) == 0x0F))
            shot = self.screenshot()
            # Every open block but the cursor's: blue from edge to edge.
            for block in range(2, 17):
                top, left = 1 + 5 * ((block - 1) // 4), 5 + 18 * ((block - 1) % 4)
                self.assertEqual(self.off_pixels(shot, page, top, left, top + 3, left + 16, (0, 0, 170)), [],
                                 "block %d at %g" % (block, scale))

    def test_the_study_sheet_bar_and_the_end_dialog_fit_a_narrow_phone(self):
        emulate(self.driver, 320, 640, 3, True)
        page = gwweb.open_page(self, self.driver, self.server.url)
        gwweb.play(self, page, [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1"),
                                ("ann<Enter><Enter>YYY", "High Score"), ("<Enter>", "100 Pts."), ("<Esc>", "!Pts."),
                                ("<Esc>", "Print Study Sheet?:"), ("<Enter>", "Select Quiz")])
        self.assertTrue(wait_until(lambda: page.js("return !document.getElementById('printbar').hidden")))
        bar = page.js("""const boxes = [];
            for (const e of document.querySelectorAll('#printbar a, #printbar button')) {
                const r = e.getBoundingClientRect();
                boxes.push([e.id || e.tagName, r.left, r.top, r.width, r.height]);
            }
            return boxes;""")
        # The readable copy first, then the printer's, then the close button,
        # each inside the window and 44 px high (the button 44 px wide too).
        self.assertEqual([b[0] for b in bar], ["sheet-txt", "sheet-prn", "printbar-close"])
        for name, left, top, width, height in bar:
            self.assertTrue(left >= 0 and left + width <= 320.5, (name, left, width))
            self.assertGreaterEqual(height, 44, name)
        self.assertGreaterEqual(bar[2][3], 44)
        # The file that came by itself is the one anyone can read.
        self.assertTrue(wait_until(lambda: os.path.exists(os.path.join(self.downloads, "GWSTUDY.txt"))),
                        os.listdir(self.downloads))
        self.assertFalse(os.path.exists(os.path.join(self.downloads, "GWSTUDY.PRN")))
        # The end of the game: its dialog inside the window.
        emulate(self.driver, 360, 740, 3, True)
        page.keys("<Esc>")
        self.assertTrue(wait_until(lambda: page.state() == "ended"), page.state())
        box = page.js("const r = document.getElementById('ended').getBoundingClientRect();"
                      "return [r.left, r.top, r.right, r.bottom];")
        self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= 360.5 and box[3] <= 740.5, box)

    def test_touch_labels_fit_and_a_small_screen_starts_in_high_contrast(self):
        emulate(self.driver, 360, 740, 3, True)
        page = gwweb.open_page(self, self.driver, self.server.url)
        wide = page.js("return [...document.querySelectorAll('#touch button')]"
                       ".filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.textContent)")
        self.assertEqual(wide, [])
        self.assertTrue(page.js("return document.getElementById('opt-contrast').checked"))
        gwweb.play(self, page, TO_BOARD)
        self.assertEqual(page.js(CONTRAST), [])
        # The player's own choice is kept.
        page.js("document.getElementById('opt-contrast').click()")
        page = gwweb.open_page(self, self.driver, self.server.url)
        self.assertFalse(page.js("return document.getElementById('opt-contrast').checked"))

    def test_the_title_does_not_recolour_under_reduced_motion(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        page = gwweb.open_page(self, self.driver, self.server.url)
        attrs, colours = set(), set()

        def look():
            attrs.add(page.attr(1, 12))
            colours.add(page.cell_style(1, 12)["color"])
            return len(attrs) > 2
        # The game recolours the copies; the page shows them steady.
        self.assertTrue(wait_until(look, timeout=10))
        self.assertEqual(len(colours), 1, colours)


if __name__ == "__main__":
    unittest.main()
