// Loaded with LD_PRELOAD into the program under test: the allocation numbered THROW_AT
// (from 1) by operator new throws std::bad_alloc, or, with THROW_WHAT=other, an
// exception of another kind. Every allocation is counted, so that a test can make each
// one in turn fail, as SQLite tests its allocation failures. THROW_COUNT=FILE writes the
// number of allocations made to FILE at exit. Only the throwing forms are counted: a
// nothrow allocation cannot fail in any other way than memory running out, which the
// tests bring about with a memory limit instead.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

long allocations = 0;

long env_number(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::atol(value) : 0;
}

struct report {
    ~report() {
        if (const char *file = std::getenv("THROW_COUNT"))
            if (std::FILE *f = std::fopen(file, "w")) {
                std::fprintf(f, "%ld\n", allocations);
                std::fclose(f);
            }
    }
} at_exit;

void *allocate(std::size_t size) {
    static const long throw_at = env_number("THROW_AT");
    if (++allocations == throw_at) {
        const char *what = std::getenv("THROW_WHAT");
        if (what && what[0] == 'o')
            throw std::runtime_error("planted");
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
