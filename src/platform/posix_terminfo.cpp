// What a terminal can do, from its compiled terminfo entry, read as ncurses reads it
// (the format is term(5)'s): only the two strings that enter and leave the alternate
// screen are wanted, so the entry is read here rather than through a library that would
// have to be built for every processor the program is built for.
#include "platform/posix.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kestrino::platform {

namespace {

// The places of the two strings in an entry's table of strings (term.h).
constexpr std::size_t enter_ca_mode = 28, exit_ca_mode = 40;

// The whole file at `path`, when it is a readable file of at most `most` bytes.
std::optional<std::string> read_small_file(const std::string &path, std::size_t most) {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
    if (!file)
        return std::nullopt;
    std::string bytes(most + 1, '\0');
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (n > most || std::ferror(file.get()))
        return std::nullopt;
    bytes.resize(n);
    return bytes;
}

// The folders where entries are looked for, in ncurses' order: $TERMINFO alone when it
// is set; otherwise ~/.terminfo, the folders of $TERMINFO_DIRS (an empty one standing
// for /etc/terminfo), then the system's.
std::vector<std::string> terminfo_folders() {
    if (const char *own = std::getenv("TERMINFO"); own && *own)
        return {own};
    std::vector<std::string> folders;
    if (const char *home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.terminfo");
    if (const char *dirs = std::getenv("TERMINFO_DIRS")) {
        std::string_view rest(dirs);
        for (;;) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            folders.emplace_back(folder.empty() ? "/etc/terminfo" : folder);
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char *system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
        folders.emplace_back(system);
    return folders;
}

} // namespace

std::optional<alternate_screen> parse_terminfo(std::string_view entry) {
    auto short_at = [&](std::size_t at) -> int {
        const auto lo = static_cast<unsigned char>(entry[at]);
        const auto hi = static_cast<unsigned char>(entry[at + 1]);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
    };
    constexpr std::size_t header = 12;
    if (entry.size() < header)
        return std::nullopt;
    const int magic = short_at(0);
    // 0432: numbers of two bytes; 01036: numbers of four (ncurses 6.1 and later).
    const std::size_t number_size = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
    const int names = short_at(2), booleans = short_at(4), numbers = short_at(6),
              strings = short_at(8), table = short_at(10);
    if (number_size == 0 || names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0)
        return std::nullopt;
    std::size_t at = header + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    at += at % 2; // the numbers start at an even place
    at += static_cast<std::size_t>(numbers) * number_size;
    const std::size_t offsets = at, text = offsets + 2 * static_cast<std::size_t>(strings);
    if (text + static_cast<std::size_t>(table) > entry.size())
        return std::nullopt;
    // A string by its place: empty when the entry does not have it.
    auto string_at = [&](std::size_t index) -> std::optional<std::string> {
        if (index >= static_cast<std::size_t>(strings))
            return std::string();
        const int offset = short_at(offsets + 2 * index);
        if (offset < 0) // absent (-1) or cancelled (-2)
            return std::string();
        if (offset >= table)
            return std::nullopt;
        const std::string_view rest = entry.substr(text + static_cast<std::size_t>(offset),
                                                   static_cast<std::size_t>(table - offset));
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        return std::string(rest.substr(0, end));
    };
    const std::optional<std::string> enter = string_at(enter_ca_mode),
                                     leave = string_at(exit_ca_mode);
    if (!enter || !leave)
        return std::nullopt;
    return alternate_screen{*enter, *leave};
}

std::string without_padding(std::string_view capability) {
    // Padding is "$<" then digits, at most one '.', and '*' or '/' flags, then '>'.
    std::string out;
    for (std::size_t i = 0; i < capability.size();) {
        if (capability.substr(i, 2) == "$<") {
            std::size_t k = i + 2;
            while (k < capability.size() &&
                   std::strchr("0123456789.*/", capability[k]) != nullptr && capability[k] != '\0')
                ++k;
            if (k < capability.size() && capability[k] == '>' && k > i + 2) {
                i = k + 1;
                continue;
            }
        }
        out += capability[i++];
    }
    return out;
}

std::optional<alternate_screen> terminfo_alternate_screen(const char *term) {
    // A name that would lead elsewhere than into the folders is none, as for ncurses.
    const std::string_view name(term ? term : "");
    if (name.empty() || name.size() > 255 || name.find('/') != std::string_view::npos ||
        name.front() == '.')
        return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name.front());
    for (const std::string &folder : terminfo_folders()) {
        // Entries in a folder named by their first letter, or by its code (macOS).
        for (const std::string &sub :
             {std::string(1, name.front()), std::string{hex[first >> 4], hex[first & 15]}}) {
            const std::optional<std::string> entry =
                read_small_file(folder + "/" + sub + "/" + std::string(name), 65536);
            if (!entry)
                continue;
            std::optional<alternate_screen> found = parse_terminfo(*entry);
            if (!found)
                return std::nullopt; // ncurses would use it and fail too
            found->enter = without_padding(found->enter);
            found->leave = without_padding(found->leave);
            return found;
        }
    }
    return std::nullopt;
}

} // namespace kestrino::platform
