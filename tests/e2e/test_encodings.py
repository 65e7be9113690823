"""The typed answers and the vocabulary meeting in one encoding: every form of file
Notepad saves, on UTF-8, code page 852 and other codesets' terminals, the locale deciding
which; long answers in a code page; and no control character from the file reaching the
terminal."""
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pexpect

from harness import (KEY_PROMPT, UTF8, XTERM, Folder, Session, accepted, config, env, handed_back,
                     run_piped, spawn)


POLISH = "żółw,źdźbło\nłódź,żółw\nźdźbło,łódź"


class Encodings(unittest.TestCase):
    """The typed answers and the vocabulary always meet in one encoding."""

    def drill(self, file_bytes, locale, encoding, **variables):
        vocabulary = POLISH.split("\n")
        with Folder(file_bytes) as folder:
            child = spawn(folder, **({"LC_ALL": locale} if locale else {}), **variables)
            child.expect_exact("Ile pytań z rzędu ma być poprawnie ?: ".encode(encoding))
            child.sendline(b"3")
            for _ in range(3):
                child.expect(rb"\r\n([^\r\n]*): $")
                word = child.match.group(1).split(b"\x1b[2J")[-1].decode(encoding)
                self.assertIn(word, {"żółw", "źdźbło", "łódź"})
                child.sendline(accepted(vocabulary, word)[0].encode(encoding))
                child.expect_exact(b"Dobrze!")
            child.expect_exact(KEY_PROMPT.decode().encode(encoding))
            child.send(b"k")
            child.expect(pexpect.EOF)
            child.close()
            self.assertEqual(child.exitstatus, 0)

    def test_code_page_852_file_on_utf8_terminal(self):
        self.drill(POLISH.encode("cp852"), "C.UTF-8", "utf-8")

    def test_utf8_file_on_utf8_terminal(self):
        self.drill(POLISH.encode("utf-8"), "C.UTF-8", "utf-8")

    def test_notepads_files_on_utf8_and_code_page_852_terminals(self):
        # Each line valid UTF-8 is read as UTF-8, the others in one code page (852, or
        # Notepad's ANSI, 1250), a BOM at the start dropped, UTF-16 with its mark as
        # UTF-8; the terminal gets its own encoding and types it.
        lines = POLISH.split("\n")
        crlf = POLISH.replace("\n", "\r\n")
        files = {
            "code page 852": POLISH.encode("cp852"),
            "UTF-8": POLISH.encode(),
            "UTF-8 with a BOM": b"\xef\xbb\xbf" + POLISH.encode(),
            "mixed": b"\r\n".join([lines[0].encode("cp852"), lines[1].encode(),
                                    lines[2].encode("cp852")]),
            "code page 1250 (ANSI), CR LF": crlf.encode("cp1250"),
            "UTF-16 LE (Unicode), CR LF": b"\xff\xfe" + crlf.encode("utf-16-le"),
            "UTF-16 BE (Unicode big endian)": b"\xfe\xff" + crlf.encode("utf-16-be"),
        }
        for locale, encoding in (("pl_PL.CP852", "cp852"), ("C.UTF-8", "utf-8")):
            for name, content in files.items():
                with self.subTest(file=name, terminal=locale):
                    self.drill(content, locale, encoding)

    def test_listing_and_lacking_characters_on_code_page_852_terminal(self):
        # After a wrong answer the listing in code page 852, no BOM in it; a character
        # code page 852 lacks is shown as '?'.
        with Folder(b"\xef\xbb\xbf" + "żółw,кот".encode()) as folder:
            code, out, _ = run_piped(folder, b"1\nx\n", {"LC_ALL": "pl_PL.CP852"})
        self.assertEqual(code, 2)
        text = out.decode("cp852")
        self.assertRegex(text, "\n(żółw|\\?\\?\\?): \nŹle! Prawidłowe odpowiedzi:\n - (\\?\\?\\?|żółw)\n")
        self.assertNotIn("\ufeff", out.decode("cp852", "replace"))
        self.assertNotIn(b"\xef\xbb\xbf", out)

    def test_c_locale_and_no_locale_count_as_utf8(self):
        # A mixed file: two lines in code page 852, one in UTF-8; typed in UTF-8.
        lines = POLISH.split("\n")
        mixed = b"\r\n".join([lines[0].encode("cp852"), lines[1].encode(), lines[2].encode("cp852")])
        for locale in ("C", "POSIX", None):
            self.drill(mixed, locale, "utf-8")

    def test_locale_decides_the_console_encoding(self):
        # An installed locale goes by its codeset, whatever it is named: one of code page
        # 852 made here (localedef, from Debian's locales), named without a codeset (a
        # locale in a folder of LOCPATH is refused under a name whose codeset is another).
        own = tempfile.mkdtemp(prefix="kestrino-locale-")
        self.addCleanup(shutil.rmtree, own, True)
        made = subprocess.run(["localedef", "-i", "pl_PL", "-f", "IBM852",
                               os.path.join(own, "pl_PL@mine")], capture_output=True)
        self.assertTrue(os.path.isfile(os.path.join(own, "pl_PL@mine", "LC_CTYPE")), made)
        cases = [
            ({"LC_ALL": "C"}, "utf-8"),
            ({"LC_ALL": "POSIX"}, "utf-8"),
            ({}, "utf-8"),
            ({"LC_ALL": "C.UTF-8"}, "utf-8"),
            ({"LC_ALL": "pl_PL.UTF-8"}, "utf-8"),
            ({"LC_ALL": "de_DE.UTF-8"}, "utf-8"),  # not installed: by its name
            ({"LC_ALL": "pl_PL.utf8@euro"}, "utf-8"),
            ({"LANG": "pl_PL"}, "utf-8"),
            ({"LC_ALL": "xx_XX.NO-SUCH-CODESET"}, "utf-8"),  # iconv knows none such
            ({"LC_ALL": "pl_PL.ISO-8859-2"}, "iso8859_2"),
            ({"LC_ALL": "cs_CZ.cp1250"}, "cp1250"),
            ({"LC_ALL": "pl_PL.CP852"}, "cp852"),
            ({"LANG": "pl_PL.IBM852"}, "cp852"),
            ({"LC_ALL": "pl_PL.cp-852@euro"}, "cp852"),
            ({"LC_CTYPE": "pl_PL.CP852", "LANG": "pl_PL.UTF-8"}, "cp852"),
            ({"LOCPATH": own, "LC_ALL": "pl_PL@mine"}, "cp852"),
        ]
        for variables, codec in cases:
            with Folder() as folder:
                _, out, _ = run_piped(folder, b"", variables)
            self.assertIn("BŁĄD".encode(codec), out, variables)

    def test_no_control_character_reaches_the_terminal_in_the_c_locale(self):
        self.no_control_character_reaches_the_terminal({"LC_ALL": "C"})

    def test_no_control_character_reaches_the_terminal_without_a_locale(self):
        self.no_control_character_reaches_the_terminal({})

    def no_control_character_reaches_the_terminal(self, locale):
        # Escape sequences and C1 controls, in a code page 852 line (whose 0x9D and
        # 0x9C are letters there) and in a UTF-8 line (U+009B, the C1 CSI).
        # Each line alone, so that one question and its listing (the other side, once)
        # show both its sides.
        lines = (b"\x1b]2;HACKED\x07kot,\x9d2;HACKED\x9c",
                 b"\x1b[2Jpies,\xc2\x9b31mdog\xc2\x9d0;T\xc2\x9c")
        own = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\]2;Kestrino 1\.4 by Ravelbock\x07")
        for line in lines:
            with Folder(line) as folder:
                session = Session([config.command], folder.path, env(**XTERM, **locale),
                                  rows=30, columns=100)
                session.wait_for("Ile pytań z rzędu ma być poprawnie ?:")
                session.send(b"9\n")
                session.wait_for(lambda s: s.text().rstrip().endswith(":"))
                session.send(b"x\n")
                session.wait_for(lambda s: s.text().count(" - ") == 1)
                session.send(b"\x03")
                session.finish()
                self.assertEqual(session.screen.title, "shell", locale)
                text = own.sub(b"", session.raw).decode("utf-8")  # must decode
                controls = [c for c in text if (c < " " and c not in "\r\n") or "\x7f" <= c <= "\x9f"]
                self.assertEqual(controls, [], locale)
                self.assertNotIn("HACKED\x07", text)
                self.assertIn("kot" if b"kot" in line else "dog", text)

    def test_hostile_file_sends_no_escape_sequence(self):
        payloads = [b"\x1b[5m", b"\x1b]52;c;aGk=\x07", b"\x1b]0;pwned\x07", b"\xc2\x9b2J"]
        line = payloads[0] + payloads[1] + b"," + payloads[2] + payloads[3]
        with Folder(line) as folder:
            status, out, _ = run_piped(folder, b"1\nx\nx\n", UTF8)
            self.assertEqual(status, 2)
            for payload in payloads:
                self.assertNotIn(payload, out)
            self.assertIn(b"^[[5m^[]52;c;aGk=^G", out)
            child = spawn(folder, **UTF8)
            child.logfile_read = io.BytesIO()
            child.expect_exact(b"?: ")
            child.sendline(b"1")
            child.expect_exact(b": ")
            child.sendline(b"x")
            child.expect_exact(b"Prawid")
            child.sendeof()
            child.expect(pexpect.EOF)
            child.close()
            seen = child.logfile_read.getvalue()
        # Both sides were shown, one as the question and one in the listing.
        self.assertIn(b"^[]0;pwned^G\\x9b2J", seen)
        self.assertIn(b"^[[5m^[]52;c;aGk=^G", seen)
        for payload in payloads:
            self.assertNotIn(payload, seen)


class OtherCodesets(unittest.TestCase):
    """Terminals in a codeset other than UTF-8 and code page 852, from locales made here
    (localedef, from Debian's locales, into a folder of the class's own: LOCPATH)."""

    # Each locale and the codec of its codeset; EUC-JP, of one to three bytes a
    # character, has every Polish letter (in JIS X 0212), each two cells wide.
    SINGLE_BYTE = {"pl_PL.ISO-8859-2": "iso8859_2", "pl_PL.CP1250": "cp1250"}
    UNHELD = {"iso8859_2": "\\x98", "cp1250": "?"}
    CODESETS = {**SINGLE_BYTE, "ja_JP.EUC-JP": "euc_jp"}

    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.mkdtemp(prefix="kestrino-locale-")
        for name in cls.CODESETS:
            language, codeset = name.split(".")
            made = subprocess.run(["localedef", "-i", language, "-f", codeset,
                                   os.path.join(cls.locales, name)], capture_output=True)
            if not os.path.isfile(os.path.join(cls.locales, name, "LC_CTYPE")):
                shutil.rmtree(cls.locales, True)
                raise AssertionError(made)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, True)

    def variables(self, name):
        return {"LOCPATH": self.locales, "LC_ALL": name}

    def test_prompts_words_and_typed_answers_in_the_terminals_codeset(self):
        lines = POLISH.split("\n")
        files = {
            "UTF-8": POLISH.encode(),
            "code page 852": POLISH.encode("cp852"),
            "code page 1250, CR LF": POLISH.replace("\n", "\r\n").encode("cp1250"),
            "mixed": b"\n".join([lines[0].encode("cp852"), lines[1].encode(),
                                  lines[2].encode("cp852")]),
        }
        for name, codec in self.CODESETS.items():
            for form, content in files.items():
                with self.subTest(file=form, terminal=name):
                    Encodings.drill(self, content, None, codec, **self.variables(name))

    def test_line_editor_counts_the_cells_the_terminal_shows(self):
        # 漢字 shows as '??', two cells, not four; Polish letters typed past the right
        # margin wrap where the terminal wraps them, and the cursor goes where it is.
        # (pyte counts cells as a UTF-8 terminal does: single-byte codesets only.)
        for name, codec in self.SINGLE_BYTE.items():
            with self.subTest(terminal=name), Folder("漢字żółw,漢字".encode()) as folder:
                session = Session([config.command], folder.path,
                                  env(**XTERM, **self.variables(name)), rows=10, columns=12,
                                  codeset=codec)
                session.wait_for(lambda s: "?:" in "".join(s.lines()))
                session.send(b"1\n")
                session.wait_for(lambda s: s.lines()[1].startswith(("??żółw:", "??:")))
                question = session.lines()[1].split(":")[0] + ": "
                # Between the words a byte 0x98: in ISO-8859-2 a C1 control, shown by
                # its code; in code page 1250 no character at all, shown as '?'.
                word = "źdźbło".encode(codec)
                session.send(word + b"\x98" + word + b"\x01X")
                shown = question + "X" + "źdźbło" + self.UNHELD[codec] + "źdźbło"
                rows = [shown[i:i + 12] for i in range(0, len(shown), 12)]
                session.wait_for(lambda s: s.lines()[1:1 + len(rows)] == rows)
                self.assertEqual((session.screen.cursor.y, session.screen.cursor.x),
                                 (1 + (len(question) + 1) // 12, (len(question) + 1) % 12))
                session.send(b"\n")
                session.wait_for("Źle!")
                session.send(b"\x03")
                self.assertEqual(session.finish(), 128 + 2)
                self.assertTrue(handed_back(session.raw))


class LongInput(unittest.TestCase):
    """An answer of thousands of bytes, each more than one in UTF-8, piped or pasted at
    once, on terminals whose codeset the program converts: every byte taken, none
    written past the room it is read into."""

    def setUp(self):
        self.locales = tempfile.mkdtemp(prefix="kestrino-locale-")
        self.addCleanup(shutil.rmtree, self.locales, True)
        made = subprocess.run(["localedef", "-i", "pl_PL", "-f", "CP1250",
                               os.path.join(self.locales, "pl_PL.CP1250")], capture_output=True)
        self.assertEqual(made.returncode, 0, made)

    def cases(self):
        # The codeset, the variables, and one of its characters that takes three bytes
        # in UTF-8. The file in UTF-8, so that only the conversion decides.
        return [("cp852", {"LC_ALL": "pl_PL.CP852"}, "░"),
                ("cp1250", {"LOCPATH": self.locales, "LC_ALL": "pl_PL.CP1250"}, "€")]

    @staticmethod
    def vocabulary(answer):
        # The long word is right whichever side is asked.
        return ("kot," + answer + "\n" + answer + "," + answer).encode()

    def test_piped(self):
        for codec, variables, char in self.cases():
            with self.subTest(codec), Folder(self.vocabulary(char * 3000)) as folder:
                answer = (char * 3000).encode(codec)
                code, out, _ = run_piped(folder, b"1\n" + answer + b"\n", variables)
                self.assertEqual(code, 0)  # the end of the input is the key at the end
                self.assertIn("Dobrze!".encode(codec), out)

    def test_pasted_at_a_question(self):
        for codec, variables, char in self.cases():
            answer = (char * 2000).encode(codec)
            with self.subTest(codec), Folder(self.vocabulary(char * 2000)) as folder:
                child = spawn(folder, **variables)
                child.logfile_read = io.BytesIO()
                child.expect_exact(b"?: ")
                child.sendline(b"1")
                child.expect_exact(b": ")
                child.send(answer)
                child.send(b"\r")
                child.expect_exact("Dobrze!".encode(codec), timeout=60)
                child.expect_exact(KEY_PROMPT.decode().encode(codec))
                child.send(b"k")
                child.expect(pexpect.EOF)
                child.close()
                self.assertEqual(child.exitstatus, 0)
                self.assertTrue(handed_back(child.logfile_read.getvalue()))
