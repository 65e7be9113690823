"""The drill in real X terminals (rxvt-unicode, xterm) under a virtual display (Xvfb),
each as it comes, black on white: what only a terminal's own drawing shows, the cursor
seen on the drill's black, and the cursor's colour as it was once the drill is over.

The cursor is found by its cell: the shell prints a marker cell (green background) at
the top left, whose box gives the cell's size and the grid, and the cursor stands in
the cell after it. On the drill's screen a visible cursor is a cell of one colour other
than the black around it: no letter fills its cell."""
import os
import re
import shutil
import subprocess
import unittest

from harness import DASH, Folder, config, env, shell_variables, wait_until

TOOLS = ("Xvfb", "xdotool", "import", "urxvt", "xterm")
MARKER = (0, 205, 0)  # colour 2, green, in both terminals as they come
MARK = "clear; printf '\\033[42m \\033[0m'; read x"


def screenshot(display, window):
    """The window's pixels: (width, height, rows of (r, g, b))."""
    ppm = subprocess.run(["import", "-display", display, "-window", window, "-depth", "8",
                          "ppm:-"], check=True, capture_output=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)  # one byte a colour
    width, height = int(header.group(1)), int(header.group(2))
    data = ppm[header.end():]
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def marker_cell(shot):
    """The marker's box (x, y, width, height), once it is drawn whole."""
    _, _, rows = shot
    points = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p == MARKER]
    if not points:
        return None
    xs, ys = [x for x, _ in points], [y for _, y in points]
    box = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    return box if len(points) == box[2] * box[3] else None


def colours_in(shot, x, y, w, h):
    _, _, rows = shot
    return {rows[j][i] for j in range(y, y + h) for i in range(x, x + w)}


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs " + ", ".join(TOOLS))
class XTerminal(unittest.TestCase):
    patience = 60  # seconds: a loaded machine draws slowly

    def setUp(self):
        # A display of its own, whose number Xvfb picks and writes to the pipe. It stays
        # up when its last client leaves (by default it starts anew, and a client that
        # comes meanwhile cannot open it).
        reading, writing = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0",
                                      "640x480x24", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(writing,), stderr=subprocess.DEVNULL)
        os.close(writing)
        with os.fdopen(reading) as f:
            self.display = ":" + f.readline().strip()
        self.addCleanup(self.xvfb.wait)
        self.addCleanup(self.xvfb.terminate)

    def terminal(self, folder, argv):
        """`argv` (a terminal) running an interactive shell in `folder`, focused."""
        name = "kestrino-test"
        environment = env(**shell_variables(DISPLAY=self.display))
        errors = open(os.path.join(folder.path, "terminal.err"), "w+")
        self.addCleanup(errors.close)
        process = subprocess.Popen(argv + ["-name", name, "-geometry", "40x12+0+0", "-e", *DASH],
                                   cwd=folder.path, env=environment,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(process.wait)
        self.addCleanup(process.terminate)

        def window():
            if process.poll() is not None:
                errors.seek(0)
                self.fail("%s ended with %d: %s" % (argv[0], process.returncode, errors.read()))
            return self.xdotool("search", "--onlyvisible", "--classname", name)
        self.window = self.wait_for(window, "the terminal's window")
        self.window = self.window.split()[0]
        self.xdotool("windowfocus", "--sync", self.window)
        return process

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True).stdout.strip()

    def type(self, text, enter=True):
        self.xdotool("type", "--delay", "20", text)
        if enter:
            self.xdotool("key", "Return")

    def wait_for(self, test, what=""):
        """What `test` returns once it is something, tried until the patience runs out."""
        return wait_until(test, self.patience, "never came: " + what)

    def shot(self):
        return screenshot(self.display, self.window)

    def cursor_at_the_shell(self):
        """The cell's box after the marker, and the cursor's colours in it."""
        self.type(MARK)

        def drawn():
            shot = self.shot()
            box = marker_cell(shot)
            if box:
                x, y, w, h = box
                colours = colours_in(shot, x + w, y, w, h)
                # A block cursor, drawn whole, on the background of the cell after it.
                if len(colours) == 1 and colours != colours_in(shot, x + 2 * w, y, w, h):
                    return box, colours
            return None
        box, colours = self.wait_for(drawn, "the marker and the cursor after it")
        self.type("", enter=True)  # ends the read
        return box, colours

    def cursor_on_the_drill(self, box):
        """The colour of a cell of one colour other than black on the drill's screen."""
        x0, y0, w, h = box

        def seen():
            shot = self.shot()
            width, height, _ = shot
            cells = [(x, y) for y in range(y0, height - h + 1, h)
                     for x in range(x0, width - w + 1, w)]
            if colours_in(shot, *cells[-1], w, h) != {(0, 0, 0)}:
                return None  # the last cell: not the drill's black yet
            for x, y in cells:
                    colours = colours_in(shot, x, y, w, h)
                    if len(colours) == 1 and colours != {(0, 0, 0)}:
                        return colours
            return None
        return self.wait_for(seen, "a cursor seen on the drill's black")

    def cursor_seen_and_put_back(self, argv):
        for way_out in ("a normal end", "Ctrl+C"):
            with self.subTest(argv[0], way_out=way_out), Folder(b"kot") as folder:
                terminal = self.terminal(folder, argv)
                try:
                    box, before = self.cursor_at_the_shell()
                    self.type(config.command)
                    self.type("1")
                    self.cursor_on_the_drill(box)
                    if way_out == "Ctrl+C":
                        self.xdotool("key", "ctrl+c")
                    else:
                        self.type("kot")
                        self.type("q", enter=False)  # typed ahead, it ends the pause
                    self.assertEqual(self.cursor_at_the_shell()[1], before)
                finally:
                    terminal.terminate()
                    terminal.wait()

    def test_rxvt_unicode(self):
        self.cursor_seen_and_put_back(["urxvt", "+sb"])

    def test_xterm(self):
        self.cursor_seen_and_put_back(["xterm"])
