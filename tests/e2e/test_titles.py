"""The window title: set only where the terminal names itself as one that puts the
user's back (it has a title stack), and the user's put back on every way out; where
neither is so, nothing of the title or its stack is sent and the user's stays. By the
environment that names each terminal, and in tmux and mosh."""
import os
import re
import shlex
import signal
import subprocess
import unittest

from harness import UTF8, XTERM, Folder, Session, TmuxShell, config, env, processes, wait_until


class Title(unittest.TestCase):
    """A window title only where the terminal names itself as one that puts the user's
    back (it has a title stack); everywhere else neither a title nor anything of the
    stack is sent, and the user's title stays."""

    # A few rows of the whole table (console_test.cpp), end to end: GNOME Terminal (VTE,
    # with a stack), xterm without its variable, GNU screen inside xterm, and QTerminal
    # started from GNOME Terminal, whose VTE_VERSION it inherits.
    XTERM_256 = {"TERM": "xterm-256color"}
    VTE = {"VTE_VERSION": "7006", "COLORTERM": "truecolor"}
    CASES = [
        ("VTE (GNOME Terminal, Tilix)", dict(XTERM_256, **VTE), True),
        ("xterm alone", {"TERM": "xterm"}, False),
        ("GNU screen", dict(XTERM, TERM="screen", STY="4242.pts-0.host"), False),
        ("QTerminal started from GNOME Terminal", dict(XTERM_256, COLORFGBG="15;0", **VTE), False),
    ]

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


class TitlesInTmux(TmuxShell, unittest.TestCase):
    """The title as tmux shows it, and as mosh shows it in tmux."""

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
            # A server whose client is gone (a failed test) ends after a minute, or when
            # the test ends.
            plain = {"PATH": env()["PATH"], "HOME": folder.path, "LANG": "C.UTF-8",
                     "MOSH_SERVER_NETWORK_TMOUT": "60"}
            started = subprocess.run(
                ["mosh-server", "new", "-i", "127.0.0.1", "-p", "60001:60999", "--", "env",
                 "PS1=MO> ", "bash", "--norc", "--noprofile", "-i"],
                cwd=folder.path, env=plain, capture_output=True, timeout=30, check=True)
            self.addCleanup(ended, int(re.search(rb"detached, pid = (\d+)", started.stderr)[1]))
            port, key = re.search(rb"MOSH CONNECT (\d+) (\S+)", started.stdout).groups()
            t.type("MOSH_KEY=%s mosh-client 127.0.0.1 %s" % (key.decode(), port.decode()))
            t.wait_for(lambda: "MO>" in t.screen(), what="the shell in mosh")
            t.type("cd %s && set -b" % shlex.quote(folder.path))
            self.title_kept_or_set(t, "[mosh] MY-TITLE", "MO>", False)
            t.type("exit")
            t.wait_for_shell()


def ended(pid):
    """Ends the process `pid`, which is not the test's child, and waits until it is gone."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    wait_until(lambda: all(p.state == "Z" for p in processes() if p.pid == pid), 20,
               "process %d never ended" % pid)
