# Front door: the real work is in CMakePresets.json.
TEST_PACKAGES := cmake ninja-build g++ clang libgtest-dev python3-pexpect

.PHONY: all run test deps clean

all:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target kestrino

run: all
	cd examples && ../build/linux/kestrino

deps:
	@tools/install-deps $(TEST_PACKAGES)

test: deps
	cmake --workflow --preset release
	cmake --workflow --preset dev
	cmake --workflow --preset clang

clean:
	rm -rf build
