// The characters no text may show as it stands, found by their UTF-8 bytes.

#include "text/control_characters.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

// The list by code point, as a reader names them.
bool is_listed(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

std::string utf8_of(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

TEST(ControlCharacterLength, FindsExactlyTheListedCodePointsAmongAllOfThem) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;  // no UTF-8 form
        }
        // A character after it must not change the answer.
        const std::string text = utf8_of(c) + "x";
        const std::size_t expected = is_listed(c) ? utf8_of(c).size() : 0;
        ASSERT_EQ(control_character_length(text), expected) << "U+" << std::hex << static_cast<unsigned>(c);
        if (expected != 0) {
            ASSERT_TRUE(may_begin_control_character(static_cast<unsigned char>(text[0])));
        }
    }
}

TEST(ControlCharacterLength, APartOfACharacterIsNoneOfThem) {
    EXPECT_EQ(control_character_length(""), 0u);
    EXPECT_EQ(control_character_length("\xC2"), 0u);
    EXPECT_EQ(control_character_length("\xD8"), 0u);
    EXPECT_EQ(control_character_length("\xE2\x80"), 0u);
    EXPECT_EQ(control_character_length("\xE2\x81"), 0u);
    // A continuation byte that would end U+202E, without its lead.
    EXPECT_EQ(control_character_length("\x80\xAE"), 0u);
}

}  // namespace
}  // namespace tavrin::test
