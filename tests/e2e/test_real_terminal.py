"""The drill in a real terminal emulator (tmux), from an interactive shell: the user's
screen is never drawn on, whatever the window and the job control do, and what lasts is
written below the shell's lines after exit. tmux re-wraps the main screen on a resize
and wraps wide characters as the terminals people use do; pyte does neither."""
import os
import re
import shlex
import signal
import subprocess
import time
import unittest

from harness import SANITIZED, Folder, config, env, processes, runs, shim
from tmux_terminal import Tmux

SHELL_LINES = ["SHELL-LINE-%02d" % n for n in (1, 2, 3)]
TARGET_PROMPT = "Ile pytań z rzędu ma być poprawnie ?:"


def summary(target, right, wrong, time_words=r"[0-9]+ sekund[ay]?"):
    """The summary's lines as patterns."""
    return [re.escape(line) for line in (
        "", "Odpowiedziałeś poprawnie na %d pytań z rzędu" % target,
        "Prawidłowych odpowiedzi: %d" % right, "Błędnych odpowiedzi: %d" % wrong)] + \
        ["Czas: " + time_words]


class RealTerminal(unittest.TestCase):
    def shell(self, folder, columns, rows=16, **extra_env):
        """A shell in tmux whose output is recorded (pipe-pane) from the start. Its first
        lines are not an exact number of rows at any width the tests use: tmux joins a
        row that text filled exactly with the row below when it re-wraps."""
        t = Tmux(folder, columns, rows, **extra_env)
        t.recording = os.path.join(folder.path, "pane.bytes")
        t.tmux("pipe-pane", "-o", "cat >> %s" % shlex.quote(t.recording))
        t.type("stty -g > before; printf 'SHELL-LINE-%02d\\n' 1 2 3     ")
        t.wait_for(lambda: "SHELL-LINE-03\nREADY>" in t.screen(joined=True))
        return t

    def start(self, t, command=None, shown="?:"):
        t.type(command or config.command)
        t.wait_for(lambda: t.alternate() and shown in t.screen(joined=True))

    def recorded(self, t, start=0):
        with open(t.recording, "rb") as f:
            return f.read()[start:]

    def assert_shell_lines(self, lines):
        """The shell's lines, each once, in order. (Joined up first: at a few columns tmux
        may split a wrapped line where its scrollback meets the window.)"""
        everything = "".join(lines)
        self.assertIn("".join(SHELL_LINES), everything, lines)
        self.assertEqual(everything.count("SHELL-LINE-0"), 3, lines)

    def assert_left_as_found(self, t, transcript=(), after=None):
        """Back at the shell on the main screen: the shell's lines all there once, no
        coloured cell, the input mode as it was. After the hand-back the program wrote
        exactly the lines `transcript` (patterns, each ended by a line end), and they
        stand below the last command line that holds `after` (the one that started the
        drill, unless given)."""
        t.wait_for_shell()
        lines = [line.rstrip() for line in t.everything()]
        self.assert_shell_lines(lines)
        self.assertNotIn("\x1b[", "\n".join(t.everything(colours=True)))
        # What was written after the last hand-back, up to the shell's next prompt.
        written = self.recorded(t)
        back = written.rindex(b"\x1b[?1049l\x1b[0m\x1b[23;0t") + 19
        kept = written[back:].decode().replace("\x1b[?2004h", "").split("READY> ")[0]
        kept = kept.replace("\r\n", "\n")
        pattern = "".join(line + " *\n" for line in transcript)
        self.assertRegex(kept.rstrip("\n") if not transcript else kept, "^" + pattern + "$")
        # On the screen, below the command (tmux may join a row that text filled
        # exactly with an empty row below it, so empty lines are left out here).
        command = max(i for i, line in enumerate(lines)
                      if line.startswith("READY>") and (after or config.command) in line)
        end = next(i for i in range(command + 1, len(lines)) if lines[i].startswith("READY>"))
        below = [line for line in lines[command + 1:end] if line]
        if after:  # the shell's fg shows the job's command first
            self.assertEqual(below[:1], [config.command], lines)
            below = below[1:]
        expected = [line for line in transcript if line]
        self.assertEqual(len(below), len(expected), lines)
        for line, pattern in zip(below, expected):
            self.assertRegex(line, "^" + pattern + "$", lines)
        t.type("stty -g | cmp -s - before && echo same-$((6*7))")
        t.wait_for("same-42")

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
        # hand-back can run, is in test_terminal.JobControl.)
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
            t.keys("Enter")
            t.wait_for(lambda: t.screen().count("Stopped") >= 2)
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

    def test_wide_characters_at_the_right_margin(self):
        # A character of two cells that does not fit at the end of a row goes to the next
        # row; the editor's cursor must count it so, for the line and every repaint.
        phrase = "日本語の文章を入力します。" * 10 + "すばらしい"  # 135 characters, 270 cells
        rows = [(5, "漢" * 6), (80, phrase[:134])]
        for columns, typed in rows:
            with self.subTest(columns=columns), Folder(b"k") as folder, \
                    self.shell(folder, columns) as t:
                self.start(t)
                t.type("1")
                t.wait_for(lambda: "k:" in t.screen())
                t.text(typed)
                t.wait_for(lambda: typed in t.screen(joined=True).replace(" ", ""))
                t.keys("Home")
                t.text("X")

                def shown_once_cursor_after_x():
                    text = t.screen(joined=True).replace(" ", "")
                    self.assertEqual(text.count("k:X" + typed), 1, t.screen())
                    # The cursor on the character after X: on row 1 after "k: X", or at
                    # the start of the next row when that character does not fit.
                    self.assertEqual(t.cursor(), (4, 1) if columns > 5 else (0, 2), t.screen())
                t.holds(shown_once_cursor_after_x)
                if columns > 5:
                    # And after a repaint at another width. (Not at 5 columns: tmux itself
                    # breaks the shell's lines there when it re-wraps its main screen.)
                    t.resize(columns + 2)
                t.keys("Right")
                t.holds(lambda: self.assertEqual(
                    t.screen(joined=True).replace(" ", "").count("k:X" + typed), 1, t.screen()))
                t.text("Y")
                t.holds(lambda: self.assertEqual(
                    t.screen(joined=True).replace(" ", "").count("k:X" + typed[0] + "Y" + typed[1:]),
                    1, t.screen()))
                t.keys("C-c")
                self.assert_left_as_found(t)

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

    def test_dvtm_restores_the_cursor_with_its_own_sequences(self):
        # dvtm's ESC [ ? 1049 h keeps no cursor: its terminfo entry enters the alternate
        # screen with ESC 7 ESC [ ? 47 h, and leaves it with ESC [ ? 47 l ESC 8.
        with Folder(b"kot") as folder, self.shell(folder, 80, 24) as t:
            t.type("dvtm \"env PS1='DV> ' LC_ALL=C.UTF-8 bash --norc --noprofile -i\"")
            t.wait_for(lambda: "DV>" in t.screen())
            t.type("printf 'DVTM-LINE-%d\\n' 1 2 3")
            t.wait_for("DVTM-LINE-3")
            t.type(config.command)
            t.wait_for("?:")
            t.type("1")
            t.wait_for("kot:")
            t.type("kot")
            t.wait_for("klawisz")
            t.text("q")
            t.wait_for(lambda: [line for line in t.screen().split("\n") if line.strip()][-1]
                       .rstrip() == "DV>")
            lines = [line.rstrip() for line in t.screen().split("\n")]
            self.assertEqual([line for line in lines if line.startswith("DVTM-LINE-")],
                             ["DVTM-LINE-1", "DVTM-LINE-2", "DVTM-LINE-3"], lines)
            command = lines.index("DV> " + config.command)
            below = [line for line in lines[command + 1:] if line]
            for line, pattern in zip(below, [re.escape(TARGET_PROMPT + " 1")] +
                                     summary(1, 1, 0)[1:] + ["DV>$"]):
                self.assertRegex(line, "^" + pattern, lines)
            self.assertEqual(len(below), 6, lines)
            t.keys("C-g", "q")

    def screen_session(self, t, folder):
        """GNU screen in the tmux pane, with a shell, its alternate screen on; its window
        title shown on its last row. Its session and settings are the test's own."""
        os.makedirs(os.path.join(folder.path, ".screen"), mode=0o700)
        with open(os.path.join(folder.path, "screenrc"), "w") as f:
            f.write("startup_message off\naltscreen on\nhardstatus alwayslastline '%h'\n")
        name = "kestrino-%d" % os.getpid()
        t.type("SCREENDIR=%s/.screen screen -c screenrc -S %s env PS1='SC> ' LC_ALL=C.UTF-8 "
               "bash --norc --noprofile -i" % (shlex.quote(folder.path), name))
        t.wait_for(lambda: "SC>" in t.screen())

        def screen(*args):
            subprocess.run(["screen", "-S", name, "-X", *args], check=True, timeout=20,
                           env=dict(os.environ, SCREENDIR=folder.path + "/.screen"))
        return screen

    @staticmethod
    def rows(t):
        return [line.rstrip() for line in t.screen().split("\n") if line.strip()]

    def test_gnu_screen_keeps_the_users_title_and_draws_in_place_without_its_own(self):
        # GNU screen ignores the title stack: the program sets no title there, after
        # Ctrl+C or a finished drill the user's stays. Where its alternate screen is off
        # (its default) and the program is told TERM=linux, the drill is drawn in place
        # and nothing of it is written a second time.
        with Folder(b"kot") as folder, self.shell(folder, 80, 24) as t:
            screen = self.screen_session(t, folder)
            t.type("printf '\\e]2;moj-tytul\\a'")
            t.wait_for(lambda: self.rows(t)[-1] == "moj-tytul")
            for finish in (False, True):
                t.type(config.command)
                t.wait_for("?:")
                if finish:
                    t.type("1")
                    t.wait_for("kot:")
                    t.type("kot")
                    t.wait_for("klawisz")
                    t.text("q")
                else:
                    t.keys("C-c")
                t.wait_for(lambda: self.rows(t)[-2:] == ["SC>", "moj-tytul"],
                           what="the prompt, and the user's title")
            screen("altscreen", "off")
            hardcopy = os.path.join(folder.path, "hardcopy")
            for failure in (False, True):
                if failure:
                    os.remove(folder.dane)
                    folder.before = None
                t.type("clear; TERM=linux %s; echo done-$((6*7))" % config.command)
                t.wait_for(lambda: "?:" in t.screen() or "klawisz" in t.screen())
                if not failure:
                    t.type("1")
                    t.wait_for("kot:")
                    t.type("kot")
                    t.wait_for("klawisz")
                t.text("q")
                t.wait_for("done-42")
                # GNU screen's own copy of its window, which the run's lines fit: the
                # command cleared it first, so each line of this run is on it once.
                if os.path.exists(hardcopy):
                    os.remove(hardcopy)
                screen("hardcopy", hardcopy)

                def copied():
                    # GNU screen writes the copy after its command has returned.
                    try:
                        with open(hardcopy, "rb") as f:
                            return f.read().decode("latin-1")  # a byte a cell
                    except FileNotFoundError:
                        return ""
                t.wait_for(lambda: "done-42" in copied(), what="GNU screen's hardcopy")
                marker = "Nie znaleziono dane.txt" if failure else "Czas: "
                self.assertEqual(copied().count(marker), 1, copied())
            screen("quit")
            t.wait_for_shell()

    def title_kept_or_set(self, t, title, shell, set_there):
        """The user's `title` shown; then a finished drill, Ctrl+C, and a drill stopped
        with Ctrl+Z: while each runs the window shows the drill's title if `set_there`,
        else the user's; after each, and while stopped, the user's."""
        drill_title = "Kestrino 1.4 by Ravelbock" if set_there else title
        t.type("printf '\\e]2;%s\\a'" % title.replace("[mosh] ", ""))
        t.wait_for(lambda: t.value("pane_title") == title, what="the user's title")
        def at_prompt():
            rows = [row.rstrip() for row in t.screen().split("\n") if row.strip()]
            return bool(rows) and rows[-1] == shell

        for way in ("finished", "Ctrl+C", "Ctrl+Z"):
            t.type(config.command)
            t.wait_for("?:")
            t.type("1")
            t.wait_for("kot:")
            t.wait_for(lambda: t.value("pane_title") == drill_title, what=way)
            if way == "finished":
                t.type("kot")
                t.wait_for("klawisz")
                t.text("q")
            else:
                t.keys("C-c" if way == "Ctrl+C" else "C-z")
            t.wait_for(at_prompt, what="the prompt after " + way)
            t.wait_for(lambda: t.value("pane_title") == title, what="the title after " + way)
        t.type("kill %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done; echo gone-$((6*7))")
        t.wait_for("gone-42")
        self.assertEqual(t.value("pane_title"), title)

    def test_tmux_sets_the_title_and_puts_the_users_back(self):
        with Folder(b"kot") as folder, self.shell(folder, 80, 24) as t:
            self.title_kept_or_set(t, "MY-TITLE", "READY>", True)

    def test_mosh_keeps_the_users_title(self):
        # mosh says xterm-256color and has no title stack: the program sets no title
        # there. mosh-server is started as ssh would start it, with a plain environment;
        # mosh-client runs in tmux and shows the session's title as "[mosh] TITLE".
        with Folder(b"kot") as folder, self.shell(folder, 80, 24) as t:
            # A server whose client is gone (a failed test) ends after a minute.
            plain = {"PATH": env()["PATH"], "HOME": folder.path, "LANG": "C.UTF-8",
                     "MOSH_SERVER_NETWORK_TMOUT": "60"}
            started = subprocess.run(
                ["mosh-server", "new", "-i", "127.0.0.1", "-p", "60001:60999", "--", "env",
                 "PS1=MO> ", "bash", "--norc", "--noprofile", "-i"],
                cwd=folder.path, env=plain, capture_output=True, timeout=30, check=True)
            port, key = re.search(rb"MOSH CONNECT (\d+) (\S+)", started.stdout).groups()
            t.type("MOSH_KEY=%s mosh-client 127.0.0.1 %s" % (key.decode(), port.decode()))
            t.wait_for(lambda: "MO>" in t.screen(), what="the shell in mosh")
            t.type("cd %s && set -b" % shlex.quote(folder.path))
            self.title_kept_or_set(t, "[mosh] MY-TITLE", "MO>", False)
            t.type("exit")
            t.wait_for_shell()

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


if __name__ == "__main__":
    unittest.main()
