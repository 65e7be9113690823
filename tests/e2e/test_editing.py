"""Editing the answer: the editing keys, keys whose bytes come apart, type-ahead during
the pause, typed control sequences, text at the right margin, long lines that wrap and
the window resized while they do; in tmux, characters of two cells at the margin."""
import time
import unittest

from harness import (CELL_GREEN, CELL_RED, CELL_YELLOW, Folder, ShellScreen, TmuxShell, config, holds)


class Editing(ShellScreen, unittest.TestCase):
    """The line editor in a terminal emulator fed from a pseudo-terminal, with a shell
    around the program."""

    def test_editing_keys(self):
        # Every question asks "kot"; each row's keys must give exactly that answer.
        left, right, home, end = b"\x1b[D", b"\x1b[C", b"\x1b[H", b"\x1b[F"
        rows = [
            b"ot" + left + left + b"k",
            b"kt" + left + b"o" + right,
            b"ot" + home + b"k" + end,
            b"kox\x7ft",
            b"kxot" + home + right + b"\x1b[3~",
            b"abc\x15kot",
            b"\x1b[A",                   # the answer before, recalled
            b"k\x1b[5~o\x1b[24~t",        # Page Up and F12 are ignored
            b"zz\x1bkot",                 # Esc and letters typed at once: cleared, then typed
            b"zz\x1b\x1bOkot\x01\x1b[3~",  # Esc, then Esc O and a letter that is no key
        ]
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, str(len(rows) + 1).encode())
            for keys in rows:
                session.send(keys + b"\n")
                session.wait_for("Dobrze!")
                session.wait_for(lambda s: s.lines()[-1] == "" and "kot:" in s.text()
                                 and s.text().count("Dobrze") == 1 and s.text().rstrip().endswith("kot:"))
            # Esc alone clears the line.
            session.send(b"xyz")
            session.wait_for("kot: xyz")
            session.send(b"\x1b")
            session.wait_for(lambda s: s.text().rstrip().endswith("kot:"))
            session.send(b"kot\n")
            session.wait_for("klawisz")
            self.assertIn("Błędnych odpowiedzi: 0", session.text())
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_a_key_whose_bytes_come_apart(self):
        # Esc [ D sent in two writes 20 ms apart is one key (Left), also with a resize
        # between them: not Esc (which clears the line) and typed text.
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.child.delaybeforesend = None
            self.start(session, b"3")
            for resize in (None, (16, 60), (16, 70)):
                session.send(b"kt\x1b")
                if resize:
                    session.resize(*resize)
                time.sleep(0.02)
                session.send(b"[D")
                time.sleep(0.02)
                mark = len(session.raw)
                session.send(b"o\n")
                session.wait_for(lambda s: "Dobrze!".encode() in s.raw[mark:] and (
                    s.text().rstrip().endswith("kot:") or "klawisz" in s.text()))
            session.wait_for("klawisz")
            self.assertIn("Błędnych odpowiedzi: 0", session.text())
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_keys_typed_during_the_pause_show_at_the_next_prompt(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"x\n")
            session.wait_for(" - kot\n - kot")
            session.send(b"abc")  # typed while the red answers are shown
            session.send(b"\x1b")  # then Esc and more: replayed exactly as typed
            session.send(b"ab")
            session.settle(0.5)
            self.assertNotIn("ab", session.text())
            session.wait_for(lambda s: "Źle" not in s.text(), timeout=8)
            session.wait_for("kot: ab")  # shown as already typed, and editable
            self.assertNotIn("kot: abc", session.text())
            session.send(b"\x7f\x7fkot\n")
            session.wait_for("Dobrze!")
            session.wait_for("Dobrze!\n\nkot:")
            session.send(b"kot\n")
            session.wait_for("Błędnych odpowiedzi: 1")
            session.send(b"q")
            self.assert_terminal_as_found(session)

    def test_typed_control_sequences_never_reach_the_terminal(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"1")
            session.send(b"\x1b]2;HACKED\x07a\xc2\x9b2J\n")
            session.wait_for("Źle")
            self.assertEqual(session.screen.title, "Kestrino 1.4 by Ravelbock")
            self.assertNotIn(b"\x1b]2;HACKED", session.raw)
            self.assertNotIn(b"\xc2\x9b", session.raw)
            # Esc is a key of its own (it clears the line); the rest is shown as typed.
            self.assertIn("kot: ]2;HACKEDa\\x9b2J", session.lines())
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    def test_text_that_fills_its_row_exactly(self):
        # The terminal's cursor waits at the right margin after such text: the next key
        # must not erase that row, and the hand-back must leave no painted row.
        prompt = "Ile pytań z rzędu ma być poprawnie ?:"  # 38 cells with its blank
        with self.subTest("the target prompt at 38 and 19 columns"):
            for columns in (38, 19):
                with Folder(b"kot") as folder:
                    session = self.shell(folder, columns=columns)
                    session.send(config.command.encode() + b"\n")
                    session.wait_for("?:")
                    session.send(b"5")
                    session.wait_for(lambda s: "5" in s.lines())
                    self.assertIn(prompt, self.joined(session))
                    session.send(b"\x7f")
                    session.wait_for(lambda s: "5" not in s.lines())
                    self.assertIn(prompt, self.joined(session))
                    session.send(b"\x03")
                    self.assert_terminal_as_found(session)
        for key in (b"\x03", b"q"):
            with self.subTest("the key prompt at 47 columns", key=key), Folder() as folder:
                # No dane.txt: the failure message and the key prompt, which fills its
                # row. Ctrl+C leaves nothing of the drill on the user's screen; a key
                # leaves the message's two lines below the command line.
                session = self.shell(folder, columns=47)
                session.send(config.command.encode() + b"\n")
                session.wait_for("klawisz")
                session.send(key)
                self.assert_terminal_as_found(session)
                everything = session.history() + session.lines()
                command = everything.index("READY> " + config.command)
                after = everything[command + 1:command + 4]
                if key == b"\x03":
                    self.assertNotIn("BŁĄD: Nie znaleziono dane.txt", everything)
                else:
                    self.assertEqual(after, ["", "BŁĄD: Nie znaleziono dane.txt",
                                             "Sprawdź, czy plik i program znajdują się w tym"], everything)
        with self.subTest("a question of 80 cells"):
            word = "a" * 78
            with Folder(word.encode()) as folder:
                session = self.shell(folder, columns=80)
                self.start(session, b"1", expect=word + ":")
                session.send(b"x")
                session.wait_for(lambda s: "x" in s.lines())
                self.assertIn(word + ":", session.lines())
                session.send(b"\x7f" + word.encode() + b"\n")
                session.wait_for("klawisz")
                session.send(b"q")
                self.assert_terminal_as_found(session)
        with self.subTest("a typed line that ends at the margin, edited and sent"):
            typed = "x" * 35  # after "kot: ", exactly 40 cells
            with Folder(b"kot") as folder:
                session = self.shell(folder, columns=40)
                session.send(config.command.encode() + b"\n")
                session.wait_for("?:")
                session.send(b"12")  # the prompt and the target, 40 cells
                session.wait_for("?: 12")
                session.send(b"\n")
                session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
                session.send(typed.encode())
                session.wait_for("kot: " + typed)
                session.send(b"\x7f")
                session.wait_for(lambda s: ("kot: " + typed[1:]) in s.lines())
                session.send(b"x")
                session.wait_for("kot: " + typed)
                session.send(b"\n")
                session.wait_for("Źle")
                self.assertEqual(session.lines()[1:4], ["kot: " + typed, "", "Źle! Prawidłowe odpowiedzi:"])
                session.send(b"\x03")
                self.assert_terminal_as_found(session)
                # Ended by Ctrl+C: nothing of the drill was drawn on the user's screen.
                self.assertNotIn(prompt + " 12", session.history() + session.lines())

    def test_long_line_wraps_and_edits(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=40)
            self.start(session, b"1")
            long = b"abcdefghij" * 5
            session.send(long + b"\x01X")  # 55 cells from column 5: three rows
            session.wait_for("kot: Xabcdefghij")
            self.assertIn("efghijabcdefghij", session.text().replace("\n", ""))
            # Ctrl+U: the rows it wrapped onto are erased with it. Then typed again.
            session.send(b"\x15")
            session.wait_for(lambda s: s.text().rstrip().endswith("kot:"))
            session.send(long + b"\x01X")
            session.wait_for("kot: Xabcdefghij")
            session.send(b"\n")
            session.wait_for("Źle")
            self.assertIn("kot: X" + (long.decode()), session.text().replace("\n", ""))
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    @staticmethod
    def joined(session):
        """The screen's text with wrapped rows joined up."""
        return "".join(session.lines())

    def test_resizes_repaint_the_whole_window(self):
        # Wider, narrower, wider again, at each moment of a drill: the window is painted
        # in the scheme of the moment and its text is there once, however it wraps.
        sizes = (30, 100, 40, 90)  # at 30 columns the target prompt and its answer wrap
        typed = b"abcdefghij" * 5 + b"k"  # 56 cells after "kot: ": wraps at 40 columns
        prompt = "Ile pytań z rzędu ma być poprawnie ?: "
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=70)
            session.send(config.command.encode() + b"\n")
            session.wait_for("?:")
            session.send(b"2")
            session.wait_for(prompt + "2")
            prompt_row = session.screen.cursor.y
            for columns in sizes:  # before the first clear: the prompt line and below
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_GREEN, prompt_row),
                    self.assertEqual(self.joined(session).count(prompt + "2"), 1, session.text())))
            session.send(b"\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())
            session.send(typed)
            edited = typed.decode()
            session.wait_for(lambda s: edited in self.joined(s))
            for columns in sizes:  # a question with its typed line, edited after each
                session.resize(16, columns)
                holds(session, lambda: self.assert_window_in(session, CELL_GREEN))
                session.send(b"\x01X")
                edited = "X" + edited
                session.wait_for(lambda s: "kot: " + edited in self.joined(s))
                self.assertEqual(self.joined(session).count("kot:"), 1, session.text())
                self.assertEqual(self.joined(session).count(typed.decode()), 1, session.text())
            session.send(b"\n")
            session.wait_for("Źle")
            for columns in sizes:  # the red pause
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_RED),
                    self.assertEqual(self.joined(session).count("kot: " + edited), 1, session.text()),
                    self.assertEqual(session.text().count("Źle! Prawidłowe odpowiedzi:"), 1)))
            session.wait_for(lambda s: "Źle" not in s.text() and "kot:" in s.text(), timeout=8)
            self.assert_window_in(session, CELL_GREEN)  # the cursor's cell too
            for _ in range(2):
                session.send(b"kot\n")
                session.wait_for("Dobrze!")
            session.wait_for("klawisz")
            self.assert_window_in(session, CELL_YELLOW)
            for columns in sizes:  # the summary
                session.resize(16, columns)
                holds(session, lambda: (
                    self.assert_window_in(session, CELL_YELLOW),
                    self.assertEqual(session.text().count("Prawidłowych odpowiedzi: 2"), 1)))
            session.send(b"q")
            self.assert_terminal_as_found(session)


class EditingInTmux(TmuxShell, unittest.TestCase):
    """The line editor in tmux, which wraps a character of two cells that does not fit
    at the end of a row to the next row, as the terminals people use do."""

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
