"""The workshop loses nothing, in headless chromium: a new quiz under a file
name in use is stopped and asks before it replaces that quiz; two pages
editing one quiz are told of each other's publish and lose no edits; a
removed or replaced quiz is listed and restored with its high score."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402
from gwweb import wait_until  # noqa: E402

CITIES = [("Paris", "", "On the Seine"), ("Rome", "", "Seven hills"), ("Madrid", "", "Spain's capital"),
          ("Berlin", "", "Its wall fell in 1989"), ("Vienna", "", "Waltzes"), ("Prague", "", "A hundred spires"),
          ("Lisbon", "", "Trams up the hills"), ("Dublin", "", "On the Liffey"), ("Oslo", "", "A fjord city"),
          ("Athens", "", "The Acropolis"), ("Warsaw", "", "On the Vistula"), ("Budapest", "", "Two towns in one"),
          ("Bern", "", "Bears"), ("Riga", "", "Art nouveau"), ("Sofia", "", "Below Vitosha"),
          ("Tallinn", "", "A walled old town")]


def capitals_source():
    lines = ["title: World Capitals", "file: capitals"]
    for i in range(1, 53):
        lines += ["", "item: City%d" % i, "Clue of city %d." % i]
    return "\n".join(lines) + "\n"


class BrowserWorkshopKeeps(gwweb.WebTestCase):
    def setUp(self):
        super().setUp()
        gwweb.run([gwweb.QUIZ_TOOL, "new", self.data])
        source = os.path.join(self.folder, "capitals.quiz")
        with open(source, "w") as f:
            f.write(capitals_source())
        gwweb.run([gwweb.QUIZ_TOOL, "add", self.data, source])
        catalogue = gwweb.Dbf(os.path.join(self.data, "GW.DBF"))
        catalogue.put_number(1, "HIGHSCORE", 120)
        catalogue.save()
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

    def status_says(self, text):
        return wait_until(lambda: text in self.el("#status").text)

    def type_into(self, css, text):
        box = self.el(css)
        box.clear()
        box.send_keys(text)

    def open_workshop(self):
        self.driver.get(self.server.url + "workshop#key=" + self.key)
        self.assertTrue(wait_until(lambda: self.el("#workshop").is_displayed()), self.el("#status").text)
        self.assertTrue(wait_until(lambda: "World Capitals" in self.el("#catalogue").text))
        return self.driver.current_window_handle

    def field_findings(self, field):
        return self.js("return Array.from(document.querySelectorAll('#findings-' + arguments[0] + ' .finding'))"
                       ".map(e => e.textContent)", field)

    def catalogue(self):
        return gwweb.run([gwweb.QUIZ_TOOL, "list", self.data])

    def edit(self, file_name):
        row = next(r for r in self.els("#catalogue tbody tr") if r.get_attribute("data-file") == file_name)
        row.find_element("css selector", "button").click()
        self.assertTrue(self.status_says("Editing " + file_name))

    def test_a_file_name_in_use_asks_first_and_the_quiz_replaced_is_restored(self):
        self.open_workshop()
        self.js("document.getElementById('paste').value = arguments[0]", "\n".join("\t".join(r) for r in CITIES))
        self.el("#import").click()
        self.assertTrue(wait_until(lambda: len(self.els("#items .item")) == 16))
        self.type_into("#title", "My class cities")
        self.type_into("#file_name", "capitals")
        # The check says the file name is a quiz's already.
        self.assertTrue(wait_until(lambda: any("in use by the quiz \u201cWorld Capitals\u201d" in f or
                                               "in use by the quiz \"World Capitals\"" in f
                                               for f in self.field_findings("file_name"))),
                        self.field_findings("file_name"))
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        before = wc.tree_snapshot(self.data)
        self.el("#publish").click()
        self.assertTrue(wait_until(lambda: self.el("#conflict").is_displayed()))
        self.assertIn("The file name is in use", self.el("#conflict").text)
        self.assertIn("World Capitals", self.el("#conflict-text").text)
        self.assertEqual(wc.tree_snapshot(self.data), before)
        self.assertIn("World Capitals", self.catalogue())
        # Told, the teacher replaces it: the quiz replaced is kept.
        self.el("#conflict-publish").click()
        self.assertTrue(self.status_says("Published anew: CAPITALS"), self.el("#status").text)
        self.assertIn("My class cities", self.catalogue())
        self.assertTrue(wait_until(lambda: "World Capitals" in self.el("#trash").text))
        row = self.els("#trash tbody tr")[0]
        self.assertIn("52", row.text)
        self.assertIn("120", row.text)
        row.find_element("css selector", "button").click()
        self.assertTrue(self.status_says("Restored CAPITALS"), self.el("#status").text)
        listed = self.catalogue()
        self.assertIn("World Capitals", listed)
        self.assertNotIn("My class cities", listed)
        self.assertTrue(wait_until(lambda: "My class cities" in self.el("#trash").text))
        exported = gwweb.run([gwweb.QUIZ_TOOL, "export", self.data, "CAPITALS"])
        self.assertIn("City52", exported)
        self.assertRegex(listed, r"World Capitals\s+CAPITALS\s+52\s+\d+\s+120")
        gwweb.run([gwweb.QUIZ_TOOL, "check", self.data])

    def test_two_pages_on_one_quiz_are_told_and_lose_nothing(self):
        a = self.open_workshop()
        self.edit("CAPITALS")
        b = gwweb.new_tab(self.driver, self.server.url + "workshop")
        self.assertTrue(wait_until(lambda: "World Capitals" in self.el("#catalogue").text))
        b = self.driver.current_window_handle
        self.edit("CAPITALS")
        # A publishes a new title.
        self.driver.switch_to.window(a)
        self.type_into("#title", "Capitals of the World")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        self.el("#publish").click()
        self.assertTrue(self.status_says("Published anew: CAPITALS"), self.el("#status").text)
        # B, not reloaded, adds an item and publishes: told, nothing written.
        self.driver.switch_to.window(b)
        self.el("#add-item").click()
        self.driver.switch_to.active_element.send_keys("Ankara")
        self.el("#items .item:last-child .clues").send_keys("On the Anatolian plateau")
        self.assertTrue(wait_until(lambda: self.el("#publish").is_enabled()))
        before = wc.tree_snapshot(self.data)
        self.el("#publish").click()
        self.assertTrue(wait_until(lambda: self.el("#conflict").is_displayed()))
        self.assertIn("The quiz changed meanwhile", self.el("#conflict").text)
        self.assertEqual(wc.tree_snapshot(self.data), before)
        rows = [r.text for r in self.els("#conflict-table tbody tr")]
        self.assertTrue(any("Capitals of the World" in r and "World Capitals" in r for r in rows), rows)
        self.assertTrue(any("Item 53" in r and "Ankara" in r for r in rows), rows)
        # B's edits are all in its form still.
        self.assertEqual(len(self.els("#items .item")), 53)
        self.assertEqual(self.el("#items .item:last-child .name1").get_attribute("value"), "Ankara")
        # B takes A's title into its edits and publishes over A's version: A's is kept.
        self.type_into("#title", "Capitals of the World")
        self.el("#conflict-publish").click()
        self.assertTrue(self.status_says("Published anew: CAPITALS"), self.el("#status").text)
        exported = gwweb.run([gwweb.QUIZ_TOOL, "export", self.data, "CAPITALS"])
        self.assertIn("Ankara", exported)
        self.assertIn("title: Capitals of the World", exported)
        removed = gwweb.run([gwweb.QUIZ_TOOL, "removed", self.data])
        self.assertIn("Capitals of the World", removed)  # A's version
        self.assertIn("World Capitals", removed)  # the first
        gwweb.run([gwweb.QUIZ_TOOL, "check", self.data])


if __name__ == "__main__":
    unittest.main()
