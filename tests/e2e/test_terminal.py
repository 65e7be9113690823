"""The terminal as a person sees it: editing keys, type-ahead, the alternate screen,
and the terminal handed back as it was on every way out."""
import os
import signal
import time
import unittest

import re

import pexpect
import pyte

import scripted_drill

from harness import (CELL_GREEN, CELL_RED, CELL_YELLOW, KEY_PROMPT, SANITIZED, UTF8, XTERM, Folder, Session,
                     config, env, handed_back, holds, processes, runs, shim)


class Restore(unittest.TestCase):
    """Ctrl+C leaves the terminal's settings, colours and title as they were."""

    def shell(self, folder):
        # dash, not bash: bash puts back the terminal settings of a job that a signal
        # killed, which would hide a program that failed to.
        sh = pexpect.spawn("/bin/dash", ["-i"], cwd=folder.path,
                           env=env(**XTERM, PS1="READY> ", **UTF8), timeout=20)
        sh.expect_exact(b"READY> ")
        return sh

    def program_pid(self, sh):
        """The program started by the shell: the shell's one child."""
        for p in processes():
            if p.parent == sh.pid:
                return p.pid
        self.fail("the program is not running")

    def interrupt_at(self, folder, reach, sig=signal.SIGINT):
        sh = self.shell(folder)
        sh.sendline(b"stty -g > before")
        sh.expect_exact(b"READY> ")
        sh.sendline(config.command.encode())
        reach(sh)
        if sig == signal.SIGINT:
            sh.sendintr()
        else:
            os.kill(self.program_pid(sh), sig)
        sh.expect_exact(b"READY> ")
        self.assertTrue(handed_back(sh.before), sh.before)
        sh.sendline(b"echo status=$?; stty -g > after; cmp -s before after && echo settings=same")
        sh.expect(rb"status=(\d+)\r\n")
        self.assertEqual(int(sh.match.group(1)), 128 + sig, sig)
        sh.expect_exact(b"settings=same\r\n")
        sh.sendline(b"exit")
        sh.expect(pexpect.EOF)

    def test_each_signal_at_the_key_wait_restores_and_ends_by_it(self):
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            with Folder() as folder:
                self.interrupt_at(folder, lambda sh: sh.expect_exact(KEY_PROMPT), sig)

    def test_a_key_of_several_bytes_is_taken_whole(self):
        # An arrow key or a Polish letter at the key wait: none of its bytes may be left
        # for the shell to read as the start of its next command.
        for key in (b"\x1b[A", "ż".encode()):
            with Folder() as folder:
                sh = self.shell(folder)
                sh.sendline(config.command.encode())
                sh.expect_exact(KEY_PROMPT)
                sh.send(key)
                sh.expect_exact(b"READY> ")
                sh.sendline(b"echo clean-$?")
                sh.expect_exact(b"clean-1\r\n")
                sh.sendline(b"exit")
                sh.expect(pexpect.EOF)

    def test_ctrl_c_at_the_target_prompt(self):
        with Folder(b"kot") as folder:
            self.interrupt_at(folder, lambda sh: sh.expect_exact(b"?: "))

    def test_ctrl_c_at_a_question(self):
        with Folder(b"kot") as folder:
            def reach(sh):
                sh.expect_exact(b"?: ")
                sh.sendline(b"2")
                sh.expect_exact(b"kot: ")
            self.interrupt_at(folder, reach)

    def test_ctrl_c_during_the_pause_after_a_wrong_answer(self):
        with Folder(b"kot") as folder:
            def reach(sh):
                sh.expect_exact(b"?: ")
                sh.sendline(b"2")
                sh.expect_exact(b"kot: ")
                sh.sendline(b"x")
                sh.expect_exact(b" - kot\r\n - kot\r\n")
            self.interrupt_at(folder, reach)


class ShellScreen:
    """A shell in a terminal emulator fed from a pseudo-terminal, and the checks that
    the program left the terminal as it found it."""

    checks = 0
    terminal = XTERM  # the terminal's environment

    def shell(self, folder, rows=16, columns=70, argv=("/bin/dash", "-i"), **extra_env):
        session = Session(list(argv), folder.path,
                          env(**self.terminal, PS1="READY> ", **UTF8, **extra_env), rows, columns)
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


class UserScreen(ShellScreen, unittest.TestCase):
    """What a person sees in a terminal: the screen of a terminal emulator fed from a
    pseudo-terminal, with a shell around the program."""

    def test_wrong_answer_summary_and_the_screen_left_after_exit(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.send(b"seq 1 40\n")
            session.wait_for("40\nREADY>")
            self.start(session, b"1")
            session.send(b"x\n")
            session.wait_for(" - kot\n - kot")
            # The whole window red on black, the question and the typed answer too.
            self.assertIn("kot: x", session.lines())
            cells = list(session.cells())
            self.assertEqual([(y, x) for y, x, c in cells if c.bg != "black"], [])
            self.assertEqual([(y, x) for y, x, c in cells if c.data.strip() and c.fg != CELL_RED], [])
            session.wait_for(lambda s: "Źle" not in s.text() and "kot:" in s.text(), timeout=8)
            session.send(b"kot\n")
            session.wait_for("klawisz")
            self.assertEqual([(y, x) for y, x, c in session.cells() if c.data.strip() and c.fg != CELL_YELLOW], [])
            session.send(b"q")
            self.assert_terminal_as_found(session)
            # The shell's lines and scrollback are all there, with the drill's start
            # and its summary below them.
            everything = session.history() + session.lines()
            numbers = [line for line in everything if line.isdigit()]
            self.assertEqual(numbers, [str(n) for n in range(1, 41)])
            tail = "\n".join(everything[everything.index("40"):])
            self.assertRegex(tail, "Ile pytań z rzędu ma być poprawnie \\?: 1\n\n"
                                   "Odpowiedziałeś poprawnie na 1 pytań z rzędu\n"
                                   "Prawidłowych odpowiedzi: 1\nBłędnych odpowiedzi: 1\n"
                                   "Czas: " + scripted_drill.ONE_PAUSE + "\nREADY>")
            self.assertNotIn(b"\x1b[3J", session.raw)
            session.send(b"exit\n")
            session.finish()

    def test_editing_keys(self):
        # Every question asks "kot"; each row's keys must give exactly that answer.
        left, right, home, end = b"\x1b[D", b"\x1b[C", b"\x1b[H", b"\x1b[F"
        rows = [
            b"ot" + left + left + b"k",
            b"kt" + left + b"o" + right,
            b"ot" + home + b"k" + end,
            b"kox\x7ft",
            b"kxot" + home + right + b"\x1b[3~",
            b"abc\x15kot",
            b"\x1b[A",                   # the answer before, recalled
            b"k\x1b[5~o\x1b[24~t",        # Page Up and F12 are ignored
            b"zz\x1bkot",                 # Esc and letters typed at once: cleared, then typed
            b"zz\x1b\x1bOkot\x01\x1b[3~",  # Esc, then Esc O and a letter that is no key
        ]
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, str(len(rows) + 1).encode())
            for keys in rows:
                session.send(keys + b"\n")
                session.wait_for("Dobrze!")
                session.wait_for(lambda s: s.lines()[-1] == "" and "kot:" in s.text()
                                 and s.text().count("Dobrze") == 1 and s.text().rstrip().endswith("kot:"))
            # Esc alone clears the line.
            session.send(b"xyz")
            session.wait_for("kot: xyz")
            session.send(b"\x1b")
            session.wait_for(lambda s: s.text().rstrip().endswith("kot:"))
            session.send(b"kot\n")
            session.wait_for("klawisz")
            self.assertIn("Błędnych odpowiedzi: 0", session.text())
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_end_of_input_at_the_first_prompt(self):
        # Ctrl+D before the first clear: the prompt stays once, and the shell's prompt
        # starts a row of its own.
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.send(config.command.encode() + b"\n")
            session.wait_for("?:")
            session.send(b"\x04")
            self.wait_for_shell(session)
            everything = session.history() + session.lines()
            prompt = [i for i, line in enumerate(everything) if "Ile pytań z rzędu" in line]
            self.assertEqual(len(prompt), 1, everything)
            self.assertEqual(everything[prompt[0]], "Ile pytań z rzędu ma być poprawnie ?:")
            self.assertTrue(everything[prompt[0] + 1].startswith("READY>"), everything)
            self.assert_terminal_as_found(session)

    def test_a_key_whose_bytes_come_apart(self):
        # Esc [ D sent in two writes 20 ms apart is one key (Left), also with a resize
        # between them: not Esc (which clears the line) and typed text.
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.child.delaybeforesend = None
            self.start(session, b"3")
            for resize in (None, (16, 60), (16, 70)):
                session.send(b"kt\x1b")
                if resize:
                    session.resize(*resize)
                time.sleep(0.02)
                session.send(b"[D")
                time.sleep(0.02)
                mark = len(session.raw)
                session.send(b"o\n")
                session.wait_for(lambda s: "Dobrze!".encode() in s.raw[mark:] and (
                    s.text().rstrip().endswith("kot:") or "klawisz" in s.text()))
            session.wait_for("klawisz")
            self.assertIn("Błędnych odpowiedzi: 0", session.text())
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_keys_typed_during_the_pause_show_at_the_next_prompt(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"x\n")
            session.wait_for(" - kot\n - kot")
            session.send(b"abc")  # typed while the red answers are shown
            session.send(b"\x1b")  # then Esc and more: replayed exactly as typed
            session.send(b"ab")
            session.settle(0.5)
            self.assertNotIn("ab", session.text())
            session.wait_for(lambda s: "Źle" not in s.text(), timeout=8)
            session.wait_for("kot: ab")  # shown as already typed, and editable
            self.assertNotIn("kot: abc", session.text())
            session.send(b"\x7f\x7fkot\n")
            session.wait_for("Dobrze!")
            session.wait_for("Dobrze!\n\nkot:")
            session.send(b"kot\n")
            session.wait_for("Błędnych odpowiedzi: 1")
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_typed_control_sequences_never_reach_the_terminal(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"1")
            session.send(b"\x1b]2;HACKED\x07a\xc2\x9b2J\n")
            session.wait_for("Źle")
            self.assertEqual(session.screen.title, "Kestrino 1.4 by Ravelbock")
            self.assertNotIn(b"\x1b]2;HACKED", session.raw)
            self.assertNotIn(b"\xc2\x9b", session.raw)
            # Esc is a key of its own (it clears the line); the rest is shown as typed.
            self.assertIn("kot: ]2;HACKEDa\\x9b2J", session.lines())
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    def test_text_that_fills_its_row_exactly(self):
        # The terminal's cursor waits at the right margin after such text: the next key
        # must not erase that row, and the hand-back must leave no painted row.
        prompt = "Ile pytań z rzędu ma być poprawnie ?:"  # 38 cells with its blank
        with self.subTest("the target prompt at 38 and 19 columns"):
            for columns in (38, 19):
                with Folder(b"kot") as folder:
                    session = self.shell(folder, columns=columns)
                    session.send(config.command.encode() + b"\n")
                    session.wait_for("?:")
                    session.send(b"5")
                    session.wait_for(lambda s: "5" in s.lines())
                    self.assertIn(prompt, self.joined(session))
                    session.send(b"\x7f")
                    session.wait_for(lambda s: "5" not in s.lines())
                    self.assertIn(prompt, self.joined(session))
                    session.send(b"\x03")
                    self.assert_terminal_as_found(session)
        for key in (b"\x03", b"q"):
            with self.subTest("the key prompt at 47 columns", key=key), Folder() as folder:
                # No dane.txt: the failure message and the key prompt, which fills its
                # row. Ctrl+C leaves nothing of the drill on the user's screen; a key
                # leaves the message's two lines below the command line.
                session = self.shell(folder, columns=47)
                session.send(config.command.encode() + b"\n")
                session.wait_for("klawisz")
                session.send(key)
                self.assert_terminal_as_found(session)
                everything = session.history() + session.lines()
                command = everything.index("READY> " + config.command)
                after = everything[command + 1:command + 4]
                if key == b"\x03":
                    self.assertNotIn("BŁĄD: Nie znaleziono dane.txt", everything)
                else:
                    self.assertEqual(after, ["", "BŁĄD: Nie znaleziono dane.txt",
                                             "Sprawdź, czy plik i program znajdują się w tym"], everything)
        with self.subTest("a question of 80 cells"):
            word = "a" * 78
            with Folder(word.encode()) as folder:
                session = self.shell(folder, columns=80)
                self.start(session, b"1", expect=word + ":")
                session.send(b"x")
                session.wait_for(lambda s: "x" in s.lines())
                self.assertIn(word + ":", session.lines())
                session.send(b"\x7f" + word.encode() + b"\n")
                session.wait_for("klawisz")
                session.send(b"q")
                self.assert_terminal_as_found(session)
        with self.subTest("a typed line that ends at the margin, edited and sent"):
            typed = "x" * 35  # after "kot: ", exactly 40 cells
            with Folder(b"kot") as folder:
                session = self.shell(folder, columns=40)
                session.send(config.command.encode() + b"\n")
                session.wait_for("?:")
                session.send(b"12")  # the prompt and the target, 40 cells
                session.wait_for("?: 12")
                session.send(b"\n")
                session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
                session.send(typed.encode())
                session.wait_for("kot: " + typed)
                session.send(b"\x7f")
                session.wait_for(lambda s: ("kot: " + typed[1:]) in s.lines())
                session.send(b"x")
                session.wait_for("kot: " + typed)
                session.send(b"\n")
                session.wait_for("Źle")
                self.assertEqual(session.lines()[1:4], ["kot: " + typed, "", "Źle! Prawidłowe odpowiedzi:"])
                session.send(b"\x03")
                self.assert_terminal_as_found(session)
                # Ended by Ctrl+C: nothing of the drill was drawn on the user's screen.
                self.assertNotIn(prompt + " 12", session.history() + session.lines())

    def test_long_line_wraps_and_edits(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=40)
            self.start(session, b"1")
            long = b"abcdefghij" * 5
            session.send(long + b"\x01X")  # 55 cells from column 5: three rows
            session.wait_for("kot: Xabcdefghij")
            self.assertIn("efghijabcdefghij", session.text().replace("\n", ""))
            # Ctrl+U: the rows it wrapped onto are erased with it. Then typed again.
            session.send(b"\x15")
            session.wait_for(lambda s: s.text().rstrip().endswith("kot:"))
            session.send(long + b"\x01X")
            session.wait_for("kot: Xabcdefghij")
            session.send(b"\n")
            session.wait_for("Źle")
            self.assertIn("kot: X" + (long.decode()), session.text().replace("\n", ""))
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    @staticmethod
    def joined(session):
        """The screen's text with wrapped rows joined up."""
        return "".join(session.lines())

    def test_resizes_repaint_the_whole_window(self):
        # Wider, narrower, wider again, at each moment of a drill: the window is painted
        # in the scheme of the moment and its text is there once, however it wraps.
        sizes = (30, 100, 40, 90)  # at 30 columns the target prompt and its answer wrap
        typed = b"abcdefghij" * 5 + b"k"  # 56 cells after "kot: ": wraps at 40 columns
        prompt = "Ile pytań z rzędu ma być poprawnie ?: "
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=70)
            session.send(config.command.encode() + b"\n")
            session.wait_for("?:")
            session.send(b"2")
            session.wait_for(prompt + "2")
            prompt_row = session.screen.cursor.y
            for columns in sizes:  # before the first clear: the prompt line and below
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_GREEN, prompt_row),
                    self.assertEqual(self.joined(session).count(prompt + "2"), 1, session.text())))
            session.send(b"\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
            session.send(typed)
            edited = typed.decode()
            session.wait_for(lambda s: edited in self.joined(s))
            for columns in sizes:  # a question with its typed line, edited after each
                session.resize(16, columns)
                holds(session, lambda: self.assert_window_in(session, CELL_GREEN))
                session.send(b"\x01X")
                edited = "X" + edited
                session.wait_for(lambda s: "kot: " + edited in self.joined(s))
                self.assertEqual(self.joined(session).count("kot:"), 1, session.text())
                self.assertEqual(self.joined(session).count(typed.decode()), 1, session.text())
            session.send(b"\n")
            session.wait_for("Źle")
            for columns in sizes:  # the red pause
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_RED),
                    self.assertEqual(self.joined(session).count("kot: " + edited), 1, session.text()),
                    self.assertEqual(session.text().count("Źle! Prawidłowe odpowiedzi:"), 1)))
            session.wait_for(lambda s: "Źle" not in s.text() and "kot:" in s.text(), timeout=8)
            self.assert_window_in(session, CELL_GREEN)  # the cursor's cell too
            for _ in range(2):
                session.send(b"kot\n")
                session.wait_for("Dobrze!")
            session.wait_for("klawisz")
            self.assert_window_in(session, CELL_YELLOW)
            for columns in sizes:  # the summary
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_YELLOW),
                    self.assertEqual(session.text().count("Prawidłowych odpowiedzi: 2"), 1)))
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_end_of_piped_input_leaves_the_shell_a_line_of_its_own(self):
        # Output on the terminal, input from a pipe used up in the middle of the drill.
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.send(b"printf '1\\n' | " + config.command.encode() + b"; echo rc=$?\n")
            session.wait_for("rc=2")
            self.assertIn("rc=2", session.lines())  # at the start of its own row
            self.assertIn("Ile pytań z rzędu ma być poprawnie ?:", session.lines())
            # The question the input ended at stays, just above the shell's line.
            lines = session.lines()
            self.assertEqual(lines[lines.index("rc=2") - 1], "kot:", lines)
            self.assert_terminal_as_found(session)

    def test_ctrl_backslash_restores_and_ends_by_sigquit(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"\x1c")
            self.wait_for_shell(session)
            session.send(b"echo status=$?\n")
            session.wait_for("status=131")
            self.assert_terminal_as_found(session)

    def test_ctrl_z_and_fg(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"k")
            session.wait_for("kot: k")
            session.send(b"\x1a")  # Ctrl+Z while a line is being typed
            self.assert_terminal_as_found(session)
            session.send(b"fg\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot: k" in s.text())
            self.assertEqual(session.screen.title, "Kestrino 1.4 by Ravelbock")
            session.send(b"ot\n")
            session.wait_for("Dobrze!\n\nkot:")
            session.send(b"kot\n")
            session.wait_for("klawisz")
            session.send(b"\x1a")  # and at the key wait
            self.assert_terminal_as_found(session)
            session.send(b"fg\n")
            session.wait_for("klawisz")
            session.send(b"q")  # one key, no Enter
            self.wait_for_shell(session)
            session.send(b"echo status=$?\n")
            session.wait_for("status=0")
            self.assert_terminal_as_found(session)


class JobControl(ShellScreen, unittest.TestCase):
    """Ctrl+Z, fg and bg from an interactive bash, with the drill started directly and
    under wrappers. Outside an interactive shell the kernel discards a stop signal (the
    process group is orphaned), so nothing less tests job control.

    bash reports a job's changes before its next prompt, not at once (set -b): at once,
    it writes the report from its signal handler, and now and then, once the drill had
    stopped again in the background, it took the next line typed and then read no more
    input (the line after it was left echoed by the terminal, never run)."""

    @staticmethod
    def stop(session):
        """Ctrl+Z: waits until the drill has left the alternate screen and the shell has
        reported the job stopped, then asks the shell for a fresh prompt. The drill reads
        the key, hands the terminal back and only then stops its job, a wrapper with it,
        so the shell's report comes after the hand-back."""
        mark = len(session.raw)
        session.send(b"\x1a")
        session.wait_for(lambda s: s.screen.main is None and b"Stopped" in s.raw[mark:])
        session.send(b"\n")

    @staticmethod
    def job(session):
        """The job's processes (the drill, and a wrapper): all in the shell's session
        but the shell. For each its pid and whether it is stopped."""
        return [(p.pid, p.state == "T") for p in processes()
                if p.session == session.child.pid and p.pid != session.child.pid]

    @staticmethod
    def continue_in_background(session):
        """bg: waits until the drill has run and its whole job is stopped again, then
        asks for a fresh prompt, before which the shell reports the stop. The report is
        looked for in what the shell writes after bg only: an earlier one may still
        stand on the screen."""
        drill = [p.pid for p in processes()
                 if p.session == session.child.pid and p.name == "kestrino"]
        assert drill, "the drill is not running"
        ran = {pid: runs(pid) for pid in drill}
        mark = len(session.raw)
        session.send(b"bg\n")
        session.wait_for(lambda s: all(runs(pid) > ran[pid] for pid in drill) and all(
            stopped for _, stopped in JobControl.job(s)))
        session.send(b"\n")
        session.wait_for(lambda s: b"Stopped" in s.raw[mark:])

    def rounds_of_ctrl_z_and_fg_then_kill(self, command, kill_in_background=False):
        with Folder(b"kot") as folder:
            with open(os.path.join(folder.path, "drill.mk"), "w") as f:
                f.write("run:\n\t%s || test $$? -eq 2\n" % config.command)
            session = self.shell(folder, argv=("/bin/bash", "--norc", "--noprofile", "-i"))
            self.start(session, b"9", command)
            for background in (False, True, False, False, False):
                self.stop(session)
                self.assert_terminal_as_found(session)
                if background:
                    # A drill continued in the background cannot read: it stops
                    # again, with the terminal left to the shell.
                    self.continue_in_background(session)
                    self.assert_terminal_as_found(session)
                mark = len(session.raw)
                session.send(b"fg\n")
                session.wait_for(lambda s: s.screen.main is not None
                                 and s.text().rstrip().endswith("kot:"))
                session.send(b"kot\n")  # the drill runs: it takes the answer
                session.wait_for(lambda s: "Dobrze!".encode() in s.raw[mark:]
                                 and s.text().rstrip().endswith("kot:"))
            self.stop(session)
            self.assert_terminal_as_found(session)
            if kill_in_background:  # stopped again, waiting to take the terminal
                self.continue_in_background(session)
            # A stopped drill killed: it ends by the signal, the terminal as it was.
            session.send(b"kill %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done;"
                         b" echo gone-$((6*7))\n")
            session.wait_for("gone-42")
            session.send(b"\n")  # a late job report may stand where the prompt was
            self.assert_terminal_as_found(session)
            session.send(b"exit\n")
            session.finish()

    def test_started_directly(self):
        self.rounds_of_ctrl_z_and_fg_then_kill(config.command)

    def test_under_sh_c(self):
        self.rounds_of_ctrl_z_and_fg_then_kill("sh -c '%s; true'" % config.command,
                                               kill_in_background=True)

    def test_started_directly_killed_in_the_background(self):
        self.rounds_of_ctrl_z_and_fg_then_kill(config.command, kill_in_background=True)

    def test_under_make(self):
        self.rounds_of_ctrl_z_and_fg_then_kill("make -s -f drill.mk")

    def test_input_from_a_pipe(self):
        # No line editor, the output on the terminal: Ctrl+Z still hands the screen back,
        # and fg brings the drill back as it was.
        with Folder(b"kot") as folder:
            session = self.shell(folder, argv=("/bin/bash", "--norc", "--noprofile", "-i"))
            session.send(b"(printf '1\\n'; sleep 60) | " + config.command.encode() + b"\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
            self.stop(session)
            self.assert_terminal_as_found(session)
            session.send(b"fg\n")
            session.wait_for(lambda s: s.screen.main is not None
                             and s.text().rstrip().endswith("kot:"))
            self.assert_window_in(session, CELL_GREEN)
            session.send(b"\x03")
            self.assert_terminal_as_found(session)
            session.send(b"exit\n")
            session.finish()

    def test_stopped_by_sigstop_and_killed_writes_nothing(self):
        # SIGSTOP cannot be caught: the drill stops with the terminal still its own, and
        # the shell takes it. Killed then, out of the foreground, the drill writes
        # nothing: the terminal is the shell's.
        with Folder(b"kot") as folder:
            session = self.shell(folder, argv=("/bin/bash", "--norc", "--noprofile", "-i"))
            self.start(session, b"2")
            mark = len(session.raw)
            for p in processes():
                if p.parent == session.child.pid and p.name == "kestrino":
                    os.kill(p.pid, signal.SIGSTOP)
            session.wait_for(lambda s: b"Stopped" in s.raw[mark:])
            mark = len(session.raw)
            session.send(b"kill %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done;"
                         b" echo gone-$((6*7))\n")
            session.wait_for("gone-42")
            for sequence in (b"\x1b[?1049", b"\x1b[23;0t", b"\x1b[0;9", b"\x1b]2;", b"\x1b[0m"):
                self.assertNotIn(sequence, session.raw[mark:])
            session.send(b"exit\n")
            session.finish()

    def test_without_a_controlling_terminal(self):
        # setsid: the terminal is not the drill's controlling terminal, so there is no
        # foreground to wait for, and no job control to stop it: it runs as ever, and
        # Ctrl+Z, read as a key, hands the terminal back and takes it again at once.
        with Folder(b"kot") as folder:
            session = Session(["setsid", "-w", config.program], folder.path,
                              env(**XTERM, **UTF8), 24, 80)
            session.wait_for("?:")
            session.send(b"1\r")
            session.wait_for("kot:")
            mark = len(session.raw)
            session.send(b"k\x1a")
            session.wait_for(lambda s: b"\x1b[?1049l" in s.raw[mark:] and s.screen.main is not None
                             and "kot: k" in s.text())
            session.send(b"ot\r")
            session.wait_for("klawisz")
            session.send(b"q")
            self.assertEqual(session.finish(), 0)
            self.assertIsNone(session.screen.main)

    def test_deadly_signals_at_a_question(self):
        # On the alternate screen, during a question: the terminal as it was, the end by
        # the signal.
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), Folder(b"kot") as folder:
                session = self.shell(folder)
                self.start(session, b"2")
                session.send(b"echo")  # typed, not sent
                session.wait_for("kot: echo")
                for p in processes():
                    if p.parent == session.child.pid and p.name == "kestrino":
                        os.kill(p.pid, sig)
                self.wait_for_shell(session)
                session.send(b"echo status=$?\n")
                session.wait_for("status=%d" % (128 + sig))
                self.assert_terminal_as_found(session)


def started_three_ways(terminals, outside):
    """Rows of a title table: each terminal's own environment over each outer one's."""
    return [(what + where, {**outer, **own}, titled)
            for what, own, each in terminals
            for (where, outer), titled in zip(outside, each)]


class Title(unittest.TestCase):
    """A window title only where the terminal names itself as one that puts the user's
    back (it has a title stack); everywhere else neither a title nor anything of the
    stack is sent, and the user's title stays."""

    XTERM_256 = {"TERM": "xterm-256color"}
    TMUX = {"TMUX": "/tmp/tmux-0/default,4242,0"}
    STY = {"STY": "4242.pts-0.host"}
    # Terminals as they set their environment (measured), each alone and started from a
    # shell of GNOME Terminal (VTE, with a stack) and of Konsole (without one), whose
    # variables it then inherits; whether it gets a title each way.
    VTE = {"VTE_VERSION": "7006", "COLORTERM": "truecolor"}
    KONSOLE = {"KONSOLE_VERSION": "221203", "COLORTERM": "truecolor"}
    STARTED = [
        ("xterm", XTERM, (True, True, False)),  # from Konsole only a query could tell
        ("kitty", dict(TERM="xterm-kitty", KITTY_WINDOW_ID="1"), (True, True, True)),
        ("mlterm", dict(TERM="mlterm", MLTERM="3.9.0", COLORFGBG="default;default"),
         (True, True, True)),
        ("Terminology", dict(XTERM_256, TERMINOLOGY="1", TERM_PROGRAM="terminology",
                             TERM_PROGRAM_VERSION="1.13.0"), (True, True, False)),
        ("zutty", dict(XTERM_256, ZUTTY_VERSION="0.14"), (False, False, False)),
        # QTerminal sets nothing of its own: from GNOME Terminal nothing tells it.
        ("QTerminal", dict(XTERM_256, COLORFGBG="15;0"), (False, True, False)),
    ]
    CASES = [
        ("VTE (GNOME Terminal, Tilix)", dict(XTERM_256, **VTE), True),
        ("kitty, its TERM changed", dict(XTERM_256, KITTY_WINDOW_ID="1"), True),
        ("foot", {"TERM": "foot"}, True),
        ("alacritty", {"TERM": "alacritty"}, True),
        ("mlterm, its TERM changed", dict(XTERM_256, MLTERM="3.9.0"), True),
        ("tmux", dict(TMUX, TERM="tmux-256color"), True),
        ("tmux, its TERM screen", dict(TMUX, TERM="screen"), True),
        ("tmux inside Konsole", dict(TMUX, TERM="tmux-256color", **KONSOLE), True),
        ("mosh or ssh: xterm-256color alone", XTERM_256, False),
        ("xterm alone", {"TERM": "xterm"}, False),
        ("Konsole", dict(XTERM_256, **KONSOLE), False),
        ("Windows Terminal", dict(XTERM_256, WT_SESSION="0b4c4a5e-2f1e-4c43-9c52-61f6a1e8c3b1"), False),
        ("Apple's Terminal", dict(XTERM_256, TERM_PROGRAM="Apple_Terminal"), False),
        # Started from a terminal with a stack, whose variable they inherit.
        ("GNU screen", dict(XTERM, TERM="screen", **STY), False),
        ("GNU screen -T screen.xterm-256color", dict(XTERM, TERM="screen.xterm-256color", **STY),
         False),
        ("GNU screen inside tmux", dict(TERM="screen", **STY, **TMUX), False),
        ("GNU screen over ssh", {"TERM": "screen-256color"}, False),
        ("rxvt-unicode", dict(XTERM, TERM="rxvt-unicode-256color"), False),
        ("st", dict(XTERM, TERM="st-256color"), False),
        ("dvtm", dict(XTERM, TERM="dvtm-256color"), False),
        ("the Linux console", {"TERM": "linux"}, False),
    ] + started_three_ways(STARTED, (("", {}), (" started from GNOME Terminal", VTE),
                                     (" started from Konsole", KONSOLE)))

    def test_title_by_what_names_the_terminal(self):
        for what, terminal, titled in self.CASES:
            with self.subTest(what), Folder(b"kot") as folder:
                session = Session([config.command], folder.path, env(**terminal, **UTF8), 24, 80)
                session.wait_for("?:")
                self.assertEqual(session.screen.title,
                                 "Kestrino 1.4 by Ravelbock" if titled else "shell")
                session.send(b"1\r")
                session.wait_for("kot:")
                session.send(b"kot\r")
                session.wait_for("klawisz")
                session.send(b"q")
                self.assertEqual(session.finish(), 0)
                self.assertEqual((session.screen.title, session.screen.titles), ("shell", []))
                if not titled:
                    for sequence in (b"\x1b]", b"\x1b[22;", b"\x1b[23;"):
                        self.assertNotIn(sequence, session.raw)


# rxvt-unicode as it comes: black on white, as it says in COLORFGBG.
RXVT = {"TERM": "rxvt-unicode-256color", "COLORFGBG": "0;default;15"}
# Reverse video off first, then the hand-back as ever (rxvt-unicode's entry leaves the
# alternate screen with ESC [ r first).
RXVT_BACK = re.compile(rb"\x1b\[\?5l(?:\x1b\[r)?\x1b\[\?1049l\x1b\[0m")


class CursorInRxvt(ShellScreen, unittest.TestCase):
    """rxvt-unicode draws its cursor in its default foreground, black as it comes, which
    cannot be seen on the drill's black; in reverse video it draws it in its white. So
    the drill's screen is in reverse video there, and only there, and every hand-back
    turns it off before anything else."""

    terminal = RXVT
    CASES = [
        ("rxvt-unicode as it comes, black on white", RXVT, True),
        ("rxvt-unicode -rv, white on black", dict(RXVT, COLORFGBG="15;default;0"), False),
        ("rxvt-unicode in colours of its own", dict(RXVT, COLORFGBG="default;default"), False),
        ("rxvt-unicode over ssh, COLORFGBG not passed", {"TERM": "rxvt-unicode-256color"},
         False),
        ("rxvt-unicode with NO_COLOR", dict(RXVT, NO_COLOR="1"), False),
        ("xterm started from rxvt-unicode", dict(RXVT, **XTERM), False),
        ("tmux inside rxvt-unicode", dict(RXVT, TERM="tmux-256color", TMUX="/tmp/tmux-0/x,1,0"),
         False),
        ("QTerminal, black on white", dict(TERM="xterm-256color", COLORFGBG="0;15"), False),
    ]

    def assert_each_take_handed_back(self, session):
        """Every take and retake turned reverse video on, and each hand-back off, with
        the rest of the hand-back right after it."""
        raw = session.raw
        takes = raw.count(b"\x1b[?1049h\x1b[?5h")
        self.assertGreater(takes, 0)
        self.assertEqual((raw.count(b"\x1b[?5h"), raw.count(b"\x1b[?5l"),
                          len(RXVT_BACK.findall(raw))), (takes, takes, takes), raw)

    def test_reverse_video_only_where_it_shows_the_cursor(self):
        for what, terminal, reversed_ in self.CASES:
            with self.subTest(what), Folder(b"kot") as folder:
                session = Session([config.command], folder.path, env(**terminal, **UTF8), 24, 80)
                session.wait_for("?:")
                session.send(b"1\r")
                session.wait_for("kot:")
                self.assertEqual(pyte.modes.DECSCNM in session.screen.mode, reversed_)
                session.send(b"kot\r")
                session.wait_for("klawisz")
                session.send(b"q")
                self.assertEqual(session.finish(), 0)
                self.assertNotIn(pyte.modes.DECSCNM, session.screen.mode)
                if reversed_:
                    self.assert_each_take_handed_back(session)
                else:
                    self.assertNotIn(b"\x1b[?5", session.raw)

    def test_every_way_out(self):
        def to_the_end(session):
            session.send(b"kot\n")
            session.wait_for("klawisz")
            session.send(b"q")

        def ctrl_z_and_fg(session):
            session.send(b"\x1a")
            self.assert_terminal_as_found(session)  # stopped: reverse video off
            session.send(b"fg\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
            self.assertIn(pyte.modes.DECSCNM, session.screen.mode)
            to_the_end(session)

        def sigterm(session):
            for p in processes():
                if p.parent == session.child.pid and p.name == "kestrino":
                    os.kill(p.pid, signal.SIGTERM)

        ways = [("a normal end", to_the_end, 0), ("Ctrl+C", lambda s: s.send(b"\x03"), 130),
                ("Ctrl+Z and fg", ctrl_z_and_fg, 0), ("SIGTERM", sigterm, 143)]
        for what, way_out, status in ways:
            with self.subTest(what), Folder(b"kot") as folder:
                session = self.shell(folder)
                self.start(session, b"1")
                self.assertIn(pyte.modes.DECSCNM, session.screen.mode)
                mark = len(session.raw)
                way_out(session)
                self.wait_for_shell(session)
                session.send(b"echo status=$?\n")
                session.wait_for("status=%d" % status)
                self.assert_terminal_as_found(session)
                self.assert_each_take_handed_back(session)
                self.assertRegex(session.raw[mark:], RXVT_BACK)
                session.send(b"exit\n")
                session.finish()

    @unittest.skipIf(SANITIZED, "the sanitizer's runtime must be loaded first")
    def test_memory_running_out_at_an_answer(self):
        # A failure while the drill's screen is up: the last allocation, counting down
        # from the end of a whole dialogue, that fails once the answer is typed.
        with Folder(b"kot") as folder:
            count_file = os.path.join(folder.path, "allocations")
            shim_env = dict(RXVT, LD_PRELOAD=shim("throw_at.so"), THROW_COUNT=count_file)

            def run(extra):
                session = Session([config.command], folder.path,
                                  env(**shim_env, **extra, **UTF8), 24, 80)
                steps = [("?:", b"1\r"), ("kot:", b"kot\r"), ("klawisz", b"q")]
                answered = False
                deadline = time.monotonic() + 60
                while session.pump(0.02):
                    self.assertLess(time.monotonic(), deadline, session.text())
                    if steps and steps[0][0] in session.text():
                        answered |= steps[0][0] == "kot:"
                        session.send(steps.pop(0)[1])
                return session, session.finish(), answered

            self.assertEqual(run({})[1], 0)
            with open(count_file) as f:
                count = int(f.read())
            for n in range(count, 0, -1):
                session, status, answered = run({"THROW_AT": str(n)})
                if answered and status == 3 and "klawisz" not in session.text():
                    break
            else:
                self.fail("no allocation fails at the answer")
            self.assertNotIn(pyte.modes.DECSCNM, session.screen.mode)
            self.assertIsNone(session.screen.main)
            self.assert_each_take_handed_back(session)


class DisabledSignalKeys(ShellScreen, unittest.TestCase):
    """A signal key the terminal has disabled (stty intr undef: _POSIX_VDISABLE, a NUL
    byte on Linux) is no key: Ctrl+Space, which types a NUL, neither ends nor stops the
    drill; with all of them off (stty -isig) Ctrl+C and Ctrl+\\ are keys the line
    ignores. From a shell with job control, where a stop would show."""

    def test_each_disabled_key(self):
        rows = [("intr undef", b"\x00"), ("quit undef", b"\x00"), ("susp undef", b"\x00"),
                ("-isig", b"\x03\x1c")]
        for setting, keys in rows:
            with self.subTest(setting), Folder(b"kot") as folder:
                session = self.shell(folder)
                session.send(b"stty %s\n" % setting.encode())
                session.wait_for(lambda s: s.text().count("READY>") == 3)
                self.start(session, b"1")
                session.send(b"k" + keys + b"ot\r")
                session.wait_for("klawisz")
                session.send(b"q")
                self.wait_for_shell(session)
                session.send(b"echo status=$?\n")
                session.wait_for("status=0")
                session.send(b"exit\n")
                session.finish()
