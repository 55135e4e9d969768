"""The class results of one known two-player game, played in the terminal
game in tmux and in headless chromium: the records (read by python3-dbf,
as another xBase program reads them) hold the scores the status line
showed and the blocks the players missed; gridwit-quiz results and the
workshop's Results page show the same; the page at 360 pixels wide and
with the keyboard alone, its chart with a text alternative, its CSV and
class study sheet, and a clearing named and confirmed."""

import csv
import io
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emperors  # noqa: E402
import gwweb  # noqa: E402
import workshop_client as wc  # noqa: E402
from gwweb import wait_until  # noqa: E402

# What the status line shows when the game ends ("result"): Ann 445, Bob 180.
STATUS = re.compile(r"^\s*Ann\s+(\d+)\s.*Bob\s+(\d+)\s*$")
# The outcome of every block for each player (block k holds record k).
WON = {1: {1, 2, 3, 4}, 2: {6, 8}}
MISSED = {1: {12}, 2: {5, 7}}


def read_with_dbf(path):
    """The records of a table as python3-dbf reads them: a list of dicts."""
    import dbf
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        rows = []
        for record in table:
            if dbf.is_deleted(record):
                continue
            row = {}
            for name in table.field_names:
                value = record[name]
                row[name.upper()] = value.strip() if isinstance(value, str) else value
            rows.append(row)
        return rows
    finally:
        table.close()


def status_scores(screen):
    for row in screen.rows():
        found = STATUS.match(row)
        if found:
            return int(found.group(1)), int(found.group(2))
    return None


class BrowserResults(gwweb.WebTestCase):
    need_tmux = True

    def setUp(self):
        super().setUp()
        try:
            import dbf  # noqa: F401
        except ImportError:
            self.skipTest("python3-dbf is not installed")

    def play(self, screen, where):
        """The game script; the scores the status line showed at its end."""
        shown = None
        for step, keys, wait in emperors.TWO_PLAYER_GAME:
            screen.keys(keys)
            if wait is not None:
                seen = screen.hides(wait[1:]) if wait.startswith("!") else screen.shows(wait)
                self.assertTrue(seen, "%s, step %s:\n%s" % (where, step, screen.screen()))
            if step == "result":
                shown = status_scores(screen)
        self.assertEqual(shown, (445, 180), where)
        return shown

    def check_tables(self, data, shown, place):
        results = read_with_dbf(os.path.join(data, "GWRESULT.DBF"))
        self.assertEqual(len(results), 2, results)
        for number, (row, name) in enumerate(zip(results, ("Ann", "Bob")), start=1):
            self.assertEqual(row["GAME"], 1)
            self.assertEqual(row["PLAYER"], name)
            self.assertEqual(row["PLAYERNO"], number)
            self.assertEqual(row["PLAYERS"], 2)
            self.assertEqual(row["SCORE"], shown[number - 1])
            self.assertEqual(row["WON"], len(WON[number]))
            self.assertEqual(row["MISSED"], len(MISSED[number]))
            # Ten blocks were revealed; those a player had missed count as missed.
            self.assertEqual(row["REVEALED"], 10 - len(MISSED[number]))
            self.assertEqual(row["BONUS"], 50 if number == 1 else 0)
            self.assertIs(row["FINISHED"], True)
            self.assertEqual(row["QUIZ"], emperors.FILE_NAME)
            self.assertEqual(row["TITLE"], "Emperors")
            self.assertEqual(row["PLACE"], place)
            self.assertIsNotNone(row["DATE"])
        blocks = read_with_dbf(os.path.join(data, "GWBLOCKS.DBF"))
        self.assertEqual(len(blocks), 32)
        for b in blocks:
            player, block = b["PLAYERNO"], b["BLOCK"]
            self.assertEqual(b["RECORD"], block)
            self.assertEqual(b["ANSWER"], emperors.answer(block))
            expected = ("won" if block in WON[player] else "missed" if block in MISSED[player]
                        else "not played" if block in WON[3 - player] else "revealed")
            self.assertEqual(b["OUTCOME"], expected, (player, block))
        for number in (1, 2):
            self.assertEqual(sum(b["POINTS"] for b in blocks if b["PLAYERNO"] == number), shown[number - 1])
        self.assertEqual(gwweb.index_faults(data), [])

    def tool(self, *args):
        return gwweb.run([gwweb.QUIZ_TOOL, "results", *args])

    def el(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def tab_to(self, text, limit=60):
        """Tab until the focused element's text (or label) is `text`."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        for _ in range(limit):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            focused = self.js("const e = document.activeElement; return [e.textContent.trim(), e.getAttribute('aria-label')]")
            if text in focused:
                return
        self.fail("Tab never reached %r" % text)

    def press(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(*keys).perform()

    def downloaded(self, name):
        path = os.path.join(self.downloads, name)
        self.assertTrue(wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0),
                        "%s: %s" % (name, os.listdir(self.downloads)))
        with open(path, "rb") as f:
            return f.read()

    def test_one_game_in_the_terminal_and_the_page_and_what_the_teacher_sees(self):
        terminal_data = os.path.join(self.folder, "terminal-data")
        gwweb.make_data_folder(terminal_data, emperors.quiz_source(), emperors.FILE_NAME)
        gwweb.make_data_folder(self.data, emperors.quiz_source(), emperors.FILE_NAME)

        terminal = gwweb.Terminal(self, self.folder, ["env", "GRIDWIT_PRINTER=" + os.path.join(self.folder, "sheet.prn"),
                                                      gwweb.GAME_BINARY, terminal_data])
        shown = self.play(terminal, "terminal")
        self.assertTrue(terminal.shows("exit=0"), terminal.screen())
        self.check_tables(terminal_data, shown, "terminal")

        server, key = wc.start_workshop(self, self.data, self.server_tmp)
        self.driver = gwweb.start_browser(self, self.downloads)
        self.driver.get(server.url)
        page = gwweb.Page(self.driver)
        self.play(page, "page")
        self.assertTrue(wait_until(lambda: not server.game_pids()), server.game_pids())
        self.check_tables(self.data, shown, "web")

        # The quiz tool's summaries, the same for both folders but the time.
        summary = self.tool(self.data)
        clock = re.compile(r"\d\d:\d\d:\d\d")
        self.assertEqual(clock.sub("hh:mm:ss", summary), clock.sub("hh:mm:ss", self.tool(terminal_data)))
        self.assertIn("  EMP           1        2    312.5    312.5    445  Emperors\n", summary)
        self.assertIn("  Ann         1 game, average 445.0, best 445\n", summary)
        for record in (5, 7, 12):
            self.assertRegex(summary, r"  EMP +%d  1 of 1 +%s\n" % (record, emperors.answer(record)))
        self.assertIn("  EMP            1  0 of 1     Julius Caesar\n", summary)

        # The Results page, on a phone 360 pixels wide and with the keyboard alone.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        self.driver.get(server.url + "workshop/results#key=" + key)
        self.assertTrue(wait_until(lambda: "1 game." in self.el("#status").text), self.el("#status").text)
        wide = self.js("return Array.from(document.querySelectorAll('body *')).filter(e => e.getBoundingClientRect().right > "
                       "document.documentElement.clientWidth + 1).map(e => e.tagName + '#' + e.id + '.' + e.className + ' ' + "
                       "Math.round(e.getBoundingClientRect().right)).slice(0, 12)")
        self.assertEqual(self.js("return document.documentElement.clientWidth"), 360)
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), 360, wide)
        quiz = self.el(".quiz").text
        self.assertIn("Emperors (EMP)", quiz)
        self.assertIn("312.5", quiz)
        self.assertIn("445", quiz)
        for record in (5, 7, 12):
            self.assertIn(emperors.answer(record) + " 1 of 1 players", quiz)
        # The chart: an image whose name and description are the figures.
        chart = self.js("const s = document.querySelector('.quiz svg');"
                        "return [s.getAttribute('role'), s.querySelectorAll('rect').length,"
                        "s.querySelector('desc').textContent, document.querySelector('.quiz figcaption').textContent]")
        self.assertEqual(chart[0], "img")
        self.assertEqual(chart[1], 2)
        self.assertEqual(chart[2], "2 scores in the order played: 445, 180. Lowest 180, highest 445.")
        self.assertEqual(chart[3], chart[2])
        self.assertIn("Bob", self.el("#players").text)

        from selenium.webdriver.common.keys import Keys
        self.tab_to("Today")
        self.press(Keys.ENTER)
        self.assertTrue(wait_until(lambda: self.js("return document.querySelector('[data-period=today]')"
                                                   ".getAttribute('aria-pressed')") == "true"))
        self.assertTrue(wait_until(lambda: "1 game." in self.el("#status").text))

        # Downloads: the results as CSV, the class study sheet.
        self.tab_to("Results as CSV")
        self.press(Keys.ENTER)
        rows = list(csv.reader(io.StringIO(self.downloaded("results-today.csv").decode("utf-8"))))
        self.assertEqual(rows[0][:9], ["game", "date", "time", "quiz", "title", "player", "player_number", "players",
                                       "score"])
        self.assertEqual([(r[5], r[8]) for r in rows[1:]], [("Ann", "445"), ("Bob", "180")])
        self.tab_to("Class study sheet (.PRN)")
        self.press(Keys.ENTER)
        sheet = self.downloaded("EMP-class-today.PRN")
        heading = sheet.split(b"\n")[2]
        self.assertTrue(heading.startswith(b"    Gridwit Study Sheet - Emperors"), heading)
        self.assertTrue(heading.endswith(b"Class"), heading)
        self.assertEqual(len(heading), 80)
        answers = [line[len(b"        -> "):].strip() for line in sheet.split(b"\n") if line.startswith(b"        -> ")]
        self.assertEqual(sorted(answers), sorted(emperors.answer(r).encode() for r in (5, 7, 12)))

        # Clearing Bob: the dialog names him, typing his name confirms it.
        self.tab_to("Clear the results of Bob")
        self.press(Keys.ENTER)
        self.assertTrue(wait_until(lambda: self.js("return document.getElementById('confirm').open")))
        self.assertIn("player Bob", self.el("#confirm-text").text)
        self.press("bob", Keys.ENTER)
        self.assertTrue(wait_until(lambda: "Removed 1 result and 16 block records." in self.el("#status").text),
                        self.el("#status").text)
        self.assertEqual([r["PLAYER"] for r in read_with_dbf(os.path.join(self.data, "GWRESULT.DBF"))], ["Ann"])
        self.assertEqual(len(read_with_dbf(os.path.join(self.data, "GWBLOCKS.DBF"))), 16)
        self.assertNotIn("Bob", self.el("#players").text)
        self.assertEqual(gwweb.index_faults(self.data), [])
        self.assertEqual([e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])


if __name__ == "__main__":
    unittest.main()
