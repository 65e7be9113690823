"""The terminal handed back as it was on every way out (a normal end, the end of
input, Ctrl+C, a deadly signal, a failure): its settings, colours, title and main
screen, the user's lines and scrollback all there, what lasts written below them; in a
pseudo-terminal read by pexpect and by a terminal emulator, in tmux, and in
rxvt-unicode's reverse video."""
import os
import re
import signal
import time
import unittest

import pexpect
import pyte

import scripted_drill

from harness import (CELL_RED, CELL_YELLOW, DASH, KEY_PROMPT, SANITIZED, UTF8, XTERM, Folder, Session, ShellScreen,
                     TARGET_PROMPT, TmuxShell, config, env, handed_back, program_processes, shim, spawn_shell,
                     summary)


class Restore(unittest.TestCase):
    """Ctrl+C leaves the terminal's settings, colours and title as they were."""

    def shell(self, folder):
        # dash, not bash: bash puts back the terminal settings of a job that a signal
        # killed, which would hide a program that failed to.
        return spawn_shell(folder, DASH, **XTERM)

    def program_pid(self, sh):
        """The program started by the shell: the shell's one child."""
        for p in program_processes(child_of=sh.pid):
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

    def test_deadly_signals_at_a_question(self):
        # On the alternate screen, during a question: the terminal as it was, the end by
        # the signal.
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), Folder(b"kot") as folder:
                session = self.shell(folder)
                self.start(session, b"2")
                session.send(b"echo")  # typed, not sent
                session.wait_for("kot: echo")
                for p in program_processes(child_of=session.child.pid):
                    os.kill(p.pid, sig)
                self.wait_for_shell(session)
                session.send(b"echo status=$?\n")
                session.wait_for("status=%d" % (128 + sig))
                self.assert_terminal_as_found(session)


class UserScreenInTmux(TmuxShell, unittest.TestCase):
    """The user's screen in tmux, which re-wraps the main screen's lines when the window
    is resized, as the terminals people use do: the shell's lines stay intact, and what
    lasts is written below them once."""

    def test_resizes_leave_the_shell_lines_intact(self):
        # (columns at the start, where the window is resized, columns after, the end)
        rows = [
            (30, "target", 80, "ctrl-c"),
            (80, "target", 30, "ctrl-c"),
            (80, "target", 38, "finished"),  # the target prompt then fills its row
            (80, "question", 30, "finished"),
            (30, "question", 100, "ctrl-c"),
        ]
        for start, moment, columns, end in rows:
            with self.subTest(start=start, at=moment, to=columns, end=end), \
                    Folder(b"kot") as folder, self.shell(folder, start) as t:
                self.start(t)
                if moment == "target":
                    t.text("1")
                    typed = TARGET_PROMPT + " 1"
                else:
                    t.type("1")
                    t.wait_for("kot:")
                    t.text("ko")
                    typed = "kot: ko"
                t.wait_for(typed)
                t.resize(columns)

                def shown_once(text):
                    # Blanks and row ends left out: a prompt that fills its row exactly
                    # has the typed text on the next row.
                    flat = t.screen().replace(" ", "").replace("\n", "")
                    self.assertEqual(flat.count(text.replace(" ", "")), 1, t.screen())
                t.holds(lambda: shown_once(typed))
                t.text("x")  # typed after the resize: nothing shown is erased
                t.holds(lambda: shown_once(typed + "x"))
                t.keys("BSpace")
                t.holds(lambda: shown_once(typed))
                if end == "ctrl-c":
                    t.keys("C-c")
                    self.assert_left_as_found(t)
                    continue
                if moment == "target":
                    t.keys("Enter")
                    t.wait_for("kot:")
                    t.text("ko")
                t.type("t")
                t.wait_for("klawisz")
                t.text("q")
                self.assert_left_as_found(t, ["", re.escape(TARGET_PROMPT + " 1")] + summary(1, 1, 0))

    def test_piped_input_where_the_prompt_fills_its_row(self):
        for columns in (38, 19):
            with self.subTest(columns=columns), Folder(b"kot") as folder, \
                    self.shell(folder, columns) as t:
                t.type("printf '1\\nkot\\nk' | " + config.command)
                self.assert_left_as_found(t, ["", re.escape(TARGET_PROMPT)] + summary(1, 1, 0))

    def test_failure_leaves_its_two_lines(self):
        with Folder() as folder, self.shell(folder, 80) as t:
            self.start(t, shown="klawisz")
            t.text("q")
            self.assert_left_as_found(t, ["", "BŁĄD: Nie znaleziono dane.txt",
                                          "Sprawdź, czy plik i program znajdują się w tym samym folderze"])

    @unittest.skipIf(SANITIZED, "the sanitizer's runtime must be loaded first")
    def test_a_terminal_that_refuses_the_input_mode(self):
        # The terminal keeps its own line input: it echoes the typed answer, which stays
        # on the screen with the listing after it.
        preload = shim("refuse_input_mode.so")
        with Folder(b"kot") as folder, self.shell(folder, 70) as t:
            self.start(t, "LD_PRELOAD=%s %s" % (preload, config.command))
            t.type("1")
            t.wait_for("kot:")
            t.type("xyz")
            t.wait_for(" - kot")
            lines = [line.rstrip() for line in t.screen().split("\n")]
            self.assertEqual(lines[1:7], ["kot: xyz", "", "Źle! Prawidłowe odpowiedzi:", " - kot",
                                          " - kot", ""], t.screen())
            t.keys("C-c")
            self.assert_left_as_found(t)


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
    # A few rows of the whole table (console_test.cpp), end to end.
    CASES = [
        ("rxvt-unicode as it comes, black on white", RXVT, True),
        ("rxvt-unicode -rv, white on black", dict(RXVT, COLORFGBG="15;default;0"), False),
        ("xterm started from rxvt-unicode", dict(RXVT, **XTERM), False),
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
            for p in program_processes(child_of=session.child.pid):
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
