"""The quiz workshop in headless chromium: cells pasted from a spreadsheet,
their findings shown beside the fields and fixed, the quiz published and
then played in a game tab of the same server, whose introduction and first
clue are the previews cell for cell; a change published while a game plays
the quiz, which plays on, and the next game gets the change; and the page
at 320 pixels wide."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402
from gwweb import wait_until  # noqa: E402

ROWS = [("Julius", "Caesar", "Crossed the Rubicon", "Dictator for life"),
        ("Nero", "", "Fiddled while Rome burned", "Last of his line"),
        ("Hadrianus Publius", "", "Built a wall", "Travelled the empire"),  # 17 letters: too long
        ("Augustus", "", "First emperor", "Adopted son of Caesar"),
        ("Trajan", "", "Greatest extent of the empire", "Born in Spain"),
        ("Caligula", "", "Named for little boots", "Made his horse a consul"),
        ("Claudius", "", "Conquered Britain", "Stammered"),
        ("Marcus", "Aurelius", "Wrote Meditations", "Philosopher emperor"),
        ("Vespasian", "", "Began the Colosseum", "Taxed the urinals"),
        ("Titus", "", "Finished the Colosseum", "Emperor when Vesuvius erupted"),
        ("Domitian", "", "Brother of Titus", "Last of the Flavians"),
        ("Tiberius", "", "Lived on Capri", "Stepson of Augustus"),
        ("Galba", "", "First of four emperors in one year", "Reigned seven months"),
        ("Otho", "", "Second of the four emperors", "Husband of Poppaea"),
        ("Vitellius", "", "Third of the four emperors", "Famed for his appetite"),
        ("Commodus", "", "Fought as a gladiator", "Son of Marcus Aurelius")]
INTRO = "Every block hides an emperor of Rome.\n\nType his name, or pick it from the help list."

PREVIEW_JS = """
const rows = Array.from(document.querySelectorAll('#preview > div'));
return rows.map((row) => Array.from(row.children).flatMap(
    (run) => Array.from(run.textContent).map((ch) => [ch, Number(run.dataset.attr)])));
"""
GAME_JS = """
const rows = gridwit.rows(), attrs = gridwit.attributes();
return rows.map((row, r) => Array.from(row).map((ch, c) => [ch, attrs[r * 80 + c]]));
"""


def window_cells(preview):
    """The cells the preview's windows cover: all but the cleared screen behind them."""
    return {(r, c): cell for r, row in enumerate(preview) for c, cell in enumerate(row)
            if cell not in ([" ", 0x0F], [" ", 0x07])}


class BrowserWorkshop(gwweb.WebTestCase):
    def setUp(self):
        super().setUp()
        gwweb.run([gwweb.QUIZ_TOOL, "new", self.data])
        self.server, self.key = wc.start_workshop(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)

    def el(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def status_says(self, text):
        return wait_until(lambda: text in self.el("#status").text)

    def findings(self):
        return self.js("return Array.from(document.querySelectorAll('#editor .finding')).map(e => "
                       "[e.closest('.item') ? e.closest('.item').dataset.field : e.parentNode.dataset.for, e.textContent])")

    def type_into(self, css, text):
        box = self.el(css)
        box.clear()
        box.send_keys(text)

    def open_workshop(self):
        self.driver.get(self.server.url + "workshop#key=" + self.key)
        self.assertTrue(wait_until(lambda: self.el("#workshop").is_displayed()), self.el("#status").text)
        self.assertNotIn(self.key, self.driver.current_url)  # taken out of the address at once
        return self.driver.current_window_handle

    def preview(self, what, item=0):
        self.js("document.getElementById('preview').textContent = ''")
        if what == "intro":
            self.el("#preview-intro").click()
        else:
            self.js("document.getElementById('preview-item').value = String(arguments[0])", item)
            self.el("#preview-clues").click()
        self.assertTrue(wait_until(lambda: len(self.js(PREVIEW_JS)) == 25))
        return self.js(PREVIEW_JS)

    def game_shows_preview(self, game, preview):
        cells = window_cells(preview)
        self.assertTrue(cells)

        def same():
            shown = game.js(GAME_JS)
            return all(shown[r][c] == cell for (r, c), cell in cells.items())
        if not wait_until(same):
            shown = game.js(GAME_JS)
            wrong = [(r, c, shown[r][c], cell) for (r, c), cell in cells.items() if shown[r][c] != cell][:10]
            self.fail("the game's screen differs from the preview at %s\n%s" % (wrong, game.screen()))

    def test_pasted_fixed_published_played_as_previewed_and_changed_while_played(self):
        workshop = self.open_workshop()
        # Pasted cells, read as gridwit-quiz add reads a CSV: the preview of
        # the import comes first and nothing is written.
        # What a paste from a spreadsheet leaves in the box (typed tabs would move the focus).
        self.js("document.getElementById('paste').value = arguments[0]", "\n".join("\t".join(row) for row in ROWS))
        before = wc.tree_snapshot(self.data)
        self.el("#import").click()
        self.assertTrue(self.status_says("Nothing is written until you publish"))
        self.assertTrue(wait_until(lambda: len(self.el("#items").find_elements("css selector", ".item")) == 16))
        self.assertEqual(wc.tree_snapshot(self.data), before)
        # Its findings stand beside the field concerned, as the teacher types.
        self.type_into("#title", "Roman Emperors")
        self.type_into("#file_name", "ROMANS")
        self.type_into("#intro", INTRO)
        self.assertTrue(wait_until(lambda: any(f[0] == "item.3" and "longer than 15 characters" in f[1]
                                               for f in self.findings())), self.findings())
        self.assertFalse(self.el("#publish").is_enabled())
        self.type_into("#items .item:nth-child(3) .name1", "Hadrian")
        self.assertTrue(wait_until(lambda: not any(f[0] == "item.3" for f in self.findings())), self.findings())
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        intro_preview = self.preview("intro")
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published: ROMANS, 16 items."), self.el("#status").text)
        self.assertTrue(wait_until(lambda: "Roman Emperors" in self.el("#catalogue").text))
        # The files pass the tool's check and the other engine's reading.
        gwweb.run([gwweb.QUIZ_TOOL, "check", self.data])
        self.assertEqual(gwweb.index_faults(self.data), [])

        # Played in a game tab of the same server: the introduction as previewed.
        game = gwweb.new_tab(self.driver, self.server.url)
        self.assertTrue(game.shows("G R I D W I T"), game.screen())
        gwweb.play(self, game, [("<Enter>", "Select Quiz"), ("<Enter>", "Press Any Key To Continue...")])
        self.game_shows_preview(game, intro_preview)
        gwweb.play(self, game, [("<Enter>", "Name Of Player 1"), ("ann<Enter><Enter>YYN", "High Score"),
                                ("<Enter>", "100 Pts.")])
        # The first clue: the item is the one the deal put in block 1.
        shown = game.row(2)
        item = max((i for i, row in enumerate(ROWS) if "\u2551 " + row[2] + " " in shown), key=lambda i: len(ROWS[i][2]))
        self.driver.switch_to.window(workshop)
        self.game_shows_preview(game, self.preview("clues", item))

        # A change published while this game plays the quiz.
        self.driver.switch_to.window(workshop)
        self.type_into("#intro", "A changed introduction.")
        self.type_into("#items .item:nth-child(%d) .clues" % (item + 1), "A changed first clue\nA second")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published anew: ROMANS"), self.el("#status").text)
        # The game plays on with what it dealt: the block is answered and won.
        answer = "Hadrian" if item == 2 else (ROWS[item][0] + " " + ROWS[item][1]).strip()  # item 3 as fixed
        gwweb.play(self, game, [("<Enter>", "Answer:"), (answer + "<Enter>", "Ann   100")])
        # It ends as ever, and the next game gets the change.
        gwweb.play(self, game, [("<Esc>", "Quiz Over!"), ("<Enter>", "Select Quiz"),
                                ("<Enter>", "A changed introduction.")])
        gwweb.play(self, game, [("<Enter>", "Name Of Player 1"), ("<Enter><Enter>YYN", "High Score")])
        gwweb.run([gwweb.QUIZ_TOOL, "check", self.data])
        self.assertEqual(gwweb.index_faults(self.data), [])
        exported = gwweb.run([gwweb.QUIZ_TOOL, "export", self.data, "ROMANS"])
        self.assertIn("A changed first clue", exported)

    def test_usable_at_320_pixels_with_the_keyboard(self):
        from selenium.webdriver.common.keys import Keys
        self.driver.set_window_size(320, 700)
        self.open_workshop()
        self.el("#new-quiz").click()
        self.assertTrue(wait_until(lambda: self.el("#editor").is_displayed()))
        # No part of the page is wider than the screen but the preview, which scrolls in itself.
        width = self.js("return document.documentElement.clientWidth")
        overflow = self.js("return document.documentElement.scrollWidth")
        self.assertLessEqual(overflow, width)
        # The form with the keyboard alone: the focus goes from the title on.
        self.assertEqual(self.js("return document.activeElement.id"), "title")
        self.driver.switch_to.active_element.send_keys("Tiny", Keys.TAB, "TINY")
        self.assertEqual(self.js("return document.activeElement.id"), "file_name")
        self.el("#add-item").send_keys(Keys.ENTER)
        self.assertTrue(wait_until(lambda: self.js("return document.activeElement.className") == "name1"))
        self.driver.switch_to.active_element.send_keys("Rome", Keys.TAB, "", Keys.TAB, "On seven hills")
        self.assertTrue(wait_until(lambda: any(f[0] == "items" and "at least 16 items" in f[1]
                                               for f in self.findings())), self.findings())
        labels = self.js("return Array.from(document.querySelectorAll('#items input, #items textarea'))"
                         ".map(e => e.getAttribute('aria-label'))")
        self.assertEqual(labels, ["Item 1, answer, first part", "Item 1, answer, second part", "Item 1, clue lines"])
        # The item's findings are read out with each of its fields.
        described = self.js("return Array.from(document.querySelectorAll('#items input, #items textarea'))"
                            ".map(e => document.getElementById(e.getAttribute('aria-describedby')).className)")
        self.assertEqual(described, ["findings"] * 3)


if __name__ == "__main__":
    unittest.main()
