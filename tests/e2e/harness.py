"""What the end-to-end tests share: the program under test, folders holding a
dane.txt that must come out unchanged, runs in pipes and in a pseudo-terminal, and a
terminal emulator (pyte) fed from a pseudo-terminal, so that a test checks what a
person would see: the cells and their colours, the main screen's scrollback, the
alternate screen and the window title.

pyte knows neither the alternate screen (ESC [ ? 1049 h/l) nor the title stack
(ESC [ 22 ; 0 t, ESC [ 23 ; 0 t); both are added here as xterm does them.
"""
import collections
import copy
import os
import shutil
import subprocess
import tempfile
import time

import pexpect
import pyte

# Cell colours as pyte names them: the bright colours 91, 92, 93 are red, green and
# brown drawn bold.
CELL_RED, CELL_GREEN, CELL_YELLOW = "red", "green", "brown"


class Screen(pyte.HistoryScreen):
    def __init__(self, columns, lines):
        super().__init__(columns, lines, history=2000)
        self.main = None  # the main screen, kept aside while the alternate one is shown
        self.titles = []

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes:
            if self.main is None:
                self.main = (copy.deepcopy(self.buffer), copy.copy(self.cursor),
                             list(self.history.top))
                self.buffer.clear()
                self.dirty.update(range(self.lines))
            modes = tuple(m for m in modes if m != 1049)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes:
            if self.main is not None:
                buffer, cursor, top = self.main
                self.buffer.clear()
                self.buffer.update(buffer)
                self.cursor = cursor
                self.history.top.clear()
                self.history.top.extend(top)
                self.dirty.update(range(self.lines))
                self.main = None
            modes = tuple(m for m in modes if m != 1049)
        super().reset_mode(*modes, **kwargs)

    # pyte repaints only cells that were written before; a terminal paints every cell
    # of the erased range in the current colours.
    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how)
        rows = range(self.lines) if how in (2, 3) else \
            range(self.cursor.y + 1, self.lines) if how == 0 else range(self.cursor.y)
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        if how in (0, 1):
            self.erase_in_line(how)

    def erase_in_line(self, how=0, *args, **kwargs):
        super().erase_in_line(how)
        columns = range(self.cursor.x, self.columns) if how == 0 else \
            range(self.cursor.x + 1) if how == 1 else range(self.columns)
        line = self.buffer[self.cursor.y]
        for x in columns:
            line[x] = self.cursor.attrs

    def window_manipulation(self, *params, **kwargs):
        if params[:1] == (22,):
            self.titles.append(self.title)
        elif params[:1] == (23,) and self.titles:
            self.title = self.titles.pop()


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, t="window_manipulation")


def row_text(line, columns):
    return "".join(line[x].data for x in range(columns)).rstrip()


class Session:
    """One program (or shell) in a pseudo-terminal of `rows` by `columns`."""

    def __init__(self, argv, cwd, env, rows=24, columns=80, title="shell"):
        self.screen = Screen(columns, rows)
        self.screen.title = title
        self.stream = Stream(self.screen)
        self.raw = b""
        self.patience = 30  # seconds wait_for waits unless told: a loaded machine lags
        self.child = pexpect.spawn(argv[0], argv[1:], cwd=cwd, env=env, timeout=20,
                                   dimensions=(rows, columns))

    def pump(self, timeout=0.05):
        """Feeds what the program has written so far; False once it has ended."""
        try:
            data = self.child.read_nonblocking(65536, timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def lines(self):
        return [row_text(self.screen.buffer[y], self.screen.columns)
                for y in range(self.screen.lines)]

    def history(self):
        return [row_text(line, self.screen.columns) for line in self.screen.history.top]

    def text(self):
        return "\n".join(self.lines())

    def wait_for(self, what, timeout=None):
        """Waits until `what` (a text, or a test of the session) holds on the screen."""
        test = (lambda s: what in s.text()) if isinstance(what, str) else what
        deadline = time.monotonic() + (timeout or self.patience)
        while not test(self):
            if time.monotonic() > deadline or not self.pump():
                self.pump(0.2)
                if test(self):
                    return
                raise AssertionError("screen never showed %r:\n%s" % (what, self.text()))

    def settle(self, seconds=0.3):
        """Feeds output until the program has been quiet for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            before = len(self.raw)
            if not self.pump(0.05):
                return
            if len(self.raw) != before:
                deadline = time.monotonic() + seconds

    def resize(self, rows, columns):
        """Changes the window's size, as a person dragging its corner would."""
        self.screen.resize(rows, columns)
        self.child.setwinsize(rows, columns)

    def send(self, data):
        self.child.send(data)

    def cells(self):
        """Every cell of the screen as (row, column, character)."""
        for y in range(self.screen.lines):
            line = self.screen.buffer[y]
            for x in range(self.screen.columns):
                yield y, x, line[x]

    def finish(self):
        """Waits for the program to end; its exit status, or 128 + the signal."""
        while self.pump(0.2):
            pass
        self.child.close()
        if self.child.signalstatus is not None:
            return 128 + self.child.signalstatus
        return self.child.exitstatus


def holds(session, check, timeout=10):
    """Feeds the program's output until `check` (which asserts) passes; its last failure
    after `timeout` seconds. For what a repaint shows: waiting for the condition, not for
    a quiet spell, keeps a loaded machine from failing it."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            check()
            return
        except AssertionError:
            if time.monotonic() > deadline or not session.pump(0.05):
                session.pump(0.2)
                check()
                return


process = collections.namedtuple("process", "pid name state parent session")


def processes():
    """Every process running, from /proc."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            yield process(int(entry), stat[stat.index("(") + 1:stat.rindex(")")], fields[0],
                          int(fields[1]), int(fields[3]))


def runs(pid):
    """How often the process has given up the processor: it grows once a process that was
    continued has run. -1 once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as f:
            return sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
    except OSError:
        return -1


class config:
    """Set by run_e2e.py: the program under test and the shipped example vocabulary."""
    program = None
    example = None
    # What a test types at a shell, or hands pexpect, to start the program: its name,
    # which the PATH that env() gives finds (a link to the program in a folder of the
    # run's own). So neither the checkout's path (blanks, quotes, any length) nor its
    # width reaches a command line or a screen; and pexpect, which splits a command given
    # without arguments at its blanks, gets one without any.
    command = "kestrino"
    bin = None  # that folder


# Set by the build for sanitized programs, which cannot run under a memory limit.
SANITIZED = os.environ.get("KESTRINO_SANITIZED") == "1"

ESC = b"\x1b"
GREEN, RED, YELLOW = b"\x1b[0;92;40m", b"\x1b[0;91;40m", b"\x1b[0;93;40m"
# With TERM=xterm: the title saved, xterm's own entry into the alternate screen (its
# terminfo entry saves the title too), the title set.
TITLE = b"\x1b[22;0t\x1b[?1049h\x1b[22;0;0t\x1b]2;Kestrino 1.4 by Ravelbock\x07"
RESET, TITLE_BACK = b"\x1b[0m", b"\x1b[23;0t"
KEY_PROMPT = "Aby kontynuować, naciśnij dowolny klawisz . . .".encode()
UTF8 = {"LC_ALL": "C.UTF-8"}
# xterm as it names itself: TERM and its own variable, which tells it from the many
# terminals that say xterm too but cannot put a title back.
XTERM = {"TERM": "xterm", "XTERM_VERSION": "XTerm(379)"}


def shim(name):
    """The library `name` that the build made for preloading, as LD_PRELOAD can take it:
    LD_PRELOAD splits at blanks, so a link from the run's own folder stands in."""
    link = os.path.join(config.bin, name)
    if not os.path.lexists(link):
        os.symlink(os.path.join(os.environ["KESTRINO_SHIMS"], name), link)
    return link


def env(**extra):
    path = "/usr/bin:/bin" if config.bin is None else config.bin + ":/usr/bin:/bin"
    base = {"PATH": path, "HOME": os.environ.get("HOME", "/tmp")}
    base.update(extra)
    return base


class Folder:
    """A temporary working directory with an optional dane.txt, which must be left
    byte for byte as it was, with the same modification time."""

    def __init__(self, content=None, copy_from=None):
        self.path = tempfile.mkdtemp(prefix="kestrino-e2e-")
        os.chmod(self.path, 0o755)
        self.dane = os.path.join(self.path, "dane.txt")
        if copy_from:
            shutil.copyfile(copy_from, self.dane)
        elif content is not None:
            with open(self.dane, "wb") as f:
                f.write(content)
        self.before = self.snapshot()

    def snapshot(self):
        if not os.path.isfile(self.dane):
            return None
        with open(self.dane, "rb") as f:
            return f.read(), os.stat(self.dane).st_mtime_ns

    def __enter__(self):
        return self

    def __exit__(self, kind, *exc):
        try:
            if kind is None and self.snapshot() != self.before:
                raise AssertionError("dane.txt was changed")
        finally:
            shutil.rmtree(self.path, ignore_errors=True)


def run_piped(folder, script, extra_env, timeout=60):
    result = subprocess.run([config.program], cwd=folder.path, input=script,
                            capture_output=True, env=env(**extra_env), timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def accepted(vocabulary, word):
    """Every answer accepted for `word`, by the matching rules."""
    out = []
    for line in vocabulary:
        h1, sep, h2 = line.partition(",")
        if not sep:
            h2 = line
        h2 = h2[:99999]
        if h1 == word:
            out.append(h2)
        if h2 == word:
            out.append(h1)
    return out


def handed_back(output):
    """The terminal's colours came back after the program's last colours, its title
    once, and the alternate screen, if it was entered, was left."""
    last_colour = max(output.rfind(c) for c in (GREEN, RED, YELLOW))
    return (output.rfind(RESET) > last_colour and output.count(TITLE_BACK) == 1
            and output.rfind(b"\x1b[?1049h") <= output.rfind(b"\x1b[?1049l"))


def spawn(folder, **extra):
    child = pexpect.spawn(config.command, cwd=folder.path, env=env(**{**XTERM, **extra}),
                          timeout=20, dimensions=(40, 120))
    return child


