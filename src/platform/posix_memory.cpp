// Memory for the large tables on Linux and macOS: huge pages where the kernel gives them.
#include "platform/platform.hpp"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace kestrino::platform {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this, a block is left to operator new: huge pages would only waste memory.
constexpr std::size_t large_block = std::size_t{1} << 20;

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}
} // namespace

void *allocate_large(std::size_t bytes) {
    if (bytes < large_block)
        return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    if (bytes > SIZE_MAX - 2 * huge_page)
        return nullptr;
    // Map one huge page more than needed, then trim the ends so that the block starts
    // on a huge-page boundary: the kernel backs only aligned 2 MiB ranges with huge pages.
    const std::size_t length = round_up(bytes, huge_page);
    void *mapped = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto *first = static_cast<char *>(mapped);
    auto *block =
        reinterpret_cast<char *>(round_up(reinterpret_cast<std::uintptr_t>(first), huge_page));
    if (block != first)
        ::munmap(first, static_cast<std::size_t>(block - first));
    if (std::size_t tail = huge_page - static_cast<std::size_t>(block - first))
        ::munmap(block + length, tail);
#ifdef MADV_HUGEPAGE
    // Transparent huge pages are often given only where asked for; a refusal just
    // leaves ordinary pages.
    ::madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void release_large(void *block, std::size_t bytes) {
    if (!block)
        return;
    if (bytes < large_block)
        ::operator delete(block);
    else
        ::munmap(block, round_up(bytes, huge_page));
}

} // namespace kestrino::platform
