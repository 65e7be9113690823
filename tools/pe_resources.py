#!/usr/bin/python3
"""Reads what a Windows executable declares: subsystem, imported DLLs and resources.

As a command: pe_resources.py --no-manifest PROGRAM.exe fails when the program
carries an application manifest (resource type 24).
"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class PE:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        self.is_64bit = magic == 0x20B
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        directories = opt + (112 if self.is_64bit else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            at = opt + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode()
            vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((name, vaddr, max(vsize, raw_size), raw_ptr))

    def offset(self, rva):
        for _, vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise ValueError("RVA %#x outside every section" % rva)

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode()

    def imports(self):
        rva, size = self.directories[1]
        names, at = [], self.offset(rva) if size else None
        while at is not None:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                break
            names.append(self.cstring(descriptor[3]))
            at += 20
        return names

    def resources(self):
        """Every resource as {(type, name, language): bytes}; names are ints or strings."""
        rva, size = self.directories[2]
        if not size:
            return {}
        base = self.offset(rva)
        found = {}

        def label(value):
            if value & 0x80000000:
                at = base + (value & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return value

        def walk(at, path):
            named, ids = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                key = path + (label(name),)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), key)
                else:
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(data_rva)
                    found[key] = self.data[start:start + data_size]

        walk(base, ())
        return found


def version_tree(blob, at=0):
    """Parses a VS_VERSIONINFO node: (key, type, value bytes, children), length."""
    def align(n):
        return (n + 3) & ~3

    length, value_length, kind = struct.unpack_from("<HHH", blob, at)
    end_key = at + 6
    while blob[end_key:end_key + 2] != b"\0\0":
        end_key += 2
    key = blob[at + 6:end_key].decode("utf-16-le")
    pos = align(end_key + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = blob[pos:pos + value_size]
    pos = align(pos + value_size)
    children = []
    while pos < at + length:
        child, child_length = version_tree(blob, pos)
        children.append(child)
        pos = align(pos + child_length)
    return (key, kind, value, children), length


def main(argv):
    if len(argv) != 3 or argv[1] != "--no-manifest":
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], "rb") as f:
        pe = PE(f.read())
    manifests = [key for key in pe.resources() if key[0] == RT_MANIFEST]
    if manifests:
        print("%s carries an application manifest %s; it must not" % (argv[2], manifests),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
