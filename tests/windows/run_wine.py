#!/usr/bin/python3
"""Runs kestrino.exe under Wine with input from a pipe. Wine's environment (WINEPREFIX,
WINEDEBUG) comes from the caller.

Usage: run_wine.py kestrino.exe [TEST ...]
       run_wine.py --list
"""
import os
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import runner  # noqa: E402
import scripted_drill  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness as terminal  # noqa: E402

PROGRAM = None


def run(dane, script):
    """Runs the program in a fresh folder; returns its status, output and dane.txt after."""
    folder = tempfile.mkdtemp(prefix="kestrino-wine-")
    path = os.path.join(folder, "dane.txt")
    try:
        if dane is not None:
            with open(path, "wb") as f:
                f.write(dane)
        result = subprocess.run(["wine", PROGRAM], cwd=folder, input=script,
                                capture_output=True, timeout=120)
        after = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                after = f.read()
        return result.returncode, result.stdout, after
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_into_open_pipe(script):
    """Runs the program on a dane.txt of "kot" with `script` written into its input and
    the pipe left open; its status (None if it still waits for more after two minutes,
    Wine beside every other suite being slow) and its output."""
    folder = tempfile.mkdtemp(prefix="kestrino-wine-")
    try:
        with open(os.path.join(folder, "dane.txt"), "wb") as f:
            f.write(b"kot")
        child = subprocess.Popen(["wine", PROGRAM], cwd=folder, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        child.stdin.write(script)
        child.stdin.flush()
        try:
            status = child.wait(timeout=120)
        except subprocess.TimeoutExpired:
            status = None
        finally:
            child.kill()
            child.stdin.close()
        return status, child.stdout.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def beside(folder):
    """The program copied into `folder`, as a user puts it beside dane.txt; its name
    there, for cmd, which then meets no path of the checkout (blanks, quotes, length)."""
    shutil.copy(PROGRAM, os.path.join(folder, "kestrino.exe"))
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
        # and an answer piped in as code page 852 matches a UTF-8 line of the file.
        zolw = "żółw".encode("cp852")
        for name, (dane, _) in saved_as("żółw").items():
            with self.subTest(file=name):
                status, out, _ = run(dane, b"1\r\n" + zolw + b"\r\nk")
                self.assertEqual(status, 0)
                self.assertIn(b"\r\n" + zolw + b": \r\nDobrze!", out)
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
        folder = tempfile.mkdtemp(prefix="kestrino-wine-")
        try:
            with open(os.path.join(folder, "dane.txt"), "wb") as f:
                f.write(b"kot")
            with open("/dev/full", "wb") as full:
                result = subprocess.run(["wine", PROGRAM], cwd=folder, input=b"1\r\nkot\r\nk",
                                        stdout=full, stderr=subprocess.DEVNULL, timeout=120)
            self.assertEqual(result.returncode, 4)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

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

    def session(self, dane, lang="pl_PL.UTF-8", code_page=None):
        folder = tempfile.mkdtemp(prefix="kestrino-wine-")
        self.addCleanup(shutil.rmtree, folder, True)
        if dane is not None:
            with open(os.path.join(folder, "dane.txt"), "wb") as f:
                f.write(dane)
        env = dict(os.environ, LANG=lang, LC_ALL=lang, TERM="xterm")
        argv = ["wine", PROGRAM]
        if code_page is not None:
            argv = ["wine", "cmd", "/c", "chcp %d >nul & %s" % (code_page, beside(folder))]
        session = terminal.Session(argv, folder, env, rows=25, columns=80)
        session.patience = 60  # Wine's console beside every other suite can lag that long
        self.addCleanup(lambda: session.child.isalive() and session.child.terminate(force=True))
        send = session.send

        def send_when_raw(data):
            # Wine's console puts its terminal in raw mode itself; a key typed before
            # that would have its CR turned into a LF, which no Windows line ends at.
            deadline = time.monotonic() + 30
            while termios.tcgetattr(session.child.child_fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    raise AssertionError("Wine's console never took its terminal")
                time.sleep(0.05)
            send(data)
        session.send = send_when_raw
        return session

    def test_messages_show_polish_letters(self):
        s = self.session(None)
        s.wait_for("BŁĄD: Nie znaleziono dane.txt", timeout=120)
        s.wait_for("Sprawdź, czy plik i program znajdują się w tym samym folderze")
        s.send(b"k")
        s.finish()

    def drill(self, s, word, listed, key_prompt=None):
        """A target of 1, a wrong answer, then `word` typed: the question, the listing
        of `listed` lines and the summary as they show, in their colours, and the
        closing wait's `key_prompt` if given (on a loaded machine "pause" may show it
        some seconds after the summary)."""
        s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
        self.assertEqual(s.screen.title, "Kestrino 1.4 by Ravelbock")
        s.send(b"1\r")
        s.wait_for("\n%s:" % word)
        s.send(b"x\r")
        s.wait_for(lambda s: s.text().count(" - ") == listed)
        self.assertIn("Źle! Prawidłowe odpowiedzi:", s.text())
        self.assertEqual([line for line in s.lines() if line.startswith(" - ")], [" - " + word] * listed)
        self.assertEqual(colour_of(s, "Źle!"), terminal.CELL_RED)
        s.wait_for(lambda s: "Źle!" not in s.text())
        s.wait_for("\n%s:" % word)
        s.send(word.encode() + b"\r")
        s.wait_for("Błędnych odpowiedzi: 1")
        self.assertIn("Odpowiedziałeś poprawnie na 1 pytań z rzędu", s.text())
        self.assertEqual(colour_of(s, "Błędnych"), terminal.CELL_YELLOW)
        if key_prompt:
            s.wait_for(key_prompt)
        # The closing wait holds until a key comes.
        s.settle(1)
        self.assertTrue(s.child.isalive(), s.text())
        s.send(b"k")

    def console_table(self, lang, code_page=None, key_prompt=None):
        for name, (dane, listed) in saved_as("żółw").items():
            with self.subTest(file=name):
                s = self.session(dane, lang, code_page)
                self.drill(s, "żółw", listed, key_prompt)
                s.finish()

    def test_polish_console_code_page_852(self):
        self.console_table("pl_PL.UTF-8")

    def test_english_console_code_page_437(self):
        self.console_table("en_US.UTF-8", key_prompt="Press any key to continue...")

    def test_utf8_console_code_page_65001(self):
        self.console_table("en_US.UTF-8", code_page=65001)

    def test_central_european_console_code_page_1250(self):
        self.console_table("pl_PL.UTF-8", code_page=1250)

    def test_control_characters_in_words_are_shown_as_text(self):
        # A CR, a backspace and a bell inside a word: shown in caret form, nothing moves,
        # nothing is erased.
        s = self.session(b"ko\rXY\x08Z\x07t")
        s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
        s.send(b"1\r")
        s.wait_for("\nko^MXY^HZ^Gt:")
        s.send(b"x\r")
        s.wait_for(lambda s: s.text().count(" - ") == 2)
        self.assertEqual([line for line in s.lines() if line.startswith(" - ")], [" - ko^MXY^HZ^Gt"] * 2)
        s.child.terminate(force=True)

    def test_an_answer_whose_read_splits_a_character(self):
        # The console hands a long line over in reads of 1024 UTF-16 units: the 1024th is
        # the first half of a character outside the Basic Multilingual Plane, which must
        # join the second half that the next read brings.
        word = "a" * 1023 + "\U00020000"
        s = self.session((word + "," + word).encode(), "en_US.UTF-8")
        s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
        s.send(b"1\r")
        s.wait_for("aaaa")
        s.send(word.encode() + b"\r")
        s.wait_for("Błędnych odpowiedzi: 0")
        s.send(b"k")
        s.finish()

    def test_one_stream_redirected_from_the_console(self):
        # Only the output to a file: the console takes the typed answers as ever, and the
        # file gets the dialogue in code page 852. Only the input from a file: the
        # console shows the dialogue, its Polish letters right.
        for redirected in ("output", "input"):
            with self.subTest(redirected=redirected):
                folder = tempfile.mkdtemp(prefix="kestrino-wine-")
                self.addCleanup(shutil.rmtree, folder, True)
                with open(os.path.join(folder, "dane.txt"), "wb") as f:
                    f.write(b"kot")
                with open(os.path.join(folder, "in.txt"), "wb") as f:
                    f.write(b"1\r\nkot\r\nk")
                argv = ["wine", "cmd", "/c", "%s %s" % (
                    beside(folder), "> out.txt" if redirected == "output" else "< in.txt")]
                env = dict(os.environ, LANG="pl_PL.UTF-8", LC_ALL="pl_PL.UTF-8", TERM="xterm")
                s = terminal.Session(argv, folder, env, rows=25, columns=80)
                s.patience = 60
                self.addCleanup(lambda: s.child.isalive() and s.child.terminate(force=True))
                if redirected == "output":
                    # Typed ahead, once Wine's console has its terminal: nothing shows on
                    # the console to answer to.
                    deadline = time.monotonic() + 60
                    while s.child.isalive() and termios.tcgetattr(s.child.child_fd)[3] & termios.ICANON:
                        self.assertLess(time.monotonic(), deadline, "Wine's console never came")
                        time.sleep(0.05)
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
                s = self.session("кот,кот".encode(), "en_US.UTF-8", code_page)
                self.drill(s, "кот", 2)
                s.finish()


def colour_of(s, text):
    """The foreground colour of the first cell of `text` on the screen."""
    for y, line in enumerate(s.lines()):
        x = line.find(text)
        if x >= 0:
            return s.screen.buffer[y][x].fg
    raise AssertionError("%r is not on the screen:\n%s" % (text, s.text()))


if __name__ == "__main__":
    if sys.argv[1:2] != ["--list"]:
        PROGRAM = os.path.abspath(sys.argv.pop(1))
    runner.main(sys.argv[1:] if len(sys.argv) > 1 and sys.argv[1] != "--list" else ["__main__"])
