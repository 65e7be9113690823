// A terminal whose locale names a codeset other than UTF-8 and code page 852
// (ISO-8859-2, code page 1250, EUC-JP and the like): the program works in UTF-8 inside,
// as everywhere, and the C library's iconv converts at the terminal's edge.
#include "platform/posix.hpp"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>

namespace kestrino::platform {

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

iconv_t to_codeset = no_converter, from_codeset = no_converter;

// The start of a character that a read cut off, kept for the next read.
char cut_off[8];
std::size_t cut_off_size = 0;

// U+FFFD, for a typed byte the codeset cannot hold.
constexpr std::string_view not_held = "\xef\xbf\xbd";

// Converts what it can of `in` into `out`, moving both past it; false when it stopped
// early (errno says why).
bool convert(iconv_t cd, std::string_view &in, char *&out, std::size_t &room) {
    char *from = const_cast<char *>(in.data());
    std::size_t left = in.size();
    const bool whole = ::iconv(cd, &from, &left, &out, &room) != static_cast<std::size_t>(-1);
    in.remove_prefix(in.size() - left);
    return whole;
}

// Back to the codeset's initial shift state, for a codeset that has one.
void end_shift(iconv_t cd, std::string &out) {
    char bytes[16];
    char *end = bytes;
    std::size_t room = sizeof bytes;
    ::iconv(cd, nullptr, nullptr, &end, &room);
    out.append(bytes, end);
}

} // namespace

bool open_codeset(const char *codeset) {
    close_codeset();
    to_codeset = ::iconv_open(codeset, "UTF-8");
    from_codeset = ::iconv_open("UTF-8", codeset);
    if (to_codeset != no_converter && from_codeset != no_converter)
        return true;
    close_codeset();
    return false;
}

void close_codeset() {
    for (iconv_t *cd : {&to_codeset, &from_codeset}) {
        if (*cd != no_converter)
            ::iconv_close(*cd);
        *cd = no_converter;
    }
    cut_off_size = 0;
}

bool speaks_codeset() {
    return to_codeset != no_converter;
}

void append_utf8_as_codeset(std::string &out, std::string_view utf8) {
    for (;;) {
        char bytes[512];
        char *end = bytes;
        std::size_t room = sizeof bytes;
        const bool whole = convert(to_codeset, utf8, end, room);
        const int stopped = errno;
        out.append(bytes, end);
        if (whole || utf8.empty())
            break;
        if (stopped == E2BIG)
            continue;
        // A character the codeset lacks, or a malformed byte: '?' in its place.
        const std::size_t n = utf8_sequence_length(utf8);
        utf8.remove_prefix(n == 0 ? 1 : n);
        end_shift(to_codeset, out);
        out += '?';
    }
    end_shift(to_codeset, out);
}

bool codeset_holds(char32_t code_point) {
    if (code_point < 0x80)
        return true;
    char utf8[4];
    std::size_t n = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
    for (std::size_t i = n - 1; i > 0; --i, code_point >>= 6)
        utf8[i] = static_cast<char>(0x80 | (code_point & 0x3F));
    constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    utf8[0] = static_cast<char>(lead[n] | code_point);
    std::string_view in(utf8, n);
    char bytes[16];
    char *end = bytes;
    std::size_t room = sizeof bytes;
    const bool held = convert(to_codeset, in, end, room);
    std::string shift;
    end_shift(to_codeset, shift);
    return held;
}

std::size_t codeset_read_size(std::size_t room) {
    // Each byte read, and each byte kept from the read before, gives at most one
    // character: four bytes of UTF-8.
    return room / 4 > sizeof cut_off ? room / 4 - sizeof cut_off : 0;
}

char *write_codeset_as_utf8(char *out, std::string_view bytes) {
    std::string typed(cut_off, cut_off_size);
    typed += bytes;
    cut_off_size = 0;
    std::string_view in(typed);
    std::size_t room = 4 * in.size(); // the caller's room, by codeset_read_size
    while (!convert(from_codeset, in, out, room) && errno != E2BIG && !in.empty() &&
           room >= not_held.size()) {
        if (errno == EINVAL && in.size() <= sizeof cut_off) {
            // A character cut off at the end: its start waits for the rest.
            std::memcpy(cut_off, in.data(), in.size());
            cut_off_size = in.size();
            break;
        }
        // A byte the codeset cannot hold, or the start of a character that never ends.
        std::memcpy(out, not_held.data(), not_held.size());
        out += not_held.size();
        room -= not_held.size();
        in.remove_prefix(1);
    }
    return out;
}

char *end_codeset_input(char *out) {
    for (std::size_t i = 0; i < cut_off_size; ++i, out += not_held.size())
        std::memcpy(out, not_held.data(), not_held.size());
    cut_off_size = 0;
    std::string shift;
    end_shift(from_codeset, shift);
    std::memcpy(out, shift.data(), shift.size());
    return out + shift.size();
}

} // namespace kestrino::platform
