// What a POSIX terminal speaks, from the locale, and how wide its characters are.
#include "platform/platform.hpp"
#include "platform/posix.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <string>
#include <string_view>

namespace kestrino::platform {

namespace {

// A codeset's name as its kinds are told apart: lower case, without dashes and
// underscores (CP852, ibm-852; UTF-8, utf8).
std::string plain_codeset(std::string_view name) {
    std::string plain;
    for (char ch : name)
        if (ch != '-' && ch != '_')
            plain += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return plain;
}

bool is_cp852_codeset(std::string_view name) {
    const std::string plain = plain_codeset(name);
    return plain == "cp852" || plain == "ibm852";
}

// The encoding the console was found to speak.
text_encoding spoken = text_encoding::utf8;

// Whether the terminal in `codeset` (neither UTF-8 nor code page 852) is written in it,
// through iconv. No codeset, ASCII (the C and POSIX locales) and a codeset iconv does
// not know count as UTF-8: nearly every terminal today speaks it.
bool speaks_own_codeset(std::string_view codeset) {
    const std::string plain = plain_codeset(codeset);
    return !plain.empty() && plain != "utf8" && plain != "ansix3.41968" && plain != "usascii" &&
           plain != "ascii" && open_codeset(std::string(codeset).c_str());
}

// The console's encoding: code page 852 where the locale's codeset is that, otherwise
// UTF-8, converted at the edge to any other codeset iconv knows (see posix_codeset.cpp).
// Character widths come from the locale, a UTF-8 one unless the terminal's own is
// installed and written in.
text_encoding decide_encoding() {
    close_codeset();
    if (std::setlocale(LC_CTYPE, "")) {
        const char *codeset = ::nl_langinfo(CODESET);
        if (codeset && is_cp852_codeset(codeset))
            return text_encoding::cp852;
        if (!codeset || (std::strcmp(codeset, "UTF-8") != 0 && !speaks_own_codeset(codeset)))
            std::setlocale(LC_CTYPE, "C.UTF-8");
        return text_encoding::utf8;
    }
    // The named locale is not installed: go by its name, as the C library would pick it
    // (the codeset stands after the dot, before any @modifier).
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(var);
        if (!value || !*value)
            continue;
        std::string_view name(value);
        std::size_t dot = name.find('.');
        std::string_view codeset = dot == std::string_view::npos ? "" : name.substr(dot + 1);
        codeset = codeset.substr(0, codeset.find('@'));
        std::setlocale(LC_CTYPE, "C.UTF-8");
        if (is_cp852_codeset(codeset))
            return text_encoding::cp852;
        speaks_own_codeset(codeset);
        return text_encoding::utf8;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return text_encoding::utf8;
}

} // namespace

text_encoding console_encoding() {
    spoken = decide_encoding();
    return spoken;
}

bool speaks_cp852() {
    return spoken == text_encoding::cp852;
}

int char_width(char32_t code_point, bool in_terminal_codeset) {
    if (in_terminal_codeset && (speaks_cp852() || (speaks_codeset() && !codeset_holds(code_point))))
        return 1; // a letter of code page 852, or '?' for one the codeset lacks
    int width = ::wcwidth(static_cast<wchar_t>(code_point));
    return width < 0 ? 1 : width;
}

} // namespace kestrino::platform
