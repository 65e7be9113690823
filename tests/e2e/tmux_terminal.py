"""A shell in tmux, a real terminal emulator, for the tests of what a person sees. Unlike
pyte, tmux re-wraps the main screen's lines when the window is resized and wraps a
character of two cells that does not fit at the end of a row to the next row, as GNOME
Terminal, kitty and Windows Terminal do; and its ESC [ ? 1049 l does nothing off the
alternate screen. Each Tmux has a server of its own (its socket in the test's folder),
driven with send-keys and read with capture-pane and display-message."""
import os
import subprocess
import time

from harness import env, processes


class Tmux:
    def __init__(self, folder, columns=80, rows=16, shell=("/bin/bash", "--norc", "--noprofile", "-i"),
                 **extra_env):
        self.folder = folder
        self.socket = os.path.join(folder.path, ".tmux-socket")
        # The shell's own variables are given on its command line: tmux starts it with
        # the server's environment, and TERM is tmux's own.
        variables = dict(PS1="READY> ", LC_ALL="C.UTF-8", **extra_env)
        command = " ".join(["exec", "env"] + ["'%s=%s'" % item for item in variables.items()] +
                           ["'%s'" % arg for arg in shell])
        self._environment = env()
        self.tmux("new-session", "-d", "-c", folder.path, "-x", str(columns), "-y", str(rows),
                  command)
        self.tmux("set-option", "-g", "history-limit", "5000")
        self.wait_for(lambda: self.screen(joined=True).rstrip().endswith("READY>"))

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket, *args],
                                capture_output=True, env=self._environment, timeout=20)
        if result.returncode != 0:
            raise AssertionError("tmux %s: %s" % (args[0], result.stderr.decode()))
        return result.stdout.decode()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Typing.
    def keys(self, *names):
        """Keys by tmux's names: Enter, C-c, C-z, Home, Escape, ..."""
        self.tmux("send-keys", *names)

    def text(self, text):
        """Text typed literally, as one burst."""
        self.tmux("send-keys", "-l", text)

    def type(self, line):
        self.text(line)
        self.keys("Enter")

    # Reading.
    def screen(self, joined=False, colours=False):
        """The visible rows; with `joined` each wrapped line in one piece."""
        args = ["capture-pane", "-p"] + (["-J"] if joined else []) + (["-e"] if colours else [])
        return self.tmux(*args)

    def everything(self, joined=True, colours=False):
        """The scrollback and the visible rows, as lines."""
        args = ["capture-pane", "-p", "-S", "-", "-E", "-"] + (["-J"] if joined else []) + \
            (["-e"] if colours else [])
        lines = self.tmux(*args).split("\n")
        while lines and lines[-1] == "":
            lines.pop()
        return lines

    def value(self, name):
        return self.tmux("display-message", "-p", "#{%s}" % name).strip()

    def alternate(self):
        return self.value("alternate_on") == "1"

    def cursor(self):
        return int(self.value("cursor_x")), int(self.value("cursor_y"))

    def resize(self, columns, rows=16):
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))

    def wait_for(self, test, timeout=30, what=None):
        """Waits until `test()` holds (or, given text, until the screen shows it)."""
        if isinstance(test, str):
            text = test
            test = lambda: text in self.screen(joined=True)  # noqa: E731
        deadline = time.monotonic() + timeout
        while True:
            try:
                if test():
                    return
            except AssertionError:
                pass
            if time.monotonic() > deadline:
                try:
                    shown = self.screen()
                except AssertionError as gone:  # the shell has ended, and tmux with it
                    shown = str(gone)
                raise AssertionError("never held: %s\n%s" % (what or test, shown))
            time.sleep(0.05)

    def holds(self, check, timeout=10):
        """Waits until `check()` (which asserts) passes; its own failure otherwise."""
        try:
            self.wait_for(lambda: check() or True, timeout)
        except AssertionError:
            check()
            raise

    def at_shell(self):
        """The shell's prompt on the cursor's row, the main screen shown."""
        if self.alternate():
            return False
        lines = [line for line in self.screen(joined=True).split("\n") if line.strip()]
        return bool(lines) and lines[-1].rstrip() == "READY>"

    def wait_for_shell(self, timeout=15):
        self.wait_for(self.at_shell, timeout, "the shell's prompt")

    def program_pid(self, name="kestrino"):
        """The pid of the program started from the shell (a descendant of the pane's)."""
        shell = int(self.value("pane_pid"))
        children = {}
        for p in processes():
            children.setdefault(p.parent, []).append(p)
        todo = [shell]
        while todo:
            for p in children.get(todo.pop(), []):
                if p.name == name:
                    return p.pid
                todo.append(p.pid)
        return None
