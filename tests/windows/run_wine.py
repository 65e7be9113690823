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

    def test_code_page_852_answers_match_as_bytes(self):
        # żółw,żółw: a Polish word asked either way, answered in code page 852 bytes.
        word = "żółw".encode("cp852")
        status, out, _ = run(word + b"," + word, b"1\r\n" + word + b"\r\nk")
        self.assertEqual(status, 0)
        self.assertIn(word + b": \r\nDobrze!", out)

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


class WineConsole(unittest.TestCase):
    """kestrino.exe in Wine's own console, shown in a pseudo-terminal under a Polish
    locale: the console's code page is 852, and Wine renders what the program writes
    in the locale's UTF-8, as a Windows console window would show it."""

    def session(self, dane):
        folder = tempfile.mkdtemp(prefix="kestrino-wine-")
        self.addCleanup(shutil.rmtree, folder, True)
        if dane is not None:
            with open(os.path.join(folder, "dane.txt"), "wb") as f:
                f.write(dane)
        env = dict(os.environ, LANG="pl_PL.UTF-8", LC_ALL="pl_PL.UTF-8", TERM="xterm")
        return terminal.Session(["wine", PROGRAM], folder, env, rows=25, columns=80)

    def test_messages_show_polish_letters(self):
        s = self.session(None)
        s.wait_for("BŁĄD: Nie znaleziono dane.txt", timeout=120)
        s.wait_for("Sprawdź, czy plik i program znajdują się w tym samym folderze")
        s.send(b"k")
        s.finish()

    def test_code_page_852_word_shown_and_typed(self):
        word = "żółw"
        s = self.session((word + "," + word).encode("cp852"))
        s.wait_for("Ile pytań z rzędu ma być poprawnie ?:", timeout=120)
        s.send(b"1\r")
        s.wait_for(word + ":")
        s.send(word.encode() + b"\r")
        s.wait_for("Odpowiedziałeś poprawnie na 1 pytań z rzędu")
        s.wait_for("Błędnych odpowiedzi: 0")
        s.send(b"k")
        self.assertEqual(s.finish(), 0)


if __name__ == "__main__":
    if sys.argv[1:2] != ["--list"]:
        PROGRAM = os.path.abspath(sys.argv.pop(1))
    runner.main(sys.argv[1:] if len(sys.argv) > 1 and sys.argv[1] != "--list" else ["__main__"])
