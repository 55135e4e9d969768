"""Spreadsheet files as Debian's own writers make them (python3-openpyxl for
.xlsx, python3-odf for .ods) through `gridwit-quiz add`: the first sheet,
shared and inline texts, numbers and dates as shown, merged and empty
cells, line breaks and characters outside code page 437; and hostile files
(a zip bomb, a million rows, entity expansion, an external entity, an
archive of too many files) refused at their limits with nothing written.

    spreadsheet_files_test.py BUILD_DIR"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build")
TOOL = os.path.join(BUILD, "tools", "gridwit-quiz", "gridwit-quiz")

ROWS = [("Answer part 1", "Answer part 2", "Clue 1", "Clue 2")]
ROWS += [("Paul", "Erd\u0151s", "\u201cThe Book\u201d \u2013 proofs", "Hungarian")]
ROWS += [("City%d" % i, "", "Clue of %d" % i, "") for i in range(1, 15)]
# Row 17: clue lines in one cell; row 18: a number and a date as the sheet shows them.


def run(*args, ok=True):
    done = subprocess.run([TOOL, *args], capture_output=True, timeout=120)
    out, err = done.stdout.decode(), done.stderr.decode()
    if ok and done.returncode != 0:
        raise AssertionError("gridwit-quiz %s: %s%s" % (" ".join(args), out, err))
    return done.returncode, out, err


def have(module):
    try:
        __import__(module)
        return True
    except ImportError:
        return False


class SpreadsheetFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gridwit-sheets-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.data = os.path.join(self.folder, "data")
        run("new", self.data)

    def path(self, name):
        return os.path.join(self.folder, name)

    def add(self, source, name="SHEET", ok=True):
        return run("add", self.data, source, "--title", "Sheet quiz", "--file", name, ok=ok)

    def exported(self, name="SHEET"):
        return run("export", self.data, name, "--csv")[1]

    def assert_unchanged(self, before):
        self.assertEqual(sorted(os.listdir(self.data)), before)
        self.assertEqual(run("list", self.data)[1].splitlines()[-1], "0 quizzes")

    @unittest.skipUnless(have("openpyxl"), "python3-openpyxl is not installed")
    def test_an_xlsx_from_openpyxl_as_the_spreadsheet_shows_it(self):
        import datetime
        import openpyxl
        book = openpyxl.Workbook()
        sheet = book.active
        for row in ROWS:
            sheet.append(row)
        sheet.append(["Curie", "", "Two prizes\nRadium", None])
        sheet.append(["Numbers", "", 3.5, datetime.date(1867, 11, 7)])
        sheet["D18"].number_format = "dd/mm/yyyy"
        sheet.append(["Percent", "", 0.25, 1234567])
        sheet["C19"].number_format = "0%"
        sheet["D19"].number_format = "#,##0"
        sheet.append(["Merged", "", "Across two cells", "hidden"])
        sheet.merge_cells("C20:D20")
        other = book.create_sheet("Second")
        other.append(["Not", "", "read"])
        source = self.path("quiz.xlsx")
        book.save(source)
        _, _, err = self.add(source)
        self.assertIn("quiz.xlsx:1: warning: the first row holds column names; it was skipped", err)
        self.assertIn("quiz.xlsx:2: warning: \u0151 became \u00f6", err)
        self.assertIn("quiz.xlsx:2: warning: \u201c became \"", err)
        self.assertIn("quiz.xlsx:17: warning: a cell of 2 lines became 2 clue lines", err)
        lines = self.exported().splitlines()
        self.assertEqual(lines[1], 'Paul,Erd\u00f6s,"""The Book"" - proofs",Hungarian')
        self.assertEqual(lines[16], "Curie,,Two prizes,Radium")
        self.assertEqual(lines[17], "Numbers,,3.5,07/11/1867")
        self.assertEqual(lines[18], 'Percent,,25%,"1,234,567"')
        self.assertEqual(lines[19], "Merged,,Across two cells")
        self.assertNotIn("read", lines[-1])
        self.assertEqual(len(lines), 20)
        run("check", self.data)

    @unittest.skipUnless(have("odf"), "python3-odf is not installed")
    def test_an_ods_from_odfpy_as_the_spreadsheet_shows_it(self):
        from odf.opendocument import OpenDocumentSpreadsheet
        from odf.table import Table, TableCell, TableRow
        from odf.text import LineBreak, P, S
        doc = OpenDocumentSpreadsheet()
        table = Table(name="Quiz")

        def row(*cells, repeat=None):
            r = TableRow(numberrowsrepeated=repeat) if repeat else TableRow()
            for c in cells:
                if hasattr(c, "tagName"):
                    r.addElement(c)
                    continue
                cell = TableCell(valuetype="string")
                if c:
                    cell.addElement(P(text=c))
                r.addElement(cell)
            table.addElement(r)

        for r in ROWS:
            row(*r)
        two = TableCell(valuetype="string")
        two.addElement(P(text="Two prizes"))
        two.addElement(P(text="Radium"))
        row("Curie", "", two)
        dated = TableCell(valuetype="date", datevalue="1867-11-07")
        dated.addElement(P(text="7 Nov 1867"))
        row("Numbers", "", TableCell(valuetype="float", value="3.5"), dated)
        spaced = TableCell(valuetype="string")
        p = P(text="two")
        p.addElement(S(c=3))
        p.addText("gaps")
        p.addElement(LineBreak())
        p.addText("broken")
        spaced.addElement(p)
        row("Spaces", "", spaced, TableCell(numbercolumnsrepeated=1000))
        # The empty rows a spreadsheet keeps to its end.
        row("", repeat=1048000)
        doc.spreadsheet.addElement(table)
        second = Table(name="Second")
        doc.spreadsheet.addElement(second)
        source = self.path("quiz.ods")
        doc.save(source)
        _, _, err = self.add(source)
        self.assertIn("quiz.ods:1: warning: the first row holds column names; it was skipped", err)
        lines = self.exported().splitlines()
        self.assertEqual(lines[16], "Curie,,Two prizes,Radium")
        self.assertEqual(lines[17], "Numbers,,3.5,7 Nov 1867")
        self.assertEqual(lines[18], "Spaces,,two   gaps,broken")
        self.assertEqual(len(lines), 19)
        run("check", self.data)

    def hostile_xlsx(self, sheet_xml, extra=()):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml", "<Types/>")
            z.writestr("xl/workbook.xml", '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/'
                       '2006/relationships"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>')
            z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" '
                       'Target="worksheets/sheet1.xml"/></Relationships>')
            z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
            for name, data in extra:
                z.writestr(name, data)
        return buffer.getvalue()

    def test_hostile_files_are_refused_at_their_limits(self):
        rows = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>a</t></is></c><c r="C%d" t="inlineStr">'
                       '<is><t>b</t></is></c></row>' % (i, i, i) for i in range(1, 10002))
        laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">' +
                  "".join('<!ENTITY lol%d "%s">' % (i, ("&lol%d;" % (i - 1) if i > 1 else "&lol;") * 10)
                          for i in range(1, 10)) +
                  ']><worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c>'
                  '</row></sheetData></worksheet>')
        external = ('<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>'
                    '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&e;</t></is></c></row>'
                    '</sheetData></worksheet>')
        cases = [
            ("bomb.xlsx", self.hostile_xlsx("<worksheet>" + " " * (64 * 1024 * 1024) + "</worksheet>"),
             "is larger than 16 MiB when unpacked"),
            ("rows.xlsx", self.hostile_xlsx("<worksheet><sheetData>" + rows + "</sheetData></worksheet>"),
             "the sheet has more than 10000 rows of cells"),
            ("laughs.xlsx", self.hostile_xlsx(laughs), "declares a document type"),
            ("external.xlsx", self.hostile_xlsx(external), "declares a document type"),
            ("many.xlsx", self.hostile_xlsx("<worksheet/>", [("f%d" % i, "") for i in range(1100)]),
             "the archive holds more than 1000 files"),
            ("broken.xlsx", self.hostile_xlsx("<worksheet><sheetData><row>"), "is not well-formed XML"),
            ("wide.xlsx", self.hostile_xlsx('<worksheet><sheetData><row r="1"><c r="ZZ1" t="inlineStr"><is><t>x</t>'
                                            '</is></c></row></sheetData></worksheet>'), "has cells past column 30"),
        ]
        before = sorted(os.listdir(self.data))
        for name, data, message in cases:
            with open(self.path(name), "wb") as f:
                f.write(data)
            code, out, err = self.add(self.path(name), ok=False)
            self.assertEqual(code, 1, name)
            self.assertIn(message, err, name)
            self.assertIn("nothing was written", err, name)
            self.assertNotIn("root:", err + out, name)
            self.assert_unchanged(before)


if __name__ == "__main__":
    unittest.main()
