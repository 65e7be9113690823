// Reading dane.txt whole, with the C library: the same on every platform.
#include "platform/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

namespace kestrino::platform {

std::optional<std::size_t> read_file(const char *name,
                                     const std::function<char *(std::size_t, std::size_t)> &room) {
    // A regular file (a link to one is fine): a FIFO or a device would never end, or
    // be read by opening it, and a folder holds no words. Nothing is read from them.
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error))
        return std::nullopt;
    // "r+": an existing file, opened for writing too, so that a file the user may not
    // write is refused. Nothing is ever written to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name, "r+b"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::FILE *f = file.get();

    // One byte more than the file's size, so that one read sees its end; 64 KiB to start
    // with when the size cannot be told.
    std::size_t capacity = std::size_t{1} << 16;
    if (std::fseek(f, 0, SEEK_END) == 0)
        if (long size = std::ftell(f); size >= 0)
            capacity = static_cast<std::size_t>(size) + 1;
    if (std::fseek(f, 0, SEEK_SET) != 0)
        std::clearerr(f); // not seekable: read from where it stands, the start

    char *buffer = room(capacity, 0);
    std::size_t size = 0;
    for (;;) {
        size += std::fread(buffer + size, 1, capacity - size, f);
        if (size < capacity)
            break;
        // The file is longer than it said (it grows while being read): read on into
        // room twice as large.
        if (capacity > SIZE_MAX / 2)
            throw std::bad_alloc();
        capacity *= 2;
        buffer = room(capacity, size);
    }
    if (std::ferror(f))
        return std::nullopt;
    return size;
}

} // namespace kestrino::platform
