// Which encoding a vocabulary line is read in, when its bytes allow more than one: UTF-8,
// code page 852 (the program's own format, the Windows console's) or code page 1250
// (Notepad's "ANSI" on a Central European Windows). Each reading is weighed as text:
// whether it holds only what words hold, with the characters of box drawing, the
// signs, quotes and dashes counted as what they are (see reads_as_words); and, between
// two code pages that both read as words, how often the characters of each reading
// appear in the words of the Central European languages (letter_weights.hpp).
#pragma once

#include "text/cp1250.hpp"

#include <cstddef>
#include <string_view>

namespace kestrino {

// Only a line's first `single_byte_bytes_weighed` bytes are weighed.
inline constexpr std::size_t single_byte_bytes_weighed = 256;

// Whether the line read in the code page (852 or 1250) holds only what words and their
// text hold: each letter with a letter before and after it (or none) that some word of
// the languages has there, no capital right after a small letter but at a word's end
// or a small letter after two capitals (where one of them is not ASCII), box drawing
// only apart
// from letters (a rule, a frame, a bar between words), no sign between two letters but
// an apostrophe, a soft hyphen or a no-break space, no dash beside a letter, no low
// quote after a letter nor ” before one, and no byte the code page leaves undefined.
bool reads_as_words(std::string_view line, text_encoding code_page);

// The same but for letters: whether the line read in the code page holds no character
// that no word holds where it stands, whatever its letters (box drawing inside a word,
// ┐aba for żaba; a sign between two letters; a capital inside a small word).
bool holds_only_word_characters(std::string_view line, text_encoding code_page);

// The same but for capitals: whether the line read in the code page holds no undefined
// byte, no box drawing, accent or symbol beside a letter and no sign between letters.
// A capital where words have none tells less (UŚl, a word of the Polish list, is an Ś
// between two capitals in 1250 and no word in 852).
bool holds_only_text_signs(std::string_view line, text_encoding code_page);

// Whether UTF-8 text is text a vocabulary holds: no C1 control, no letter of another
// script (Arabic, Tibetan, Cyrillic...) or combining mark that no Latin letter takes
// right beside a Latin letter, no letter of phonetic transcription beside a capital, and
// no small letter outside ASCII between two capitals, as code page bytes that happen to
// be valid UTF-8 give (Czech věž in 852 reads as v and an Arabic letter).
bool reads_as_text(std::string_view utf8);

// How much more the line reads as code page 1250 than as 852: above 0 for 1250.
// A line that holds only word characters in one code page and not in the other, or
// else reads as words in one and not in the other, weighs `decisive_line_evidence` for
// that one; any other line weighs its letters, up to `line_evidence_cap` either way.
int cp1250_evidence(std::string_view line);

// A file's lines read as code page 1250 only when their evidence, added up, exceeds
// this; weak or even evidence leaves them code page 852.
inline constexpr int cp1250_margin = 24;

// What a line's letters may add at most, either way: a file that mixes the two code
// pages is read in the one most of its lines are in, not in the one of its longest
// lines. No more than the margin, so that letters alone do not make a file of one line
// code page 1250: a line of code page 852 words may read as words of 1250 too.
inline constexpr int line_evidence_cap = 45;
// A line that reads as words in one code page only weighs more than the margin: it
// decides even a file of one line.
inline constexpr int decisive_line_evidence = 60;

// The encoding a line is read in: `valid_utf8` when its bytes are UTF-8, `code_page`
// the file's single-byte code page. A UTF-8 line stays UTF-8 unless its UTF-8 reading
// is not text while a single-byte reading is words (the file's code page first), or it
// holds no Central European letter in a file of code page 1250 whose reading it is as
// words; any other line is read in the file's code page unless that reading holds a
// sign no text holds there and the other one holds only word characters: the evidence
// that a line was added in the other code page must be strong, since the file's code
// page is weighed from all of its lines.
text_encoding line_reading(std::string_view line, bool valid_utf8, text_encoding code_page);

} // namespace kestrino
