// The program's GB18030 tables against the Encoding Standard's indexes as
// published (third_party/whatwg-encoding, read by the tests' own reader),
// code by code and both ways: every pointer decodes to the index's code
// point, and every code point encodes to the pointer the standard's encoder
// picks, but for the forms GB18030 gives where that encoder gives none that
// reads back (gb18030_test.cpp holds those).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/value_model/browser_gb18030.h"
#include "support/value_model/encoding_index.h"
#include "text/gb18030.h"
#include "text/gb18030_decoder.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

std::string utf8_of(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

std::string decoded(std::string_view bytes) {
    std::string out;
    append_gb18030_lossy(bytes, &out);
    return out;
}

std::string encoded(char32_t c) {
    return std::string(encode_gb18030(utf8_of(c)).view());
}

bool is_scalar_value(char32_t c) {
    return c < 0xD800 || c > 0xDFFF;
}

// U+E5E5, which the standard's encoder refuses, and the private-use code
// points it gives older two-byte codes that read back as other characters.
const std::set<char32_t> kGb18030sOwnForms{0xE5E5, 0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                           0xE793, 0xE794, 0xE795, 0xE796, 0xE81E, 0xE826, 0xE82B,
                                           0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};

TEST(Gb18030Index, EveryTwoByteCodeDecodesToTheIndexsCodePoint) {
    ASSERT_EQ(gb18030_index().size(), 23940u);
    for (const auto& [pointer, code_point] : gb18030_index()) {
        ASSERT_EQ(decoded(two_byte_code(pointer)), utf8_of(code_point)) << "pointer " << pointer;
    }
}

TEST(Gb18030Index, EveryFourByteCodeDecodesToTheRangesCodePoint) {
    ASSERT_EQ(gb18030_ranges_index().size(), 207u);
    // Every code below U+10000, the gap after them, and every thousandth one
    // above, to the last code of all.
    std::vector<std::uint32_t> pointers;
    for (std::uint32_t pointer = 0; pointer <= 39420; ++pointer) {
        pointers.push_back(pointer);
    }
    for (std::uint32_t pointer = 39421; pointer <= 1237575 + 20; pointer += 997) {
        pointers.push_back(pointer);
    }
    for (const std::uint32_t pointer : {188999u, 189000u, 1237575u, 1237576u, 1237579u}) {
        pointers.push_back(pointer);
    }
    const std::uint32_t last_pointer = ((0xFE - 0x81) * 10 + 9) * 126 * 10 + 125 * 10 + 9;
    pointers.push_back(last_pointer);
    for (const std::uint32_t pointer : pointers) {
        const std::optional<char32_t> code_point = standard_ranges_code_point(pointer);
        ASSERT_EQ(decoded(four_byte_code(pointer)), code_point ? utf8_of(*code_point) : "\xEF\xBF\xBD")
            << "pointer " << pointer;
    }
}

// The standard's encoder: the first pointer of a code point in the index
// (U+3000 has two: A1 A1 and A3 A0), else the pointer the ranges give it
// (U+E7C7 is 7457).
TEST(Gb18030Index, EveryCodePointEncodesToTheStandardsPointer) {
    std::set<char32_t> other_forms;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (!is_scalar_value(c)) {
            continue;
        }
        const std::optional<std::uint32_t> pointer = standard_index_pointer(c);
        const std::string standard = pointer ? two_byte_code(*pointer) : four_byte_code(standard_ranges_pointer(c));
        if (encoded(c) != standard) {
            other_forms.insert(c);
        }
    }
    EXPECT_EQ(other_forms, kGb18030sOwnForms);
    EXPECT_EQ(encoded(0x3000), "\xA1\xA1");
    EXPECT_EQ(encoded(0xE7C7), "\x81\x35\xF4\x37");
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += c < 0x10100 || c > 0x10FF00 ? 1 : 61) {
        ASSERT_EQ(encoded(c), four_byte_code(standard_ranges_pointer(c))) << std::hex << static_cast<unsigned long>(c);
    }
    for (char32_t c = 0; c < 0x80; ++c) {
        ASSERT_EQ(encoded(c), std::string(1, static_cast<char>(c)));
    }
}

// Where the program gives a form of its own, the standard's encoder gives
// none, or a code that the standard's decoder reads as another character.
TEST(Gb18030Index, OwnFormsAreWhereTheStandardsDoNotReadBack) {
    for (const char32_t c : kGb18030sOwnForms) {
        const std::optional<std::uint32_t> pointer = standard_index_pointer(c);
        EXPECT_FALSE(pointer) << std::hex << static_cast<unsigned long>(c);
        const std::u32string read = browser_gb18030_decode(four_byte_code(standard_ranges_pointer(c)));
        EXPECT_NE(read, std::u32string(1, c)) << std::hex << static_cast<unsigned long>(c);
    }
}

}  // namespace
}  // namespace tavrin::test
