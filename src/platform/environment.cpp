// The process's environment, with the C library: the same on every platform. Part of
// the console's edge, so that the tests give the console an environment of their own.
#include "platform/platform.hpp"

#include <cstdlib>

namespace kestrino::platform {

std::string_view variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace kestrino::platform
