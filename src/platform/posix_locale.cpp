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

// True when a codeset name is code page 852: CP852 or IBM852, in any case, with or
// without a dash or an underscore.
bool is_cp852_codeset(std::string_view name) {
    std::string plain;
    for (char ch : name)
        if (ch != '-' && ch != '_')
            plain += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return plain == "cp852" || plain == "ibm852";
}

// The encoding the console was found to speak.
text_encoding spoken = text_encoding::utf8;

// The console's encoding: UTF-8, unless the locale says code page 852. The C and POSIX
// locales, and other single-byte codesets, count as UTF-8: they cannot show a Polish
// letter at all, nearly every terminal today speaks UTF-8, and code page 852 bytes would
// reach an 8-bit terminal as C1 controls.
text_encoding decide_encoding() {
    if (std::setlocale(LC_CTYPE, "")) {
        const char *codeset = ::nl_langinfo(CODESET);
        if (codeset && is_cp852_codeset(codeset))
            return text_encoding::cp852;
        // Character widths for the line editor come from a UTF-8 locale.
        if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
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
        return is_cp852_codeset(codeset) ? text_encoding::cp852 : text_encoding::utf8;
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

int char_width(char32_t code_point) {
    int width = ::wcwidth(static_cast<wchar_t>(code_point));
    return width < 0 ? 1 : width;
}

} // namespace kestrino::platform
