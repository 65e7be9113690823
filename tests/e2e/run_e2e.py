#!/usr/bin/python3
"""End-to-end tests of the real program, in pipes and in a pseudo-terminal.

Usage: run_e2e.py PROGRAM EXAMPLE_DANE_TXT [TEST ...]
TEST: a module (test_terminal) or a dotted name in one (test_terminal.UserScreen).
"""
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..")]
import harness  # noqa: E402

MODULES = ["test_startup", "test_dialogue", "test_terminal", "test_hostile"]

if __name__ == "__main__":
    harness.config.program = os.path.abspath(sys.argv.pop(1))
    harness.config.example = os.path.abspath(sys.argv.pop(1))
    suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[1:] or MODULES)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
