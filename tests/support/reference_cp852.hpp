// Code page 852 as its published table gives it, each byte 0x80..0xFF as the UTF-8 of
// its character, written out here rather than taken from the program's own table: the
// unit tests and the fuzz targets compare the program's conversion with it.
#pragma once

#include <string>
#include <string_view>

namespace kestrino::test {

inline constexpr std::string_view reference_cp852_high[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",
    "\xc3\xa4",     "\xc5\xaf",     "\xc4\x87",     "\xc3\xa7", // 80..87 Çüéâäůćç
    "\xc5\x82",     "\xc3\xab",     "\xc5\x90",     "\xc5\x91",
    "\xc3\xae",     "\xc5\xb9",     "\xc3\x84",     "\xc4\x86", // 88..8F łëŐőîŹÄĆ
    "\xc3\x89",     "\xc4\xb9",     "\xc4\xba",     "\xc3\xb4",
    "\xc3\xb6",     "\xc4\xbd",     "\xc4\xbe",     "\xc5\x9a", // 90..97 ÉĹĺôöĽľŚ
    "\xc5\x9b",     "\xc3\x96",     "\xc3\x9c",     "\xc5\xa4",
    "\xc5\xa5",     "\xc5\x81",     "\xc3\x97",     "\xc4\x8d", // 98..9F śÖÜŤťŁ×č
    "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc4\x84",     "\xc4\x85",     "\xc5\xbd",     "\xc5\xbe", // A0..A7 áíóúĄąŽž
    "\xc4\x98",     "\xc4\x99",     "\xc2\xac",     "\xc5\xba",
    "\xc4\x8c",     "\xc5\x9f",     "\xc2\xab",     "\xc2\xbb", // A8..AF Ęę¬źČş«»
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82",
    "\xe2\x94\xa4", "\xc3\x81",     "\xc3\x82",     "\xc4\x9a", // B0..B7 ░▒▓│┤ÁÂĚ
    "\xc5\x9e",     "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xc5\xbb",     "\xc5\xbc",     "\xe2\x94\x90", // B8..BF Ş╣║╗╝Żż┐
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c",
    "\xe2\x94\x80", "\xe2\x94\xbc", "\xc4\x82",     "\xc4\x83", // C0..C7 └┴┬├─┼Ăă
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6",
    "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xc2\xa4", // C8..CF ╚╔╩╦╠═╬¤
    "\xc4\x91",     "\xc4\x90",     "\xc4\x8e",     "\xc3\x8b",
    "\xc4\x8f",     "\xc5\x87",     "\xc3\x8d",     "\xc3\x8e", // D0..D7 đĐĎËďŇÍÎ
    "\xc4\x9b",     "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88",
    "\xe2\x96\x84", "\xc5\xa2",     "\xc5\xae",     "\xe2\x96\x80", // D8..DF ě┘┌█▄ŢŮ▀
    "\xc3\x93",     "\xc3\x9f",     "\xc3\x94",     "\xc5\x83",
    "\xc5\x84",     "\xc5\x88",     "\xc5\xa0",     "\xc5\xa1", // E0..E7 ÓßÔŃńňŠš
    "\xc5\x94",     "\xc3\x9a",     "\xc5\x95",     "\xc5\xb0",
    "\xc3\xbd",     "\xc3\x9d",     "\xc5\xa3",     "\xc2\xb4", // E8..EF ŔÚŕŰýÝţ´
    "\xc2\xad",     "\xcb\x9d",     "\xcb\x9b",     "\xcb\x87",
    "\xcb\x98",     "\xc2\xa7",     "\xc3\xb7",     "\xc2\xb8", // F0..F7 .˝˛ˇ˘§÷¸
    "\xc2\xb0",     "\xc2\xa8",     "\xcb\x99",     "\xc5\xb1",
    "\xc5\x98",     "\xc5\x99",     "\xe2\x96\xa0", "\xc2\xa0", // F8..FF °¨˙űŘř■.
};

// The UTF-8 form of text in a single-byte code page: ASCII as it is, each other byte by
// the code page's table.
inline std::string reference_table_to_utf8(std::string_view text,
                                           const std::string_view (&high)[128]) {
    std::string out;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            out += high[b - 0x80];
    }
    return out;
}

inline std::string reference_cp852_to_utf8(std::string_view cp852) {
    return reference_table_to_utf8(cp852, reference_cp852_high);
}

} // namespace kestrino::test
