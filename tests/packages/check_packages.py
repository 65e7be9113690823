#!/usr/bin/python3
"""Checks the release packages in a build folder as a packager and a Windows user meet
them: what the zip and the .deb hold, lintian's verdict, the manual pages, make
install's rules, and that building the same sources again, at another path, gives the
same bytes.

Usage: check_packages.py BUILD_FOLDER
       check_packages.py --built-from-source DEB BUILT
BUILD_FOLDER holds the builds linux/, windows/ and arm64/ with their packages. The
second form checks a .deb that dpkg-buildpackage built from the source package, BUILT
being the folder it was built in, as a .deb of make package is checked.
"""
import concurrent.futures
import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

BUILD = None
FROM_SOURCE = None  # (the .deb, its build folder) with --built-from-source
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests"))
import runner  # noqa: E402
import scripted_drill  # noqa: E402

with open(os.path.join(SOURCE, "LICENSE")) as licence_file:
    LICENCE = licence_file.read()


def only(pattern):
    found = glob.glob(os.path.join(BUILD, pattern))
    assert len(found) == 1, (pattern, found)
    return found[0]


def program_texts(build):
    """Every text the program writes, as its sources spell it: each constexpr
    cp852_literal in src/, its string literals joined and the version macros (from the
    build's generated header) put in."""
    with open(os.path.join(build, "generated", "shared", "version.hpp")) as f:
        macros = dict(re.findall(r'#define (\w+) "([^"]*)"', f.read()))
    texts = []
    for folder, _, names in os.walk(os.path.join(SOURCE, "src")):
        for name in sorted(names):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                source = f.read()
            for body in re.findall(r"constexpr cp852_literal \w+\{(.*?)\};", source, re.S):
                parts = re.findall(r'(?:u8)?"((?:[^"\\]|\\.)*)"|(\w+)', body)
                texts.append("".join(text or macros[macro] for text, macro in parts))
    assert len(texts) > 5, texts
    return texts


def manual_page(path):
    """The text of a compressed manual page."""
    with gzip.open(path) as f:
        return f.read().decode("utf-8")


def page_section(page, names):
    """The source lines of the section whose heading is one of names, escapes of plain
    characters resolved and blanks collapsed."""
    match = re.search(r"^\.SH \"?(?:%s)\"?\n(.*?)(?=^\.SH |\Z)" % "|".join(names), page,
                      re.M | re.S)
    assert match, names
    text = match.group(1)
    for escape, plain in (("\\-", "-"), ("\\:", ""), ("\\%", ""), ("\\(dq", '"'),
                          ("\\e", "\\")):
        text = text.replace(escape, plain)
    return " ".join(text.split())


def render(path, lang):
    """A manual page as man shows it in the language given; fails on any warning."""
    result = subprocess.run(["man", "--warnings=w", "-l", path], capture_output=True,
                            env=dict(os.environ, LANG=lang, LC_ALL=lang, MANWIDTH="80",
                                     MAN_KEEP_FORMATTING="", PAGER="cat"))
    assert (result.returncode, result.stderr) == (0, b""), (path, result.stderr)
    return " ".join(result.stdout.decode("utf-8").split())


def pe_symbols(exe):
    """The COFF symbol table's pointer and count from a PE header (0, 0 when stripped)."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    assert exe[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<II", exe, pe + 4 + 8)


# The shipped example: UTF-8 with a byte-order mark.
with open(os.path.join(SOURCE, "examples", "dane.txt"), "rb") as example_file:
    EXAMPLE = example_file.read()
assert EXAMPLE.startswith(b"\xef\xbb\xbf"), "examples/dane.txt is UTF-8 with a mark"


def readme_parts(readme):
    """The installed README's commands (its indented lines before the list of places,
    comments left out) and its places, as (what, path)."""
    head, places = readme.split("Where this installation put its files:")
    commands = [line.split("#")[0].strip() for line in head.splitlines() if line.startswith("    ")]
    return commands, re.findall(r"^    (the [a-zA-Z ]+?|this README) {2,}(\S.*)$", places, re.M)


class WindowsZip(unittest.TestCase):
    def test_contents_for_a_windows_user(self):
        path = only("windows/kestrino-*-windows.zip")
        version = re.fullmatch(r"kestrino-(.+)-windows\.zip", os.path.basename(path)).group(1)
        folder = "kestrino-%s/" % version
        with zipfile.ZipFile(path) as archive:
            # One folder of its own, as a download unpacks on Windows, and the four files in it.
            files = sorted(name for name in archive.namelist() if not name.endswith("/"))
            self.assertEqual(files, [folder + name for name in
                                     ("CZYTAJ.TXT", "LICENSE.TXT", "dane.txt", "kestrino.exe")])
            self.assertEqual({name.split("/")[0] for name in archive.namelist()},
                             {folder.rstrip("/")})
            exe = archive.read(folder + "kestrino.exe")
            guide = archive.read(folder + "CZYTAJ.TXT")
            licence = archive.read(folder + "LICENSE.TXT")
            example = archive.read(folder + "dane.txt")
        # The example in UTF-8 with a byte-order mark, as every Notepad opens and saves it.
        self.assertEqual(example, EXAMPLE)
        # The licence with CR LF line ends, as Notepad shows it.
        self.assertNotIn(b"\n", licence.replace(b"\r\n", b""))
        self.assertEqual(licence.replace(b"\r\n", b"\n").decode(), LICENCE)
        self.assertEqual(exe[:2], b"MZ")
        self.assertEqual(pe_symbols(exe), (0, 0))  # stripped
        # The guide: code page 1250 with CR LF, as Notepad on a Polish Windows reads it
        # (its Polish letters are no UTF-8, and none of its bytes is one 1250 lacks).
        self.assertNotIn(b"\n", guide.replace(b"\r\n", b""))
        with self.assertRaises(UnicodeDecodeError):
            guide.decode("utf-8")
        text = guide.decode("cp1250")
        for phrase in ("nauka słówek", "Notatnik", "kestrino.exe", "Czerwony", "Żółty",
                       "Ctrl+C",
                       # unpacked before it is started
                       "rozpakuj", "folderze tymczasowym",
                       # the extension Windows hides
                       "dane.txt.txt",
                       # each encoding Notepad offers, and where to choose it
                       "Zapisz jako… > Kodowanie", "pasku stanu", "UTF-8", "ANSI",
                       "1250", "Unicode", "852",
                       # what a read-only file is reported as
                       "Tylko do odczytu", "Nie znaleziono dane.txt",
                       # the pitfalls of the format
                       "pierwszy przecinek", "Spacja przy przecinku", "puste pytanie"):
            self.assertIn(phrase, text)
        # Notepad's files work: no more sending people to other editors.
        for phrase in ("Notepad++", "iconv"):
            self.assertNotIn(phrase, text)
        # Each heading's underline is as long as the heading.
        lines = text.split("\r\n")
        underlined = [(lines[i - 1], line) for i, line in enumerate(lines)
                      if i and line and set(line) <= {"=", "-"}]
        self.assertGreater(len(underlined), 3)
        for heading, line in underlined:
            self.assertEqual(len(line), len(heading), heading)


class Licence(unittest.TestCase):
    def test_mit_licence_at_the_top(self):
        self.assertTrue(LICENCE.startswith("MIT License\n\nCopyright (c) 2026 Ravelbock\n"))
        self.assertIn("Permission is hereby granted, free of charge", LICENCE)
        self.assertIn("The above copyright notice and this permission notice", LICENCE)


class DebianPackage(unittest.TestCase):
    ARCH = "amd64"
    FOLDER = "linux"  # its build folder in BUILD
    RUN = []  # how a program of this architecture is started here

    @classmethod
    def package(cls):
        """The .deb and the folder it was built in."""
        return (only("%s/kestrino_*_%s.deb" % (cls.FOLDER, cls.ARCH)),
                os.path.join(BUILD, cls.FOLDER))

    @classmethod
    def hardening_flags(cls):
        """The flags the program was built with that hardening-check can see: the
        project's own."""
        return {"-fcf-protection", "-fstack-clash-protection"}

    @classmethod
    def setUpClass(cls):
        cls.deb, cls.build = cls.package()
        cls.root = tempfile.mkdtemp(prefix="kestrino-deb-")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name.lstrip("/"))

    def test_files_and_the_program(self):
        fields = subprocess.run(["dpkg-deb", "--field", self.deb, "Package", "Depends", "Maintainer",
                                 "Architecture"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: kestrino", fields)
        self.assertIn("Architecture: %s\n" % self.ARCH, fields)
        self.assertIn("libc6", fields)
        self.assertNotIn("localhost", fields)
        for name in ("usr/bin/kestrino", "usr/share/man/man1/kestrino.1.gz",
                     "usr/share/man/pl/man1/kestrino.1.gz", "usr/share/doc/kestrino/copyright",
                     "usr/share/doc/kestrino/changelog.Debian.gz", "usr/share/doc/kestrino/README",
                     "usr/share/doc/kestrino/examples/dane.txt"):
            self.assertTrue(os.path.isfile(self.path(name)), name)
        with open(self.path("usr/share/doc/kestrino/examples/dane.txt"), "rb") as f:
            self.assertEqual(f.read(), EXAMPLE)  # UTF-8 with a byte-order mark
        sections = subprocess.run(["readelf", "-S", self.path("usr/bin/kestrino")],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".symtab", sections)  # stripped
        # On a copy of the shipped example the program loads, asks for the target and
        # stops at the end of input with status 2.
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(self.path("usr/share/doc/kestrino/examples/dane.txt"), folder)
            result = subprocess.run(self.RUN + [self.path("usr/bin/kestrino")], cwd=folder,
                                    input=b"", capture_output=True, env={"LC_ALL": "C.UTF-8"},
                                    timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("Ile pytań z rzędu".encode(), result.stdout)
        # A scripted drill to its summary.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "dane.txt"), "wb") as f:
                f.write(scripted_drill.DANE)
            result = subprocess.run(self.RUN + [self.path("usr/bin/kestrino")], cwd=folder,
                                    input=scripted_drill.SCRIPT, capture_output=True,
                                    env={"LC_ALL": "C.UTF-8"}, timeout=60)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.decode().startswith(scripted_drill.BEFORE_TIME))

    def test_licence(self):
        with open(self.path("usr/share/doc/kestrino/copyright")) as f:
            copyright = f.read()
        self.assertIn("Files: *\nCopyright: 2026 Ravelbock\nLicense: Expat\n", copyright)
        # The Expat text is the MIT text, indented, with "." for its empty lines.
        body = LICENCE.split("\n\n", 2)[2]
        indented = "\n".join(" " + line if line else " ." for line in body.rstrip().split("\n"))
        self.assertIn("License: Expat\n" + indented, copyright)

    def test_lintian_finds_no_error_and_no_warning(self):
        result = subprocess.run(["lintian", "--pedantic", "--info", self.deb],
                                capture_output=True, text=True)
        # A lintian that cannot run says so on standard error and exits non-zero; as
        # root it only adds a notice.
        errors = result.stderr.replace("running with root privileges is not recommended!\n", "")
        self.assertEqual((result.returncode, errors), (0, ""), result.stdout)
        findings = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [], result.stdout)

    def test_hardening(self):
        program = self.path("usr/bin/kestrino")
        result = subprocess.run(["hardening-check", program], capture_output=True, text=True)
        report = dict(line.strip().split(": ", 1) for line in result.stdout.splitlines()[1:]
                      if ": " in line)
        wanted = ["Position Independent Executable", "Stack protected", "Read-only relocations",
                  "Immediate binding"]
        flags = self.hardening_flags()
        if self.ARCH == "amd64" and "-fcf-protection" in flags:
            # The CET marks; hardening-check looks for the x86 ones only.
            wanted.append("Control flow integrity")
        for name in wanted:
            self.assertEqual(report.get(name), "yes", result.stdout)
        if self.ARCH == "amd64" and "-fstack-clash-protection" in flags:
            # hardening-check recognises only the probe loop of a frame whose size is known
            # at run time, and this program has none: its large frames (the input buffer)
            # are probed a page at a time, which is looked for here.
            code = subprocess.run(["objdump", "-d", "--no-show-raw-insn", program],
                                  capture_output=True, text=True, check=True).stdout
            self.assertRegex(code, r"sub +\$0x1000,%rsp\n.*orq +\$0x0,\(%rsp\)")

    def test_documents_for_whoever_installed_it(self):
        doc = self.path("usr/share/doc/kestrino")
        # The user's own README, not the developers' one.
        self.assertFalse(os.path.exists(os.path.join(doc, "README.md")))
        self.assertFalse(os.path.exists(os.path.join(doc, "DEVELOPING.md")))
        with open(os.path.join(doc, "README")) as f:
            readme = f.read()
        for word in ("make test", "make ", "CI", "lintian", "cmake"):
            self.assertNotIn(word, readme)
        commands, places = readme_parts(readme)
        self.assertEqual(commands, ["mkdir -p ~/slowka && cd ~/slowka",
                                    "cp /usr/share/doc/kestrino/examples/dane.txt .", "kestrino",
                                    "man kestrino", "man -L pl kestrino"])
        self.assertEqual(len(places), 4, readme)
        for what, place in places:
            self.assertTrue(os.path.exists(self.path(place)), (what, place))

    def test_manual_pages(self):
        texts = program_texts(self.build)
        for page, lang, names in (("usr/share/man/man1/kestrino.1.gz", "C.UTF-8",
                                   ("DIAGNOSTICS", "FILES")),
                                  ("usr/share/man/pl/man1/kestrino.1.gz", "pl_PL.UTF-8",
                                   ("DIAGNOSTYKA", "PLIKI"))):
            shown = render(self.path(page), lang)
            self.assertIn(names[0], shown)  # in its own language and letters
            source = manual_page(self.path(page))
            diagnostics = page_section(source, [names[0]])
            for text in texts:
                self.assertIn(text.strip(), diagnostics, page)
            # FILES names where this package installs the example and the README.
            files = page_section(source, [names[1]])
            for name in ("/usr/share/doc/kestrino/examples/dane.txt",
                         "/usr/share/doc/kestrino/README"):
                self.assertIn(name, files, page)
                self.assertIn(name, "".join(shown.split()), page)
            self.assertNotIn("@", source, page)  # nothing left unconfigured


class Arm64Package(DebianPackage):
    """The same package for 64-bit ARM, its program run under qemu-aarch64."""
    ARCH = "arm64"
    FOLDER = "arm64"
    RUN = ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"]

    def test_depends_as_the_native_package(self):
        # Its Depends is not read off the libraries, as no arm64 library is installed
        # here: it holds when the program asks for the same library versions.
        def field(deb):
            return subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True,
                                  text=True, check=True).stdout

        def versions(program):
            """The newest version the program asks of each library's symbols (the
            oldest differ: each processor's C library starts at its own)."""
            out = subprocess.run(["readelf", "-V", "-W", program], capture_output=True,
                                 text=True, check=True).stdout
            newest = {}
            for name, number in re.findall(r"Name: (GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)", out):
                version = tuple(int(part) for part in number.split("."))
                newest[name] = max(newest.get(name, version), version)
            return newest

        native = only("linux/kestrino_*_amd64.deb")
        self.assertEqual(field(self.deb), field(native))
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg", "-x", native, root], check=True)
            self.assertEqual(versions(self.path("usr/bin/kestrino")),
                             versions(os.path.join(root, "usr/bin/kestrino")))


class SourceBuiltPackage(DebianPackage):
    """The .deb dpkg-buildpackage built from the source package, hardened by the release
    flags of the system it was built on."""

    @classmethod
    def package(cls):
        if FROM_SOURCE is None:
            raise unittest.SkipTest("only with --built-from-source")
        return FROM_SOURCE

    @classmethod
    def hardening_flags(cls):
        flags = subprocess.run(["dpkg-buildflags", "--get", "CXXFLAGS"], capture_output=True,
                               text=True, check=True,
                               env=dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all"))
        # Debian 13's flags ask for CET, but the linker keeps a program's marks only when
        # every object linked carries them, and Debian's start files carry none (the
        # project's own build sets them at the link).
        return set(flags.stdout.split()) - {"-fcf-protection"}


class Install(unittest.TestCase):
    # A prefix and a staging folder that hold blanks, a quote, a hyphen and Polish letters.
    PREFIX = "my prefix/Zażółć-'k'"

    def install(self, prefix, destdir=None):
        return subprocess.run(["make", "--no-print-directory", "-C", SOURCE, "install-from",
                               "BUILT=" + os.path.join(BUILD, "linux"), "PREFIX=" + prefix]
                              + (["DESTDIR=" + destdir] if destdir else []),
                              check=True, capture_output=True, text=True).stdout

    def test_prefix_and_destdir_are_honoured(self):
        # Through the Makefile's own rule.
        prefix = "/opt/" + self.PREFIX
        with tempfile.TemporaryDirectory(prefix="kestrino stage ż-") as destdir:
            output = self.install(prefix, destdir)
            installed = sorted(os.path.relpath(os.path.join(folder, name), destdir + prefix)
                               for folder, _, names in os.walk(destdir) for name in names)
            pages = [manual_page(os.path.join(destdir + prefix, "share/man", page, "man1",
                                              "kestrino.1.gz")) for page in (".", "pl")]
        # What a user needs; the Debian package's own files (its changelog, lintian's
        # overrides) stay out.
        self.assertEqual(installed, ["bin/kestrino", "share/doc/kestrino/README",
                                     "share/doc/kestrino/copyright",
                                     "share/doc/kestrino/examples/dane.txt",
                                     "share/man/man1/kestrino.1.gz",
                                     "share/man/pl/man1/kestrino.1.gz"])
        # The pages name the prefix, not the staging folder; staged, nothing is said of
        # where man looks.
        for page, files in zip(pages, ("FILES", "PLIKI")):
            self.assertIn(prefix + "/share/doc/kestrino/examples/dane.txt",
                          page_section(page, [files]))
            self.assertNotIn(destdir, page)
        self.assertNotIn("MANPATH", output)

    def test_where_the_manual_pages_went(self):
        # Installed where man does not look, make install says how to read each page,
        # and what it says works, in each language.
        with tempfile.TemporaryDirectory(prefix="kestrino-prefix-") as top:
            prefix = os.path.join(top, self.PREFIX)
            output = self.install(prefix)
            commands = re.findall(r"^ *(MANPATH=.* man .*kestrino)", output, re.M)
            self.assertEqual(len(commands), 2, output)
            for command, page in zip(commands, ("man1", "pl/man1")):
                found = subprocess.run(["bash", "-c", command.replace(" man ", " man -w ")],
                                       capture_output=True, text=True, check=True,
                                       env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout
                self.assertEqual(found.strip(), os.path.join(prefix, "share/man", page, "kestrino.1.gz"))
            page = manual_page(os.path.join(prefix, "share/man/man1/kestrino.1.gz"))
            shown = render(os.path.join(prefix, "share/man/man1/kestrino.1.gz"), "C.UTF-8")
            # (where a line breaks in the path is not told from a blank in it)
            self.assertIn("".join((prefix + "/share/doc/kestrino/examples/dane.txt").split()),
                          "".join(shown.split()))
            self.assertIn("FILES", page)


    def test_the_installed_readme_works_as_written(self):
        # Into a prefix man does not search, its commands, run as written by a user
        # whose home is new, drill the example and find both manual pages; every
        # place it names is there.
        with tempfile.TemporaryDirectory(prefix="kestrino-prefix-") as top:
            prefix = os.path.join(top, self.PREFIX)
            self.install(prefix)
            with open(os.path.join(prefix, "share/doc/kestrino/README")) as f:
                commands, places = readme_parts(f.read())
            home = os.path.join(top, "home")
            os.mkdir(home)
            user = dict(os.environ, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            start = subprocess.run(["bash", "-c", "\n".join(commands[:3])], input=b"",
                                   capture_output=True, env=user, timeout=60)
            self.assertEqual(start.returncode, 2, start)  # the input ended at the prompt
            self.assertIn("Ile pytań z rzędu".encode(), start.stdout)
            with open(os.path.join(home, "slowka", "dane.txt"), "rb") as f:
                self.assertEqual(f.read(), EXAMPLE)
            pages = [subprocess.run(["bash", "-c", command.replace(" man ", " man -w ", 1)],
                                    capture_output=True, text=True, check=True, env=user).stdout.strip()
                     for command in commands[3:]]
            self.assertEqual(pages, [os.path.join(prefix, "share/man", page, "kestrino.1.gz")
                                     for page in ("man1", "pl/man1")])
            self.assertEqual([what for what, _ in places],
                             ["the program", "the example", "this README", "the manual pages"])
            for what, place in places:
                self.assertTrue(os.path.exists(place), (what, place))


class LearnerSteps(unittest.TestCase):
    def test_from_the_clone_to_the_learners_own_words(self):
        # The README's steps, in English and in Polish, run as written (the build they
        # begin with is this one) by a user whose home is new: each drills the dane.txt
        # it wrote in a folder of its own.
        self.assertEqual(os.path.realpath(BUILD), os.path.realpath(os.path.join(SOURCE, "build")))
        with tempfile.TemporaryDirectory(prefix="kestrino-home-") as home:
            result = subprocess.run([os.path.join(SOURCE, "tools/learner-steps"), "--built"],
                                    capture_output=True, text=True, timeout=120,
                                    env=dict(os.environ, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.count("a word of the learner's own dane.txt"), 2)


class Reproducible(unittest.TestCase):
    def test_same_sources_elsewhere_give_the_same_bytes(self):
        epoch = os.environ.get("SOURCE_DATE_EPOCH")
        self.assertTrue(epoch, "make package sets SOURCE_DATE_EPOCH")
        with tempfile.TemporaryDirectory(prefix="kestrino-again-") as top:
            source = os.path.join(top, "elsewhere", "src")
            shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build", ".git"))
            builds = {
                "linux": (["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=g++"], "kestrino_*_amd64.deb"),
                "windows": (["-DCMAKE_BUILD_TYPE=Release",
                             "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake/mingw-w64.cmake")],
                            "kestrino-*-windows.zip"),
                "arm64": (["-DCMAKE_BUILD_TYPE=Release",
                           "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake/aarch64-linux-gnu.cmake")],
                          "kestrino_*_arm64.deb"),
            }
            native = only("linux/kestrino_*_amd64.deb")
            depends = ["-D", "CPACK_DEBIAN_PACKAGE_DEPENDS=" + subprocess.run(
                ["dpkg-deb", "--field", native, "Depends"], capture_output=True, text=True,
                check=True).stdout.strip()]
            # The three built side by side: each is a few translation units.
            def build_again(name, options):
                folder = os.path.join(top, name)
                run = lambda *argv, **kw: subprocess.run(argv, check=True, capture_output=True, **kw)
                run("cmake", "-S", source, "-B", folder, "-G", "Ninja", "-DKESTRINO_TESTS=OFF", *options)
                run("cmake", "--build", folder)
                # The arm64 package takes the native one's Depends, as tools/pack gives it.
                run("cpack", *depends if name == "arm64" else [], cwd=folder)
                return folder
            print("\n  building the packages again, elsewhere", flush=True)
            with concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
                folders = {name: pool.submit(build_again, name, options)
                           for name, (options, _) in builds.items()}
            for name, (_, pattern) in builds.items():
                again = glob.glob(os.path.join(folders[name].result(), pattern))
                self.assertEqual(len(again), 1, again)
                ours = only(name + "/" + pattern)
                with open(again[0], "rb") as a, open(ours, "rb") as b:
                    self.assertTrue(a.read() == b.read(), name + " package differs")

if __name__ == "__main__":
    if sys.argv[1:2] == ["--built-from-source"]:
        FROM_SOURCE = tuple(os.path.abspath(path) for path in sys.argv[2:4])
        del sys.argv[1:4]
        runner.main(["__main__.SourceBuiltPackage"])
    else:
        BUILD = os.path.abspath(sys.argv.pop(1))
        runner.main(["__main__"])
