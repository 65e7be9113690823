"""Hostile files and input, and faults: odd bytes, unwritable or huge files, closed
or full output, a reader that goes away."""
import os
import subprocess
import unittest


from harness import SANITIZED, UTF8, Folder, config, env, program_argv, run_piped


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
            status, out, _ = run_piped(folder, b"", UTF8, under=[
                "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"])
            self.assertEqual(status, 1)
            self.assertIn("BŁĄD: Nie znaleziono dane.txt".encode(), out)

    def test_odd_input(self):
        huge = b"7" * (10 << 20)
        cases = [
            ("negative beyond 32 bits", b"-99999999999999999999\n1\nkot\n", 0),
            ("a 10 MB line at the prompt", b"x" + huge + b"\n1\nkot\n", 0),
            ("a 10 MB answer", b"1\n" + huge + b"\nkot\n", 0),
            ("invalid UTF-8 typed", b"1\n\xff\xc3(\nkot\n", 0),
            ("NUL typed", b"1\nk\0t\nkot\n", 0),
        ]
        for what, script, status in cases:
            with self.subTest(what), Folder(b"kot") as folder:
                self.run_ok(folder, script, status)
        # A target beyond 32 bits is the largest there is: taken at once, and a right
        # answer does not end the drill (a value wrapped round would be refused, or end
        # it), which goes on until the input ends.
        with Folder(b"kot") as folder:
            out = self.run_ok(folder, b"99999999999999999999\nkot\nkot\n", 2)
        self.assertNotIn("Musisz".encode(), out)
        self.assertEqual(out.count(b"Dobrze!"), 2, out)
        self.assertTrue(out.endswith(b"\nkot: \n"), out)

    def test_standard_output_closed(self):
        with Folder(b"kot") as folder:
            child = subprocess.Popen(program_argv(), cwd=folder.path, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, env=env(**UTF8), close_fds=True,
                                     preexec_fn=lambda: os.close(1))
            self.assertEqual(child.wait(timeout=10), 4)
            child.stdin.close()

    def test_broken_pipe_ends_at_once(self):
        # Endless wrong answers towards a target that is never reached, the output cut
        # after one byte: the program must end by SIGPIPE instead of drilling on unseen.
        with Folder(b"kot") as folder:
            script = "yes x | (echo 5; cat) | %s | head -c 1; s=${PIPESTATUS[2]}; echo; echo $s" % config.command
            result = subprocess.run(["/bin/bash", "-c", script], cwd=folder.path,
                                    capture_output=True, env=env(**UTF8), timeout=30)
            self.assertEqual(result.stdout.split(b"\n")[-2], b"141", result.stdout)

    def test_write_error_ends_with_status_4(self):
        # A full disk: every write fails with ENOSPC.
        with Folder(b"kot") as folder:
            for script in (b"", b"1\nkot\nk"):
                with open("/dev/full", "wb") as full:
                    status, _, err = run_piped(folder, script, UTF8, timeout=30, output=full)
                self.assertEqual((status, err), (4, b""), script)

    @unittest.skipIf(SANITIZED, "sanitizers reserve more address space than the limit allows")
    def test_out_of_memory_while_loading(self):
        with Folder(b"a," + b"x" * (200 << 20)) as folder:
            result = subprocess.run(["/bin/bash", "-c", "ulimit -v 150000; ulimit -c 0; exec %s" % config.command],
                                    cwd=folder.path, input=b"", capture_output=True, env=env(**UTF8),
                                    timeout=60)
            self.assertEqual((result.returncode, result.stderr), (3, b""))
            self.assertIn("BŁĄD: Za mało pamięci, aby wczytać dane.txt".encode(), result.stdout)
            self.assertEqual(os.listdir(folder.path), ["dane.txt"])  # no core file
