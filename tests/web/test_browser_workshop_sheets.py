"""Spreadsheets come in as they are, in headless chromium: every cell kept
or mapped with a finding beside its field, a Windows-1252 CSV read as such,
a header row skipped, semicolon CSV, .xlsx, .ods and a .quiz saved as .txt
taken; a huge import answered within bounds; exported cells safe to open;
an import over an open quiz asked and undone, a draft kept over a reload, a
lapsed session taken up again in place; and a 52-item quiz on a phone."""

import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402
from gwweb import wait_until  # noqa: E402

CITIES = [("City%d" % i, "", "Clue of city %d" % i) for i in range(1, 15)]


def rows_text(rows, sep="\t"):
    return "\n".join(sep.join(r) for r in rows)


def have(module):
    try:
        __import__(module)
        return True
    except ImportError:
        return False


class BrowserWorkshopSheets(gwweb.WebTestCase):
    def setUp(self):
        super().setUp()
        gwweb.run([gwweb.QUIZ_TOOL, "new", self.data])
        self.server, self.key = wc.start_workshop(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)

    def el(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def els(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def status(self):
        return self.el("#status").text

    def status_says(self, text):
        return wait_until(lambda: text in self.status())

    def type_into(self, css, text):
        box = self.el(css)
        box.clear()
        box.send_keys(text)

    def open_workshop(self):
        self.driver.get(self.server.url + "workshop#key=" + self.key)
        self.assertTrue(wait_until(lambda: self.el("#workshop").is_displayed()), self.status())
        self.assertNotIn(self.key, self.driver.current_url)

    def findings(self):
        """(field of the box, its text) of every finding in the editor."""
        return self.js("return Array.from(document.querySelectorAll('#editor .finding')).map(e => "
                       "[e.closest('.item') ? e.closest('.item').dataset.field : e.parentNode.dataset.for, e.textContent])")

    def items(self):
        return self.js("return Array.from(document.querySelectorAll('#items .item')).map(b => "
                       "[b.querySelector('.name1').value, b.querySelector('.name2').value, b.querySelector('.clues').value])")

    def paste(self, text):
        self.js("document.getElementById('paste').value = arguments[0]", text)
        self.el("#import").click()

    def upload(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        self.el("#upload").send_keys(path)
        self.el("#import").click()

    def accept(self):
        self.assertTrue(wait_until(lambda: self._alert()))
        self.driver.switch_to.alert.accept()

    def _alert(self):
        try:
            self.driver.switch_to.alert
            return True
        except Exception:
            return False

    def test_every_cell_is_kept_or_mapped_with_a_finding_beside_its_field(self):
        self.open_workshop()
        rows = [("Paul", "Erd\u0151s", "\u201cThe Book\u201d \u2013 it\u2019s all\u2026"),
                ("Jo\u00e3o", "\u0141\u00f3d\u017a", "Costs 5\u00a0\u20ac"),
                ("Smiley", "", "A face \U0001F600 here"),
                ("Curie", "", '"Two prizes\nRadium"'),
                ("Tab", "", "A\u2014clue")] + CITIES[:11]
        self.paste(rows_text(rows))
        self.assertTrue(self.status_says("Nothing is written until you publish"), self.status())
        self.assertEqual(len(self.items()), 16)
        items = self.items()
        # Every cell is there: kept as typed, a line break made two clue lines.
        self.assertEqual(items[0], ["Paul", "Erd\u0151s", "\u201cThe Book\u201d \u2013 it\u2019s all\u2026"])
        self.assertEqual(items[3][2], "Two prizes\nRadium")
        # Each change stands beside its item, in words; what has no form is a problem.
        self.assertTrue(wait_until(lambda: any(f[0] == "item.1" and f[1] == "Warning: \u0151 became \u00f6"
                                               for f in self.findings())), self.findings())
        said = [f for f in self.findings()]
        for field, text in (("item.1", "Warning: clue line 1: \u2019 became '"), ("item.2", "Warning: \u0141 became L"),
                            ("item.2", "Warning: clue line 1: a no-break space became a blank"),
                            ("item.2", "Warning: clue line 1: \u20ac became EUR"),
                            ("item.4", "Warning: line 4: a cell of 2 lines became 2 clue lines")):
            self.assertIn([field, text], said)
        self.assertTrue(any(f[0] == "item.3" and f[1].startswith("Problem: clue line 1: \"\U0001F600\"") for f in said), said)
        self.assertFalse(self.el("#publish").is_enabled())
        # Changed, it publishes, and the files hold the mapped texts.
        self.type_into("#items .item:nth-child(3) .clues", "A face here")
        self.type_into("#title", "Mapped")
        self.type_into("#file_name", "MAPPED")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()), self.findings())
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published: MAPPED"), self.status())
        exported = gwweb.run([gwweb.QUIZ_TOOL, "export", self.data, "MAPPED"])
        self.assertIn("item: Paul | Erd\u00f6s", exported)
        self.assertIn('"The Book" - it\'s all...', exported)
        self.assertIn("item: Joao | L\u00f3dz", exported)

    def test_files_as_spreadsheets_save_them_are_taken(self):
        self.open_workshop()
        header = [("Answer part 1", "Answer part 2", "Clue 1")]
        rows = [("Gau\u00df", "", "Prince of mathematicians"), ("Ram\u00f3n", "", "y Cajal")] + CITIES
        cases = [("cp1252.csv", rows_text(rows, ",").encode("cp1252"), "CSV in Windows-1252, cells separated by commas"),
                 ("semi.csv", rows_text(header + [("Paris", "", "On the Seine, in the north")] + rows[1:], ";").encode(),
                  "separated by semicolons, its first row of column names skipped"),
                 ("source.txt", ("title: Saved as text\nfile: TEXTSRC\n" + "".join(
                     "\nitem: %s\n%s\n" % (r[0], r[2]) for r in rows)).encode(), "a .quiz source")]
        if have("openpyxl"):
            import openpyxl
            book = openpyxl.Workbook()
            for r in header + rows:
                book.active.append(list(r))
            out = io.BytesIO()
            book.save(out)
            cases.append(("book.xlsx", out.getvalue(), "the spreadsheet's first sheet, its first row of column names"))
        if have("odf"):
            from odf.opendocument import OpenDocumentSpreadsheet
            from odf.table import Table, TableCell, TableRow
            from odf.text import P
            doc = OpenDocumentSpreadsheet()
            table = Table(name="Quiz")
            for r in header + rows:
                row = TableRow()
                for c in r:
                    cell = TableCell(valuetype="string")
                    if c:
                        cell.addElement(P(text=c))
                    row.addElement(cell)
                table.addElement(row)
            doc.spreadsheet.addElement(table)
            out = io.BytesIO()
            doc.write(out)
            cases.append(("sheet.ods", out.getvalue(), "the spreadsheet's first sheet"))
        for name, data, words in cases:
            self.el("#new-quiz").click()
            self.upload(name, data)
            self.assertTrue(self.status_says(words), (name, self.status()))
            self.assertEqual(len(self.items()), 16, name)
            first = self.items()[0][0]
            self.assertIn(first, ("Gau\u00df", "Paris"), name)
            if name == "cp1252.csv":
                self.assertEqual(self.items()[1][0], "Ram\u00f3n")
            self.assertEqual(self.els("#import-errors .finding"), [], name)
            self.js("document.getElementById('upload').value = ''")

    def test_a_huge_import_is_answered_within_bounds(self):
        self.open_workshop()
        self.upload("huge.csv", b"a\n" * (2 * 1024 * 1024 - 64))
        self.assertTrue(wait_until(lambda: "a quiz holds at most 9999" in self.el("#import-errors").text, timeout=90),
                        self.status())
        self.assertTrue(wait_until(lambda: any("and " in f[1] and " more" in f[1] for f in self.findings()), timeout=90))
        self.assertLessEqual(len(self.findings()), 102)
        sizes = self.js("return performance.getEntriesByType('resource').filter(e => /api\\/(import-file|check)$/"
                        ".test(e.name)).map(e => [e.name, e.encodedBodySize])")
        self.assertTrue(sizes)
        for name, size in sizes:
            self.assertLess(size, 1024 * 1024, name)
        # Nothing of the server's folders in what it says.
        self.assertNotIn(self.data, self.js("return document.body.innerText"))

    def test_an_exported_cell_is_safe_to_open(self):
        self.open_workshop()
        rows = [("Link", "", '=HYPERLINK("http://x.example","click")'), ("Minus", "", "-5 degrees")] + CITIES
        self.paste(rows_text(rows))
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        self.type_into("#title", "Formulas")
        self.type_into("#file_name", "FORMULA")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published: FORMULA"), self.status())
        csv = self.driver.execute_async_script("const done = arguments[arguments.length - 1];"
                                               "fetch('/workshop/api/download/FORMULA.csv').then(r => r.text()).then(done)")
        self.assertIn('\r\nLink,,"\'=HYPERLINK(""http://x.example"",""click"")"\r\n', csv)
        self.assertIn("\r\nMinus,,'-5 degrees\r\n", csv)
        # The download of the .quiz source works for every quiz published.
        status = self.driver.execute_async_script("const done = arguments[arguments.length - 1];"
                                                  "fetch('/workshop/api/download/FORMULA.quiz').then(r => done(r.status))")
        self.assertEqual(status, 200)
        # Read back, the cells are as they were.
        self.el("#new-quiz").click()
        self.upload("back.csv", csv.encode())
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        self.assertEqual(self.items()[0][2], '=HYPERLINK("http://x.example","click")')
        self.assertEqual(self.items()[1][2], "-5 degrees")

    def test_nothing_of_an_open_quiz_is_lost(self):
        self.open_workshop()
        self.paste(rows_text(CITIES + [("Rome", "", "Seven hills"), ("Oslo", "", "A fjord")]))
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        self.type_into("#title", "Keep me")
        self.type_into("#file_name", "KEEP")
        self.type_into("#intro", "An introduction to keep.")
        # Nothing to import: said, and the form is as it was.
        self.js("document.getElementById('paste').value = ''")
        self.el("#import").click()
        self.assertTrue(self.status_says("Nothing to import"), self.status())
        self.assertEqual(len(self.items()), 16)
        # An import over the open quiz asks, keeps the title and introduction, and is undone.
        self.paste(rows_text(CITIES[:3]))
        self.accept()
        self.assertTrue(wait_until(lambda: len(self.items()) == 3))
        self.assertEqual(self.el("#intro").get_attribute("value"), "An introduction to keep.")
        self.assertEqual(self.el("#title").get_attribute("value"), "Keep me")
        self.el("#undo").click()
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        # An item removed is undone too.
        self.el("#items .item:nth-child(2) .drop").click()
        self.assertTrue(wait_until(lambda: len(self.items()) == 15))
        self.assertIn("City2", self.el("#undo-text").text)
        self.el("#undo").click()
        self.assertTrue(wait_until(lambda: len(self.items()) == 16 and self.items()[1][0] == "City2"))
        # The draft outlives a reload.
        self.type_into("#items .item:nth-child(1) .name1", "Edited")
        self.assertTrue(wait_until(lambda: "Edited" in (self.js("return localStorage.getItem('gridwit-workshop-draft')")
                                                        or "")))
        self.js("window.onbeforeunload = null")
        self.driver.execute_cdp_cmd("Page.reload", {})
        self._accept_if_asked()
        self.assertTrue(wait_until(lambda: self.el("#draft-bar").is_displayed()), self.status())
        self.el("#draft-restore").click()
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        self.assertEqual(self.items()[0][0], "Edited")
        self.assertEqual(self.el("#intro").get_attribute("value"), "An introduction to keep.")

    def _accept_if_asked(self):
        if wait_until(self._alert, timeout=2):
            self.driver.switch_to.alert.accept()

    def test_a_lapsed_session_is_taken_up_again_in_place(self):
        self.open_workshop()
        self.paste(rows_text(CITIES + [("Rome", "", "Seven hills"), ("Oslo", "", "A fjord")]))
        self.assertTrue(wait_until(lambda: len(self.items()) == 16))
        self.type_into("#title", "Lapsed")
        self.type_into("#file_name", "LAPSED")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        # The session lapses (as after 12 hours, or a restart of the server).
        self.driver.delete_cookie("gw_workshop")
        self.el("#publish").click()
        self.assertTrue(wait_until(lambda: self.el("#locked").is_displayed()))
        self.assertIn("Your session has lapsed", self.el("#locked").text)
        self.assertNotIn("Forbidden", self.status())
        self.assertEqual(len(self.items()), 16)
        # The key given again in place: the form is kept and published.
        self.el("#key").send_keys(self.key)
        self.el("#key-form button").click()
        self.assertTrue(self.status_says("your edits are as you left them"), self.status())
        self.assertEqual(self.el("#title").get_attribute("value"), "Lapsed")
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published: LAPSED"), self.status())
        # Again, and this time the key link is pasted into the open tab.
        self.driver.delete_cookie("gw_workshop")
        self.type_into("#title", "Lapsed twice")
        self.el("#publish").click()
        self.assertTrue(wait_until(lambda: self.el("#locked").is_displayed()))
        self.js("location.hash = '#key=' + arguments[0]", self.key)
        self.assertTrue(self.status_says("your edits are as you left them"), self.status())
        self.assertNotIn(self.key, self.driver.current_url)
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published anew: LAPSED"), self.status())

    def test_a_long_quiz_on_a_phone(self):
        source = os.path.join(self.folder, "long.quiz")
        with open(source, "w") as f:
            f.write("title: Long\nfile: LONG\nintro:\n" + "An introduction of some length. " * 20 + "\n")
            for i in range(1, 53):
                f.write("\nitem: Answer%d\nClue of %d.\n" % (i, i))
        gwweb.run([gwweb.QUIZ_TOOL, "add", self.data, source])
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        self.open_workshop()
        width = self.js("return document.documentElement.clientWidth")
        # Edit and Remove on the screen.
        self.assertTrue(wait_until(lambda: self.els("#catalogue tbody tr")))
        for button in self.els("#catalogue tbody button"):
            right = self.js("return arguments[0].getBoundingClientRect().right", button)
            self.assertLessEqual(right, width, button.text)
        self.els("#catalogue tbody button")[0].click()
        self.assertTrue(self.status_says("Editing LONG"), self.status())
        self.assertEqual(self.js("return document.activeElement.id"), "title")
        # One line an item, and a search.
        self.assertTrue(wait_until(lambda: self.el("#item-search").is_displayed()))
        height = self.js("return document.documentElement.scrollHeight")
        self.assertLess(height, 9000)
        self.el("#item-search").send_keys("Answer4")
        self.assertTrue(wait_until(lambda: "11 of 52 items match" in self.el("#item-search-count").text),
                        self.el("#item-search-count").text)
        self.el("#item-search").clear()
        self.el("#items .item:nth-child(5) .summary").click()
        self.assertTrue(wait_until(lambda: self.el("#items .item:nth-child(5) .name1").is_displayed()))
        # The preview fits the screen and is one labelled region of text.
        self.el("#preview-intro").click()
        self.assertTrue(wait_until(lambda: len(self.els("#preview > div")) == 25))
        self.assertLessEqual(self.js("return document.getElementById('preview').getBoundingClientRect().right"), width)
        self.assertLessEqual(self.js("return document.getElementById('preview').scrollWidth - "
                                     "document.getElementById('preview').clientWidth"), 2)
        self.assertEqual(self.el("#preview").get_attribute("aria-hidden"), "true")
        self.assertEqual(self.el("#preview-region").get_attribute("role"), "region")
        self.assertIn("An introduction of some length.", self.el("#preview-text").get_attribute("textContent"))
        self.assertLess(self.js("return document.querySelectorAll('#preview span').length"), 400)
        overflow = self.js("return document.documentElement.scrollWidth")
        self.assertLessEqual(overflow, width)


if __name__ == "__main__":
    unittest.main()
