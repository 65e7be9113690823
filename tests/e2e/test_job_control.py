"""Job control: Ctrl+Z, fg and bg from an interactive bash, the drill started directly
and under wrappers, stopped from outside, killed while stopped or in the background,
and run without a controlling terminal; in a terminal emulator fed from a
pseudo-terminal and in tmux."""
import os
import re
import signal
import time
import unittest

from harness import (BASH, CELL_GREEN, UTF8, XTERM, Folder, Session, ShellScreen, TARGET_PROMPT, TmuxShell, config,
                     env, processes, program_processes, runs, summary)


def reported_at_a_prompt(t, reported):
    """Whether the shell in tmux `t` has told what `reported` looks for, pressing Enter for
    one more prompt when it has not yet. bash tells of a job's stop before the first prompt
    after it has seen the stop, and on a busy machine the prompt that the next Enter brings
    may come before that: then the report waits for the prompt after it."""
    if reported():
        return True
    prompts = "\n".join(t.everything()).count("READY>")
    t.keys("Enter")
    t.wait_for(lambda: "\n".join(t.everything()).count("READY>") > prompts)
    return reported()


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
        drill = [p.pid for p in program_processes(in_session=session.child.pid)]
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
            session = self.shell(folder, argv=BASH)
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
            session = self.shell(folder, argv=BASH)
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

    def test_stopped_by_sigstop_and_killed_writes_nothing(self):
        # SIGSTOP cannot be caught: the drill stops with the terminal still its own, and
        # the shell takes it. Killed then, out of the foreground, the drill writes
        # nothing: the terminal is the shell's.
        with Folder(b"kot") as folder:
            session = self.shell(folder, argv=BASH)
            self.start(session, b"2")
            mark = len(session.raw)
            for p in program_processes(child_of=session.child.pid):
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


class JobControlInTmux(TmuxShell, unittest.TestCase):
    """Job control from bash in tmux: the shell's job lines and prompts stay on the
    user's screen, and a drill in the background writes nothing there."""

    def test_ctrl_z_and_fg_at_the_target_prompt(self):
        with Folder(b"kot") as folder, self.shell(folder, 60) as t:
            self.start(t)
            t.keys("C-z")
            t.wait_for(lambda: not t.alternate() and "Stopped" in t.screen())
            t.type("fg")
            t.wait_for(lambda: t.alternate() and "?:" in t.screen())
            t.type("1")
            t.wait_for("kot:")
            t.type("kot")
            t.wait_for("klawisz")
            t.text("q")
            # The main screen holds no cell in the drill's colours.
            self.assert_left_as_found(t, ["", re.escape(TARGET_PROMPT + " 1")] + summary(1, 1, 0),
                                      after="READY> fg")

    def test_bg_and_kill_write_nothing_from_the_background(self):
        # Stopped by Ctrl+Z and continued in the background, then killed there: it
        # writes nothing on the shell's screen. (A drill stopped by SIGSTOP, where no
        # hand-back can run, is in test_job_control.JobControl.)
        with Folder(b"kot") as folder, self.shell(folder, 70) as t:
            self.start(t)
            t.type("2")
            t.wait_for("kot:")
            t.keys("C-z")
            t.wait_for(lambda: not t.alternate() and "Stopped" in t.screen())
            t.wait_for_shell()
            mark = len(self.recorded(t))
            pid = t.program_pid()
            ran = runs(pid)
            t.type("bg")
            # Continued in the background, it stops again before it touches the terminal;
            # the shell reports that before its next prompt.
            t.wait_for(lambda: runs(pid) > ran and any(
                p.pid == pid and p.state == "T" for p in processes()))
            t.wait_for(lambda: reported_at_a_prompt(t, lambda: t.screen().count("Stopped") >= 2))
            t.type("echo between")
            t.wait_for("\nbetween")
            t.type("kill %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done; echo gone-$((6*7))")
            t.wait_for("gone-42")
            written = self.recorded(t, mark)
            for sequence in (b"\x1b[?1049", b"\x1b[23;0t", b"\x1b[22;0t", b"\x1b[0;9", b"\x1b]2;",
                             b"\x1b[0m"):
                self.assertNotIn(sequence, written)
            t.keys("Enter")  # a late job report may stand where the prompt was
            t.wait_for_shell()
            lines = t.everything()
            self.assert_shell_lines(lines)
            self.assertIn("between", lines)

    def test_stops_keep_what_is_left_of_the_red_pause(self):
        # Two stops sent from outside (kill -TSTP: Ctrl+Z is a key the program reads,
        # and keeps the pause's time itself), each longer than the whole pause (about
        # 3 s): one at a question, one in the red pause. After fg the listing stays for
        # what was left of the pause, neither the time stopped nor the first stop's
        # counted against it. The program must stay stopped that long; everything else
        # waits for what the screen shows.
        with Folder(b"kot") as folder, self.shell(folder, 70) as t:
            self.start(t)
            t.type("1")
            t.wait_for("kot:")
            for moment in ("question", "pause"):
                if moment == "pause":
                    t.type("x")
                    t.wait_for("Źle!")
                os.kill(t.program_pid(), signal.SIGTSTP)
                t.wait_for(lambda: not t.alternate() and "Stopped" in t.screen())
                time.sleep(4)  # stopped longer than the whole pause
                t.type("fg")
                t.wait_for(lambda: t.alternate() and "kot:" in t.screen())
            t.wait_for("Źle! Prawidłowe odpowiedzi:")
            shown = time.monotonic()
            t.wait_for(lambda: "Źle!" not in t.screen() and "kot:" in t.screen(), timeout=30)
            # Stopped right after the listing came, the pause had 2.8 s or more left;
            # a clock that counts either stop would end it at once.
            self.assertGreater(time.monotonic() - shown, 1.5)
            t.keys("C-c")
            self.assert_left_as_found(t, after="READY> fg")
