"""Runs Python test cases and reports each one as it finishes: its name, its result and
the seconds it took, so that a long run shows its progress; or lists them, for the
build to register each as a test of its own.

A runner calls main(names) with the dotted names of the modules or cases to run; with
--list as the first argument it prints the name of every case instead.
"""
import sys
import time
import unittest


class _Result(unittest.TextTestResult):
    def startTest(self, test):
        self._started = time.monotonic()
        self._verdict = "ok"
        super().startTest(test)

    def addFailure(self, test, err):
        self._verdict = "FAIL"
        super().addFailure(test, err)

    def addError(self, test, err):
        self._verdict = "ERROR"
        super().addError(test, err)

    def addSkip(self, test, reason):
        self._verdict = "skipped"
        super().addSkip(test, reason)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._verdict = "FAIL"
        super().addSubTest(test, subtest, err)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.write("%s ... %s (%.1f s)\n" % (test.id(), self._verdict,
                                                    time.monotonic() - self._started))
        self.stream.flush()


def _cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _cases(test)
        else:
            yield test


def main(names):
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    if sys.argv[1:2] == ["--list"]:
        for test in _cases(suite):
            print(test.id())
        return
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=0, resultclass=_Result)
    result = runner.run(suite)
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(0 if result.wasSuccessful() else 1)
