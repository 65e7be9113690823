#!/usr/bin/python3
"""Runs kestrino.exe under Wine with input from a pipe. Wine's environment (WINEPREFIX,
WINEDEBUG) comes from the caller.

Usage: run_wine.py kestrino.exe
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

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
        status, out, after = run(b"kot", b"0\r\n2\r\nx\r\nkot\r\nkot\r\nk")
        self.assertEqual(status, 0)
        expected = cp852("\nIle pytań z rzędu ma być poprawnie ?: "
                         "\nMusisz wprowadzić liczbę naturalną dodatnią: "
                         "\nkot: "
                         "\nŹle! Prawidłowe odpowiedzi:\n - kot\n - kot\n"
                         "\nkot: \nDobrze!\n"
                         "\nkot: \nDobrze!\n"
                         "\nOdpowiedziałeś poprawnie na 2 pytań z rzędu\n"
                         "Prawidłowych odpowiedzi: 2\n"
                         "Błędnych odpowiedzi: 1\n"
                         "Czas: ")
        self.assertTrue(out.startswith(expected), out)
        # The pause after the wrong answer is 2.8 to 3.2 s; Wine's cmd.exe adds a little.
        self.assertRegex(out[len(expected):], rb"^(3 sekundy|4 sekundy|5 sekund)\r\n\r\n")
        self.assertEqual(after, b"kot")

    def test_code_page_852_answers_match_as_bytes(self):
        # żółw,żółw: a Polish word asked either way, answered in code page 852 bytes.
        word = "żółw".encode("cp852")
        status, out, _ = run(word + b"," + word, b"1\r\n" + word + b"\r\nk")
        self.assertEqual(status, 0)
        self.assertIn(word + b": \r\nDobrze!", out)

    def test_end_of_input(self):
        for script in (b"", b"0\r\n", b"3\r\nkot\r\n", b"1\r\n\x1a"):
            status, out, _ = run(b"kot", script)
            self.assertEqual(status, 2, script)
            self.assertTrue(out.endswith(b": \r\n"), out)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
