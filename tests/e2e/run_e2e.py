#!/usr/bin/python3
"""End-to-end tests of the real program, in pipes and in a pseudo-terminal.

Usage: run_e2e.py PROGRAM EXAMPLE_DANE_TXT
"""
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import pexpect

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import scripted_drill  # noqa: E402
import terminal  # noqa: E402

PROGRAM = None
EXAMPLE = None
# Set by the build for sanitized programs, which cannot run under a memory limit.
SANITIZED = os.environ.get("KESTRINO_SANITIZED") == "1"

ESC = b"\x1b"
GREEN, RED, YELLOW = b"\x1b[0;92;40m", b"\x1b[0;91;40m", b"\x1b[0;93;40m"
TITLE = b"\x1b[22;0t\x1b]2;Kestrino 1.4 by Ravelbock\x07"
RESET, TITLE_BACK = b"\x1b[0m", b"\x1b[23;0t"
KEY_PROMPT = "Aby kontynuować, naciśnij dowolny klawisz . . .".encode()
UTF8 = {"LC_ALL": "C.UTF-8"}


def env(**extra):
    base = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/tmp")}
    base.update(extra)
    return base


class Folder:
    """A temporary working directory with an optional dane.txt, which must be left
    byte for byte as it was, with the same modification time."""

    def __init__(self, content=None, copy_from=None):
        self.path = tempfile.mkdtemp(prefix="kestrino-e2e-")
        os.chmod(self.path, 0o755)
        self.dane = os.path.join(self.path, "dane.txt")
        if copy_from:
            shutil.copyfile(copy_from, self.dane)
        elif content is not None:
            with open(self.dane, "wb") as f:
                f.write(content)
        self.before = self.snapshot()

    def snapshot(self):
        if not os.path.isfile(self.dane):
            return None
        with open(self.dane, "rb") as f:
            return f.read(), os.stat(self.dane).st_mtime_ns

    def __enter__(self):
        return self

    def __exit__(self, kind, *exc):
        try:
            if kind is None and self.snapshot() != self.before:
                raise AssertionError("dane.txt was changed")
        finally:
            shutil.rmtree(self.path, ignore_errors=True)


def run_piped(folder, script, extra_env):
    result = subprocess.run([PROGRAM], cwd=folder.path, input=script,
                            capture_output=True, env=env(**extra_env), timeout=60)
    return result.returncode, result.stdout, result.stderr


def accepted(vocabulary, word):
    """Every answer accepted for `word`, by the matching rules."""
    out = []
    for line in vocabulary:
        h1, sep, h2 = line.partition(",")
        if not sep:
            h2 = line
        h2 = h2[:99999]
        if h1 == word:
            out.append(h2)
        if h2 == word:
            out.append(h1)
    return out


def handed_back(output):
    """The terminal's colours came back after the program's last colours, its title
    once, and the alternate screen, if it was entered, was left."""
    last_colour = max(output.rfind(c) for c in (GREEN, RED, YELLOW))
    return (output.rfind(RESET) > last_colour and output.count(TITLE_BACK) == 1
            and output.rfind(b"\x1b[?1049h") <= output.rfind(b"\x1b[?1049l"))


def spawn(folder, **extra):
    child = pexpect.spawn(PROGRAM, cwd=folder.path, env=env(TERM="xterm", **extra),
                          timeout=20, dimensions=(40, 120))
    return child


class Piped(unittest.TestCase):
    def test_missing_file_utf8(self):
        with Folder() as folder:
            status, out, err = run_piped(folder, b"", UTF8)
        expected = ("\nBŁĄD: Nie znaleziono dane.txt\n"
                    "Sprawdź, czy plik i program znajdują się w tym samym folderze\n\n"
                    "Aby kontynuować, naciśnij dowolny klawisz . . .\n").encode()
        self.assertEqual((status, out, err), (1, expected, b""))

    def test_missing_file_code_page_852(self):
        with Folder() as folder:
            status, out, _ = run_piped(folder, b"x", {"LC_ALL": "pl_PL.CP852"})
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"\nB\x9d\xa4D: Nie znaleziono dane.txt\nSprawd\xab, "), out)

    def test_arguments_change_nothing(self):
        with Folder() as folder:
            result = subprocess.run([PROGRAM, "--help", "dane.txt"], cwd=folder.path, input=b"",
                                    capture_output=True, env=env(**UTF8), timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("BŁĄD".encode(), result.stdout)

    def test_scripted_drill(self):
        with Folder(scripted_drill.DANE) as folder:
            status, out, err = run_piped(folder, scripted_drill.SCRIPT, UTF8)
        self.assertEqual((status, err), (0, b""))
        text = out.decode()
        before = scripted_drill.BEFORE_TIME
        self.assertEqual(text[:len(before)], before)
        rest = text[len(before):]
        time = scripted_drill.TIME.match(rest)
        self.assertTrue(time, rest)
        self.assertEqual(rest[time.end():], "Aby kontynuować, naciśnij dowolny klawisz . . .\n")
        self.assertNotIn(ESC, out)

    def test_end_of_input(self):
        for script in (b"", b"0\n", b"3\nkot\n"):
            with Folder(b"kot") as folder:
                status, out, _ = run_piped(folder, script, UTF8)
            self.assertEqual(status, 2, script)
            self.assertNotIn(KEY_PROMPT, out)
            self.assertTrue(out.endswith(b": \n"), out)

    def test_dane_txt_is_never_changed(self):
        content = b"kot,kot\r\nkot\x1atail"
        with Folder(content) as folder:
            before = os.stat(folder.dane)
            # Every question accepts "kot", so the drill reads the file and runs to its
            # summary: a program that quit early cannot pass.
            status, out, _ = run_piped(folder, b"1\nkot\n", UTF8)
            self.assertEqual(status, 0)
            self.assertIn("Odpowiedziałeś poprawnie na 1 pytań z rzędu".encode(), out)
            after = os.stat(folder.dane)
            with open(folder.dane, "rb") as f:
                self.assertEqual(f.read(), content)
        self.assertEqual(before.st_mtime_ns, after.st_mtime_ns)


class Terminal(unittest.TestCase):
    def test_drill_colours_repaint_and_summary(self):
        with Folder(b"kot") as folder:
            child = spawn(folder, **UTF8)
            child.expect_exact("Ile pytań z rzędu ma być poprawnie ?: ".encode())
            self.assertIn(TITLE + GREEN, child.before)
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
            self.assertRegex(child.before.decode(), r"Błędnych odpowiedzi: 1\r\nCzas: (3|4) sekundy\r\n\r\n")
            child.send(b"q")
            child.expect(pexpect.EOF)
            self.assertTrue(handed_back(child.before), child.before)
            child.close()
            self.assertEqual(child.exitstatus, 0)

    def test_example_vocabulary_right_answers(self):
        with open(EXAMPLE, "rb") as f:
            vocabulary = f.read().decode("cp852").replace("\r\n", "\n").split("\n")
        with Folder(copy_from=EXAMPLE) as folder:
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
            child.send(b"\x1b[A")  # an arrow key: all of it is taken, none left for the shell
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
        with Folder() as folder:
            child = spawn(folder, NO_COLOR="1", **UTF8)
            child.expect_exact(KEY_PROMPT)
            self.assertNotIn(b"\x1b[0;9", child.before)
            child.send(b"k")
            child.expect(pexpect.EOF)


class Hostile(unittest.TestCase):
    """Odd files, odd input and faults: the program keeps working or ends cleanly."""

    def run_ok(self, folder, script, expected_status, extra_env=UTF8):
        status, out, err = run_piped(folder, script, extra_env)
        self.assertEqual((status, err), (expected_status, b""), out[-300:])
        return out

    def test_odd_files(self):
        cases = [
            ("empty", b"", b"1\n\n", 0),
            ("NUL bytes", b"a\0b,c\0d", b"1\n", 2),
            ("0x1A", b"kot,cat\n\x1apies,dog", b"1\n", 2),
            ("lone CRs", b"kot,cat\rpies,dog\r", b"1\n", 2),
            ("invalid UTF-8", b"\xff\xfe,\xc3(\n\x80", b"1\n", 2),
            ("byte-order mark", b"\xef\xbb\xbfdom,house", b"1\n", 2),
            ("one line of 100 MB", b"a," + b"x" * (100 << 20), b"1\n", 2),
            ("1 000 000 empty lines", b"\n" * 1000000, b"1\n\n", 0),
        ]
        for what, content, script, status in cases:
            with self.subTest(what), Folder(content) as folder:
                out = self.run_ok(folder, script, status)
                self.assertIn("Ile pytań".encode(), out)
                self.assertNotIn(b"\x1b", out)

    def test_file_that_cannot_be_written(self):
        # Root may write anything, so this runs as the unprivileged user nobody.
        with Folder(b"kot,cat") as folder:
            os.chmod(folder.dane, 0o444)
            folder.before = folder.snapshot()
            result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     PROGRAM], cwd=folder.path, input=b"", capture_output=True,
                                    env=env(**UTF8), timeout=60)
            self.assertEqual(result.returncode, 1)
            self.assertIn("BŁĄD: Nie znaleziono dane.txt".encode(), result.stdout)

    def test_odd_input(self):
        huge = b"7" * (10 << 20)
        cases = [
            ("target beyond 32 bits", b"99999999999999999999\n", 2),
            ("negative beyond 32 bits", b"-99999999999999999999\n1\nkot\n", 0),
            ("a 10 MB line at the prompt", b"x" + huge + b"\n1\nkot\n", 0),
            ("a 10 MB answer", b"1\n" + huge + b"\nkot\n", 0),
            ("invalid UTF-8 typed", b"1\n\xff\xc3(\nkot\n", 0),
            ("NUL typed", b"1\nk\0t\nkot\n", 0),
        ]
        for what, script, status in cases:
            with self.subTest(what), Folder(b"kot") as folder:
                self.run_ok(folder, script, status)

    def test_standard_output_closed(self):
        with Folder(b"kot") as folder:
            child = subprocess.Popen([PROGRAM], cwd=folder.path, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, env=env(**UTF8), close_fds=True,
                                     preexec_fn=lambda: os.close(1))
            self.assertEqual(child.wait(timeout=10), 4)
            child.stdin.close()

    def test_broken_pipe_ends_at_once(self):
        # Endless wrong answers towards a target that is never reached, the output cut
        # after one byte: the program must end by SIGPIPE instead of drilling on unseen.
        with Folder(b"kot") as folder:
            script = "yes x | (echo 5; cat) | %s | head -c 1; s=${PIPESTATUS[2]}; echo; echo $s" % PROGRAM
            result = subprocess.run(["/bin/bash", "-c", script], cwd=folder.path,
                                    capture_output=True, env=env(**UTF8), timeout=30)
            self.assertEqual(result.stdout.split(b"\n")[-2], b"141", result.stdout)

    def test_write_error_ends_with_status_4(self):
        # A full disk: every write fails with ENOSPC.
        with Folder(b"kot") as folder:
            for script in (b"", b"1\nkot\nk"):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([PROGRAM], cwd=folder.path, input=script, stdout=full,
                                            stderr=subprocess.PIPE, env=env(**UTF8), timeout=30)
                self.assertEqual((result.returncode, result.stderr), (4, b""), script)

    @unittest.skipIf(SANITIZED, "sanitizers reserve more address space than the limit allows")
    def test_out_of_memory_while_loading(self):
        with Folder(b"a," + b"x" * (200 << 20)) as folder:
            result = subprocess.run(["/bin/bash", "-c", "ulimit -v 150000; ulimit -c 0; exec %s" % PROGRAM],
                                    cwd=folder.path, input=b"", capture_output=True, env=env(**UTF8),
                                    timeout=60)
            self.assertEqual((result.returncode, result.stderr), (3, b""))
            self.assertIn("BŁĄD: Za mało pamięci, aby wczytać dane.txt".encode(), result.stdout)
            self.assertEqual(os.listdir(folder.path), ["dane.txt"])  # no core file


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

    def test_code_page_852_file_on_code_page_852_terminal(self):
        self.drill(POLISH.encode("cp852"), "pl_PL.CP852", "cp852")

    def test_c_locale_and_no_locale_count_as_utf8(self):
        # A mixed file: two lines in code page 852, one in UTF-8; typed in UTF-8.
        lines = POLISH.split("\n")
        mixed = b"\r\n".join([lines[0].encode("cp852"), lines[1].encode(), lines[2].encode("cp852")])
        for locale in ("C", "POSIX", None):
            self.drill(mixed, locale, "utf-8")

    def test_locale_decides_the_console_encoding(self):
        utf8_text = "BŁĄD".encode()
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
        ]
        for variables, utf8 in cases:
            with Folder() as folder:
                _, out, _ = run_piped(folder, b"", variables)
            self.assertEqual(utf8_text in out, utf8, variables)
            self.assertEqual(b"B\x9d\xa4D" in out, not utf8, variables)

    def test_no_control_character_reaches_the_terminal_in_any_locale(self):
        # Escape sequences and C1 controls, in a code page 852 line (whose 0x9D and
        # 0x9C are letters there) and in a UTF-8 line (U+009B, the C1 CSI).
        dane = (b"\x1b]2;HACKED\x07kot,\x9d2;HACKED\x9c\r\n"
                b"\x1b[2Jpies,\xc2\x9b31mdog\xc2\x9d0;T\xc2\x9c")
        own = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\]2;Kestrino 1\.4 by Ravelbock\x07")
        for locale in ({"LC_ALL": "C"}, {}):
            with Folder(dane) as folder:
                session = terminal.Session([PROGRAM], folder.path, env(TERM="xterm", **locale),
                                           rows=30, columns=100)
                session.wait_for("Ile pytań z rzędu ma być poprawnie ?:")
                session.send(b"9\n")
                for _ in range(4):
                    session.wait_for(lambda s: s.text().rstrip().endswith(":"))
                    session.send(b"x\n")
                    session.wait_for("Źle")
                    session.wait_for(lambda s: "Źle" not in s.text(), timeout=8)
                session.send(b"\x03")
                session.finish()
                self.assertEqual(session.screen.title, "shell", locale)
                text = own.sub(b"", session.raw).decode("utf-8")  # must decode
                controls = [c for c in text if (c < " " and c not in "\r\n") or "\x7f" <= c <= "\x9f"]
                self.assertEqual(controls, [], locale)
                self.assertNotIn("HACKED\x07", text)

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


class Restore(unittest.TestCase):
    """Ctrl+C leaves the terminal's settings, colours and title as they were."""

    def shell(self, folder):
        # dash, not bash: bash puts back the terminal settings of a job that a signal
        # killed, which would hide a program that failed to.
        sh = pexpect.spawn("/bin/dash", ["-i"], cwd=folder.path,
                           env=env(TERM="xterm", PS1="READY> ", **UTF8), timeout=20)
        sh.expect_exact(b"READY> ")
        return sh

    def program_pid(self, sh):
        """The program started by the shell: the shell's one child."""
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == sh.pid:
                    return int(entry)
        self.fail("the program is not running")

    def interrupt_at(self, folder, reach, sig=signal.SIGINT):
        sh = self.shell(folder)
        sh.sendline(b"stty -g > before")
        sh.expect_exact(b"READY> ")
        sh.sendline(PROGRAM.encode())
        reach(sh)
        if sig == signal.SIGINT:
            sh.sendintr()
        else:
            os.kill(self.program_pid(sh), sig)
        sh.expect_exact(b"READY> ")
        self.assertTrue(handed_back(sh.before), sh.before)
        sh.sendline(b"echo status=$?; stty -g > after; cmp -s before after && echo settings=same")
        sh.expect(rb"status=(\d+)\r\n")
        self.assertEqual(int(sh.match.group(1)), 128 + sig, sig)
        sh.expect_exact(b"settings=same\r\n")
        sh.sendline(b"exit")
        sh.expect(pexpect.EOF)

    def test_each_signal_at_the_key_wait_restores_and_ends_by_it(self):
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            with Folder() as folder:
                self.interrupt_at(folder, lambda sh: sh.expect_exact(KEY_PROMPT), sig)

    def test_a_key_of_several_bytes_is_taken_whole(self):
        # An arrow key or a Polish letter at the key wait: none of its bytes may be left
        # for the shell to read as the start of its next command.
        for key in (b"\x1b[A", "ż".encode()):
            with Folder() as folder:
                sh = self.shell(folder)
                sh.sendline(PROGRAM.encode())
                sh.expect_exact(KEY_PROMPT)
                sh.send(key)
                sh.expect_exact(b"READY> ")
                sh.sendline(b"echo clean-$?")
                sh.expect_exact(b"clean-1\r\n")
                sh.sendline(b"exit")
                sh.expect(pexpect.EOF)

    def test_ctrl_c_at_the_key_wait(self):
        with Folder() as folder:
            self.interrupt_at(folder, lambda sh: sh.expect_exact(KEY_PROMPT))

    def test_ctrl_c_at_the_target_prompt(self):
        with Folder(b"kot") as folder:
            self.interrupt_at(folder, lambda sh: sh.expect_exact(b"?: "))

    def test_ctrl_c_at_a_question(self):
        with Folder(b"kot") as folder:
            def reach(sh):
                sh.expect_exact(b"?: ")
                sh.sendline(b"2")
                sh.expect_exact(b"kot: ")
            self.interrupt_at(folder, reach)

    def test_ctrl_c_during_the_pause_after_a_wrong_answer(self):
        with Folder(b"kot") as folder:
            def reach(sh):
                sh.expect_exact(b"?: ")
                sh.sendline(b"2")
                sh.expect_exact(b"kot: ")
                sh.sendline(b"x")
                sh.expect_exact(b" - kot\r\n - kot\r\n")
            self.interrupt_at(folder, reach)


class UserScreen(unittest.TestCase):
    """What a person sees in a terminal: the screen of a terminal emulator fed from a
    pseudo-terminal, with a shell around the program."""

    def shell(self, folder, rows=16, columns=70):
        session = terminal.Session(["/bin/dash", "-i"], folder.path,
                                   env(TERM="xterm", PS1="READY> ", **UTF8), rows, columns)
        session.wait_for("READY>")
        session.send(b"stty -g > before\n")
        session.wait_for(lambda s: s.text().count("READY>") == 2)
        return session

    def start(self, session, target):
        session.send(PROGRAM.encode() + b"\n")
        session.wait_for("?:")
        session.send(target + b"\n")
        session.wait_for(lambda s: s.screen.main is not None and "kot:" in s.text())

    def assert_terminal_as_found(self, session):
        """Back at the shell: main screen, no painted cell, the title and the input
        mode as they were."""
        session.wait_for(lambda s: s.lines()[s.screen.cursor.y].startswith("READY>"))
        session.settle()
        self.assertIsNone(session.screen.main)
        painted = [(y, x) for y, x, c in session.cells() if (c.fg, c.bg) != ("default", "default")]
        self.assertEqual(painted, [], session.text())
        self.assertEqual(session.screen.title, "shell")
        session.send(b"stty -g > after; cmp -s before after && echo settings-same\n")
        session.wait_for("settings-same")

    def test_wrong_answer_summary_and_the_screen_left_after_exit(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            session.send(b"seq 1 40\n")
            session.wait_for("40\nREADY>")
            self.start(session, b"1")
            session.send(b"x\n")
            session.wait_for(" - kot\n - kot")
            # The whole window red on black, the question and the typed answer too.
            self.assertIn("kot: x", session.lines())
            cells = list(session.cells())
            self.assertEqual([(y, x) for y, x, c in cells if c.bg != "black"], [])
            self.assertEqual([(y, x) for y, x, c in cells if c.data.strip() and c.fg != terminal.RED], [])
            session.wait_for(lambda s: "Źle" not in s.text() and "kot:" in s.text(), timeout=8)
            session.send(b"kot\n")
            session.wait_for("klawisz")
            self.assertEqual([(y, x) for y, x, c in session.cells() if c.data.strip() and c.fg != terminal.YELLOW], [])
            session.send(b"q")
            self.assert_terminal_as_found(session)
            # The shell's lines and scrollback are all there, with the drill's start
            # and its summary below them.
            everything = session.history() + session.lines()
            numbers = [line for line in everything if line.isdigit()]
            self.assertEqual(numbers, [str(n) for n in range(1, 41)])
            tail = "\n".join(everything[everything.index("40"):])
            self.assertRegex(tail, "Ile pytań z rzędu ma być poprawnie \\?: 1\n\n"
                                   "Odpowiedziałeś poprawnie na 1 pytań z rzędu\n"
                                   "Prawidłowych odpowiedzi: 1\nBłędnych odpowiedzi: 1\n"
                                   "Czas: [34] sekundy\nREADY>")
            self.assertNotIn(b"\x1b[3J", session.raw)
            session.send(b"exit\n")
            session.finish()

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

    def test_keys_typed_during_the_pause_show_at_the_next_prompt(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"x\n")
            session.wait_for(" - kot\n - kot")
            session.send(b"ab")  # typed while the red answers are shown
            session.settle(0.5)
            self.assertNotIn("ab", session.text())
            session.wait_for(lambda s: "Źle" not in s.text(), timeout=8)
            session.wait_for("kot: ab")  # shown as already typed, and editable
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
            self.assertIn("kot: 2;HACKEDa\\x9b2J", session.lines())
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    def test_long_line_wraps_and_edits(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=40)
            self.start(session, b"1")
            long = b"abcdefghij" * 5
            session.send(long + b"\x01X")  # 55 cells from column 5: three rows
            session.wait_for("kot: Xabcdefghij")
            self.assertIn("efghijabcdefghij", session.text().replace("\n", ""))
            session.send(b"\n")
            session.wait_for("Źle")
            self.assertIn("kot: X" + (long.decode()), session.text().replace("\n", ""))
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    def test_line_redrawn_when_the_window_is_resized(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder, columns=70)
            self.start(session, b"1")
            session.send(b"abc")
            session.wait_for("kot: abc")
            session.resize(16, 50)
            session.send(b"\x1b[Dx")
            session.wait_for("kot: abxc")
            session.send(b"\n")
            session.wait_for("Źle")
            self.assertIn("kot: abxc", session.lines())
            session.send(b"\x03")
            self.assert_terminal_as_found(session)

    def test_ctrl_backslash_restores_and_ends_by_sigquit(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"\x1c")
            session.wait_for(lambda s: s.lines()[s.screen.cursor.y].startswith("READY>"))
            session.send(b"echo status=$?\n")
            session.wait_for("status=131")
            self.assert_terminal_as_found(session)

    def test_ctrl_z_and_fg(self):
        with Folder(b"kot") as folder:
            session = self.shell(folder)
            self.start(session, b"2")
            session.send(b"k")
            session.wait_for("kot: k")
            session.send(b"\x1a")  # Ctrl+Z while a line is being typed
            self.assert_terminal_as_found(session)
            session.send(b"fg\n")
            session.wait_for(lambda s: s.screen.main is not None and "kot: k" in s.text())
            self.assertEqual(session.screen.title, "Kestrino 1.4 by Ravelbock")
            session.send(b"ot\n")
            session.wait_for("Dobrze!\n\nkot:")
            session.send(b"kot\n")
            session.wait_for("klawisz")
            session.send(b"\x1a")  # and at the key wait
            self.assert_terminal_as_found(session)
            session.send(b"fg\n")
            session.wait_for("klawisz")
            session.send(b"q")  # one key, no Enter
            session.wait_for(lambda s: s.lines()[s.screen.cursor.y].startswith("READY>"))
            session.send(b"echo status=$?\n")
            session.wait_for("status=0")
            self.assert_terminal_as_found(session)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    EXAMPLE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
