"""What the end-to-end tests share, and the only place that knows how to run the
program: folders holding a dane.txt that must come out unchanged; the program run with
its input from a pipe, in a pseudo-terminal, from an interactive shell, in tmux, under
Wine or under an emulator (config says which); waiting, with patience, for what a
screen shows; and finding the program's processes.

Screens: a terminal emulator (pyte) fed from a pseudo-terminal, so that a test checks
what a person would see, the cells and their colours, the main screen's scrollback, the
alternate screen and the window title; and tmux, a real terminal emulator. pyte knows
neither the alternate screen (ESC [ ? 1049 h/l) nor the title stack (ESC [ 22 ; 0 t,
ESC [ 23 ; 0 t); both are added here as xterm does them.
"""
import codecs
import collections
import contextlib
import copy
import os
import re
import shlex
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


class CodesetStream(pyte.Stream):
    """A terminal in another codeset than UTF-8: its bytes decoded as it decodes them."""
    csi = Stream.csi

    def __init__(self, screen, codeset):
        super().__init__(screen)
        self.decoder = codecs.getincrementaldecoder(codeset)("replace")

    def feed(self, data):
        super().feed(self.decoder.decode(data))


def row_text(line, columns):
    return "".join(line[x].data for x in range(columns)).rstrip()


class Session:
    """One program (or shell) in a pseudo-terminal of `rows` by `columns`, a UTF-8
    terminal unless `codeset` names another (a Python codec)."""

    def __init__(self, argv, cwd, env, rows=24, columns=80, title="shell", codeset=None):
        self.screen = Screen(columns, rows)
        self.screen.title = title
        self.stream = CodesetStream(self.screen, codeset) if codeset else Stream(self.screen)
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


def program_processes(child_of=None, in_session=None, below=None):
    """The program's processes by their name: the children of the process `child_of`,
    those in the session `in_session`, or those descended from the process `below`
    (nearest first)."""
    if below is None:
        return [p for p in processes() if p.name == NAME
                and child_of in (None, p.parent) and in_session in (None, p.session)]
    children = {}
    for p in processes():
        children.setdefault(p.parent, []).append(p)
    found, todo = [], [below]
    while todo:
        for p in children.get(todo.pop(), []):
            if p.name == NAME:
                found.append(p)
            todo.append(p.pid)
    return found


class config:
    """Set by the runner: the program under test, what runs it, and the shipped example
    vocabulary."""
    program = None
    launcher = []  # what the program runs under: Wine, or the emulator and its arguments
    inherit = False  # the caller's whole environment, as Wine needs (its prefix, settings)
    example = None
    # What a test types at a shell, or hands pexpect, to start the program: its name,
    # which the PATH that env() gives finds (a link to the program in a folder of the
    # run's own). So neither the checkout's path (blanks, quotes, any length) nor its
    # width reaches a command line or a screen; and pexpect, which splits a command given
    # without arguments at its blanks, gets one without any.
    command = "kestrino"
    bin = None  # that folder


NAME = "kestrino"  # the program's process name, by which it is found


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
    """A run's environment: PATH to the program's own folder and the system's, and HOME;
    or, for Wine, the caller's whole. `extra` over that."""
    if config.inherit:
        base = dict(os.environ)
    else:
        path = "/usr/bin:/bin" if config.bin is None else config.bin + ":/usr/bin:/bin"
        base = {"PATH": path, "HOME": os.environ.get("HOME", "/tmp")}
    base.update(extra)
    return base


class Folder:
    """A temporary working directory with an optional dane.txt, which must be left
    byte for byte as it was, with the same modification time."""

    def __init__(self, content=None):
        self.path = tempfile.mkdtemp(prefix="kestrino-e2e-")
        os.chmod(self.path, 0o755)
        self.dane = os.path.join(self.path, "dane.txt")
        if content is not None:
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


def program_argv(*args):
    """The command that runs the program by its path, with `args`."""
    return [*config.launcher, config.program, *args]


def run_piped(folder, script, extra_env=None, timeout=60, args=(), under=(),
              output=subprocess.PIPE):
    """Runs the program in `folder` (under the command `under`, if given: setpriv, ...),
    its input `script` from a pipe, its output into a pipe or the file `output`. Its
    status, its output (None when it went to a file) and its standard error."""
    result = subprocess.run([*under, *program_argv(*args)], cwd=folder.path, input=script,
                            stdout=output, stderr=subprocess.PIPE,
                            env=env(**(extra_env or {})), timeout=timeout)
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
    """The program in a pseudo-terminal, driven by pexpect."""
    child = pexpect.spawn(config.command, cwd=folder.path, env=env(**{**XTERM, **extra}),
                          timeout=20, dimensions=(40, 120))
    return child


# Interactive shells: each with the prompt PROMPT and a UTF-8 locale.
PROMPT = "READY> "
DASH = ("/bin/dash", "-i")
BASH = ("/bin/bash", "--norc", "--noprofile", "-i")


def shell_variables(**extra):
    return dict(PS1=PROMPT, **UTF8, **extra)


def spawn_shell(folder, argv=DASH, **extra_env):
    """A shell in a pseudo-terminal, driven by pexpect, at its prompt."""
    sh = pexpect.spawn(argv[0], list(argv[1:]), cwd=folder.path,
                       env=env(**shell_variables(**extra_env)), timeout=20)
    sh.expect_exact(PROMPT.encode())
    return sh


class ShellScreen:
    """A shell in a terminal emulator fed from a pseudo-terminal, and the checks that
    the program left the terminal as it found it."""

    checks = 0
    terminal = XTERM  # the terminal's environment

    def shell(self, folder, rows=16, columns=70, argv=DASH, **extra_env):
        session = Session(list(argv), folder.path,
                          env(**shell_variables(**self.terminal, **extra_env)), rows, columns)
        session.wait_for("READY>")
        session.send(b"stty -g > before\n")
        session.wait_for(lambda s: s.text().count("READY>") == 2)
        return session

    def start(self, session, target, command=None, expect="kot:"):
        session.send((command or config.command).encode() + b"\n")
        session.wait_for("?:")
        session.send(target + b"\n")
        session.wait_for(lambda s: s.screen.main is not None and expect in s.text())

    def assert_window_in(self, session, colour, from_row=0):
        """Every cell from `from_row` down, empty ones and the cursor's included, in the
        scheme's colours: light `colour` on black."""
        wrong = [(y, x, c.fg, c.bg) for y, x, c in session.cells()
                 if y >= from_row and (c.fg, c.bg) != (colour, "black")]
        self.assertEqual(wrong[:5], [], session.text())

    @staticmethod
    def wait_for_shell(session):
        """Waits until the shell's prompt stands on the cursor's row again."""
        session.wait_for(lambda s: s.lines()[s.screen.cursor.y].startswith("READY>"))

    def assert_terminal_as_found(self, session):
        """Back at the shell: main screen, no painted cell, no reverse video, the title
        and the input mode as they were."""
        self.wait_for_shell(session)
        session.settle()
        self.assertIsNone(session.screen.main)
        self.assertNotIn(pyte.modes.DECSCNM, session.screen.mode)
        painted = [(y, x) for y, x, c in session.cells() if (c.fg, c.bg) != ("default", "default")]
        self.assertEqual(painted, [], session.text())
        self.assertEqual(session.screen.title, "shell")
        # The shell computes the marker, so that the echoed command never shows it.
        ShellScreen.checks += 1
        n = ShellScreen.checks
        session.send(b"stty -g > after; cmp -s before after && echo same-$((%d+1))\n" % (n - 1))
        session.wait_for("same-%d" % n)
        self.wait_for_shell(session)


def wait_until(test, patience, failure):
    """What `test()` returns once it is true, tried again every 50 ms; after `patience`
    seconds an AssertionError that says `failure` (a text, or a function giving one)."""
    deadline = time.monotonic() + patience
    while True:
        result = test()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(failure() if callable(failure) else failure)
        time.sleep(0.05)


class Tmux:
    """A shell in tmux, a real terminal emulator, for the tests of what a person sees. Unlike
pyte, tmux re-wraps the main screen's lines when the window is resized and wraps a
character of two cells that does not fit at the end of a row to the next row, as GNOME
Terminal, kitty and Windows Terminal do; and its ESC [ ? 1049 l does nothing off the
alternate screen. Each Tmux has a server of its own (its socket in the test's folder),
driven with send-keys and read with capture-pane and display-message."""

    def __init__(self, folder, columns=80, rows=16, shell=BASH, **extra_env):
        self.folder = folder
        self.socket = os.path.join(folder.path, ".tmux-socket")
        # The shell's own variables are given on its command line: tmux starts it with
        # the server's environment, and TERM is tmux's own.
        variables = shell_variables(**extra_env)
        command = " ".join(["exec", "env"] + ["'%s=%s'" % item for item in variables.items()] +
                           ["'%s'" % arg for arg in shell])
        self._environment = env()
        self.tmux("new-session", "-d", "-c", folder.path, "-x", str(columns), "-y", str(rows),
                  command)
        with self.closed_on_failure():
            self.tmux("set-option", "-g", "history-limit", "5000")
            self.wait_for(lambda: self.screen(joined=True).rstrip().endswith(PROMPT.rstrip()))

    @contextlib.contextmanager
    def closed_on_failure(self):
        """Ends the server where what follows fails, before a `with` could end it."""
        try:
            yield
        except BaseException:
            self.close()
            raise

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket, *args],
                                capture_output=True, env=self._environment, timeout=20)
        if result.returncode != 0:
            raise AssertionError("tmux %s: %s" % (args[0], result.stderr.decode()))
        return result.stdout.decode()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Typing.
    def keys(self, *names):
        """Keys by tmux's names: Enter, C-c, C-z, Home, Escape, ..."""
        self.tmux("send-keys", *names)

    def text(self, text):
        """Text typed literally, as one burst."""
        self.tmux("send-keys", "-l", text)

    def type(self, line):
        self.text(line)
        self.keys("Enter")

    # Reading.
    def screen(self, joined=False, colours=False):
        """The visible rows; with `joined` each wrapped line in one piece."""
        args = ["capture-pane", "-p"] + (["-J"] if joined else []) + (["-e"] if colours else [])
        return self.tmux(*args)

    def everything(self, joined=True, colours=False):
        """The scrollback and the visible rows, as lines."""
        args = ["capture-pane", "-p", "-S", "-", "-E", "-"] + (["-J"] if joined else []) + \
            (["-e"] if colours else [])
        lines = self.tmux(*args).split("\n")
        while lines and lines[-1] == "":
            lines.pop()
        return lines

    def value(self, name):
        return self.tmux("display-message", "-p", "#{%s}" % name).strip()

    def alternate(self):
        return self.value("alternate_on") == "1"

    def cursor(self):
        return int(self.value("cursor_x")), int(self.value("cursor_y"))

    def resize(self, columns, rows=16):
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))

    def wait_for(self, test, timeout=30, what=None):
        """Waits until `test()` holds (or, given text, until the screen shows it)."""
        if isinstance(test, str):
            text = test
            test = lambda: text in self.screen(joined=True)  # noqa: E731

        def held():
            try:
                return test()
            except AssertionError:
                return False

        def failure():
            try:
                shown = self.screen()
            except AssertionError as gone:  # the shell has ended, and tmux with it
                shown = str(gone)
            return "never held: %s\n%s" % (what or test, shown)
        wait_until(held, timeout, failure)

    def holds(self, check, timeout=10):
        """Waits until `check()` (which asserts) passes; its own failure otherwise."""
        try:
            self.wait_for(lambda: check() or True, timeout)
        except AssertionError:
            check()
            raise

    def at_shell(self):
        """The shell's prompt on the cursor's row, the main screen shown."""
        if self.alternate():
            return False
        lines = [line for line in self.screen(joined=True).split("\n") if line.strip()]
        return bool(lines) and lines[-1].rstrip() == "READY>"

    def wait_for_shell(self, timeout=15):
        self.wait_for(self.at_shell, timeout, "the shell's prompt")

    def program_pid(self):
        """The pid of the program started from the shell (a descendant of the pane's)."""
        found = program_processes(below=int(self.value("pane_pid")))
        return found[0].pid if found else None


SHELL_LINES = ["SHELL-LINE-%02d" % n for n in (1, 2, 3)]
TARGET_PROMPT = "Ile pytań z rzędu ma być poprawnie ?:"


def summary(target, right, wrong, time_words=r"[0-9]+ sekund[ay]?"):
    """The summary's lines as patterns."""
    return [re.escape(line) for line in (
        "", "Odpowiedziałeś poprawnie na %d pytań z rzędu" % target,
        "Prawidłowych odpowiedzi: %d" % right, "Błędnych odpowiedzi: %d" % wrong)] + \
        ["Czas: " + time_words]


class TmuxShell:
    """A shell in tmux around the program, and the checks that the program left the
    user's screen as it found it: the shell's lines there, what lasts written below
    them."""

    def shell(self, folder, columns, rows=16, **extra_env):
        """A shell in tmux whose output is recorded (pipe-pane) from the start. Its first
        lines are not an exact number of rows at any width the tests use: tmux joins a
        row that text filled exactly with the row below when it re-wraps."""
        t = Tmux(folder, columns, rows, **extra_env)
        with t.closed_on_failure():
            t.recording = os.path.join(folder.path, "pane.bytes")
            t.tmux("pipe-pane", "-o", "cat >> %s" % shlex.quote(t.recording))
            t.type("stty -g > before; printf 'SHELL-LINE-%02d\\n' 1 2 3     ")
            t.wait_for(lambda: "SHELL-LINE-03\nREADY>" in t.screen(joined=True))
        return t

    def start(self, t, command=None, shown="?:"):
        t.type(command or config.command)
        t.wait_for(lambda: t.alternate() and shown in t.screen(joined=True))

    def recorded(self, t, start=0):
        with open(t.recording, "rb") as f:
            return f.read()[start:]

    def assert_shell_lines(self, lines):
        """The shell's lines, each once, in order. (Joined up first: at a few columns tmux
        may split a wrapped line where its scrollback meets the window.)"""
        everything = "".join(lines)
        self.assertIn("".join(SHELL_LINES), everything, lines)
        self.assertEqual(everything.count("SHELL-LINE-0"), 3, lines)

    def assert_left_as_found(self, t, transcript=(), after=None):
        """Back at the shell on the main screen: the shell's lines all there once, no
        coloured cell, the input mode as it was. After the hand-back the program wrote
        exactly the lines `transcript` (patterns, each ended by a line end), and they
        stand below the last command line that holds `after` (the one that started the
        drill, unless given)."""
        t.wait_for_shell()
        lines = [line.rstrip() for line in t.everything()]
        self.assert_shell_lines(lines)
        self.assertNotIn("\x1b[", "\n".join(t.everything(colours=True)))
        # What was written after the last hand-back, up to the shell's next prompt.
        written = self.recorded(t)
        back = written.rindex(b"\x1b[?1049l\x1b[0m\x1b[23;0t") + 19
        kept = written[back:].decode().replace("\x1b[?2004h", "").split("READY> ")[0]
        kept = kept.replace("\r\n", "\n")
        pattern = "".join(line + " *\n" for line in transcript)
        self.assertRegex(kept.rstrip("\n") if not transcript else kept, "^" + pattern + "$")
        # On the screen, below the command (tmux may join a row that text filled
        # exactly with an empty row below it, so empty lines are left out here).
        command = max(i for i, line in enumerate(lines)
                      if line.startswith("READY>") and (after or config.command) in line)
        end = next(i for i in range(command + 1, len(lines)) if lines[i].startswith("READY>"))
        below = [line for line in lines[command + 1:end] if line]
        if after:  # the shell's fg shows the job's command first
            self.assertEqual(below[:1], [config.command], lines)
            below = below[1:]
        expected = [line for line in transcript if line]
        self.assertEqual(len(below), len(expected), lines)
        for line, pattern in zip(below, expected):
            self.assertRegex(line, "^" + pattern + "$", lines)
        t.type("stty -g | cmp -s - before && echo same-$((6*7))")
        t.wait_for("same-42")
