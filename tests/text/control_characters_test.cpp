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

// Every byte value at every place of a text longer than the 16 bytes looked
// at together, among bytes that begin none (ASCII letters, and the bytes of
// "中"): found where it may begin one, passed over where not, also when the
// search starts after it. Tab and line feed are passed over when kept.
TEST(NextPossibleControlCharacter, StopsAtEveryByteThatMayBeginOneAndNoOther) {
    for (const std::string& filler : {std::string(40, 'a'), std::string("\xE4\xB8\xAD").append(37, 'b')}) {
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            for (std::size_t at = 0; at < filler.size(); ++at) {
                std::string text = filler;
                text[at] = static_cast<char>(byte);
                const bool hit = may_begin_control_character(byte);
                const bool layout = byte == '\t' || byte == '\n';
                ASSERT_EQ(next_possible_control_character(text, 0), hit ? at : text.size())
                    << std::hex << value << " at " << std::dec << at << " in " << filler.substr(0, 3);
                ASSERT_EQ(next_possible_control_character(text, 0, true), hit && !layout ? at : text.size())
                    << std::hex << value << " at " << std::dec << at << " in " << filler.substr(0, 3);
                ASSERT_EQ(next_possible_control_character(text, at + 1), text.size());
            }
        }
    }
    EXPECT_EQ(next_possible_control_character("a\tb\nc", 2), 3u);
}

}  // namespace
}  // namespace tavrin::test
