/*
 * Checks the display edges: Chinese and four-byte characters survive a round trip, and invalid
 * GB18030 bytes become U+FFFD while the text around them is kept.
 */
#include "support/value_model/display_encoding.h"

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

TEST(DisplayEncoding, RoundTripsChineseText) {
    const std::string utf8 = "\xE8\xAF\xBE\xE6\xAC\xA1 lesson";  // 课次 lesson
    const Text gb = utf8_to_gb18030(utf8);
    EXPECT_EQ(gb, "\xBF\xCE\xB4\xCE lesson");
    EXPECT_EQ(gb18030_to_utf8(gb), utf8);
}

TEST(DisplayEncoding, InvalidBytesBecomeReplacementCharactersAndTheRestStays) {
    // \xFF can lead no GB18030 character, so that byte alone becomes EF BF BD, the UTF-8 of
    // U+FFFD, and q follows unchanged.
    EXPECT_EQ(gb18030_to_utf8("p\xFFq"), "p\xEF\xBF\xBDq");
    EXPECT_EQ(gb18030_to_utf8("pq\xD6"), "pq\xEF\xBF\xBD");  // a pair cut at the end
    EXPECT_EQ(gb18030_to_utf8(""), "");
}

TEST(DisplayEncoding, CharactersOutsideGbkUseFourByteForms) {
    const std::string euro_and_emoji = "\xC2\xA2\xF0\x9F\x98\x80";  // U+00A2 U+1F600
    const Text gb = utf8_to_gb18030(euro_and_emoji);
    // Both characters lie outside the two-byte range, so each takes a four-byte form: 4 + 4 = 8
    // bytes.
    EXPECT_EQ(gb.size(), 8u);
    EXPECT_EQ(gb18030_to_utf8(gb), euro_and_emoji);
}

}  // namespace
}  // namespace tavrin::test
