#!/usr/bin/python3
"""Checks the release packages in a build folder: the Windows zip holds the program,
the example and the README; the .deb unpacks into a temporary root and its program runs.

Usage: check_packages.py BUILD_FOLDER
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

BUILD = None


class Packages(unittest.TestCase):
    def only(self, pattern):
        found = glob.glob(os.path.join(BUILD, pattern))
        self.assertEqual(len(found), 1, found)
        return found[0]

    def test_windows_zip(self):
        with zipfile.ZipFile(self.only("kestrino-*-windows.zip")) as archive:
            self.assertEqual(sorted(archive.namelist()), ["README.md", "dane.txt", "kestrino.exe"])
            self.assertEqual(archive.read("kestrino.exe")[:2], b"MZ")

    def test_deb_installs_and_runs(self):
        deb = self.only("kestrino_*_amd64.deb")
        fields = subprocess.run(["dpkg-deb", "--field", deb, "Package", "Depends"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: kestrino", fields)
        self.assertIn("libc6", fields)
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg", "-x", deb, root], check=True)
            program = os.path.join(root, "usr/bin/kestrino")
            example = os.path.join(root, "usr/share/kestrino/dane.txt")
            self.assertTrue(os.path.exists(os.path.join(root, "usr/share/kestrino/README.md")))
            # On the shipped example the program loads, asks for the target and stops at
            # the end of input with status 2.
            result = subprocess.run([program], cwd=os.path.dirname(example), input=b"",
                                    capture_output=True, env={"LC_ALL": "C.UTF-8"}, timeout=30)
            self.assertEqual(result.returncode, 2)
            self.assertIn("Ile pytań z rzędu".encode(), result.stdout)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
