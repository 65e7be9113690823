#include "text/single_byte.hpp"

#include "text/letter_weights.hpp"

#include <algorithm>

namespace kestrino {

namespace {

// What a sign, a quote, a dash or box drawing weighs in either code page, beside the
// weights of letters: as much as a rare letter.
constexpr int sign_weight = -30;
// What a capital weighs beside its small letter: an eighth as often.
constexpr int capital_weight = -6;
// A compound may start in a word only after more letters than this, the one before it
// included.
constexpr std::size_t compound_start = 1;
// The most letters an abbreviation that ends in a capital after a small letter has
// before that capital.
constexpr std::size_t short_abbreviation = 3;

// Whether an ASCII letter is a word of its own in one of the languages (Polish a i o u
// w z, Czech and Slovak k s v besides, Hungarian a s): the words a no-break space binds
// to the next.
bool is_one_letter_word(unsigned char b) {
    const unsigned char small = b | 0x20;
    return b < 0x80 && small >= 'a' && small <= 'z' &&
           std::string_view("aikosuvwz").find(static_cast<char>(small)) != std::string_view::npos;
}

struct code_page_tables {
    const unsigned char *kind, *languages;
    const signed char (*after_neighbour)[neighbours];
    const signed char (*before_neighbour)[neighbours];
};

constexpr code_page_tables tables852 = {cp852_kind, cp852_letter_languages, cp852_after_neighbour,
                                        cp852_before_neighbour};
constexpr code_page_tables tables1250 = {cp1250_kind, cp1250_letter_languages,
                                         cp1250_after_neighbour, cp1250_before_neighbour};

const code_page_tables &tables_of(text_encoding code_page) {
    return code_page == text_encoding::cp1250 ? tables1250 : tables852;
}

// The kind of a byte in the code page; an ASCII byte is a letter or a sign.
unsigned char kind_of(unsigned char b, const code_page_tables &t) {
    if (b >= 0x80)
        return t.kind[b - 0x80u];
    return b >= 'a' && b <= 'z' ? char_small : b >= 'A' && b <= 'Z' ? char_capital : char_sign;
}

bool is_letter(unsigned char kind) {
    return kind == char_small || kind == char_capital || kind == char_caseless;
}

// The neighbour of a letter as a bit of the masks: an ASCII letter as its small letter.
unsigned neighbour_bit(unsigned char b, const code_page_tables &t) {
    if (!is_letter(kind_of(b, t)))
        return neighbour_none;
    if (b >= 0x80)
        return neighbour_other_letter;
    return static_cast<unsigned>((b | 0x20) - 'a');
}

std::string_view weighed(std::string_view line) {
    return line.substr(0, std::min(line.size(), single_byte_bytes_weighed));
}

// The neighbours of the letter at `i`, before and after it.
unsigned neighbour_before(std::string_view line, std::size_t i, const code_page_tables &t) {
    return i > 0 ? neighbour_bit(static_cast<unsigned char>(line[i - 1]), t) : neighbour_none;
}

unsigned neighbour_after(std::string_view line, std::size_t i, const code_page_tables &t) {
    return i + 1 < line.size() ? neighbour_bit(static_cast<unsigned char>(line[i + 1]), t)
                               : neighbour_none;
}

// How often the line's characters stand where they do in words, read in the code page.
int letter_weights(std::string_view line, const code_page_tables &t) {
    int sum = 0;
    std::size_t letters = 0; // the letters of the word before this byte
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const unsigned char kind = kind_of(b, t);
        const std::size_t letters_before = letters;
        letters = is_letter(kind) ? letters + 1 : 0;
        if (b < 0x80)
            continue;
        const unsigned k = b - 0x80u;
        if (!is_letter(kind)) {
            // A byte the code page leaves undefined weighs as a letter no word holds
            // beside either of its neighbours.
            sum += kind == char_undefined ? 2 * letter_never : sign_weight;
            continue;
        }
        // A letter that ends words, before one it never stands before, as where a
        // compound goes on.
        int after = t.before_neighbour[k][neighbour_after(line, i, t)];
        if (after == letter_never && letters_before > compound_start)
            after = t.before_neighbour[k][neighbour_none];
        sum += t.after_neighbour[k][neighbour_before(line, i, t)] + after +
               (kind == char_capital ? capital_weight : 0);
    }
    return sum;
}

} // namespace

namespace {

// How a line reads in a code page: whether each sign, mark and frame stands where text
// has it; whether, besides, each capital does; and whether, besides, each letter stands
// beside letters it has in some word and each word is one language's.
struct reading {
    bool signs, characters, words;
};

reading read_in(std::string_view line, text_encoding code_page) {
    constexpr reading no = {false, false, false};
    bool words = true, cased = true;
    const code_page_tables &t = tables_of(code_page);
    line = weighed(line);
    unsigned char before = char_sign; // the kind of the byte before
    std::size_t letters = 0;          // the letters of the word so far, before this byte
    // The languages that have every letter of the word so far, and whether it holds a
    // letter outside ASCII.
    unsigned char languages = all_languages;
    bool high = false, named = false; // named: the word starts with a capital, as names do
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const unsigned char kind = kind_of(b, t);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : ' ';
        const unsigned char after = kind_of(next, t);
        // A capital right after a small letter, one of them not ASCII, inside a word:
        // BedŘrfnisse for Bedürfnisse, šBER for ÜBER, balastowaŠ for balastować. Only a
        // short abbreviation ends so: ObÚ, MěÚ.
        if (kind == char_capital && before == char_small &&
            (is_letter(after) || letters > short_abbreviation) &&
            (b >= 0x80 || static_cast<unsigned char>(line[i - 1]) >= 0x80))
            cased = false;
        // A small letter after two capitals, one of the three not ASCII: ASFALTUJą for
        // ASFALTUJĄ.
        if (kind == char_small && before == char_capital && i >= 2 &&
            kind_of(static_cast<unsigned char>(line[i - 2]), t) == char_capital &&
            (b >= 0x80 || static_cast<unsigned char>(line[i - 1]) >= 0x80 ||
             static_cast<unsigned char>(line[i - 2]) >= 0x80))
            cased = false;
        const std::size_t word_before = letters;
        letters = is_letter(kind) ? letters + 1 : 0;
        if (is_letter(kind)) {
            languages &=
                b >= 0x80 ? t.languages[b - 0x80u] : ascii_letter_languages[(b | 0x20) - 'a'];
            high = high || b >= 0x80;
            named = letters == 1 ? kind == char_capital : named;
            // A word no one language has all the letters of: wieť for wieś. Names mix
            // the letters of languages (Zawadová).
            if (high && !named && languages == 0 && !is_letter(after))
                words = false;
        } else {
            languages = all_languages;
            high = false;
        }
        if (b >= 0x80) {
            const bool letter_before = is_letter(before), letter_after = is_letter(after);
            switch (kind) {
            case char_undefined:
                return no;
            case char_frame:
            case char_mark:
            case char_symbol:
            case char_dash:
                if (letter_before || letter_after)
                    return no;
                break;
            case char_sign:
                if (letter_before && letter_after)
                    return no;
                break;
            case char_opening:
                if (letter_before)
                    return no;
                break;
            case char_closing:
                if (letter_after)
                    return no;
                break;
            case char_joiner:
                break;
            case char_space:
                // Between two letters, only after a word of one letter (w domu): in 1250
                // j\xA0w is jáw of 852.
                if (letter_before && letter_after &&
                    !(word_before == 1 &&
                      is_one_letter_word(static_cast<unsigned char>(line[i - 1]))))
                    words = false;
                break;
            default: {
                // A letter: one that no word of the languages holds beside its
                // neighbours (or at all) tells less than a sign out of place.
                // Any letter may follow one that ends words, after the first letters of
                // a word: a compound goes on there (großdampf, Weißohr).
                const unsigned k = b - 0x80u;
                if ((t.after_neighbour[k][neighbour_before(line, i, t)] == letter_never ||
                     (t.before_neighbour[k][neighbour_after(line, i, t)] == letter_never &&
                      (letters <= compound_start ||
                       t.before_neighbour[k][neighbour_none] == letter_never))))
                    words = false;
            }
            }
        }
        before = kind;
    }
    return {true, cased, cased && words};
}

} // namespace

bool reads_as_words(std::string_view line, text_encoding code_page) {
    return read_in(line, code_page).words;
}

bool holds_only_word_characters(std::string_view line, text_encoding code_page) {
    return read_in(line, code_page).characters;
}

bool holds_only_text_signs(std::string_view line, text_encoding code_page) {
    return read_in(line, code_page).signs;
}

namespace {

// Whether UTF-8 text holds characters outside ASCII, none of them a letter of the
// Central European alphabets (Latin-1 and Latin Extended A, first bytes C3 to C5): what
// letters of a code page in capitals (ĆŻ in 1250 is Ư) or in a row (ćśś is a Chinese
// character) may make, and a line added in UTF-8 to a Notepad file seldom holds. The
// signs of Latin-1 (first byte C2) and from U+2000 to U+2FFF (E2) tell nothing.
bool holds_only_letters_of_other_alphabets(std::string_view utf8) {
    bool other = false;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC3 && b <= 0xC5)
            return false;
        other = other || (b >= 0xC6 && b != 0xE2);
    }
    return other;
}

} // namespace

bool reads_as_text(std::string_view utf8) {
    // A letter of the Latin alphabets: ASCII, Latin-1 (× and ÷ aside), Latin Extended A
    // and B, Latin Extended Additional.
    auto latin = [](char32_t c) {
        return (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ||
               (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
    };
    // A letter of another script: from Greek on, but for Latin Extended Additional, the
    // punctuation, signs, arrows and box drawing from U+2000 to U+2BFF, the specials at
    // the end of the plane (U+FFFD for what could not be decoded) and the planes after
    // it, whose four bytes a code page's letters nearly never make.
    // So is a combining mark but for those that decomposed Latin letters use (U+0300 to
    // U+030C, cedilla and ogonek).
    auto foreign = [](char32_t c) {
        if (c >= 0x300 && c < 0x370)
            return c > 0x30C && c != 0x327 && c != 0x328;
        return c >= 0x370 && !(c >= 0x1E00 && c <= 0x1EFF) && !(c >= 0x2000 && c <= 0x2BFF) &&
               c < 0xFFF0;
    };
    // A small letter outside ASCII, for the capitals around it.
    auto small = [](char32_t c) {
        return (c >= 0xDF && c <= 0xFF && c != 0xF7) ||
               (c >= 0x100 && c <= 0x17F && c != 0x138 && c != 0x149 &&
                ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? c % 2 == 0
                                                                          : c % 2 == 1));
    };
    // A capital of the Latin alphabets that ASCII and Latin-1 have.
    auto capital = [](char32_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    };
    // The letters of phonetic transcription and the modifiers after them (U+0250 to
    // U+02FF): small letters, which stand beside small Latin letters ([dɒɡ]) but never
    // beside a capital, as bytes of all-capitals Polish in code page 1250 give
    // (MĘŻCZYZNA: Ę Ż are CA AF, U+02AF).
    auto phonetic = [](char32_t c) { return c >= 0x250 && c <= 0x2FF; };
    // The marks that combine with the letter before them (of Latin, Cyrillic, Hebrew and
    // Arabic): none stands at a word's start.
    auto mark = [](char32_t c) {
        return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) ||
               (c >= 0x591 && c <= 0x5C7) || (c >= 0x610 && c <= 0x61A) ||
               (c >= 0x64B && c <= 0x65F);
    };
    auto letter = [&](char32_t c) { return latin(c) || (foreign(c) && !mark(c)); };
    char32_t before = ' ', two_before = ' ';
    bool foreign_before = false; // the character before is foreign, after a Latin letter or not
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = utf8_sequence_length(utf8.substr(i));
        if (n == 0)
            return false;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (c >= 0x80 && c < 0xA0)
            return false;
        if ((foreign(c) && latin(before)) || (foreign_before && latin(c)) ||
            (phonetic(c) && capital(before)) || (phonetic(before) && capital(c)))
            return false;
        // A small letter outside ASCII between two capitals (DEVčSTO), as in words read
        // in a code page.
        if (small(before) && capital(two_before) && capital(c))
            return false;
        if (mark(c) && !letter(before) && !mark(before))
            return false;
        foreign_before = foreign(c);
        two_before = before;
        before = c;
    }
    return true;
}

int cp1250_evidence(std::string_view line) {
    line = weighed(line);
    // A character no word holds where it stands tells more than a pair of letters no
    // word holds: each is asked first.
    const reading in852 = read_in(line, text_encoding::cp852),
                  in1250 = read_in(line, text_encoding::cp1250);
    if (in852.characters != in1250.characters)
        return in1250.characters ? decisive_line_evidence : -decisive_line_evidence;
    if (in852.words != in1250.words)
        return in1250.words ? decisive_line_evidence : -decisive_line_evidence;
    const bool words = in852.words; // whether both readings are words
    // A line that reads as words in neither is in doubt: it may tell for 852 alone.
    return std::clamp(letter_weights(line, tables1250) - letter_weights(line, tables852),
                      -line_evidence_cap, words ? line_evidence_cap : 0);
}

text_encoding line_reading(std::string_view line, bool valid_utf8, text_encoding code_page) {
    const text_encoding other =
        code_page == text_encoding::cp1250 ? text_encoding::cp852 : text_encoding::cp1250;
    if (valid_utf8) {
        // In a file its other lines show to be Notepad's 1250, a line of none of the
        // Central European letters is taken for 1250 where it reads as words.
        if (code_page == text_encoding::cp1250 && holds_only_letters_of_other_alphabets(line) &&
            reads_as_words(line, code_page))
            return code_page;
        if (std::none_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; }) ||
            reads_as_text(line))
            return text_encoding::utf8;
        return reads_as_words(line, code_page) ? code_page
               : reads_as_words(line, other)   ? other
                                               : text_encoding::utf8;
    }
    return !holds_only_text_signs(line, code_page) && holds_only_word_characters(line, other)
               ? other
               : code_page;
}

} // namespace kestrino
