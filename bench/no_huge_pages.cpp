// Linked into a second build of the program with -Wl,--wrap=madvise: every advice is
// dropped, so its large blocks get ordinary pages. The benchmarks compare the two.
#include <cstddef>

extern "C" int __wrap_madvise(void *, std::size_t, int) {
    return 0;
}
