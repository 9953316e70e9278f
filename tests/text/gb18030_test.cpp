// The program's GB18030 encoder against the value model's GB18030, written
// apart from it (tests/support/value_model/desktop_gb18030.h).

#include "text/gb18030.h"

#include <gtest/gtest.h>

#include <string>

#include "support/value_model/charset.h"
#include "support/value_model/display_encoding.h"
#include "support/value_model/gb18030_reading.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

std::string utf8_of(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

struct FormCase {
    char32_t code_point;
    std::string gb18030;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << std::hex << "U+" << static_cast<unsigned long>(c.code_point);
}

class OwnForms : public ::testing::TestWithParam<FormCase> {};

// Every path between UTF-8 and GB18030 gives the form and reads it back: the
// program's encoder, and the model's page conversion, check of a GBK page and
// display conversion.
TEST_P(OwnForms, ConvertAndReadBackAsTheSameCodePoint) {
    const FormCase& c = GetParam();
    const std::string utf8 = "<" + utf8_of(c.code_point) + ">";
    const std::string gb = "<" + c.gb18030 + ">";
    EXPECT_EQ(encode_gb18030(utf8).view(), gb);
    EXPECT_EQ(convert_charset(utf8, "UTF-8", "GB18030"), gb);
    EXPECT_EQ(convert_charset(gb, "GB18030", "UTF-8"), utf8);
    EXPECT_TRUE(check_gb18030(gb).valid(gb));
    EXPECT_EQ(utf8_to_gb18030(utf8), gb);
    EXPECT_EQ(gb18030_to_utf8(gb), utf8);
}

// The private-use code points that GB18030-2022 moved to four-byte forms
// (the Encoding Standard's encoder writes their older two-byte codes, which
// read back as other characters), and the six whose two-byte codes some
// converters read as Extension B characters.
INSTANTIATE_TEST_SUITE_P(
    PrivateUse, OwnForms,
    ::testing::Values(FormCase{0xE78D, "\x84\x31\x82\x36"}, FormCase{0xE78E, "\x84\x31\x82\x38"},
                      FormCase{0xE78F, "\x84\x31\x82\x37"}, FormCase{0xE790, "\x84\x31\x82\x39"},
                      FormCase{0xE791, "\x84\x31\x83\x30"}, FormCase{0xE792, "\x84\x31\x83\x31"},
                      FormCase{0xE793, "\x84\x31\x83\x32"}, FormCase{0xE794, "\x84\x31\x83\x33"},
                      FormCase{0xE795, "\x84\x31\x83\x34"}, FormCase{0xE796, "\x84\x31\x83\x35"},
                      FormCase{0xE81E, "\x82\x35\x90\x37"}, FormCase{0xE826, "\x82\x35\x90\x38"},
                      FormCase{0xE82B, "\x82\x35\x90\x39"}, FormCase{0xE82C, "\x82\x35\x91\x30"},
                      FormCase{0xE832, "\x82\x35\x91\x31"}, FormCase{0xE843, "\x82\x35\x91\x32"},
                      FormCase{0xE854, "\x82\x35\x91\x33"}, FormCase{0xE864, "\x82\x35\x91\x34"},
                      FormCase{0xE816, "\xFE\x51"}, FormCase{0xE817, "\xFE\x52"},
                      FormCase{0xE818, "\xFE\x53"}, FormCase{0xE831, "\xFE\x6C"},
                      FormCase{0xE83B, "\xFE\x76"}, FormCase{0xE855, "\xFE\x91"}));

// The six Extension B characters whose two-byte codes some converters take
// from six of the private-use code points above, and U+E5E5, whose code A3 A0
// browsers read as U+3000.
INSTANTIATE_TEST_SUITE_P(
    TheirOwnForms, OwnForms,
    ::testing::Values(FormCase{0x20087, "\x95\x32\x90\x31"}, FormCase{0x20089, "\x95\x32\x90\x33"},
                      FormCase{0x200CC, "\x95\x32\x97\x30"}, FormCase{0x215D7, "\x95\x36\xB9\x37"},
                      FormCase{0x2298F, "\x96\x30\xBA\x35"}, FormCase{0x241FE, "\x96\x35\xB6\x30"},
                      FormCase{0xE5E5, "\xA3\xA0"}, FormCase{0x3000, "\xA1\xA1"},
                      FormCase{0xE7C7, "\x81\x35\xF4\x37"}, FormCase{0x1E3F, "\xA8\xBC"},
                      // Neighbours that take the index's forms.
                      FormCase{0xE78C, "\xA6\xC0"}, FormCase{0xE815, "\x83\x36\xC9\x34"},
                      FormCase{0xFE10, "\xA6\xD9"}, FormCase{0x9FB4, "\xFE\x59"},
                      FormCase{0x20AC, "\xA2\xE3"}, FormCase{0x0080, "\x81\x30\x81\x30"},
                      FormCase{0xFFFF, "\x84\x31\xA4\x39"}, FormCase{0x10FFFF, "\xE3\x32\x9A\x35"}));

TEST(Gb18030, EveryScalarValueMakesTheRoundTrip) {
    std::string all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            all += utf8_of(c);
        }
    }
    const ByteSet gb = convert_charset(all, "UTF-8", "GB18030");
    ASSERT_FALSE(gb.empty());
    EXPECT_TRUE(convert_charset(gb, "GB18030", "UTF-8") == all);
    EXPECT_TRUE(gb18030_to_utf8(gb) == all);
    EXPECT_TRUE(utf8_to_gb18030(all) == gb);
    EXPECT_TRUE(encode_gb18030(all).view() == gb);
}

// The form a URL takes on the wire.
TEST(EncodeGb18030, GivesEveryCharacterItsForm) {
    const auto encoded = [](std::string_view utf8) {
        return std::string(encode_gb18030(utf8).view());
    };
    EXPECT_EQ(encoded(""), "");
    EXPECT_EQ(encoded("http://x/lesson/1?a=b"), "http://x/lesson/1?a=b");
    EXPECT_EQ(encoded("\xE7\xAC\xAC"
                      "12\xE8\xAF\xBE"),
              "\xB5\xDA"
              "12\xBF\xCE");
    // Two-byte UTF-8 that takes four bytes in GB18030: twice its length.
    EXPECT_EQ(encoded("\xC2\xA9\xC2\xA9"), "\x81\x30\x84\x38\x81\x30\x84\x38");
    // A private-use code point GB18030-2022 moved, by its own form.
    EXPECT_EQ(encoded(utf8_of(0xE832) + "a"),
              "\x82\x35\x91\x31"
              "a");
}

TEST(EncodeGb18030, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
    EXPECT_EQ(encode_gb18030("a\xFF"
                             "b\xE4\xB8\xAD")
                  .view(),
              "a\x84\x31\xA4\x37"
              "b\xD6\xD0");
    EXPECT_EQ(encode_gb18030("\xE4\xB8").view(), "\x84\x31\xA4\x37\x84\x31\xA4\x37");
}

TEST(Gb18030Model, InvalidUtf8StillFails) {
    const std::string pua = utf8_of(0xE832);
    for (const std::string& input : {pua + "\xFF", "\xFF" + pua, pua.substr(0, 2), pua + pua.substr(0, 2),
                                     std::string("\xEE\x9E") + "x", std::string("\xF0\xA0\x82") + "x"}) {
        EXPECT_EQ(convert_charset(input, "UTF-8", "GB18030"), "") << ::testing::PrintToString(input);
    }
}

// A form's bytes count only where a character begins.
TEST(Gb18030Model, FormBytesInsideAnotherCharacterAreNotAForm) {
    const struct {
        const char* name;
        std::string gb18030;
        std::string utf8;
    } cases[] = {
        // B0 FE is one character (U+5265); the 51 after it is "Q".
        {"trail_byte_fe", "\xB0\xFE\x51", "\xE5\x89\xA5Q"},
        {"two_forms_in_a_row", "\xFE\x51\xFE\x91", utf8_of(0xE816) + utf8_of(0xE855)},
        {"form_after_a_four_byte_character", "\x81\x30\x84\x34\xFE\x51", "\xC2\xA2" + utf8_of(0xE816)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gb18030_to_utf8(c.gb18030), c.utf8) << c.name;
        EXPECT_EQ(convert_charset(c.gb18030, "GB18030", "UTF-8"), c.utf8) << c.name;
    }
}

TEST(Gb18030Model, DisplayReplacesBadBytesAroundForms) {
    const std::string fffd = "\xEF\xBF\xBD";
    // 81 30 cannot begin a character before FE: a bad byte, then "0", then a form.
    EXPECT_EQ(gb18030_to_utf8("\x81\x30\xFE\x51"), fffd + "0" + utf8_of(0xE816));
    EXPECT_EQ(gb18030_to_utf8("\xFF\x84\x31\x82\x36"), fffd + utf8_of(0xE78D));
    EXPECT_EQ(gb18030_to_utf8("\x84\x31\x82"), fffd + "1" + fffd);  // a form cut off
    EXPECT_EQ(utf8_to_gb18030("\xE4" + utf8_of(0x20087)), "\x84\x31\xA4\x37\x95\x32\x90\x31");
}

TEST(Gb18030Model, CheckingTellsACutEndFromAFault) {
    const CharsetCheck cut = check_gb18030("ab\x84\x31\x82");
    EXPECT_EQ(cut.valid_length, 2u);
    EXPECT_TRUE(cut.cut_at_end);
    const CharsetCheck fault = check_gb18030("ab\xFF\x84\x31\x82\x36");
    EXPECT_EQ(fault.valid_length, 2u);
    EXPECT_FALSE(fault.cut_at_end);
}

}  // namespace
}  // namespace tavrin::test
