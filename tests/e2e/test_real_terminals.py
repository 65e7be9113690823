"""The drill in terminal multiplexers with ways of their own, run in tmux: dvtm, whose
terminfo entry saves the cursor its own way, and GNU screen, which ignores the title
stack and, as it comes, has no alternate screen."""
import os
import re
import shlex
import subprocess
import unittest

from harness import TARGET_PROMPT, Folder, TmuxShell, config, summary, wait_until


class Multiplexers(TmuxShell, unittest.TestCase):
    """dvtm and GNU screen, each started from the shell in tmux, the drill run in it."""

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
        sockets = os.path.join(folder.path, ".screen")
        os.makedirs(sockets, mode=0o700)
        with open(os.path.join(folder.path, "screenrc"), "w") as f:
            f.write("startup_message off\naltscreen on\nhardstatus alwayslastline '%h'\n")
        name = "kestrino-%d" % os.getpid()

        def screen(*args, check=True):
            subprocess.run(["screen", "-S", name, "-X", *args], check=check, timeout=20,
                           capture_output=not check, env=dict(os.environ, SCREENDIR=sockets))

        def ended():
            # A session that lost its terminal (tmux ended after a failure) detaches and
            # goes on: it is told to quit, and is gone once its socket is.
            screen("quit", check=False)
            wait_until(lambda: not os.listdir(sockets), 20, "GNU screen's session never ended")
        self.addCleanup(ended)
        t.type("SCREENDIR=%s screen -c screenrc -S %s env PS1='SC> ' LC_ALL=C.UTF-8 "
               "bash --norc --noprofile -i" % (shlex.quote(sockets), name))
        t.wait_for(lambda: "SC>" in t.screen())
        return screen

    @staticmethod
    def rows(t):
        return [line.rstrip() for line in t.screen().split("\n") if line.strip()]

    def test_gnu_screen_keeps_the_users_title_and_draws_in_place_without_its_own(self):
        # GNU screen ignores the title stack: the program sets no title there, after
        # Ctrl+C or a finished drill the user's stays. Where its alternate screen is off
        # (its default) and the program is told TERM=linux, the drill is drawn in place
        # and nothing of it is written a second time. (The folder and tmux are ended
        # after GNU screen's session, which lives in them.)
        folder = self.enterContext(Folder(b"kot"))
        t = self.enterContext(self.shell(folder, 80, 24))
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
