"""Every race point made reachable: a signal at each system call the dialogue makes, and
an exception at each allocation, one run for each; every run ends with the terminal
handed back (its input mode, the main screen, the title) and a status the shell can
tell apart. A signal that lands between two steps of the hand-back, or an exception
thrown where nothing catches it, shows here, not only once in a long while."""
import os
import signal
import termios
import time
import unittest

import pexpect

from harness import (KEY_PROMPT, SANITIZED, UTF8, XTERM, Folder, Session, config, env, program_processes,
                     run_piped, shim)

# The system calls a signal is put at, in turn: those the program waits, writes, reads,
# masks signals and asks the terminal's size with.
CALLS = ("read", "write", "pselect6", "rt_sigprocmask", "ioctl")

# The line of an unexpected failure, with what the shim's exception says.
UNEXPECTED = "BŁĄD: Nieoczekiwany błąd w programie: planted"

# The leak checker of a sanitized build cannot work under a tracer.
TRACED = {"ASAN_OPTIONS": "detect_leaks=0"}


def fresh_termios():
    """The settings of a new pseudo-terminal, as each run's starts."""
    child = pexpect.spawn("true")
    child.expect(pexpect.EOF)
    settings = termios.tcgetattr(child.child_fd)
    child.close()
    return settings


def stopped_program(session_id):
    """The pid of the program in the session when it is stopped: by a stop signal, or
    held by its tracer (at a stop, or only at a system call: continuing it there does
    nothing)."""
    for p in program_processes(in_session=session_id):
        if p.state in "Tt":
            return p.pid
    return None


def drill(folder, argv, extra_env=None, timeout=30):
    """Runs one drill (a target of 1, the right answer, a key) in a pseudo-terminal
    under a terminal emulator, answering each prompt as it shows; a program stopped
    meanwhile is continued, as fg does. Returns the session, the exit status and the
    terminal's settings once the program has ended."""
    session = Session(argv, folder.path, env(**XTERM, **UTF8, **(extra_env or {})), 24, 80)
    steps = [("?:", b"1\r"), ("kot:", b"kot\r"), (KEY_PROMPT.decode(), b"q")]
    deadline = time.monotonic() + timeout
    while session.pump(0.02):
        shown = [step for step in steps if step[0] in session.text()]
        if shown:  # a failure may bring the key prompt first
            steps.remove(shown[0])
            session.send(shown[0][1])
        pid = stopped_program(session.child.pid)
        if pid:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass  # it has ended meanwhile
        if time.monotonic() > deadline:
            raise AssertionError("the drill did not end:\n" + session.text())
    settings = termios.tcgetattr(session.child.child_fd)
    return session, session.finish(), settings


class Races(unittest.TestCase):
    def assert_handed_back(self, run, settings, what):
        session, _, settings_after = run
        self.assertIsNone(session.screen.main, what)  # off the alternate screen
        self.assertEqual(session.screen.title, "shell", what)
        self.assertEqual(session.screen.titles, [], what)  # none saved and left
        self.assertEqual(settings_after, settings, what)
        colours = [session.raw.rfind(c) for c in (b"\x1b[0;92;40m", b"\x1b[0;91;40m", b"\x1b[0;93;40m")]
        self.assertGreaterEqual(session.raw.rfind(b"\x1b[0m"), max(colours), what)  # colours back

    def call_counts(self, folder):
        """How many of each system call in CALLS one whole dialogue makes."""
        trace = os.path.join(folder.path, "trace")
        _, status, _ = drill(folder, ["strace", "-f", "-o", trace, "-e",
                                      "trace=" + ",".join(CALLS), config.program], TRACED)
        self.assertEqual(status, 0)
        counts = dict.fromkeys(CALLS, 0)
        with open(trace) as f:
            for line in f:
                name = line.split()[1].split("(")[0]
                if name in counts and "resumed>" not in line:
                    counts[name] += 1
        os.remove(trace)
        return counts

    @staticmethod
    def under_job_control(argv):
        """`argv` run as a job of a shell with job control: in a process group of its own
        in the terminal's foreground, which is not orphaned, so that a stop signal stops
        it (in an orphaned group the kernel discards it). Ends with the job's status."""
        return ["/bin/bash", "-c", 'set -m; "$@"; exit $?', "bash"] + argv

    def signal_at_every_call(self, sig, expected_status, call):
        """`sig` at each of the calls `call` that one whole dialogue makes, in turn."""
        settings = fresh_termios()
        stopped = 0
        with Folder(b"kot") as folder:
            count = self.call_counts(folder)[call]
            self.assertGreater(count, 0)
            for n in range(1, count + 2):
                what = "%s at %s number %d" % (sig.name, call, n)
                trace = os.path.join(folder.path, "trace")
                run = drill(folder, self.under_job_control([
                    "strace", "-f", "-o", trace, "-e", "trace=" + call, "-e",
                    "inject=%s:signal=%s:when=%d" % (call, sig.name, n), config.program]), TRACED)
                session, status, _ = run
                with open(trace) as f:
                    traced = f.read()
                stopped += "stopped by %s" % sig.name in traced  # each real stop
                # The number of calls varies from run to run (a wait that a signal ends
                # early, a write split in two), so the status follows from whether this
                # run met the signal, as strace notes it (the kernel's code marks it as
                # injected), not from the count of another run.
                if "--- %s {si_signo=%s, si_code=SI_KERNEL}" % (sig.name, sig.name) in traced:
                    self.assertIn(status, expected_status, what)
                else:
                    self.assertEqual(status, 0, what)
                self.assert_handed_back(run, settings, what)
                if status == 0:  # the drill went on to its end: the summary stays
                    self.assertIn("Prawidłowych odpowiedzi: 1", session.text(), what)
        if sig == signal.SIGTSTP:
            # The drill hands the terminal back and stops, is continued (as fg does),
            # takes the terminal again and runs to its end. A stop that comes after the
            # last wait is never let in; most others really stop the program.
            self.assertGreater(stopped, count // 2, call)

    @unittest.skipIf(SANITIZED, "the sanitizer's runtime must be loaded first")
    def test_an_exception_at_every_allocation(self):
        # The first allocation throwing, then the second, and so on to the end of a
        # dialogue: memory running out ends with status 3, anything else with 5 and a
        # line that says so, and never with an abort; the terminal is handed back each
        # time.
        preload = shim("throw_at.so")
        settings = fresh_termios()
        with Folder(b"kot") as folder:
            count_file = os.path.join(folder.path, "allocations")
            _, status, _ = drill(folder, [config.command],
                                 {"LD_PRELOAD": preload, "THROW_COUNT": count_file})
            self.assertEqual(status, 0)
            with open(count_file) as f:
                count = int(f.read())
            os.remove(count_file)
            self.assertGreater(count, 10)
            for what_kind, status_expected in (("bad_alloc", 3), ("other", 5)):
                for n in range(1, count + 2):
                    what = "%s at allocation %d of %d" % (what_kind, n, count)
                    run = drill(folder, [config.command], {
                        "LD_PRELOAD": preload, "THROW_AT": str(n), "THROW_WHAT": what_kind,
                        "THROW_COUNT": count_file})
                    # Whether this run reached allocation n (the count can vary from run
                    # to run) decides what it must end with.
                    with open(count_file) as f:
                        reached = int(f.read()) >= n
                    os.remove(count_file)
                    self.assertEqual(run[1], status_expected if reached else 0, what)
                    self.assert_handed_back(run, settings, what)
                    # Status 5 tells what failed, once, on the user's own screen.
                    self.assertEqual(run[0].text().count(UNEXPECTED), run[1] == 5, what)

    @unittest.skipIf(SANITIZED, "the sanitizer's runtime must be loaded first")
    def test_an_unexpected_failure_is_told_on_standard_error(self):
        # In a pipe, the line goes to standard error alone, in the locale's codeset.
        for locale, encoding in ((UTF8, "utf-8"), ({"LC_ALL": "pl_PL.CP852"}, "cp852")):
            with Folder(b"kot") as folder:
                status, out, err = run_piped(folder, b"1\nkot\n\n", {
                    "LD_PRELOAD": shim("throw_at.so"), "THROW_AT": "1", "THROW_WHAT": "other",
                    **locale})
            self.assertEqual(status, 5, encoding)
            self.assertEqual(err, (UNEXPECTED + "\n").encode(encoding))
            self.assertNotIn(b"planted", out, encoding)


# A test for each signal at each kind of call, so that they run side by side. They run
# in the sanitizer's build, where a signal that lands where memory is handled wrongly
# shows at once; the release build's tests leave them to it.
for _sig, _expected in ((signal.SIGTERM, {128 + signal.SIGTERM}), (signal.SIGTSTP, {0}),
                        (signal.SIGWINCH, {0})):
    for _call in CALLS:
        def _test(self, sig=_sig, expected=_expected, call=_call):
            self.signal_at_every_call(sig, expected, call)
        _test.__name__ = "test_%s_at_every_%s" % (_sig.name.lower(), _call)
        setattr(Races, _test.__name__, unittest.skipUnless(
            SANITIZED, "run in the sanitizer's build")(_test))
