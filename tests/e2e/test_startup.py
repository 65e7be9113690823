"""Start-up and the vocabulary file: the failure message, arguments, the end of
input, and dane.txt never changed."""
import os
import socket
import unittest

import scripted_drill
from harness import ESC, KEY_PROMPT, UTF8, Folder, run_piped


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
        # A vocabulary the arguments name, but no dane.txt: the program must not take it.
        with Folder() as folder:
            for name in ("slowa.txt", "--help"):
                with open(os.path.join(folder.path, name), "wb") as f:
                    f.write(b"kot")
            for args in (["slowa.txt"], ["--help", "slowa.txt"], ["-f", "slowa.txt"]):
                status, out, _ = run_piped(folder, b"", UTF8, args=args)
                self.assertEqual(status, 1, args)
                self.assertIn("BŁĄD".encode(), out)

    def test_scripted_drill(self):
        with Folder(scripted_drill.DANE) as folder:
            status, out, err = run_piped(folder, scripted_drill.SCRIPT, UTF8)
        self.assertEqual((status, err), (0, b""))
        scripted_drill.assert_whole_output(self, out.decode())
        self.assertNotIn(ESC, out)

    def test_end_of_input(self):
        for script in (b"", b"0\n", b"3\nkot\n"):
            with Folder(b"kot") as folder:
                status, out, _ = run_piped(folder, script, UTF8)
            self.assertEqual(status, 2, script)
            self.assertNotIn(KEY_PROMPT, out)
            self.assertTrue(out.endswith(b": \n"), out)

    def test_dane_txt_that_is_not_a_file(self):
        # Reading a FIFO, a device or a socket would wait for ever or never end: each is
        # refused at once, as a missing file is. A link to a file is a file.
        def fifo(path):
            os.mkfifo(path)

        def device(path):
            os.symlink("/dev/zero", path)

        def unix_socket(path):
            sock = socket.socket(socket.AF_UNIX)
            sock.bind(path)
            sockets.append(sock)

        sockets = []
        for make in (fifo, device, unix_socket):
            with self.subTest(make.__name__), Folder() as folder:
                make(folder.dane)
                status, out, _ = run_piped(folder, b"", UTF8, timeout=10)  # never a wait
                self.assertEqual(status, 1)
                self.assertIn("BŁĄD: Nie znaleziono dane.txt".encode(), out)
        for sock in sockets:
            sock.close()
        with Folder() as folder:
            real = os.path.join(folder.path, "words.txt")
            with open(real, "wb") as f:
                f.write(b"kot")
            os.symlink(real, folder.dane)
            folder.before = folder.snapshot()
            status, out, _ = run_piped(folder, b"1\nkot\n", UTF8)
            self.assertEqual(status, 0)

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
