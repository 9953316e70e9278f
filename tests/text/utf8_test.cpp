#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct LossyCase {
    const char* name;
    std::string bytes;
    std::string text;
    std::size_t sequences;
    std::size_t bytes_replaced;
};

void PrintTo(const LossyCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8LossyTable : public ::testing::TestWithParam<LossyCase> {};

// Each maximal part of a sequence that breaks off is one U+FFFD, as browsers
// read it; the rest is read.
TEST_P(Utf8LossyTable, ReplacesEachMaximalInvalidPart) {
    const LossyCase& c = GetParam();
    std::string out = "<";
    const Replaced replaced = append_utf8_lossy(c.bytes, out);
    EXPECT_EQ(out, "<" + c.text);
    EXPECT_EQ(replaced.sequences, c.sequences);
    EXPECT_EQ(replaced.bytes, c.bytes_replaced);
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8LossyTable,
    ::testing::Values(
        LossyCase{"valid", "a\xE4\xB8\xAD\xF0\x9F\x98\x80", "a\xE4\xB8\xAD\xF0\x9F\x98\x80", 0, 0},
        LossyCase{"empty", "", "", 0, 0},
        LossyCase{"stray_ff",
                  "a\xFF"
                  "b",
                  "a" + kFffd + "b", 1, 1},
        LossyCase{"lone_continuation", "\x80\x80", kFffd + kFffd, 2, 2},
        LossyCase{"broken_three_byte",
                  "\xE4\xB8"
                  "A",
                  kFffd + "A", 1, 2},
        LossyCase{"cut_at_the_end", "a\xE4\xB8", "a" + kFffd, 1, 2},
        LossyCase{"overlong", "\xC0\xAF", kFffd + kFffd, 2, 2},
        LossyCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, 3, 3},
        LossyCase{"above_10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, 4, 4},
        LossyCase{"four_byte_cut_twice", "\xF0\x9F\x98\xF0\x9F", kFffd + kFffd, 2, 5},
        LossyCase{"zero_byte_is_a_character", std::string("a\0b", 3), std::string("a\0b", 3), 0, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
