"""The dialogue in a pseudo-terminal: colours, the repaint after a wrong answer, the
summary, the example's words, the end of input, and terminals without colours or
escape sequences."""
import io
import os
import unittest

import pexpect

import scripted_drill

from harness import ESC, GREEN, KEY_PROMPT, RED, TITLE, UTF8, YELLOW, Folder, accepted, config, handed_back, spawn

# The example as it shipped before, in code page 852: still read as the program's own format.
CP852_EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "fixtures", "dane-cp852.txt")


def lines_of(text):
    """The lines of a file's text, as the program splits them."""
    return text.replace("\r\n", "\n").split("\n")


class Terminal(unittest.TestCase):
    def test_drill_colours_repaint_and_summary(self):
        with Folder(b"kot") as folder:
            child = spawn(folder, **UTF8)
            child.logfile_read = io.BytesIO()  # everything, for the handover at the end
            child.expect_exact("Ile pytań z rzędu ma być poprawnie ?: ".encode())
            # The title saved and the alternate screen entered before anything is drawn.
            self.assertTrue(child.before.startswith(TITLE + GREEN), child.before)
            child.sendline(b"0")
            child.expect_exact("Musisz wprowadzić liczbę naturalną dodatnią: ".encode())
            self.assertIn(RED, child.before)
            child.sendline(b"1")
            child.expect_exact(b"kot: ")
            child.sendline(b"x")
            # The wrong answer turns the question and the typed answer red as well.
            child.expect_exact(RED + b"\x1b[H\x1b[2J\r\nkot: x\r\n")
            child.expect_exact("Źle! Prawidłowe odpowiedzi:\r\n - kot\r\n - kot\r\n".encode())
            child.expect_exact(b"kot: ")
            self.assertIn(GREEN, child.before)
            child.sendline(b"kot")
            child.expect_exact(YELLOW)
            child.expect_exact(KEY_PROMPT)
            self.assertRegex(child.before.decode(), r"Błędnych odpowiedzi: 1\r\nCzas: " + scripted_drill.ONE_PAUSE + "\r\n\r\n")
            child.send(b"q")
            child.expect(pexpect.EOF)
            output = child.logfile_read.getvalue()
            self.assertIn(b"\x1b[?1049h", output)
            self.assertTrue(handed_back(output), output)
            child.close()
            self.assertEqual(child.exitstatus, 0)

    def test_example_vocabulary_right_answers(self):
        # The shipped example (UTF-8 with a byte-order mark); its old form in code page
        # 852, the program's own format; and that with a line added in Notepad's ANSI
        # (code page 1250), which is read in 1250 while the example's lines stay 852.
        with open(config.example, "rb") as f:
            example = f.read()
        with open(CP852_EXAMPLE, "rb") as f:
            old = f.read()
        added = old.rstrip(b"\r\n") + b"\r\n" + "żaba,frog".encode("cp1250")
        for content, vocabulary in ((example, lines_of(example.decode("utf-8-sig"))),
                                    (old, lines_of(old.decode("cp852"))),
                                    (added, lines_of(old.decode("cp852").rstrip("\r\n")) + ["żaba,frog"])):
            with self.subTest(lines=content.count(b"\n"), last=vocabulary[-1]):
                self.example_right_answers(content, vocabulary)

    def example_right_answers(self, content, vocabulary):
        with Folder(content) as folder:
            child = spawn(folder, **UTF8)
            child.expect_exact(b"?: ")
            child.sendline(b"3")
            for _ in range(3):
                child.expect(rb"\r\n([^\r\n]*): $")
                word = child.match.group(1).decode().split("\x1b[2J")[-1]
                answers = accepted(vocabulary, word)
                self.assertTrue(answers, word)
                child.sendline(answers[0].encode())
                child.expect_exact(b"Dobrze!")
            child.expect_exact("Błędnych odpowiedzi: 0".encode())
            child.expect_exact(KEY_PROMPT)
            child.send(b"q")
            child.expect(pexpect.EOF)
            child.close()
            self.assertEqual(child.exitstatus, 0)

    def test_end_of_input_at_the_prompt(self):
        with Folder(b"kot") as folder:
            child = spawn(folder, **UTF8)
            child.expect_exact(b"?: ")
            child.sendeof()
            child.expect(pexpect.EOF)
            self.assertTrue(handed_back(child.before), child.before)
            child.close()
            self.assertEqual(child.exitstatus, 2)

    def test_no_color(self):
        # Nor when a resize paints the window again.
        with Folder() as folder:
            child = spawn(folder, NO_COLOR="1", **UTF8)
            child.expect_exact(KEY_PROMPT)
            self.assertNotIn(b"\x1b[0;9", child.before)
            child.setwinsize(30, 100)
            child.expect_exact(KEY_PROMPT)
            self.assertIn(b"\x1b[2J", child.before)
            self.assertNotIn(b"\x1b[0;9", child.before)
            child.send(b"k")
            child.expect(pexpect.EOF)

    def test_dumb_terminal_gets_no_escape_sequence(self):
        # A terminal that cannot move its cursor: the text alone, as in a pipe.
        with Folder(b"kot") as folder:
            child = spawn(folder, TERM="dumb", **UTF8)
            child.logfile_read = io.BytesIO()
            child.expect_exact(b"?: ")
            child.sendline(b"1")
            child.expect_exact(b"kot: ")
            child.sendline(b"kot")
            child.expect_exact(KEY_PROMPT)
            child.send(b"\n")  # the terminal hands input over by the line
            child.expect(pexpect.EOF)
            child.close()
            self.assertEqual(child.exitstatus, 0)
            self.assertNotIn(ESC, child.logfile_read.getvalue())
