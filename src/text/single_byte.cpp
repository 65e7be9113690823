#include "text/single_byte.hpp"

#include "text/letter_weights.hpp"

#include <algorithm>

namespace kestrino {

namespace {

// What a capital right after a small letter weighs against the code page that reads it so.
constexpr int capital_inside = 20;

// 1 for a small letter, 2 for a capital, 0 for anything else.
unsigned ascii_case(unsigned char b) {
    return b >= 'a' && b <= 'z' ? 1 : b >= 'A' && b <= 'Z' ? 2 : 0;
}

bool is_ascii_vowel(unsigned char b) {
    switch (b | 0x20) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
        return true;
    default:
        return false;
    }
}

} // namespace

int cp1250_evidence(std::string_view line) {
    line = line.substr(0, std::min(line.size(), single_byte_bytes_weighed));
    // The case of a byte in each code page.
    auto case852 = [](unsigned char b) {
        return b < 0x80 ? ascii_case(b) : cp852_letter_case[b - 0x80u];
    };
    auto case1250 = [](unsigned char b) {
        return b < 0x80 ? ascii_case(b) : cp1250_letter_case[b - 0x80u];
    };
    int evidence = 0;
    bool never852 = false, never1250 = false; // a character no word holds, in each
    unsigned before852 = 0, before1250 = 0;   // the case of the byte before, in each
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        const unsigned now852 = case852(b), now1250 = case1250(b);
        if (b >= 0x80) {
            // Weighed as a letter right after an ASCII vowel (ß of German, after a vowel
            // nearly always, against á, nearly never so); else as one that ends a word
            // where no letter follows it.
            const unsigned k = b - 0x80u;
            int w1250, w852;
            if (i > 0 && is_ascii_vowel(static_cast<unsigned char>(line[i - 1]))) {
                w1250 = cp1250_after_vowel_letter_weight[k];
                w852 = cp852_after_vowel_letter_weight[k];
            } else {
                w1250 =
                    case1250(next) == 0 ? cp1250_final_letter_weight[k] : cp1250_letter_weight[k];
                w852 = case852(next) == 0 ? cp852_final_letter_weight[k] : cp852_letter_weight[k];
            }
            evidence += w1250 - w852;
            never852 |= w852 == letter_never;
            never1250 |= w1250 == letter_never;
        }
        // An ASCII capital after an ASCII small letter counts the same in both.
        evidence += (now852 == 2 && before852 == 1 ? capital_inside : 0) -
                    (now1250 == 2 && before1250 == 1 ? capital_inside : 0);
        before852 = now852;
        before1250 = now1250;
    }
    // A line that holds what no word does in one code page and not in the other.
    const int cap852 = never1250 && !never852 ? impossible_line_evidence_cap : line_evidence_cap;
    const int cap1250 = never852 && !never1250 ? impossible_line_evidence_cap : line_evidence_cap;
    return std::clamp(evidence, -cap852, cap1250);
}

} // namespace kestrino
