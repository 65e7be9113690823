SHELL := /bin/bash
# Front door: the real work is in CMakePresets.json.
TEST_PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev python3-pexpect python3-pyte \
                 dpkg-dev util-linux g++-mingw-w64-x86-64-posix wine wine64 locales locale:pl_PL.UTF-8 \
                 lintian groff binutils
PREFIX ?= /usr/local
# The packages carry the time of the last commit, so that a commit always packs the same bytes.
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 1797235200)
FUZZ_SECONDS ?= 60

.PHONY: all run test deps windows package install bench fuzz clean

all:
	@tools/install-deps cmake ninja-build g++
	@cmake --preset release >/dev/null
	@cmake --build --preset release

# Ending the drill with Ctrl+D (status 2) is a normal way to stop.
run: all
	cd examples && { ../build/linux/kestrino || test $$? -eq 2; }

install: all
	cmake --install build/linux --prefix $(PREFIX) --strip

deps:
	@tools/install-deps $(TEST_PACKAGES)

windows:
	@tools/install-deps cmake ninja-build g++-mingw-w64-x86-64-posix
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows --target kestrino

package: all windows
	@tools/install-deps dpkg-dev
	cd build/linux && cpack
	cd build/windows && cpack
	@echo "packages: build/linux/kestrino_*.deb build/windows/kestrino-*-windows.zip"

test: deps
	cmake --workflow --preset e2e
	cmake --workflow --preset dev
	cmake --workflow --preset clang
	cmake --workflow --preset asan
	cmake --workflow --preset windows
	$(MAKE) --no-print-directory package
	/usr/bin/python3 tests/packages/check_packages.py build

bench:
	@tools/install-deps cmake ninja-build g++ libbenchmark-dev
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	build/bench/bench/kestrino_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Each fuzz target for FUZZ_SECONDS from its seed corpus; what it finds stays in
# build/asan/fuzz/work/ (a crash is saved as crash-* in the current folder).
fuzz: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@for t in vocabulary matching target text editor; do \
	    echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	    build/asan/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	        -print_final_stats=1 build/asan/fuzz/work/$$t fuzz/corpus/$$t 2>&1 | \
	        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|artifact_prefix)' ; \
	    test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf build
