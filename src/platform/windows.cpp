// What the Windows program needs besides its console: the width of characters, and
// memory for the large tables.
#include "platform/platform.hpp"

#include <new>

namespace kestrino::platform {

int char_width(char32_t, bool) {
    return 1;
}

void *allocate_large(std::size_t bytes) {
    return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
}

void release_large(void *block, std::size_t) {
    ::operator delete(block);
}

} // namespace kestrino::platform
