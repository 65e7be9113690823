#!/usr/bin/python3
"""Checks what kestrino.exe declares: console subsystem, system DLLs only, no manifest,
the icon group "AAA" with its one 256x256 grey+alpha PNG, and the version record.

Usage: check_resources.py kestrino.exe
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import pe_resources as pe_tool  # noqa: E402

PROGRAM = None
ENGLISH_US = 1033
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ws2_32.dll"}


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROGRAM, "rb") as f:
            cls.pe = pe_tool.PE(f.read())
        cls.resources = cls.pe.resources()

    def test_console_program_with_system_dlls_only(self):
        self.assertEqual(self.pe.subsystem, 3)  # IMAGE_SUBSYSTEM_WINDOWS_CUI
        imports = {name.lower() for name in self.pe.imports()}
        self.assertTrue(imports, "no imports read")
        self.assertLessEqual(imports, SYSTEM_DLLS)

    def test_exactly_icon_group_icon_and_version(self):
        self.assertEqual(sorted(self.resources, key=str), sorted([
            (pe_tool.RT_ICON, 1, ENGLISH_US),
            (pe_tool.RT_GROUP_ICON, "AAA", ENGLISH_US),
            (pe_tool.RT_VERSION, 1, ENGLISH_US),
        ], key=str))

    def test_icon_group_entry(self):
        group = self.resources[(pe_tool.RT_GROUP_ICON, "AAA", ENGLISH_US)]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
        self.assertEqual((width, height, colours, planes, bits, icon_id), (0, 0, 0, 1, 32, 1))
        self.assertEqual(size, len(self.resources[(pe_tool.RT_ICON, 1, ENGLISH_US)]))

    def test_icon_is_256_square_grey_alpha_png(self):
        image = self.resources[(pe_tool.RT_ICON, 1, ENGLISH_US)]
        self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(image[12:16], b"IHDR")
        width, height, depth, colour_type = struct.unpack_from(">IIBB", image, 16)
        self.assertEqual((width, height, depth, colour_type), (256, 256, 8, 4))

    def test_version_record(self):
        blob = self.resources[(pe_tool.RT_VERSION, 1, ENGLISH_US)]
        (key, _, fixed, children), _ = pe_tool.version_tree(blob)
        self.assertEqual(key, "VS_VERSION_INFO")
        fields = struct.unpack("<13I", fixed)
        self.assertEqual(fields[0], 0xFEEF04BD)
        self.assertEqual(fields[2:4], (0x00010004, 0))   # file version 1.4.0.0
        self.assertEqual(fields[4:6], (0x00010004, 0))   # product version 1.4.0.0
        self.assertEqual(fields[6:], (0, 0, 0, 1, 0, 0, 0))  # mask, flags, OS, type, subtype, date

        by_key = {child[0]: child for child in children}
        tables = by_key["StringFileInfo"][3]
        self.assertEqual([t[0] for t in tables], ["041504B0"])
        strings = {s[0]: s[2].decode("utf-16-le").rstrip("\0") for s in tables[0][3]}
        self.assertEqual(strings, {
            "CompanyName": "",
            "FileVersion": "1.4",
            "FileDescription": "Niezbędny do nauki słówek",
            "InternalName": "Kestrino",
            "LegalTrademarks": "",
            "OriginalFilename": "Kestrino 1.4 by Ravelbock",
            "ProductName": "Kestrino",
            "ProductVersion": "1.4",
        })
        translation = by_key["VarFileInfo"][3][0]
        self.assertEqual(translation[0], "Translation")
        self.assertEqual(struct.unpack("<HH", translation[2]), (0x0415, 0x04B0))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
