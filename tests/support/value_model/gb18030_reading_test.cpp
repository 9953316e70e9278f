// GB18030 read back in the value model: where the first fault lies, and
// whether it is only a character cut off by the end.

#include "support/value_model/gb18030_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

// One row of the table: the bytes, how many of them read as whole characters before the first
// fault, and whether that fault is only a character cut off by the end.
struct CheckCase {
    const char* name;
    std::string data;
    std::size_t valid_length;
    bool cut_at_end;
};

// Names the case in gtest's output instead of printing its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class Gb18030CheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Gb18030CheckTable, FindsTheFirstFaultAndTellsACutFromABreak) {
    const CheckCase& c = GetParam();
    const CharsetCheck check = check_gb18030(c.data);
    EXPECT_EQ(check.valid_length, c.valid_length);
    EXPECT_EQ(check.cut_at_end, c.cut_at_end);
}

// utf8_three_bytes: E4 B8 reads as one two-byte character, and AD is then a lead byte with nothing
// after it, so 2 bytes are valid and the rest is cut. four_byte_form_cut: 81 30 84 holds the lead,
// the digit and the second lead, short of four bytes, so only the "a" is valid and the rest is a
// cut. pair_cut: "<p>" and D6 D0 give 5 bytes, and CE alone is cut. In the quote case, '"' is
// outside 81 to FE, so no character can start there and it is a break, not a cut.
INSTANTIATE_TEST_SUITE_P(Cases, Gb18030CheckTable,
                         ::testing::Values(CheckCase{"empty", "", 0, false},
                                           CheckCase{"gbk", "<p>\xD6\xD0\xCE\xC4</p>", 11, false},
                                           CheckCase{"four_byte_form", "a\x81\x30\x84\x34", 5, false},
                                           CheckCase{"pair_cut", "<p>\xD6\xD0\xCE", 5, true},
                                           CheckCase{"four_byte_form_cut", "a\x81\x30\x84", 1, true},
                                           CheckCase{"ff", "a\xFF\xD6\xD0", 1, false},
                                           // The system's converter calls these cut; no character starts so.
                                           CheckCase{"quote_after_a_four_byte_start", "a\x81\x30\"", 1,
                                                     false},
                                           CheckCase{"ascii_after_a_lead_and_digit",
                                                     "a\x81\x30"
                                                     "b",
                                                     1, false},
                                           CheckCase{"utf8_three_bytes", "\xE4\xB8\xAD", 2, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Replacing reading goes on past each bad byte, while strict reading gives false at the first
// fault, even when that fault is a cut character at the end.
TEST(Gb18030Reading, ReplacesEachByteWhereNoCharacterCanBeRead) {
    EXPECT_EQ(gb18030_to_utf8_replacing("p\xFFq"), "p\xEF\xBF\xBDq");
    EXPECT_EQ(gb18030_to_utf8_replacing("pq\xD6"), "pq\xEF\xBF\xBD");
    std::string utf8;
    EXPECT_FALSE(gb18030_to_utf8_strictly("pq\xD6", utf8));
    utf8.clear();
    EXPECT_TRUE(gb18030_to_utf8_strictly("\xD6\xD0\x82\x35\x91\x31", utf8));
    EXPECT_EQ(utf8, "\xE4\xB8\xAD\xEE\xA0\xB2");  // 中, then U+E832 by its own form
}

}  // namespace
}  // namespace tavrin::test
