// An owned array in the platform's large blocks (see allocate_large), for the tables
// that grow with dane.txt. The elements are not initialised.
#pragma once

#include "platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace kestrino {

struct large_release {
    std::size_t bytes = 0;
    void operator()(void *block) const noexcept { platform::release_large(block, bytes); }
};

template <class T> using large_array = std::unique_ptr<T[], large_release>;

// An array of `count` uninitialised elements; throws std::bad_alloc when memory runs out.
template <class T> large_array<T> make_large_array(std::size_t count) {
    static_assert(std::is_trivial_v<T>);
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    void *block = platform::allocate_large(bytes);
    if (!block)
        throw std::bad_alloc();
    return large_array<T>(static_cast<T *>(block), large_release{bytes});
}

} // namespace kestrino
