"""The signal keys (Ctrl+C, Ctrl+\\, Ctrl+Z, whatever the terminal names them) read as
keys: each hands the terminal back before its signal goes to the whole job, under
wrappers too; a key the terminal has disabled is no key."""
import os
import re
import unittest

from harness import Folder, ShellScreen, TmuxShell, config


class SignalKeys(ShellScreen, unittest.TestCase):
    """Ctrl+\\ in a terminal emulator fed from a pseudo-terminal, with a shell around
    the program."""

    def test_ctrl_backslash_restores_and_ends_by_sigquit(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"\x1c")
            self.wait_for_shell(session)
            session.send(b"echo status=$?\n")
            session.wait_for("status=131")
            self.assert_terminal_as_found(session)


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


class SignalKeysInTmux(TmuxShell, unittest.TestCase):
    """Ctrl+Z and Ctrl+C from bash in tmux, the drill under a wrapper that the
    terminal's job control stops too."""

    def signal_keys_under(self, wrapper):
        """Ctrl+Z at a question twenty times, then in the red pause and at the key prompt,
        then Ctrl+C there, with the drill under a wrapper that the terminal's job control
        stops too: each time the terminal is handed back before the shell writes its job
        line and prompt, so both stay, a line typed then is shown once with its output
        once, and the input mode is the shell's."""
        with Folder(b"kot") as folder, self.shell(folder, 80, 24) as t:
            with open(os.path.join(folder.path, "Makefile"), "w") as f:
                f.write("run:\n\t%s || test $$? -eq 2\n" % config.command)
            command = {"make": "make -s run", "sh": "sh -c '%s'" % config.command}[wrapper]
            self.start(t, command)
            t.type("1")
            t.wait_for("kot:")

            def stop(round_, shown_after_fg):
                t.keys("C-z")
                t.wait_for(lambda: not t.alternate() and t.at_shell(), what="round %d" % round_)
                typed = ("echo round-%d-$((6*7)); stty -g | cmp -s - before && echo same-%d-$((6*7))"
                         % (round_, round_))
                t.type(typed)
                t.wait_for(lambda: "same-%d-42" % round_ in t.screen(), what="round %d" % round_)
                lines = [line.rstrip() for line in t.everything()]
                command_line = "READY> " + typed
                self.assertEqual(lines.count(command_line), 1, lines)
                self.assertEqual(lines.count("round-%d-42" % round_), 1, lines)
                # The job line stands right above the command typed after it.
                self.assertRegex(lines[lines.index(command_line) - 1],
                                 r"^\[1\]\+ +Stopped +" + re.escape(command), lines)
                t.type("fg")
                t.wait_for(lambda: t.alternate() and shown_after_fg in t.screen(),
                           what="round %d after fg" % round_)

            for round_ in range(1, 21):
                stop(round_, "kot:")
            t.type("x")
            t.wait_for("Źle!")
            stop(21, "Źle!")  # the pause goes on after fg, then the question
            t.wait_for(lambda: "Źle!" not in t.screen() and "kot:" in t.screen(), timeout=30)
            t.type("kot")
            t.wait_for("klawisz")
            stop(22, "klawisz")
            t.keys("C-c")
            t.wait_for_shell()
            t.type("echo status=$?")
            t.wait_for("status=130")
            self.assert_shell_lines(t.everything())

    def test_signal_keys_under_make(self):
        self.signal_keys_under("make")

    def test_signal_keys_under_sh_c(self):
        self.signal_keys_under("sh")
