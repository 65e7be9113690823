# Front door: the real work is in CMakePresets.json.
TEST_PACKAGES := cmake ninja-build g++ clang libgtest-dev python3-pexpect dpkg-dev \
                 g++-mingw-w64-x86-64-posix wine wine64

.PHONY: all run test deps windows package bench clean

all:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target kestrino

run: all
	cd examples && ../build/linux/kestrino

deps:
	@tools/install-deps $(TEST_PACKAGES)

windows:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows --target kestrino

package: all windows
	cd build/linux && cpack
	cd build/windows && cpack

test: deps
	cmake --workflow --preset release
	cmake --workflow --preset dev
	cmake --workflow --preset clang
	cmake --workflow --preset windows
	$(MAKE) --no-print-directory package
	/usr/bin/python3 tests/packages/check_packages.py build

bench:
	@tools/install-deps cmake ninja-build g++ libbenchmark-dev
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	build/bench/bench/kestrino_bench build/bench/kestrino build/bench/bench/reference_loader \
	    build/bench/bench/read_floor \
	    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf build
