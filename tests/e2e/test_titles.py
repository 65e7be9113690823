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
