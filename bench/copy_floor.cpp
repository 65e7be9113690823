// The floor for any loader that copies the file into memory, as Kestrino does: read
// dane.txt whole into memory laid out like Kestrino's large blocks (2 MiB aligned,
// advised to use huge pages) and count its line feeds in one vectorisable loop.
// Nothing more: no entries, no checks, no conversion.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <sys/mman.h>

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

char *huge_block(std::size_t bytes) {
    const std::size_t length = (bytes + huge_page - 1) / huge_page * huge_page;
    void *mapped = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto address = reinterpret_cast<std::uintptr_t>(mapped);
    auto *block = reinterpret_cast<char *>((address + huge_page - 1) / huge_page * huge_page);
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

// Line feeds counted in 8-bit lanes over blocks of 255 x 16 bytes.
std::size_t count_lf(const char *p, std::size_t n) {
    std::size_t total = 0;
    while (n > 0) {
        const std::size_t block = n < 255 * 16 ? n : 255 * 16;
        unsigned char lanes[16] = {};
        std::size_t i = 0;
        for (; i + 16 <= block; i += 16)
            for (std::size_t k = 0; k < 16; ++k)
                lanes[k] = static_cast<unsigned char>(lanes[k] + (p[i + k] == '\n'));
        for (unsigned char lane : lanes)
            total += lane;
        for (; i < block; ++i)
            total += p[i] == '\n';
        p += block;
        n -= block;
    }
    return total;
}

} // namespace

int main() {
    std::error_code ec;
    const auto size = static_cast<std::size_t>(std::filesystem::file_size("dane.txt", ec));
    std::FILE *file = std::fopen("dane.txt", "rb");
    char *block = ec || !file ? nullptr : huge_block(size + 1);
    if (!block)
        return 1;
    const std::size_t got = std::fread(block, 1, size + 1, file);
    std::fclose(file);
    return count_lf(block, got) + 1 > 0 ? 0 : 1;
}
