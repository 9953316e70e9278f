/*
 * Models GB18030 as a full two-way map. A table built once pairs each two-byte code, and each
 * four-byte code below pointer 39420, with a code point, and each code point below U+10000 with
 * its one form. The table starts from index gb18030 and the standard's ranges, and kOwnReadings
 * overwrites some of their entries. The table is refused unless every code has a character from
 * U+0080 up and no character has two codes. Four-byte codes from pointer 189000 follow U+10000
 * upward, and UTF-8 is read strictly, one scalar value at a time.
 */
#include "support/value_model/desktop_gb18030.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/value_model/browser_gb18030.h"
#include "support/value_model/encoding_index.h"

namespace tavrin::test {

namespace {

// One code whose character here differs from the index's; code holds the exact bytes, two or four
// of them.
struct OwnReading {
    std::string_view code;
    char32_t code_point;
};

// GB18030 reads these codes as private-use code points where the index (and
// so a browser) reads characters that have other forms: A3 A0 (U+3000 is
// A1 A1), and the four-byte codes GB18030-2022 took from U+9FB4-U+9FBB and
// U+FE10-U+FE19 when it gave those the two-byte codes of the private-use
// code points below.
constexpr std::array<OwnReading, 19> kOwnReadings{{
    {"\xA3\xA0", 0xE5E5},
    {"\x84\x31\x82\x36", 0xE78D},
    {"\x84\x31\x82\x38", 0xE78E},
    {"\x84\x31\x82\x37", 0xE78F},
    {"\x84\x31\x82\x39", 0xE790},
    {"\x84\x31\x83\x30", 0xE791},
    {"\x84\x31\x83\x31", 0xE792},
    {"\x84\x31\x83\x32", 0xE793},
    {"\x84\x31\x83\x33", 0xE794},
    {"\x84\x31\x83\x34", 0xE795},
    {"\x84\x31\x83\x35", 0xE796},
    {"\x82\x35\x90\x37", 0xE81E},
    {"\x82\x35\x90\x38", 0xE826},
    {"\x82\x35\x90\x39", 0xE82B},
    {"\x82\x35\x91\x30", 0xE82C},
    {"\x82\x35\x91\x31", 0xE832},
    {"\x82\x35\x91\x32", 0xE843},
    {"\x82\x35\x91\x33", 0xE854},
    {"\x82\x35\x91\x34", 0xE864},
}};

// Four-byte pointers below this are read from the table, and those from here up to
// kFirstSupplementary are no character.
constexpr std::uint32_t kBmpFourBytePointers = 39420;  // 81 30 81 30 to 84 31 A4 39
constexpr std::uint32_t kFirstSupplementary = 189000;  // 90 30 81 30, U+10000
constexpr std::uint32_t kLastPointer = 1237575;        // E3 32 9A 35, U+10FFFF

bool in_range(unsigned char byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// The pointer of a code of GB18030's shape; nothing for other bytes.
std::optional<std::uint32_t> pointer_of(std::string_view code) {
    const auto byte = [code](std::size_t at) {
        return static_cast<unsigned char>(code[at]);
    };
    if (code.size() == 2 && in_range(byte(0), 0x81, 0xFE) &&
        (in_range(byte(1), 0x40, 0x7E) || in_range(byte(1), 0x80, 0xFE))) {
        // Trail bytes skip 0x7F: A3 A0 gives 34 * 190 + 95 = 6555.
        return (byte(0) - 0x81) * 190 + byte(1) - (byte(1) < 0x7F ? 0x40 : 0x41);
    }
    if (code.size() == 4 && in_range(byte(0), 0x81, 0xFE) && in_range(byte(1), 0x30, 0x39) &&
        in_range(byte(2), 0x81, 0xFE) && in_range(byte(3), 0x30, 0x39)) {
        // The mixed radix 10, 126, 10 of four_byte_code: 81 30 84 34 gives ((0 * 10 + 0) * 126 +
        // 3) * 10 + 4 = 34.
        return (((byte(0) - 0x81) * 10 + byte(1) - 0x30) * 126 + byte(2) - 0x81) * 10 + byte(3) - 0x30;
    }
    return std::nullopt;
}

// Every code of the encoding with its character, and every character below
// U+10000 with its form; made once, and checked to be one to one.
struct Table {
    // Zero marks a code with no character. The vectors hold 23940 two-byte pointers and 39420
    // four-byte ones.
    std::vector<char32_t> two_byte = std::vector<char32_t>(126 * 190);  // by pointer; 0 for none
    std::vector<char32_t> four_byte = std::vector<char32_t>(kBmpFourBytePointers);
    std::vector<std::string> forms = std::vector<std::string>(0x10000);  // by code point
};

Table make_table() {
    Table table;
    for (const auto& [pointer, code_point] : gb18030_index()) {
        // at() throws if the index holds a pointer past the table.
        table.two_byte.at(pointer) = code_point;
    }
    for (std::uint32_t pointer = 0; pointer < kBmpFourBytePointers; ++pointer) {
        table.four_byte[pointer] = standard_ranges_code_point(pointer).value_or(0);
    }
    // Runs after the index and the ranges, so these readings replace theirs before any form is
    // added.
    for (const OwnReading& own : kOwnReadings) {
        (own.code.size() == 2 ? table.two_byte : table.four_byte).at(*pointer_of(own.code)) = own.code_point;
    }
    const auto add_form = [&table](char32_t code_point, const std::string& code) {
        // A zero left for a code also throws, since zero is below 0x80. So every code must have a
        // character, and no character may get a second code.
        if (code_point < 0x80 || code_point > 0xFFFF || !table.forms[code_point].empty()) {
            throw std::logic_error("the GB18030 model is not one to one at " + code);
        }
        table.forms[code_point] = code;
    };
    for (std::uint32_t pointer = 0; pointer < table.two_byte.size(); ++pointer) {
        add_form(table.two_byte[pointer], two_byte_code(pointer));
    }
    for (std::uint32_t pointer = 0; pointer < kBmpFourBytePointers; ++pointer) {
        add_form(table.four_byte[pointer], four_byte_code(pointer));
    }
    // Surrogates are skipped; every other code point from U+0080 up must have gained a form.
    for (char32_t code_point = 0x80; code_point < 0x10000; ++code_point) {
        if ((code_point < 0xD800 || code_point > 0xDFFF) && table.forms[code_point].empty()) {
            throw std::logic_error("the GB18030 model has no form for a character below U+10000");
        }
    }
    return table;
}

const Table& table() {
    // Made on the first call, and a failed check throws out of that call.
    static const Table made = make_table();
    return made;
}

// The strictly valid UTF-8 character that begins `utf8` and its length;
// nothing when none begins there.
std::optional<std::pair<char32_t, std::size_t>> utf8_character(std::string_view utf8) {
    const auto byte = [utf8](std::size_t at) {
        return static_cast<unsigned char>(utf8[at]);
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return std::pair<char32_t, std::size_t>{lead, 1};
    }
    // C0, C1, F5 to FF and continuation bytes start nothing; the lead byte alone fixes the length.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                ? 4
                                                                                              : 0;
    if (length == 0 || utf8.size() < length) {
        return std::nullopt;
    }
    // 0x7F >> length keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: E4 B8 AD gives 4,
    // then 0x138, then 0x4E2D.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code_point = code_point << 6 | (byte(at) & 0x3F);
    }
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, E0 80 80 decodes
    // to 0, which is below 0x800.
    if (code_point < shortest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair<char32_t, std::size_t>{code_point, length};
}

}  // namespace

std::optional<char32_t> desktop_gb18030_character(std::string_view code) {
    // A single byte is a character only below 0x80.
    if (code.size() == 1) {
        return static_cast<unsigned char>(code[0]) < 0x80 ? std::optional<char32_t>(static_cast<unsigned char>(code[0]))
                                                          : std::nullopt;
    }
    const std::optional<std::uint32_t> pointer = pointer_of(code);
    if (!pointer) {
        return std::nullopt;
    }
    // Stays zero, and so gives nothing, for two-byte codes the table has no character for. The
    // same holds for four-byte pointers from 39420 to 188999 and for those past kLastPointer.
    char32_t code_point = 0;
    if (code.size() == 2) {
        code_point = table().two_byte[*pointer];
    } else if (*pointer < kBmpFourBytePointers) {
        code_point = table().four_byte[*pointer];
    } else if (*pointer >= kFirstSupplementary && *pointer <= kLastPointer) {
        // Supplementary code points follow pointer order: pointer 189000 is U+10000, and 189001 is
        // U+10001.
        code_point = 0x10000 + (*pointer - kFirstSupplementary);
    }
    return code_point == 0 ? std::nullopt : std::optional<char32_t>(code_point);
}

std::string desktop_gb18030_form(char32_t code_point) {
    if (code_point < 0x80) {
        return std::string(1, static_cast<char>(code_point));
    }
    if (code_point < 0x10000) {
        return table().forms[code_point];
    }
    // The inverse of the supplementary case in desktop_gb18030_character.
    return four_byte_code(kFirstSupplementary + (code_point - 0x10000));
}

// Works left to right. With replace off, out keeps the forms appended before the failing byte.
bool append_desktop_gb18030(std::string_view utf8, std::string& out, bool replace) {
    while (!utf8.empty()) {
        const auto character = utf8_character(utf8);
        if (!character && !replace) {
            return false;
        }
        // With replace set, one bad byte costs one U+FFFD, and the next byte is tried as a new
        // start.
        out += desktop_gb18030_form(character ? character->first : 0xFFFD);
        utf8.remove_prefix(character ? character->second : 1);
    }
    return true;
}

}  // namespace tavrin::test
