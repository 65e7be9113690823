#!/usr/bin/python3
"""Runs the program built for another processor under its emulator, with input from a
pipe: the scripted drill and the failure message, as on the machine it is built for.

Usage: run_emulated.py PROGRAM EMULATOR [EMULATOR ARGUMENTS ...] [-- TEST ...]
       run_emulated.py --list
"""
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, ".."), os.path.join(here, "..", "e2e")]
import runner  # noqa: E402
import scripted_drill  # noqa: E402
from harness import UTF8, Folder, config, run_piped  # noqa: E402


def run(dane, script):
    with Folder(dane) as folder:
        status, out, _ = run_piped(folder, script, UTF8, timeout=120)
    return status, out.decode()


class Emulated(unittest.TestCase):
    def test_scripted_drill(self):
        status, text = run(scripted_drill.DANE, scripted_drill.SCRIPT)
        self.assertEqual(status, 0, text)
        scripted_drill.assert_whole_output(self, text)

    def test_missing_file(self):
        status, text = run(None, b"")
        self.assertEqual(status, 1)
        self.assertTrue(text.startswith("\nBŁĄD: Nie znaleziono dane.txt\n"), text)

    def test_code_page_852_file_on_a_utf8_console(self):
        # żółw in code page 852, its own answer either way: converted, answered in UTF-8.
        status, text = run(b"\xbe\xa2\x88w", "1\nżółw\n".encode())
        self.assertEqual(status, 0, text)
        self.assertIn("Odpowiedziałeś poprawnie na 1 pytań z rzędu", text)


if __name__ == "__main__":
    names = ["__main__"]
    if sys.argv[1:2] != ["--list"]:
        arguments = sys.argv[1:]
        if "--" in arguments:
            names = arguments[arguments.index("--") + 1:]
            arguments = arguments[:arguments.index("--")]
        config.program = os.path.abspath(arguments[0])
        config.launcher = arguments[1:]
        del sys.argv[1:]
    runner.main(names)
