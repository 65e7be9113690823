#!/usr/bin/python3
"""End-to-end tests of the real program, in pipes and in a pseudo-terminal.

Usage: run_e2e.py PROGRAM EXAMPLE_DANE_TXT [TEST ...]
       run_e2e.py --list
TEST: a module (test_hand_back) or a dotted name in one (test_hand_back.UserScreen).
Each test is reported as it finishes; --list prints the name of every test.
"""
import atexit
import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..")]
import harness  # noqa: E402
import runner  # noqa: E402

# The suites, each a behaviour; the harness they share is harness.py.
MODULES = ["test_startup", "test_dialogue", "test_encodings", "test_editing", "test_hand_back", "test_job_control",
           "test_signal_keys", "test_titles", "test_real_terminals", "test_x_terminal", "test_races", "test_hostile"]

if __name__ == "__main__":
    if sys.argv[1:2] != ["--list"]:
        harness.config.program = os.path.abspath(sys.argv.pop(1))
        harness.config.example = os.path.abspath(sys.argv.pop(1))
        harness.config.bin = tempfile.mkdtemp(prefix="kestrino-bin-")
        atexit.register(shutil.rmtree, harness.config.bin, True)
        os.symlink(harness.config.program,
                   os.path.join(harness.config.bin, harness.config.command))
    runner.main(sys.argv[1:] if len(sys.argv) > 1 and sys.argv[1] != "--list" else MODULES)
