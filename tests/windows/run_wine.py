#!/usr/bin/python3
"""Runs kestrino.exe under Wine, through the end-to-end harness: with input from a pipe,
and in Wine's console shown in a pseudo-terminal. Wine's environment (WINEPREFIX,
WINEDEBUG) comes from the caller.

Usage: run_wine.py kestrino.exe [TEST ...]
       run_wine.py --list
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, ".."), os.path.join(here, "..", "e2e")]
import runner  # noqa: E402
import scripted_drill  # noqa: E402
from harness import (CELL_RED, CELL_YELLOW, Folder, Session, config, env, program_argv, run_piped,  # noqa: E402
                     wait_until)


def failed_to_start(errors):
    """Wine now and then fails to start a process at all: kestrino.exe, Wine's console
    that shows it, or the cmd of one of its console commands (title, color, cls, pause).
    Under load, a new wineserver beside other suites, it cannot open the program; and now
    and then a new process finds the address at which Wine maps the data it shares with
    every process already taken (Debian's Wine has no preloader to reserve it), and ends
    at once: the console shows nothing, and the program ends with status 1 where that
    was its own process, or 4 where it was its console's. That is Wine's, not the
    program's; a run whose standard error (`errors`) shows it is started again, one that
    fails in any other way fails."""
    return (b"wine: failed to open" in errors and b"c0000135" in errors
            or b"failed to map the shared user data" in errors)


def started_again(attempt):
    """Calls `attempt`, which returns (result, Wine's standard error), again while that
    shows that Wine failed to start a process, three times at most; the last result."""
    for tries_left in (2, 1, 0):
        result, output = attempt()
        sys.stderr.buffer.write(output)  # Wine's own messages, for the log
        if not tries_left or not failed_to_start(output):
            return result
        print("Wine failed to start a process; started again", file=sys.stderr)


def run(dane, script):
    """Runs the program in a fresh folder; returns its status, output and dane.txt after."""
    with Folder(dane) as folder:
        def attempt():
            status, out, err = run_piped(folder, script, timeout=120)
            return (status, out), err
        status, out = started_again(attempt)
        after = folder.snapshot()
        return status, out, after and after[0]


def run_into_open_pipe(script):
    """Runs the program on a dane.txt of "kot" with `script` written into its input and
    the pipe left open; its status (None if it still waits for more after two minutes,
    Wine beside every other suite being slow) and its output."""
    with Folder(b"kot") as folder:
        def attempt():
            with tempfile.TemporaryFile() as errors:
                child = subprocess.Popen(program_argv(), cwd=folder.path, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=errors, env=env())
                child.stdin.write(script)
                child.stdin.flush()
                try:
                    status = child.wait(timeout=120)
                except subprocess.TimeoutExpired:
                    status = None
                finally:
                    child.kill()
                    child.stdin.close()
                errors.seek(0)
                return (status, child.stdout.read()), errors.read()
        return started_again(attempt)


def beside(folder):
    """The program copied into `folder`, as a user puts it beside dane.txt; its name
    there, for cmd, which then meets no path of the checkout (blanks, quotes, length)."""
    shutil.copy(config.program, os.path.join(folder, "kestrino.exe"))
    return "kestrino.exe"


def cp852(text):
    return text.replace("\n", "\r\n").encode("cp852")


class Wine(unittest.TestCase):
    def test_missing_file(self):
        status, out, _ = run(None, b"k")
        self.assertEqual(status, 1)
        expected = cp852("\nBŁĄD: Nie znaleziono dane.txt\n"
                         "Sprawdź, czy plik i program znajdują się w tym samym folderze\n\n")
        self.assertTrue(out.startswith(expected), out)

    def test_scripted_drill(self):
        status, out, after = run(scripted_drill.DANE, scripted_drill.SCRIPT + b"k")
        self.assertEqual(status, 0)
        text = out.decode("cp852").replace("\r\n", "\n")
        before = scripted_drill.BEFORE_TIME
        self.assertEqual(text[:len(before)], before)
        self.assertTrue(scripted_drill.TIME.match(text[len(before):]), text)
        self.assertEqual(after, scripted_drill.DANE)

    def test_words_come_out_and_answers_go_in_as_code_page_852(self):
        # Redirected, the dialogue is code page 852 bytes whatever the file's encoding,
        # and an answer piped in as code page 852 matches a UTF-8 line of the file: in
        # every form of the file, and as a line of 3000 box-drawing bytes (0xB0), three
        # bytes each in UTF-8, longer than one read of the pipe.
        boxes = "░" * 3000
        cases = [(name, "żółw", dane) for name, (dane, _) in saved_as("żółw").items()]
        cases.append(("UTF-8 (Notepad)", boxes, (boxes + "," + boxes).encode()))
        for name, word, dane in cases:
            with self.subTest(file=name, letters=len(word)):
                answer = word.encode("cp852")
                status, out, _ = run(dane, b"1\r\n" + answer + b"\r\nk")
                self.assertEqual(status, 0, out[-300:])
                self.assertIn(b"\r\n" + answer + b": \r\nDobrze!", out)
        # A character code page 852 lacks is written as '?'; "???" typed is not that word.
        status, out, _ = run("кот".encode(), b"1\r\n???\r\n")
        self.assertEqual(status, 2)
        self.assertIn(cp852("\n???: \nŹle! Prawidłowe odpowiedzi:\n - ???\n - ???\n"), out)

    def test_closing_key_written_with_the_answers_into_an_open_pipe(self):
        # Everything in one write, the pipe left open: the answers are read line by line
        # and the key after them is left for "pause", which takes it.
        status, out = run_into_open_pipe(b"1\r\nkot\r\nk")
        self.assertEqual(status, 0)
        self.assertIn("Prawidłowych odpowiedzi: 1".encode("cp852"), out)

    def test_0x1a_ends_redirected_input_with_the_pipe_still_open(self):
        # The byte 0x1A ends the input as soon as it is read, as text mode has it: the
        # program must not wait for a line feed, nor for the writer to close the pipe.
        status, out = run_into_open_pipe(b"2\r\nkot\x1a")
        self.assertEqual(status, 2)
        self.assertTrue(out.endswith(b": \r\n"), out)

    def test_write_error_ends_with_status_4(self):
        with Folder(b"kot") as folder:
            def attempt():
                with open("/dev/full", "wb") as full:
                    status, _, err = run_piped(folder, b"1\r\nkot\r\nk", timeout=120, output=full)
                return status, err
            self.assertEqual(started_again(attempt), 4)

    def end_of_input(self, scripts):
        for script in scripts:
            status, out, _ = run(b"kot", script)
            self.assertEqual(status, 2, script)
            self.assertTrue(out.endswith(b": \r\n"), out)

    def test_end_of_input_at_the_target(self):
        self.end_of_input((b"", b"0\r\n"))

    def test_end_of_input_at_a_question(self):
        self.end_of_input((b"3\r\nkot\r\n", b"1\r\n\x1a"))


# dane.txt as people save it: each holds the word `w` on both sides, so that it is the
# question whatever is drawn, and every line of the listing after a wrong answer is `w`.
def saved_as(w):
    pair = w + "," + w
    return {
        "code page 852": (pair.encode("cp852"), 2),
        "UTF-8 (Notepad)": (pair.encode(), 2),
        "UTF-8 with a BOM": (b"\xef\xbb\xbf" + pair.encode(), 2),
        "mixed": (pair.encode("cp852") + b"\r\n" + pair.encode(), 4),
        "code page 1250 (Notepad's ANSI)": (pair.encode("cp1250"), 2),
        "UTF-16 LE (Notepad's Unicode)": (b"\xff\xfe" + pair.encode("utf-16-le"), 2),
    }


class WineConsole(unittest.TestCase):
    """kestrino.exe in Wine's own console, shown in a pseudo-terminal: Wine renders what
    the program writes in the locale's UTF-8, as a Windows console window would show it,
    and turns the keys typed into the console's input. The console's code page comes
    from the locale (852 for Polish, 437 for English) or from chcp."""

    # What "pause" shows in each locale: the program waits for its key from then on.
    pause_prompt = {"pl_PL.UTF-8": "Naciśnij jakikolwiek klawisz, aby kontynuować...",
                    "en_US.UTF-8": "Press any key to continue..."}

    def setUp(self):
        self.sessions = []

    def row_started_again(self, row):
        """Runs `row`, whose sessions come from `session`, again where it failed and one
        of them shows that Wine failed to start a program (see failed_to_start)."""
        for tries_left in (2, 1, 0):
            self.sessions = []
            try:
                return row()
            except Exception:
                for s in self.sessions:
                    sys.stderr.write(what_ended(s))
                if not tries_left or not any(failed_to_start(errors(s)) for s in self.sessions):
                    raise
                print("Wine failed to start a process; started again", file=sys.stderr)

    def started(self, session):
        """A session just started, kept for row_started_again and ended at the end."""
        session.patience = 60  # Wine's console beside every other suite can lag that long
        self.addCleanup(lambda: session.child.isalive() and session.child.terminate(force=True))
        self.sessions.append(session)
        return session

    def session(self, dane, lang="pl_PL.UTF-8", code_page=None):
        folder = self.enterContext(Folder(dane))
        argv = program_argv()
        if code_page is not None:
            argv = in_cmd(folder.path, "kestrino.exe", code_page)
        session = self.started(in_console(argv, folder.path, lang))
        session.pause_prompt = self.pause_prompt[lang]
        send = session.send

        def send_when_raw(data):
            # Wine's console puts its terminal in raw mode itself; a key typed before
            # that would have its CR turned into a LF, which no Windows line ends at.
            wait_until(lambda: not line_input(session), session.patience,
                       "Wine's console never took its terminal")
            send(data)
        session.send = send_when_raw
        return session

    def test_messages_show_polish_letters(self):
        def row():
            s = self.session(None)
            s.wait_for("BŁĄD: Nie znaleziono dane.txt", timeout=120)
            s.wait_for("Sprawdź, czy plik i program znajdują się w tym samym folderze")
            s.wait_for(s.pause_prompt)
            s.send(b"k")
            self.assertEqual(s.finish(), 1)
        self.row_started_again(row)

    def drill(self, s, word, listed):
        """A target of 1, a wrong answer, then `word` typed: the question, the listing
        of `listed` lines and the summary as they show, in their colours, and the
        closing wait, once "pause" shows its prompt (on a loaded machine some seconds
        after the summary)."""
        s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
        # Wine's console may pass the title on to its terminal after the text that came
        # later; the program, waiting at the prompt, shows nothing else meanwhile.
        title = "Kestrino 1.4 by Ravelbock"
        try:
            s.wait_for(lambda s: s.screen.title == title)
        except AssertionError:
            self.assertEqual(s.screen.title, title)  # says which title showed instead
        s.send(b"1\r")
        s.wait_for("\n%s:" % word)
        s.send(b"x\r")
        s.wait_for(lambda s: s.text().count(" - ") == listed)
        self.assertIn("Źle! Prawidłowe odpowiedzi:", s.text())
        self.assertEqual([line for line in s.lines() if line.startswith(" - ")], [" - " + word] * listed)
        wait_for_colour(s, "Źle!", CELL_RED)
        s.wait_for(lambda s: "Źle!" not in s.text())
        s.wait_for("\n%s:" % word)
        s.send(word.encode() + b"\r")
        s.wait_for("Błędnych odpowiedzi: 1")
        self.assertIn("Odpowiedziałeś poprawnie na 1 pytań z rzędu", s.text())
        wait_for_colour(s, "Błędnych", CELL_YELLOW)
        s.wait_for(s.pause_prompt)
        # The closing wait holds until a key comes: no key of the answers is left for it.
        s.settle(1)
        self.assertTrue(s.child.isalive(), s.text())
        s.send(b"k")

    def console_table(self, lang, code_page=None):
        for name, (dane, listed) in saved_as("żółw").items():
            with self.subTest(file=name):
                self.row_started_again(lambda: self.drill_to_the_end(
                    self.session(dane, lang, code_page), "żółw", listed))

    def drill_to_the_end(self, s, word, listed):
        self.drill(s, word, listed)
        self.assertEqual(s.finish(), 0)

    def test_polish_console_code_page_852(self):
        self.console_table("pl_PL.UTF-8")

    def test_english_console_code_page_437(self):
        self.console_table("en_US.UTF-8")

    def test_utf8_console_code_page_65001(self):
        self.console_table("en_US.UTF-8", code_page=65001)

    def test_central_european_console_code_page_1250(self):
        self.console_table("pl_PL.UTF-8", code_page=1250)

    def test_small_notepad_files_at_code_pages_852_and_1250(self):
        # A learner's first Notepad file: one line in code page 1250, whose 852 reading
        # holds letters but no word, shown and answered as written at either code page.
        for code_page in (None, 1250):
            for word in ("ręka", "gęś"):
                with self.subTest(code_page=code_page or 852, word=word):
                    dane = (word + "," + word).encode("cp1250")
                    self.row_started_again(lambda: self.drill_to_the_end(
                        self.session(dane, "pl_PL.UTF-8", code_page), word, 2))

    def test_control_characters_in_words_are_shown_as_text(self):
        # A CR, a backspace and a bell inside a word: shown in caret form, nothing moves,
        # nothing is erased.
        def row():
            s = self.session(b"ko\rXY\x08Z\x07t")
            s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
            s.send(b"1\r")
            s.wait_for("\nko^MXY^HZ^Gt:")
            s.send(b"x\r")
            s.wait_for(lambda s: s.text().count(" - ") == 2)
            self.assertEqual([line for line in s.lines() if line.startswith(" - ")], [" - ko^MXY^HZ^Gt"] * 2)
            s.child.terminate(force=True)
        self.row_started_again(row)

    def test_an_answer_whose_read_splits_a_character(self):
        # The console hands a long line over in reads of 1024 UTF-16 units: the 1024th is
        # the first half of a character outside the Basic Multilingual Plane, which must
        # join the second half that the next read brings.
        word = "a" * 1023 + "\U00020000"

        def row():
            s = self.session((word + "," + word).encode(), "en_US.UTF-8")
            s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
            s.send(b"1\r")
            s.wait_for("aaaa")
            s.send(word.encode() + b"\r")
            s.wait_for("Błędnych odpowiedzi: 0")
            s.wait_for(s.pause_prompt)
            s.send(b"k")
            self.assertEqual(s.finish(), 0)
        self.row_started_again(row)

    def test_one_stream_redirected_from_the_console(self):
        # Only the output to a file: the console takes the typed answers as ever, and the
        # file gets the dialogue in code page 852. Only the input from a file: the
        # console shows the dialogue, its Polish letters right.
        for redirected in ("output", "input"):
            with self.subTest(redirected=redirected):
                folder = self.enterContext(Folder(b"kot"))
                with open(os.path.join(folder.path, "in.txt"), "wb") as f:
                    f.write(b"1\r\nkot\r\nk")
                argv = in_cmd(folder.path, "kestrino.exe " +
                              ("> out.txt" if redirected == "output" else "< in.txt"))
                self.row_started_again(lambda: self.one_stream_redirected(
                    redirected, folder.path, in_console(argv, folder.path, "pl_PL.UTF-8")))

    def one_stream_redirected(self, redirected, folder, s):
        self.started(s)
        if redirected == "output":
            # Typed ahead, once Wine's console has its terminal: nothing shows on
            # the console to answer to.
            wait_until(lambda: not s.child.isalive() or not line_input(s), 60,
                       "Wine's console never came")
            if s.child.isalive():  # one that ended at once fails below, by its status
                s.send(b"1\rkot\rk")
        else:
            s.wait_for("Błędnych odpowiedzi: 0", timeout=120)
            self.assertIn("Odpowiedziałeś poprawnie na 1 pytań z rzędu", s.text())
        self.assertEqual(s.finish(), 0, s.text())
        if redirected == "output":
            with open(os.path.join(folder, "out.txt"), "rb") as f:
                out = f.read().decode("cp852")
            self.assertIn("Ile pytań z rzędu ma być poprawnie ?: ", out)
            self.assertIn("Prawidłowych odpowiedzi: 1\r\n", out)

    def test_word_code_page_852_lacks(self):
        # A Cyrillic word from a UTF-8 file, shown and typed on an English console and on
        # a Central European ANSI one.
        for code_page in (None, 1250):
            with self.subTest(code_page=code_page or 437):
                self.row_started_again(lambda: self.drill_to_the_end(
                    self.session("кот,кот".encode(), "en_US.UTF-8", code_page), "кот", 2))


def in_console(argv, folder, lang):
    """`argv` (Wine and what it runs) in Wine's console in a pseudo-terminal of 25 rows by
    80 columns, its working directory `folder`. Wine's standard error, and with it that of
    every program it runs, goes to the file `wine.err` there, apart from the screen."""
    wrapped = ["sh", "-c", 'exec "$@" 2>wine.err', "sh", *argv]
    session = Session(wrapped, folder, env(LANG=lang, LC_ALL=lang, TERM="xterm"), rows=25, columns=80)
    session.folder, session.argv = folder, argv
    return session


def in_cmd(folder, command, code_page=None):
    """Wine's cmd running `command`, which starts kestrino.exe (copied into `folder`
    beside dane.txt, see beside), from a batch file there, after chcp `code_page` if
    given. The batch file notes in `cmd.log` when cmd comes to the command and the status
    the program ended with, and ends cmd with that status."""
    beside(folder)
    lines = ["@echo off"] + (["chcp %d >nul" % code_page] if code_page else []) + [
        ">>cmd.log echo cmd starts the program", command,
        ">>cmd.log echo the program ended with status %errorlevel%", "exit %errorlevel%"]
    with open(os.path.join(folder, "run.bat"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    return ["wine", "cmd", "/c", "run.bat"]


def errors(session):
    """What Wine and the programs it ran have written to standard error so far."""
    try:
        with open(os.path.join(session.folder, "wine.err"), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def what_ended(session):
    """For a failure's log: whether Wine has ended and with what status, what cmd noted
    of the program, Wine's standard error and the last bytes the terminal got."""
    child = session.child
    try:  # one that is ending gets a moment to end
        wait_until(lambda: not child.isalive(), 5, "")
    except AssertionError:
        pass
    if child.isalive():
        wine = "still running"
    elif child.signalstatus is not None:
        wine = "ended by signal %d" % child.signalstatus
    else:
        wine = "ended with status %d" % child.exitstatus
    try:
        with open(os.path.join(session.folder, "cmd.log"), "rb") as f:
            noted = "; ".join(f.read().decode("cp1250", "replace").split("\r\n")).strip("; ")
    except FileNotFoundError:
        noted = None
    report = ["-- Wine (%s): %s" % (" ".join(session.argv), wine)]
    if "run.bat" in session.argv:  # cmd's status is Wine's
        report.append("-- cmd.log: " + (noted or "none: cmd never came to the program's line"))
    report.append("-- Wine's standard error: %r" % errors(session))
    # What Wine's console wrote after the first of its processes had ended.
    late = b""
    while not child.closed and select.select([child.child_fd], [], [], 1)[0]:
        try:
            data = os.read(child.child_fd, 65536)
        except OSError:
            break
        if not data:
            break
        late += data
    report.append("-- the terminal's last bytes: %r; after them: %r" % (session.raw[-800:], late[-800:]))
    return "\n".join(report) + "\n"


def line_input(session):
    """Whether the terminal is still in its line input (not yet taken by Wine's console)."""
    return termios.tcgetattr(session.child.child_fd)[3] & termios.ICANON


def wait_for_colour(s, text, colour):
    """Waits until the first cell of `text` shows in `colour`: the console paints the
    window in a command of its own ("color") and the text after it. Fails with the
    colours it showed in and the bytes that painted it."""
    seen = []

    def shown(s):
        for y, line in enumerate(s.lines()):
            x = line.find(text)
            if x >= 0:
                if not seen or seen[-1] != s.screen.buffer[y][x].fg:
                    seen.append(s.screen.buffer[y][x].fg)
                return seen[-1] == colour
        return False
    try:
        s.wait_for(shown)
    except AssertionError:
        at = s.raw.find(text.encode())
        raise AssertionError("%r showed in %s, never in %s; the bytes before it: %r" % (
            text, seen, colour, s.raw[max(at - 600, 0):at + 40])) from None


if __name__ == "__main__":
    if sys.argv[1:2] != ["--list"]:
        config.program = os.path.abspath(sys.argv.pop(1))
        config.launcher = ["wine"]
        config.inherit = True
    runner.main(sys.argv[1:] if len(sys.argv) > 1 and sys.argv[1] != "--list" else ["__main__"])
