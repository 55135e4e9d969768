"""Helpers of the browser tests: scratch folders, a data folder with a known
deal, the server, headless chromium, the page's screen, the terminal game in
tmux, and a small reader of dBASE tables."""

import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest

BINARY_DIR = os.environ.get("GRIDWIT_BINARY_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
WEB_BINARY = os.path.join(BINARY_DIR, "gridwit-web")
GAME_BINARY = os.path.join(BINARY_DIR, "gridwit")
QUIZ_TOOL = os.path.join(BINARY_DIR, "tools", "gridwit-quiz", "gridwit-quiz")
GWDB = os.path.join(BINARY_DIR, "tools", "gwdb", "gwdb")

# Generous: the suite runs on busy machines.
DEADLINE = 30.0


def wait_until(condition, timeout=DEADLINE, interval=0.05):
    """Asks `condition` until it gives a true value or the time is up; that value."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(interval)


def scratch_folder(test):
    """A fresh folder under TMPDIR, removed when the test ends, pass or fail."""
    path = tempfile.mkdtemp(prefix="gridwit-web-")
    test.addCleanup(shutil.rmtree, path, True)
    return path


def find_chromium():
    for name in (os.environ.get("GRIDWIT_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def find_chromedriver():
    for name in (os.environ.get("GRIDWIT_CHROMEDRIVER"), "chromedriver"):
        if name and shutil.which(name):
            return shutil.which(name)
    if os.path.exists("/usr/bin/chromedriver"):
        return "/usr/bin/chromedriver"
    return None


def skip_unless_ready(test, need_tmux=False):
    """Skips the test when a program it needs is missing."""
    for path in (WEB_BINARY, QUIZ_TOOL, GWDB):
        if not os.path.exists(path):
            test.skipTest(path + " is not built")
    try:
        import selenium  # noqa: F401
    except ImportError:
        test.skipTest("python3-selenium is not installed")
    if not find_chromium() or not find_chromedriver():
        test.skipTest("chromium or chromedriver is not installed")
    if need_tmux and (not shutil.which("tmux") or not os.path.exists(GAME_BINARY)):
        test.skipTest("tmux or the terminal game is missing")


# ---- dBASE tables ------------------------------------------------------------

class Dbf:
    """A dBASE III table read whole; fields by name, numbers as integers."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = bytearray(f.read())
        self.count, self.header_length, self.record_length = struct.unpack_from("<IHH", self.data, 4)
        self.fields = {}  # name -> (type, offset in the record, width)
        offset = 1
        pos = 32
        while self.data[pos] != 0x0D:
            name = bytes(self.data[pos:pos + 11]).split(b"\0")[0].decode("ascii")
            kind = chr(self.data[pos + 11])
            width = self.data[pos + 16]
            if kind == "C":  # a wide character field keeps the width's high byte in the decimals byte
                width += 256 * self.data[pos + 17]
            self.fields[name] = (kind, offset, width)
            offset += width
            pos += 32

    def _place(self, record, field):
        kind, offset, width = self.fields[field]
        start = self.header_length + (record - 1) * self.record_length + offset
        return kind, start, width

    def get(self, record, field):
        """The field of record `record` (from 1): text without trailing blanks, or a number."""
        kind, start, width = self._place(record, field)
        raw = bytes(self.data[start:start + width])
        if kind == "N":
            text = raw.decode("ascii").strip()
            return int(text) if text else 0
        return raw.rstrip(b" ")

    def text(self, record, field):
        """The field as code page 437 text, blanks at both ends removed."""
        kind, start, width = self._place(record, field)
        return bytes(self.data[start:start + width]).decode("cp437").strip()

    def deleted(self, record):
        """Whether the record is marked deleted."""
        return self.data[self.header_length + (record - 1) * self.record_length] == ord("*")

    def put_number(self, record, field, value):
        kind, start, width = self._place(record, field)
        assert kind == "N"
        self.data[start:start + width] = str(value).rjust(width).encode("ascii")

    def save(self):
        with open(self.path, "wb") as f:
            f.write(self.data)


def run(args, **kw):
    """Runs a program; its output, or a failure that shows it."""
    done = subprocess.run(args, capture_output=True, timeout=120, **kw)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s%s" % (args, done.returncode, done.stdout.decode(errors="replace"),
                                                         done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def make_data_folder(path, source_text, file_name):
    """A data folder with the one quiz of `source_text` (quiz tool format, in
    the files `file_name`*), dealt in record order from record 1: the first
    game takes records 1 to 16 into blocks 1 to 16, the next 17 onwards."""
    source = path + ".quiz"
    with open(source, "w", encoding="utf-8") as f:
        f.write(source_text)
    run([QUIZ_TOOL, "new", path])
    run([QUIZ_TOOL, "add", path, source])
    os.remove(source)
    items = Dbf(os.path.join(path, file_name + "1.DBF"))
    for record in range(1, items.count + 1):
        items.put_number(record, "SEQUENCE", record)
    items.save()
    run([GWDB, "index", os.path.join(path, file_name + "1.DBF"), os.path.join(path, file_name + "3.NTX"), "SEQUENCE"])
    catalogue = Dbf(os.path.join(path, "GW.DBF"))
    catalogue.put_number(1, "NEXT_ITEM", 1)
    catalogue.save()


def catalogue_of(path):
    """NEXT_ITEM and HIGHSCORE of the first quiz in the catalogue."""
    catalogue = Dbf(os.path.join(path, "GW.DBF"))
    return catalogue.get(1, "NEXT_ITEM"), catalogue.get(1, "HIGHSCORE")


def index_faults(path):
    """Every table and index pair of the folder that `gwdb check` does not pass."""
    faults = []
    for name in sorted(os.listdir(path)):
        if not name.upper().endswith(".DBF"):
            continue
        stem = name[:-4]
        if stem.upper() == "GW":
            indexes = ["GW.NTX"]
        elif stem.endswith("1"):
            indexes = [stem[:-1] + "3.NTX"]
        elif stem.endswith("4"):
            indexes = [stem[:-1] + "5.NTX"]
        elif stem.upper() == "GWRESULT":
            indexes = ["GWRQUIZ.NTX", "GWRPLAY.NTX"]
        elif stem.upper() == "GWBLOCKS":
            indexes = ["GWBGAME.NTX", "GWBITEM.NTX"]
        else:
            continue
        for index in indexes:
            done = subprocess.run([GWDB, "check", os.path.join(path, name), os.path.join(path, index)],
                                  capture_output=True, timeout=60)
            if done.returncode != 0:
                faults.append("%s %s: %s" % (name, index, done.stdout.decode() + done.stderr.decode()))
    return faults


# ---- The server ----------------------------------------------------------------

class Server:
    """gridwit-web on a free loopback port, its private folders under `tmp`."""

    def __init__(self, data, tmp, extra=(), quiet=True):
        os.makedirs(tmp, exist_ok=True)
        self.tmp = tmp
        env = dict(os.environ, TMPDIR=tmp)
        # The games of every test come from one address, many a minute.
        limits = ["--per-address-games", "1000", "--per-address-starts", "10000"]
        # A dropped page ends its game at once unless a test asks otherwise.
        if "--resume" not in extra:
            limits += ["--resume", "0"]
        if quiet:
            limits += ["--quiet"]
        self.process = subprocess.Popen([WEB_BINARY, "--listen", "127.0.0.1:0", *limits, *extra, data],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                        start_new_session=True)
        self.lines = queue.Queue()
        self.stderr = []
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, self.lines.put), daemon=True),
                        threading.Thread(target=self._read, args=(self.process.stderr, self.stderr.append), daemon=True)]
        for reader in self.readers:
            reader.start()
        self.url = None
        end = time.monotonic() + DEADLINE
        while self.url is None and time.monotonic() < end:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                if self.process.poll() is not None:
                    break
                continue
            found = re.search(r"Gridwit is served at (http://\S+/)", line)
            if found:
                self.url = found.group(1)
        if self.url is None:
            self.stop()
            raise AssertionError("the server did not say where it listens: " + "".join(self.stderr))

    @staticmethod
    def _read(stream, put):
        for raw in iter(stream.readline, b""):
            put(raw.decode(errors="replace"))

    def game_pids(self):
        """One process per game: the game starter's children (and the
        server's own but the starter, games of a starter that died)."""
        def children(pid):
            done = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, timeout=60)
            return [int(p) for p in done.stdout.split()]

        def name(pid):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    return f.read().strip()
            except OSError:  # gone meanwhile
                return None

        games = []
        for pid in children(self.process.pid):
            games += children(pid) if name(pid) == "gw-web-starter" else [pid]
        return games

    def terminate(self):
        """SIGTERM; the exit status once it has ended."""
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=DEADLINE)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        for reader in self.readers:
            reader.join(timeout=DEADLINE)
        self.process.stdout.close()
        self.process.stderr.close()


def start_server(test, data, tmp, extra=(), quiet=True):
    server = Server(data, tmp, extra, quiet)
    test.addCleanup(server.stop)
    return server


# ---- The browser -----------------------------------------------------------------

def start_browser(test, downloads, width=1280, height=800, flags=()):
    """Headless chromium with a fresh profile; files land in `downloads`;
    `flags`: more of chromium's flags."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = scratch_folder(test)
    options = webdriver.ChromeOptions()
    options.binary_location = find_chromium()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=%d,%d" % (width, height), "--user-data-dir=" + profile, *flags):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # The page asks before it is left in the middle of a game; the tests
    # that leave it mean to.
    options.set_capability("unhandledPromptBehavior", "accept")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    driver = webdriver.Chrome(service=Service(find_chromedriver()), options=options)
    test.addCleanup(driver.quit)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


# Key names of the play scripts, for selenium and for tmux.
SELENIUM_KEYS = {
    "Enter": "ENTER", "Esc": "ESCAPE", "Up": "ARROW_UP", "Down": "ARROW_DOWN", "Left": "ARROW_LEFT",
    "Right": "ARROW_RIGHT", "F1": "F1", "F2": "F2", "PgUp": "PAGE_UP", "PgDn": "PAGE_DOWN", "Tab": "TAB",
    "Home": "HOME", "End": "END", "Ins": "INSERT", "Del": "DELETE", "Backspace": "BACKSPACE",
}
TMUX_KEYS = {
    "Enter": "Enter", "Esc": "Escape", "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
    "F1": "F1", "F2": "F2", "PgUp": "PPage", "PgDn": "NPage", "Tab": "Tab", "Home": "Home", "End": "End",
    "Ins": "IC", "Del": "DC", "Backspace": "BSpace",
}


def key_tokens(keys):
    """'ann<Enter>' -> [('text', 'ann'), ('key', 'Enter')]."""
    tokens = []
    for named, text in re.findall(r"<(\w+)>|([^<]+)", keys):
        tokens.append(("key", named) if named else ("text", text))
    return tokens


class Page:
    """The game page in one browser tab."""

    def __init__(self, driver, handle=None):
        self.driver = driver
        self.handle = handle or driver.current_window_handle

    def focus(self):
        if self.driver.current_window_handle != self.handle:
            self.driver.switch_to.window(self.handle)

    def js(self, script, *args):
        self.focus()
        return self.driver.execute_script(script, *args)

    def rows(self):
        return self.js("return window.gridwit ? gridwit.rows() : null") or []

    def screen(self):
        return "\n".join(self.rows())

    def row(self, r):
        rows = self.rows()
        return rows[r] if r < len(rows) else ""

    def attributes(self):
        return self.js("return gridwit.attributes()")

    def attr(self, row, col):
        return int(self.js("return gridwit.attributes()[arguments[0] * 80 + arguments[1]]", row, col))

    def cell_style(self, row, col):
        """The cell's colours as the browser shows them, its decoration and its classes."""
        return self.js("return gridwit.cellStyle(arguments[0], arguments[1])", row, col)

    def blink_phase(self, row, col):
        """Whether blinking cells are now off, and the cell's colour, read at one moment."""
        return self.js("return [gridwit.blinkOff(), gridwit.cellStyle(arguments[0], arguments[1]).color]", row, col)

    def touch(self, label):
        """A click on the touch key labelled `label`."""
        from selenium.webdriver.common.by import By
        self.focus()
        for button in self.driver.find_elements(By.CSS_SELECTOR, "#touch button"):
            if button.text == label:
                button.click()
                return
        raise AssertionError("no touch key " + label)

    def state(self):
        return self.js("return window.gridwit ? gridwit.state() : null")

    def shows(self, text, timeout=DEADLINE):
        return wait_until(lambda: text in self.screen(), timeout)

    def hides(self, text, timeout=DEADLINE):
        return wait_until(lambda: text not in self.screen(), timeout)

    def keys(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.focus()
        chain = ActionChains(self.driver)
        for kind, value in key_tokens(keys):
            chain.send_keys(getattr(Keys, SELENIUM_KEYS[value]) if kind == "key" else value)
        chain.perform()


def open_page(test, driver, url):
    driver.get(url)
    page = Page(driver)
    test.assertTrue(page.shows("G R I D W I T"), "no title screen:\n" + page.screen())
    return page


def new_tab(driver, url):
    driver.switch_to.new_window("tab")
    driver.get(url)
    return Page(driver)


# ---- The terminal game in tmux ----------------------------------------------------

class Terminal:
    """The terminal game in an 80 x 25 tmux pane on a server of its own."""

    def __init__(self, test, folder, command):
        self.socket = os.path.join(folder, "tmux.sock")
        test.addCleanup(self.close)
        # timeout: the game cannot outlive the test.
        script = "timeout --foreground 600 " + " ".join(shell_quoted(c) for c in command) + "; echo exit=$?; sleep 120"
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "g", "-c", folder,
                  "env LC_ALL=C.UTF-8 TERM=xterm-256color sh -c " + shell_quoted(script))

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, timeout=60)
        return done.stdout.decode(errors="replace")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=60)

    def rows(self):
        return self.tmux("capture-pane", "-p", "-t", "g").split("\n")[:25]

    def screen(self):
        return "\n".join(self.rows())

    def shows(self, text, timeout=DEADLINE):
        return wait_until(lambda: text in self.screen(), timeout)

    def hides(self, text, timeout=DEADLINE):
        return wait_until(lambda: text not in self.screen(), timeout)

    def keys(self, keys):
        for kind, value in key_tokens(keys):
            if kind == "key":
                self.tmux("send-keys", "-t", "g", TMUX_KEYS[value])
            else:
                self.tmux("send-keys", "-t", "g", "-l", value)


def shell_quoted(text):
    return "'" + text.replace("'", "'\\''") + "'"


def same_rows(a, b):
    """Rows compared without their trailing blanks (tmux drops them)."""
    return [r.rstrip() for r in a] == [r.rstrip() for r in b]


class WebTestCase(unittest.TestCase):
    """A scratch folder with data/, downloads/ and the server's tmp/."""

    need_tmux = False

    def setUp(self):
        skip_unless_ready(self, self.need_tmux)
        self.folder = scratch_folder(self)
        self.data = os.path.join(self.folder, "data")
        self.downloads = os.path.join(self.folder, "downloads")
        self.server_tmp = os.path.join(self.folder, "tmp")
        os.makedirs(self.downloads)


def play(test, screen, steps):
    """Keys and, after each, the text to wait for ("!text": until it has gone)."""
    for keys, wait in steps:
        screen.keys(keys)
        if wait is None:
            continue
        seen = screen.hides(wait[1:]) if wait.startswith("!") else screen.shows(wait)
        test.assertTrue(seen, "after %r, waiting for %r:\n%s" % (keys, wait, screen.screen()))


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None
