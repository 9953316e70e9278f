// The GB18030 decoder against the Encoding Standard's decoder, its steps
// written out plainly in the tests' support
// (tests/support/value_model/browser_gb18030.h), for every way a sequence can
// break, and the codes that browsers and GB18030 itself read differently.
// gb18030_index_test.cpp holds it against the indexes code by code.

#include "text/gb18030_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/value_model/browser_gb18030.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

std::string decoded(std::string_view bytes, bool cut_at_end = false) {
    std::string out;
    append_gb18030_lossy(bytes, &out, cut_at_end);
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string text;
    std::size_t replaced_bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Gb18030DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// Each case stands between two ASCII letters, which must come through: a
// sequence that breaks gives its bytes back to be read again as browsers do.
TEST_P(Gb18030DecodeTable, ReadsAsTheStandardDoes) {
    const DecodeCase& c = GetParam();
    std::string out;
    const Replaced replaced = append_gb18030_lossy("a" + c.bytes + "z", &out);
    EXPECT_EQ(out, utf8_of(U"a" + c.text + U"z"));
    EXPECT_EQ(replaced.bytes, c.replaced_bytes);
    EXPECT_EQ(out, utf8_of(browser_gb18030_decode("a" + c.bytes + "z")));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Gb18030DecodeTable,
    ::testing::Values(DecodeCase{"euro_sign", "\x80", U"\u20AC", 0}, DecodeCase{"ff", "\xFF", U"\uFFFD", 1},
                      DecodeCase{"lead_then_ff", "\x81\xFF", U"\uFFFD", 2},
                      DecodeCase{"lead_then_quote", "\x81\"", U"\uFFFD\"", 1},
                      DecodeCase{"lead_digit_then_ascii", "\x81\x30\x22", U"\uFFFD0\"", 1},
                      DecodeCase{"four_byte_broken_at_its_end", "\x81\x30\x81\x22", U"\uFFFD0\uFFFD\"", 2},
                      DecodeCase{"after_the_last_bmp_pointer", "\x84\x31\xA5\x30", U"\uFFFD", 4},
                      DecodeCase{"ideographic_space", "\xA3\xA0", U"\u3000", 0},
                      DecodeCase{"vertical_comma", "\x84\x31\x82\x36", U"\uFE10", 0},
                      DecodeCase{"cjk_radical", "\x82\x35\x90\x37", U"\u9FB4", 0},
                      DecodeCase{"pointer_7457", "\x81\x35\xF4\x37", U"\uE7C7", 0},
                      DecodeCase{"m_with_acute", "\xA8\xBC", U"\u1E3F", 0},
                      DecodeCase{"private_use_fe51", "\xFE\x51", U"\uE816", 0},
                      DecodeCase{"extension_b", "\x95\x32\x90\x31", U"\U00020087", 0},
                      DecodeCase{"last_scalar_value", "\xE3\x32\x9A\x35", U"\U0010FFFF", 0},
                      DecodeCase{"past_the_last_scalar_value", "\xE3\x32\x9A\x36", U"\uFFFD", 4},
                      DecodeCase{"gbk_text", "\xD6\xD0\xCE\xC4", U"\u4E2D\u6587", 0},
                      DecodeCase{"zero_byte", "\0"s, U"\0"s, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Gb18030Decoder, ACharacterCutAtTheEndIsOneReplacementOrLeftOut) {
    for (const std::string& tail : {"\x81"s, "\x81\x30"s, "\x81\x30\x81"s}) {
        std::string out;
        const Replaced replaced = append_gb18030_lossy("ab" + tail, &out);
        EXPECT_EQ(out, "ab\xEF\xBF\xBD") << ::testing::PrintToString(tail);
        EXPECT_EQ(replaced.bytes, tail.size());
        EXPECT_EQ(decoded("ab" + tail, true), "ab") << ::testing::PrintToString(tail);
    }
    // A sequence that broke before the end is a fault even when the data was cut.
    EXPECT_EQ(decoded("\xFF"
                      "ab",
                      true),
              "\xEF\xBF\xBD"
              "ab");
}

// Walks `bytes` by gb18030_sequence: one step for each character or U+FFFD
// the decoder gives; the last step may be unfinished.
std::vector<Gb18030Sequence> steps_of(std::string_view bytes) {
    std::vector<Gb18030Sequence> steps;
    while (!bytes.empty()) {
        steps.push_back(gb18030_sequence(bytes));
        if (steps.back().kind == Gb18030Sequence::Kind::unfinished) {
            break;
        }
        bytes.remove_prefix(steps.back().length);
    }
    return steps;
}

// Bytes chosen to break sequences in every place, read by both the program's
// decoder and the standard's steps; the walk by sequences takes one step for
// each character the standard gives, and counting alone counts what decoding
// replaces.
TEST(Gb18030Decoder, MatchesTheStandardsStepsOnRandomBytes) {
    const std::vector<unsigned char> interesting{0x00, 0x22, 0x30, 0x35, 0x39, 0x3F, 0x40, 0x41, 0x7E, 0x7F,
                                                 0x80, 0x81, 0x82, 0x84, 0x8F, 0x90, 0x95, 0xA0, 0xA3, 0xA8,
                                                 0xD6, 0xE3, 0xFD, 0xFE, 0xFF, 0x31, 0x32, 0xBC, 0x51, 0x9A};
    std::mt19937 random(18030);
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) {
            bytes += static_cast<char>(interesting[pick(random)]);
        }
        const std::u32string standard = browser_gb18030_decode(bytes);
        std::string out;
        const Replaced replaced = append_gb18030_lossy(bytes, &out);
        ASSERT_EQ(out, utf8_of(standard)) << ::testing::PrintToString(bytes);
        const Replaced counted = append_gb18030_lossy(bytes, nullptr);
        ASSERT_EQ(counted.sequences, replaced.sequences) << ::testing::PrintToString(bytes);
        ASSERT_EQ(counted.bytes, replaced.bytes) << ::testing::PrintToString(bytes);
        ASSERT_EQ(steps_of(bytes).size(), standard.size()) << ::testing::PrintToString(bytes);
    }
}

// Pages far longer than the decoder's own buffer, of ASCII runs, GBK text,
// four-byte codes and stray bytes in every mix, so that every kind of
// sequence meets the buffer's end somewhere.
TEST(Gb18030Decoder, MatchesTheStandardOnLongPages) {
    const std::vector<std::string> pieces{"<a href=\"/lesson/1\">", "\xD6\xD0\xCE\xC4", "\x81\x30\x84\x34",
                                          "\x95\x32\x90\x31", "\x80", "\xFF", "\x81\"", "x", "\xA3\xA0",
                                          "0123456789abcdef0123456789abcdef"};
    std::mt19937 random(54936);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int round = 0; round < 20; ++round) {
        std::string page;
        while (page.size() < 60000 + static_cast<std::size_t>(round) * 997) {
            page += pieces[pick(random)];
        }
        std::string out = "kept";
        append_gb18030_lossy(page, &out);
        ASSERT_EQ(out, "kept" + utf8_of(browser_gb18030_decode(page))) << "round " << round;
    }
}

struct SequenceCase {
    const char* name;
    std::string bytes;
    Gb18030Sequence::Kind kind;
    std::size_t length;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class Gb18030SequenceTable : public ::testing::TestWithParam<SequenceCase> {};

// Where a sequence ends, as the address watch asks while a page arrives.
TEST_P(Gb18030SequenceTable, EndsWhereTheDecoderEndsIt) {
    const SequenceCase& c = GetParam();
    const Gb18030Sequence sequence = gb18030_sequence(c.bytes);
    EXPECT_EQ(sequence.kind, c.kind);
    EXPECT_EQ(sequence.length, c.length);
}

using Kind = Gb18030Sequence::Kind;
INSTANTIATE_TEST_SUITE_P(
    Bytes, Gb18030SequenceTable,
    ::testing::Values(SequenceCase{"ascii", "ab", Kind::single, 1}, SequenceCase{"euro", "\x80\x40", Kind::single, 1},
                      SequenceCase{"ff", "\xFF\x40", Kind::fault, 1},
                      SequenceCase{"two_byte", "\xD6\xD0\xCE", Kind::two_byte, 2},
                      SequenceCase{"two_byte_lowest_trail", "\x81\x40", Kind::two_byte, 2},
                      SequenceCase{"two_byte_trail_80", "\x81\x80", Kind::two_byte, 2},
                      SequenceCase{"lead_then_7f", "\x81\x7F", Kind::fault, 1},
                      SequenceCase{"lead_then_ff", "\x81\xFF", Kind::fault, 2},
                      SequenceCase{"lead_then_quote", "\x81\"", Kind::fault, 1},
                      SequenceCase{"four_byte", "\x81\x30\x81\x30", Kind::four_byte, 4},
                      SequenceCase{"four_byte_no_character", "\x84\x31\xA5\x30", Kind::four_byte, 4},
                      SequenceCase{"digit_then_ascii", "\x81\x30\x22\x30", Kind::fault, 1},
                      SequenceCase{"third_then_ascii", "\x81\x30\x81\x22", Kind::fault, 1},
                      SequenceCase{"lead_alone", "\x81", Kind::unfinished, 0},
                      SequenceCase{"lead_and_digit", "\x81\x30", Kind::unfinished, 0},
                      SequenceCase{"three_of_four", "\x81\x30\x81", Kind::unfinished, 0},
                      SequenceCase{"digit_then_ascii_at_the_end", "\x81\x30\x22", Kind::fault, 1}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
