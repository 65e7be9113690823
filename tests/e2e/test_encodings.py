"""The typed answers and the vocabulary meeting in one encoding: every form of file
Notepad saves, on UTF-8 and code page 852 terminals, the locale deciding which; and no
control character from the file reaching the terminal."""
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pexpect

from harness import KEY_PROMPT, UTF8, XTERM, Folder, Session, accepted, config, env, run_piped, spawn


POLISH = "żółw,źdźbło\nłódź,żółw\nźdźbło,łódź"


class Encodings(unittest.TestCase):
    """The typed answers and the vocabulary always meet in one encoding."""

    def drill(self, file_bytes, locale, encoding):
        vocabulary = POLISH.split("\n")
        with Folder(file_bytes) as folder:
            child = spawn(folder, **({"LC_ALL": locale} if locale else {}))
            child.expect_exact(b"?: ")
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
        utf8_text = "BŁĄD".encode()
        # An installed locale goes by its codeset, whatever it is named: one of code page
        # 852 made here (localedef, from Debian's locales), named without a codeset (a
        # locale in a folder of LOCPATH is refused under a name whose codeset is another).
        own = tempfile.mkdtemp(prefix="kestrino-locale-")
        self.addCleanup(shutil.rmtree, own, True)
        made = subprocess.run(["localedef", "-i", "pl_PL", "-f", "IBM852",
                               os.path.join(own, "pl_PL@mine")], capture_output=True)
        self.assertTrue(os.path.isfile(os.path.join(own, "pl_PL@mine", "LC_CTYPE")), made)
        cases = [
            ({"LC_ALL": "C"}, True),
            ({"LC_ALL": "POSIX"}, True),
            ({}, True),
            ({"LC_ALL": "C.UTF-8"}, True),
            ({"LC_ALL": "pl_PL.UTF-8"}, True),
            ({"LC_ALL": "de_DE.UTF-8"}, True),  # not installed: by its name
            ({"LC_ALL": "pl_PL.utf8@euro"}, True),
            ({"LC_ALL": "pl_PL.ISO-8859-2"}, True),  # single-byte, but not code page 852
            ({"LANG": "pl_PL"}, True),
            ({"LC_ALL": "pl_PL.CP852"}, False),
            ({"LANG": "pl_PL.IBM852"}, False),
            ({"LC_ALL": "pl_PL.cp-852@euro"}, False),
            ({"LC_CTYPE": "pl_PL.CP852", "LANG": "pl_PL.UTF-8"}, False),
            ({"LOCPATH": own, "LC_ALL": "pl_PL@mine"}, False),
        ]
        for variables, utf8 in cases:
            with Folder() as folder:
                _, out, _ = run_piped(folder, b"", variables)
            self.assertEqual(utf8_text in out, utf8, variables)
            self.assertEqual(b"B\x9d\xa4D" in out, not utf8, variables)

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
