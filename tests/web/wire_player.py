"""Helpers for driving the real gridwit-web binary from outside: a server on
a scratch copy of the sample quizzes, its game processes and folders, the
page's wire protocol and a scripted player of one whole run.

Every wait here waits for a condition with a generous deadline; nothing
sleeps a fixed time for something to happen."""

import asyncio
import contextlib
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gwweb  # noqa: E402

ROWS, COLUMNS = 25, 80

# Game key codes as the page sends them.
ENTER, ESC, SPACE = 13, 27, 32
F1, F2 = 0x3B00, 0x3C00
UP, DOWN, LEFT, RIGHT = 0x4800, 0x5000, 0x4B00, 0x4D00

# What a busy CI machine may need for one step of a game.
STEP_SECONDS = 60.0


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_main(main, prefix="FAIL"):
    """Runs a script's `main`: a failed check is one line on stderr and
    exit status 1."""
    try:
        main()
    except Failure as e:
        print("%s: %s" % (prefix, e), file=sys.stderr)
        sys.exit(1)


def wait_until(condition, seconds, what, interval=0.02):
    """Polls `condition` until it holds; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


@contextlib.contextmanager
def scratch_folder(prefix):
    """A folder under TMPDIR, removed however the test ends."""
    path = tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("TMPDIR") or None)
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


# ---------------------------------------------------------------- the server


# The shares of one client address, wide open: the tests play every game
# from 127.0.0.1 and start many a minute. Tests of the shares give their own.
OPEN_ADDRESS_LIMITS = ("--per-address-connections", "1000", "--per-address-games", "1000",
                       "--per-address-starts", "10000")


# The class results' indexes and their tables.
RESULTS_INDEXES = {"GWRQUIZ": "GWRESULT", "GWRPLAY": "GWRESULT", "GWBGAME": "GWBLOCKS", "GWBITEM": "GWBLOCKS"}


# The game starter's name (/proc/PID/comm); the games are called gridwit-web.
STARTER_NAME = "gw-web-starter"


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:  # gone meanwhile
        return []


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:  # gone meanwhile
        return None


class Server:
    """gridwit-web on a scratch copy of the sample quizzes, with its own
    TMPDIR so that its private folder can be looked into; `extra` options
    (the open address limits when None)."""

    def __init__(self, build, scratch, games=None, cpus=None, extra=None, data=None, quiet=True, listen="127.0.0.1",
                 files=None):
        """`data`: a data folder to serve, shared with another server;
        else a copy of the sample quizzes in `scratch`. `quiet`: without
        the event lines on stderr; `listen`: the address to serve on (an
        IPv6 one without brackets); `files`: the server's limit of open
        files."""
        self.build = build
        self.data = data or os.path.join(scratch, "data")
        self.tmp = os.path.join(scratch, "tmp")
        self.stdout_path = os.path.join(scratch, "server.out")
        self.stderr_path = os.path.join(scratch, "server.err")
        if data is None:
            shutil.copytree(os.path.join(build, "sample-data"), self.data)
        os.makedirs(self.tmp)
        shown = "[%s]" % listen if ":" in listen else listen
        argv = [os.path.join(build, "gridwit-web"), "--listen", shown + ":0"]
        if quiet:
            argv += ["--quiet"]
        if games is not None:
            argv += ["--games", str(games)]
        argv += list(OPEN_ADDRESS_LIMITS if extra is None else extra)
        # A dropped page ends its game at once unless a test asks otherwise.
        if "--resume" not in argv:
            argv += ["--resume", "0"]
        argv += [self.data]
        if cpus is not None:
            argv = ["taskset", "-c", cpus] + argv
        if files is not None:
            argv = ["prlimit", "--nofile=%d:%d" % (files, files)] + argv
        env = dict(os.environ, TMPDIR=self.tmp)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env)
        # taskset execs the server in its own process, so the pid is the server's.
        self.pid = self.proc.pid
        line = wait_until(self._address_line, STEP_SECONDS, "the server's address line")
        # The first line; the workshop's may follow.
        m = re.fullmatch(r"Gridwit is served at http://%s:(\d+)/\n" % re.escape(shown), line.splitlines(True)[0])
        check(m is not None, "unexpected first line: %r" % line)
        self.port = int(m.group(1))
        self.origin = "http://%s:%d" % (shown, self.port)
        self.url = "ws://%s:%d/game" % (shown, self.port)

    def _address_line(self):
        if self.proc.poll() is not None:
            raise Failure("the server ended at start (%s): %s" % (self.proc.returncode, self.stderr()))
        with open(self.stdout_path, "r", encoding="utf-8", errors="replace") as f:
            text = f.read()
        return text if text.endswith("\n") else None

    def stdout(self):
        with open(self.stdout_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    def children(self):
        """The server's game processes (zombies not yet reaped count): the
        game starter's children, and the server's own but the starter (the
        games of a starter that died)."""
        games = []
        for pid in children_of(self.pid):
            games += children_of(pid) if pid == self.starter() else [pid]
        return games

    def starter(self):
        """The game starter's process, or None."""
        for pid in children_of(self.pid):
            if process_name(pid) == STARTER_NAME:
                return pid
        return None

    def private_folders(self):
        return [os.path.join(self.tmp, n) for n in os.listdir(self.tmp)]

    def game_folders(self):
        """The working folders of games (the emptied ones the server keeps
        for later games, spare.N, are none)."""
        folders = []
        for root in self.private_folders():
            with contextlib.suppress(FileNotFoundError):
                folders += [os.path.join(root, n) for n in os.listdir(root) if not n.startswith("spare.")]
        return folders

    def wait_no_games(self, seconds=STEP_SECONDS):
        """Every game process gone and every game folder removed."""
        wait_until(lambda: not self.children() and not self.game_folders(), seconds,
                   "no game process and no game folder (children %s, folders %s)"
                   % (self.children(), self.game_folders()))

    def stop(self, seconds=STEP_SECONDS):
        """SIGTERM and the exit status."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("the server did not end within %s s of SIGTERM" % seconds)

    def kill(self):
        """For finally blocks: the server and its games end, whatever happened."""
        if self.proc.poll() is None:
            for pid in self.children():
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            self.proc.kill()
            self.proc.wait()

    def check_quiet(self):
        """Nothing on stdout or stderr but the address line."""
        out, err = self.stdout(), self.stderr()
        check(out == "Gridwit is served at %s/\n" % self.origin, "unexpected stdout: %r" % out)
        check(err == "", "unexpected stderr: %r" % err)

    def check_indexes(self):
        """Every index of the data folder against its table, by gwdb check."""
        gwdb = os.path.join(self.build, "tools", "gwdb", "gwdb")
        names = sorted(os.listdir(self.data))
        indexes = [n for n in names if n.upper().endswith(".NTX")]
        check(indexes, "no index in the data folder")
        for ntx in indexes:
            base = ntx[:-4]
            if base.upper() == "GW":
                table = base
            elif base.upper() in RESULTS_INDEXES:
                table = RESULTS_INDEXES[base.upper()]
            elif base[-1] in "35":
                table = base[:-1] + ("1" if base[-1] == "3" else "4")
            else:
                raise Failure("an index of no known table: " + ntx)
            dbf = [n for n in names if n.upper() == table.upper() + ".DBF"]
            check(dbf, "no table for the index " + ntx)
            r = subprocess.run([gwdb, "check", os.path.join(self.data, dbf[0]), os.path.join(self.data, ntx)],
                               capture_output=True, text=True)
            check(r.returncode == 0 and "OK" in r.stdout,
                  "gwdb check %s %s: %s%s" % (dbf[0], ntx, r.stdout, r.stderr))
        return len(indexes)

    def next_items(self):
        """NEXT_ITEM of every catalogue record, read from GW.DBF."""
        return read_dbf_field(os.path.join(self.data, "GW.DBF"), "NEXT_ITEM")

    def quizzes_in_menu_order(self):
        """(FILENAME, catalogue record index) of each quiz, as the menu lists them."""
        titles = read_dbf_field(os.path.join(self.data, "GW.DBF"), "TITLE")
        files = read_dbf_field(os.path.join(self.data, "GW.DBF"), "FILENAME")
        ordered = sorted(range(len(titles)), key=lambda k: titles[k].upper().encode("cp437"))
        return [(files[i], i) for i in ordered]

    def place_of(self, record):
        """NEXT_ITEM of catalogue record `record` (from 0) as a number."""
        return int(self.next_items()[record] or "0")


def read_dbf_field(path, field):
    """The values of one field of a dBASE III table, as stripped text."""
    table = gwweb.Dbf(path)
    return [table.text(record, field) for record in range(1, table.count + 1)]


def live_order(path):
    """The record numbers of the live records of a quiz data table in the
    order of its SEQUENCE index (equal keys in record order)."""
    table = gwweb.Dbf(path)
    keyed = [(table.get(record, "SEQUENCE"), record) for record in range(1, table.count + 1)
             if not table.deleted(record)]
    return [n for _, n in sorted(keyed)]


def expected_next_item(order, deals):
    """NEXT_ITEM after `deals` deals of sixteen from a fresh shuffle, each
    going on where the last one stopped: the order is dealt ceil(n/16) times
    until it wraps and the next deal shuffles again."""
    per_order = -(-len(order) // 16)
    left = deals % per_order
    return 0 if left == 0 else order[16 * left]


# ---------------------------------------------------------- the wire protocol


def key_message(code):
    return b"K" + struct.pack("<H", code)


def start_message(colour=True):
    return b"S" + bytes([1 if colour else 0])


class Screen:
    """The page's 25 x 80 cells as the frames leave them."""

    def __init__(self):
        self.chars = [bytearray(b" " * COLUMNS) for _ in range(ROWS)]
        self.attrs = [bytearray(COLUMNS) for _ in range(ROWS)]
        self.cursor = (0, 0, 0)
        self.frames = 0

    def apply(self, frame):
        check(frame[:1] == b"F" and len(frame) >= 4, "not a frame: %r" % frame[:8])
        self.cursor = (frame[1], frame[2], frame[3])
        pos = 4
        while pos < len(frame):
            check(pos + 3 <= len(frame), "a run's head cut short")
            row, col, count = frame[pos], frame[pos + 1], frame[pos + 2]
            pos += 3
            check(row < ROWS and col < COLUMNS and 1 <= count and col + count <= COLUMNS,
                  "a run outside the screen: %d %d %d" % (row, col, count))
            check(pos + 2 * count <= len(frame), "a run's cells cut short")
            for k in range(count):
                self.chars[row][col + k] = frame[pos]
                self.attrs[row][col + k] = frame[pos + 1]
                pos += 2
        self.frames += 1

    def row(self, r):
        return self.chars[r].decode("cp437")

    def text(self):
        return "\n".join(self.row(r) for r in range(ROWS))

    def has(self, needle):
        return needle in self.text()

    def attr(self, row, col):
        return self.attrs[row][col]

    def area_blank(self, top, left, rows, cols):
        return all(self.chars[r][left:left + cols] == b" " * cols for r in range(top, top + rows))


class GameEnded(Exception):
    pass


class Player:
    """One page: a WebSocket to /game, its screen, and timed keys."""

    def __init__(self, url, origin, source=None, headers=None, ssl_context=None):
        """`source`: the client's own address (127.0.0.2 ...); `headers`:
        more headers of the upgrade request; `ssl_context` for wss://."""
        self.url, self.origin = url, origin
        self.source, self.headers, self.ssl_context = source, headers, ssl_context
        self.screen = Screen()
        self.ws = None
        self.ended = False
        self.end_reason = None
        self.token = None
        self.grace = None
        self.tones = []
        self.sheets = []
        self.connect_to_first_frame = None
        self.connect_to_open = None  # the handshake, which the game's own process answers
        self.latencies = []  # seconds from a key sent to the frame that answers it
        self.steps = []  # what each of them waited for

    async def connect(self, colour=True):
        t0 = time.monotonic()
        self.ws = await asyncio.wait_for(
            websockets.connect(self.url, origin=self.origin, compression=None, max_size=1 << 20, max_queue=None,
                               open_timeout=STEP_SECONDS, ping_interval=None, close_timeout=10,
                               extra_headers=self.headers,
                               **({"local_addr": (self.source, 0)} if self.source else {}),
                               **({"ssl": self.ssl_context} if self.ssl_context else {})),
            STEP_SECONDS)
        self.connect_to_open = time.monotonic() - t0
        await self.ws.send(start_message(colour))
        await self._next_message(STEP_SECONDS)
        while self.screen.frames == 0:
            await self._next_message(STEP_SECONDS)
        self.connect_to_first_frame = time.monotonic() - t0

    async def _next_message(self, seconds):
        try:
            m = await asyncio.wait_for(self.ws.recv(), seconds)
        except websockets.ConnectionClosed:
            raise GameEnded()
        check(isinstance(m, bytes), "a text message from the server")
        kind = m[:1]
        if kind == b"F":
            self.screen.apply(m)
        elif kind == b"T":
            check(len(m) == 5, "a tone of %d bytes" % len(m))
            self.tones.append(struct.unpack("<HH", m[1:]))
        elif kind == b"P":
            self.sheets.append(m[1:])
        elif kind == b"R":
            check(len(m) == 19, "a resume message of %d bytes" % len(m))
            self.token = m[1:17].hex()
            self.grace = struct.unpack("<H", m[17:19])[0]
        elif kind == b"E":
            self.end_reason = m[1:].decode("utf-8")
            self.ended = True
        elif kind == b"A":
            check(len(m) == 5, "a taken count of %d bytes" % len(m))
            self.taken = struct.unpack("<I", m[1:])[0]
        else:
            raise Failure("unknown message from the server: %r" % m[:8])
        return kind

    async def wait_for(self, condition, what, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while not condition(self.screen):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("timed out waiting for %s; the screen:\n%s" % (what, self.screen.text()))
            try:
                await self._next_message(left)
            except asyncio.TimeoutError:
                pass
            except GameEnded:
                raise Failure("the game ended while waiting for %s; the screen:\n%s" % (what, self.screen.text()))

    async def press(self, code, condition, what, timed=True):
        """Sends one key and waits until the screen shows its effect."""
        t0 = time.monotonic()
        await self.ws.send(key_message(code))
        await self.wait_for(condition, what)
        if timed:
            self.latencies.append(time.monotonic() - t0)
            self.steps.append(what)

    async def wait_end(self, seconds=STEP_SECONDS, told=True, code=1000, reason=""):
        """The server's close, after the end message when `told` (a game
        that is refused a message is closed without it), with `code` and
        `reason` (1001 and "The server is stopping." when it stops)."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            check(left > 0, "the game did not end")
            try:
                await self._next_message(left)
            except GameEnded:
                break
            except asyncio.TimeoutError:
                pass
        check(self.ended or not told, "the socket closed without the end message")
        check(self.ws.close_code == code or not told, "close code %s" % self.ws.close_code)
        check(self.ws.close_reason == reason or not told, "close reason %r" % self.ws.close_reason)
        return self.ws.close_code

    async def close(self):
        if self.ws is not None:
            with contextlib.suppress(Exception):
                await asyncio.wait_for(self.ws.close(), 15)


# ------------------------------------------------------------ a scripted run


class Gathering:
    """Holds each page that arrives until `count` pages have; the last one
    to arrive runs `when_all` (a function or a coroutine function) first,
    and a failure there fails every page."""

    def __init__(self, count, when_all=None):
        self.count, self.when_all = count, when_all
        self.arrived = 0
        self.event = asyncio.Event()
        self.error = None

    async def arrive(self, _player=None):
        self.arrived += 1
        if self.arrived == self.count:
            try:
                if self.when_all is not None:
                    done = self.when_all()
                    if asyncio.iscoroutine(done):
                        await done
            except Failure as e:
                self.error = e
            self.event.set()
        await asyncio.wait_for(self.event.wait(), STEP_SECONDS * 4)
        if self.error is not None:
            raise self.error

    def give_up(self, error):
        """A page that failed before it arrived: nobody waits for it."""
        if self.error is None:
            self.error = Failure("another page failed: %s" % error)
        self.event.set()


async def play_gathered(p, gathering, colour=True):
    """A whole run that waits on its first board for the other pages of
    `gathering`, and lets them go on without it if it fails."""
    try:
        await play_run(p, colour, on_board=gathering.arrive)
    except BaseException as e:
        gathering.give_up(e)
        raise

# Block k (1..16): the screen row and column of its window's top-left cell.
def block_corner(k):
    return 1 + 5 * ((k - 1) // 4), 5 + 18 * ((k - 1) % 4)


def cursor_on(k, cursor_attr):
    r, c = block_corner(k)
    return lambda s: s.attr(r, c) == cursor_attr and all(
        s.attr(*block_corner(j)) != cursor_attr for j in range(1, 17) if j != k)


def block_shows_text(k):
    r, c = block_corner(k)
    return lambda s: not s.area_blank(r, c, 4, 17)


def points_shown(s):
    m = re.search(r"(\d+) Pts\.", s.row(0))
    return m.group(1) if m else None


def answer_box_open(s):
    return "Answer:" in s.row(23)


def field_shows(row, col, text):
    return lambda s: s.row(row)[col:col + len(text)] == text


def cursor_at(row, col):
    return lambda s: s.cursor[:2] == (row, col)


# The board's walk that visits every block once: along the rows, turning at
# their ends.
SNAKE = [1, 2, 3, 4, 8, 7, 6, 5, 9, 10, 11, 12, 16, 15, 14, 13]


def move_key(a, b):
    ra, ca = divmod(a - 1, 4)
    rb, cb = divmod(b - 1, 4)
    if ra == rb:
        return RIGHT if cb == ca + 1 else LEFT
    return DOWN


async def type_text(p, text, row, col):
    for i in range(len(text)):
        await p.press(ord(text[i]), field_shows(row, col, text[:i + 1]), "%r typed" % text[:i + 1])


def board_edge(s):
    """Row 0 is the board's top edge alone: no window of block play on it."""
    return s.row(0) == " " * 4 + "┌" + ("─" * 17 + "┬") * 3 + "─" * 17 + "┐" + " " * 3


def turn_of(player):
    # In a two-player game the name of the player whose turn it is blinks.
    col = 3 if player == 1 else 62
    return lambda s: s.attr(23, col) & 0x80 and not s.attr(23, 65 - col) & 0x80


def quit_row(s):
    """The row of the menu's last line, Quit, below however many quizzes."""
    for r in range(8, 24):
        if s.row(r)[24:28] == "Quit":
            return r
    return None


def menu_settled(s):
    # The menu is up with its bar on the first quiz, the second line plain.
    return s.has("Select Quiz") and quit_row(s) is not None and s.attr(7, 25) != s.attr(8, 25)


def bar_on_quit(bar_attr):
    return lambda s: quit_row(s) is not None and s.attr(quit_row(s), 25) == bar_attr and s.attr(7, 25) != bar_attr


class Run:
    """What a scripted run learns of the screen on its way."""
    bar_attr = None     # the quiz menu's bar
    cursor_attr = None  # the block cursor


async def play_to_board(p, colour=True):
    """The title, the menu, the introduction and two players set up (clue
    lines all at once), up to the first board."""
    run = Run()
    await p.connect(colour)
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
    # The title screen looks for a key between copies of its title, 50 ms
    # apart by design: that key's time is not the server's.
    await p.press(SPACE, menu_settled, "the quiz menu", timed=False)
    run.bar_attr = p.screen.attr(7, 25)
    await p.press(ENTER, lambda s: s.has("Press Any Key To Continue..."), "the introduction")
    await p.press(SPACE, lambda s: s.has("Name Of Player 1") and s.cursor[:2] == (6, 42), "the set-up screen")
    await type_text(p, "Ann", 6, 42)
    await p.press(ENTER, cursor_at(8, 42), "the second name field")
    await type_text(p, "Bob", 8, 42)
    await p.press(ENTER, cursor_at(10, 39), "the help list field")
    await p.press(ENTER, cursor_at(12, 53), "the clues field")
    # N fills the field, which moves on as Enter would.
    await p.press(ord("n"), lambda s: cursor_at(14, 44)(s) and s.row(12)[53] == "N", "all clue lines at once")
    await p.press(ENTER, lambda s: board_edge(s) and "High Score" in s.row(23) and turn_of(1)(s), "the board")
    run.cursor_attr = p.screen.attr(*block_corner(1))
    return run


async def play_from_board(p, run):
    """From the first board: a game of one missed block and sixteen
    reveals, a second game left with Esc, then Quit and the end."""
    cursor_attr = run.cursor_attr
    # Around one square and back to block 1.
    for key, block in ((RIGHT, 2), (DOWN, 6), (LEFT, 5), (UP, 1)):
        await p.press(key, cursor_on(block, cursor_attr), "the cursor on block %d" % block)
    await p.press(F1, lambda s: s.has("Gridwit Help"), "the board's help")
    await p.press(SPACE, lambda s: not s.has("Gridwit Help") and cursor_on(1, cursor_attr)(s), "the help closed")
    # Ann misses block 1: every clue line and the answer box at once, one
    # wrong answer (its beep is a tone of 100 ms the game waits for).
    await p.press(ENTER, lambda s: points_shown(s) == "100" and answer_box_open(s), "the clue lines")
    await p.press(ord("x"), field_shows(23, 30, "x"), "the answer typed")
    await p.press(ENTER, lambda s: board_edge(s) and turn_of(2)(s) and cursor_on(1, cursor_attr)(s),
                  "the miss", timed=False)
    # Bob reveals every block; the last reveal ends the game.
    for i, block in enumerate(SNAKE):
        if i > 0:
            await p.press(move_key(SNAKE[i - 1], block), cursor_on(block, cursor_attr),
                          "the cursor on block %d" % block)
        if i < len(SNAKE) - 1:
            await p.press(ord("?"), block_shows_text(block), "block %d revealed" % block)
    # The next game deals sixteen new blocks, all open, the cursor on block 1.
    await p.press(ord("?"), lambda s: cursor_on(1, cursor_attr)(s) and s.area_blank(*block_corner(13), 4, 17),
                  "the next game's board")
    await p.press(ESC, menu_settled, "the quiz menu again")
    await p.press(UP, bar_on_quit(run.bar_attr), "the bar on Quit")
    await p.ws.send(key_message(ENTER))
    await p.wait_end()


async def play_run(p, colour=True, on_board=None):
    """A whole run of the program, every key waiting for the screen its
    previous key leads to. `on_board`, when given, is awaited once the
    first board is up."""
    run = await play_to_board(p, colour)
    if on_board is not None:
        await on_board(p)
    await play_from_board(p, run)
