// Which single-byte code page a vocabulary's lines that are not UTF-8 are in: code page
// 852 (the program's own format, the Windows console's) or code page 1250 (Notepad's
// "ANSI" on a Central European Windows). Each line is weighed by how often the
// characters its bytes stand for appear in the words of the Central European languages
// in each code page, right after an ASCII vowel, at a word's end or inside it (see
// letter_weights.hpp), by the characters no word holds (box drawing, ¤, ˝, bytes a code
// page leaves undefined, which weigh most), and by capitals right after a small letter,
// which words do not have.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrino {

// How much more the line reads as code page 1250 than as 852: above 0 for 1250, within
// the line's bounds below. Only its first `single_byte_bytes_weighed` bytes are weighed.
int cp1250_evidence(std::string_view line);

inline constexpr std::size_t single_byte_bytes_weighed = 256;

// A file's lines read as code page 1250 only when their evidence, added up, exceeds
// this; weak or even evidence leaves them code page 852.
inline constexpr int cp1250_margin = 20;

// What one line may add at most, either way: a file that mixes the two code pages is
// read in the one most of its lines are in, not in the one of its longest lines. No more
// than the margin, so that one line alone does not make a file code page 1250: a line
// of code page 852 words may read as words of 1250 too (ObÚ as Obé, °C as řC)...
inline constexpr int line_evidence_cap = cp1250_margin;
// ...unless it holds a character no word holds in code page 852 (box drawing for ż and
// ł of 1250) and none that no word holds in 1250: such a line may weigh this, and decide
// alone. The same the other way.
inline constexpr int impossible_line_evidence_cap = 30;

} // namespace kestrino
