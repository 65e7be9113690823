// Vocabulary files for the benchmarks: fixed seed, CR LF line ends, 3 to 12 letters a
// side with some code page 852 Polish letters, a few lines without a comma and a few
// lines of 10 000 bytes; and the same words in plain ASCII.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kestrino::bench {

inline std::string generate_vocabulary(std::size_t lines, std::uint32_t seed = 852) {
    static const char letters[] = "abcdefghijklmnoprstuwyz"
                                  "\xa5\x86\xa9\x88\xe4\xa2\x98\xab\xbe"; // ą ć ę ł ń ó ś ź ż
    std::mt19937 rng(seed);
    auto word = [&](std::string &out) {
        std::size_t n = 3 + rng() % 10;
        for (std::size_t i = 0; i < n; ++i)
            out += letters[rng() % (sizeof letters - 1)];
    };
    std::string out;
    out.reserve(lines * 20);
    for (std::size_t z = 0; z < lines; ++z) {
        if (z > 0)
            out += "\r\n";
        word(out);
        std::uint32_t kind = rng() % 10000;
        if (kind == 0) {
            out += ',';
            out.append(10000, 'x'); // a very long right side
        } else if (kind < 20) {
            // no comma: the word is both sides
        } else {
            out += ',';
            word(out);
        }
    }
    return out;
}

// The same words without Polish letters, each as an ASCII letter: a file of plain ASCII,
// as an English vocabulary is.
inline std::string ascii_only(std::string words) {
    for (char &c : words)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    return words;
}

} // namespace kestrino::bench
