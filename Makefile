SHELL := /bin/bash
# Front door: the real work is in CMakePresets.json.
# What each command installs (Debian packages; locale:NAME generates a locale), and no
# more: building a program or a package never needs what only the tests use.
BUILD_PACKAGES := cmake ninja-build g++
# The Windows build checks with Python that the program carries no manifest.
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix python3
ARM64_PACKAGES := cmake ninja-build g++-aarch64-linux-gnu
PACKAGE_PACKAGES := dpkg-dev file
# The sanitizer build: clang with its runtimes, GoogleTest, and the Python modules the
# end-to-end tests are listed with.
ASAN_PACKAGES := cmake ninja-build clang libclang-rt-dev libgtest-dev python3 python3-pexpect python3-pyte
# Real words for the tests of the encodings Notepad saves (and for tools/letter-weights),
# and zlib to read the compressed dictionary.
WORD_LIST_PACKAGES := wpolish hunspell-cs hunspell-sk hunspell-hu hunspell-sl hunspell-hr \
                      hunspell-de-de dict-freedict-pol-eng dict-freedict-ces-eng \
                      dict-freedict-slk-eng dict-freedict-hun-eng dict-freedict-deu-eng zlib1g-dev
TEST_PACKAGES := $(BUILD_PACKAGES) $(ASAN_PACKAGES) $(PACKAGE_PACKAGES) util-linux locales \
                 locale:pl_PL.UTF-8 locale:en_US.UTF-8 $(WINDOWS_PACKAGES) wine wine64 \
                 $(ARM64_PACKAGES) googletest qemu-user lintian devscripts groff binutils tmux strace \
                 dvtm screen libncurses-dev mosh man-db xvfb rxvt-unicode xterm xdotool imagemagick \
                 $(WORD_LIST_PACKAGES)
PREFIX ?= /usr/local
# The packages carry the time of the last commit, so that a commit always packs the same bytes.
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 1797235200)
FUZZ_SECONDS ?= 60

VERSION := $(shell sed -n 's/^project.kestrino VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

.PHONY: all run test deps windows arm64 package pack dist install install-from bench bench-baseline bench-build fuzz clean

# The program alone: its build folder's tests are built by make test.
all:
	@tools/install-deps $(BUILD_PACKAGES)
	@cmake --preset linux >/dev/null
	@cmake --build build/linux

# Ending the drill with Ctrl+D (status 2) is a normal way to stop.
run: all
	cd examples && { ../build/linux/kestrino || test $$? -eq 2; }

install: all
	@$(MAKE) --no-print-directory install-from BUILT=build/linux

# Installs from a Linux build already made (make test checks its own this way). Paths
# are quoted whole, so a PREFIX or a checkout with blanks, quotes or Polish letters
# installs where it says.
quote = '$(subst ','\'',$(1))'
install-from:
	cmake --install $(call quote,$(BUILT)) --prefix $(call quote,$(PREFIX)) --strip

deps:
	@tools/install-deps $(TEST_PACKAGES)

windows:
	@tools/install-deps $(WINDOWS_PACKAGES)
	@cmake --preset windows >/dev/null
	@cmake --build build/windows

# The Linux program for 64-bit ARM, cross-built (its tests run under qemu in make test).
arm64:
	@tools/install-deps $(ARM64_PACKAGES)
	@cmake --preset arm64 >/dev/null
	@cmake --build build/arm64

package: all windows arm64
	@$(MAKE) --no-print-directory pack

# The three packages from the builds already made.
pack:
	@tools/install-deps $(PACKAGE_PACKAGES)
	tools/pack
	@echo "packages: build/linux/kestrino_*_amd64.deb build/arm64/kestrino_*_arm64.deb build/windows/kestrino-*-windows.zip"

# The upstream tarball of the last commit, as uscan fetches it (kestrino-VERSION.tar.gz,
# which unpacks to kestrino-VERSION/), and beside it the name dpkg-source looks for.
dist:
	@mkdir -p build/dist
	git archive --format=tar --prefix=kestrino-$(VERSION)/ HEAD | gzip -9n >build/dist/kestrino-$(VERSION).tar.gz
	ln -sf kestrino-$(VERSION).tar.gz build/dist/kestrino_$(VERSION).orig.tar.gz

# Every build and every suite: tools/test-everything tells what, in which order.
test: deps
	@tools/test-everything

# Instruction counts (valgrind), page faults and peak memory gate; times are reported.
bench: bench-build
	build/bench/bench/kestrino_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Writes bench/baseline.txt anew from this build: commit it with the change it measures.
bench-baseline: bench-build
	build/bench/bench/kestrino_bench --write-baseline

bench-build:
	@tools/install-deps $(BUILD_PACKAGES) libbenchmark-dev valgrind
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench

# Each fuzz target for FUZZ_SECONDS from its seed corpus; what it finds stays in
# build/asan/fuzz/work/ (a crash is saved as crash-* in the current folder).
fuzz:
	@tools/install-deps $(ASAN_PACKAGES)
	@cmake --preset asan >/dev/null
	@cmake --build build/asan
	@for t in vocabulary matching target text editor terminfo; do \
	    echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	    build/asan/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	        -print_final_stats=1 build/asan/fuzz/work/$$t fuzz/corpus/$$t 2>&1 | \
	        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|artifact_prefix)' ; \
	    test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf build
