/*
 * Tests is_utf8_as_is, which accepts strict UTF-8 outside one block of code points, against the
 * GB18030 converters. Whatever it accepts must convert with convert_charset to GB18030, come back
 * through gb18030_to_utf8 byte for byte, and give the same GB18030 bytes from Utf8ToGb18030. The
 * tests walk every code point in blocks, then a table of sequences placed at each offset of an
 * ASCII word, then random byte strings. Local helpers write a code point as UTF-8 and classify
 * surrogates and the kept-out block, so the expected answer does not come from the code under
 * test. The last two tests check Utf8ToGb18030 alone, including bad bytes and reuse after them.
 */
#include "text/utf8_as_is.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/charset.h"
#include "text/display_encoding.h"

namespace tavrin {
namespace {

// Writes a code point in one to four bytes by the standard UTF-8 layout, with no checks, so
// surrogates come out as bytes too. For A9, the lead is C0 | (A9 >> 6) = C2 and the tail is 80 |
// (A9 & 3F) = A9, giving C2 A9.
std::string utf8_of(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

bool is_surrogate(char32_t code_point) {
    return code_point >= 0xD800 && code_point <= 0xDFFF;
}

// True inside the block the check rejects; both bounds are inclusive.
bool is_kept_out(char32_t code_point) {
    return code_point >= kFirstUnconvertedCodePoint && code_point <= kLastUnconvertedCodePoint;
}

// What the as-is road relies on, checked against this system's converter for
// every code point: what the check accepts converts to GB18030 and back to the
// same bytes, and the one-converter form gives the same GB18030 bytes.
TEST(Utf8AsIs, EveryAcceptedCodePointComesBackFromGb18030Unchanged) {
    Utf8ToGb18030 to_gb18030;
    // 0x110 blocks of 0x1000 code points cover 0 to 10FFFF. Converting each block as one string
    // keeps the converter calls to 272, while each code point is still checked one by one.
    for (char32_t block = 0; block < 0x110000; block += 0x1000) {
        std::string accepted;
        for (char32_t code_point = block; code_point < block + 0x1000; ++code_point) {
            // utf8_of would write a surrogate's three bytes, which are not UTF-8; the table test
            // checks that these are refused.
            if (is_surrogate(code_point)) {
                continue;
            }
            const std::string utf8 = utf8_of(code_point);
            // Each lone code point is accepted exactly when it lies outside the block.
            ASSERT_EQ(is_utf8_as_is(utf8), !is_kept_out(code_point))
                << std::hex << static_cast<std::uint32_t>(code_point);
            if (!is_kept_out(code_point)) {
                accepted += utf8;
            }
        }
        // Neighbours on both sides, so that no character is read on its own.
        accepted = "<" + accepted + "\"";
        ASSERT_TRUE(is_utf8_as_is(accepted));
        // Every block string holds at least the two neighbour bytes, so an empty result can only
        // be a failed conversion.
        const ByteSet gb18030 = convert_charset(accepted, "UTF-8", "GB18030");
        ASSERT_FALSE(gb18030.empty()) << "block " << std::hex << static_cast<std::uint32_t>(block);
        ASSERT_EQ(gb18030_to_utf8(gb18030), accepted)
            << "block " << std::hex << static_cast<std::uint32_t>(block);
        // One converter object serves all 272 blocks, so this also checks that it gives the same
        // bytes on reuse.
        ASSERT_EQ(to_gb18030.convert(accepted), gb18030)
            << "block " << std::hex << static_cast<std::uint32_t>(block);
    }
}

// Counts code points in the kept-out block that either fail to convert or come back as different
// bytes.
TEST(Utf8AsIs, TheBlockKeptOutHoldsWhatTheConverterRefuses) {
    int refused = 0;
    for (char32_t code_point = kFirstUnconvertedCodePoint; code_point <= kLastUnconvertedCodePoint;
         ++code_point) {
        const std::string utf8 = utf8_of(code_point);
        const ByteSet gb18030 = convert_charset(utf8, "UTF-8", "GB18030");
        if (gb18030.empty() || gb18030_to_utf8(gb18030) != utf8) {
            ++refused;
        }
    }
    // Without a refused code point the block would not need keeping out.
    EXPECT_GT(refused, 0);
}

// One table row: name becomes the test name, bytes is the input, and accepted is the answer
// is_utf8_as_is must give.
struct Sequence {
    const char* name;
    std::string bytes;
    bool accepted;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class Utf8AsIsTable : public ::testing::TestWithParam<Sequence> {};

// Each sequence alone and at every place of an eight-byte word of ASCII
// around it, since ASCII is skipped a word at a time.
TEST_P(Utf8AsIsTable, AcceptsStrictUtf8OutsideTheBlockOnly) {
    const Sequence& s = GetParam();
    EXPECT_EQ(is_utf8_as_is(s.bytes), s.accepted);
    // The padding always totals 17 bytes and before runs from 0 to 9, so the sequence starts at
    // each of the eight offsets within a word and beyond. With before = 3 the page is aaa, the
    // sequence, then 14 b's.
    for (std::size_t before = 0; before <= 9; ++before) {
        const std::string page = std::string(before, 'a') + s.bytes + std::string(17 - before, 'b');
        EXPECT_EQ(is_utf8_as_is(page), s.accepted) << before;
    }
    // Rejected rows are never converted; only accepted ones must survive the round trip.
    if (!s.accepted) {
        return;
    }
    const ByteSet gb18030 = convert_charset(s.bytes, "UTF-8", "GB18030");
    EXPECT_EQ(gb18030_to_utf8(gb18030), s.bytes);
}

// The lambda names each instance after its row, so row names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8AsIsTable,
    ::testing::Values(
        Sequence{"empty", "", true}, Sequence{"ascii", "<a href=\"x\">\r\n\t", true},
        Sequence{"zero_byte", std::string(1, '\0'), true}, Sequence{"two_bytes", "\xC2\xA9", true},
        Sequence{"zhong", "\xE4\xB8\xAD", true}, Sequence{"four_bytes", "\xF0\x9F\x98\x80", true},
        Sequence{"last_code_point", "\xF4\x8F\xBF\xBF", true},
        Sequence{"byte_order_mark", "\xEF\xBB\xBF", true}, Sequence{"noncharacter", "\xEF\xBF\xBF", true},
        Sequence{"just_below_the_block", "\xEE\x9D\xBF", true},
        Sequence{"just_above_the_block", "\xEE\xA2\x80", true},
        Sequence{"first_of_the_block", "\xEE\x9E\x80", false},
        Sequence{"last_of_the_block", "\xEE\xA1\xBF", false}, Sequence{"lone_continuation", "\x80", false},
        Sequence{"overlong_slash", "\xC0\xAF", false}, Sequence{"overlong_two", "\xC1\xBF", false},
        Sequence{"overlong_three", "\xE0\x9F\xBF", false},
        Sequence{"overlong_four", "\xF0\x8F\xBF\xBF", false}, Sequence{"surrogate", "\xED\xA0\x80", false},
        Sequence{"last_surrogate", "\xED\xBF\xBF", false},
        Sequence{"above_last_code_point", "\xF4\x90\x80\x80", false},
        Sequence{"five_byte_lead", "\xF8\x88\x80\x80\x80", false}, Sequence{"ff", "\xFF", false},
        Sequence{"cut_three", "\xE4\xB8", false}, Sequence{"cut_lead", "\xE4", false},
        Sequence{"cut_four", "\xF0\x9F\x98", false},
        Sequence{"ascii_for_continuation", "\xE4\xB8\x41", false}, Sequence{"gbk_zhong", "\xD6\xD0", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Random bytes, drawn so that valid and invalid sequences both come up often:
// whatever the check accepts must convert and come back unchanged.
TEST(Utf8AsIs, AcceptedRandomBytesComeBackFromGb18030Unchanged) {
    // Whole characters, ASCII, the first character of the kept-out block and the one below it,
    // plus broken and GBK bytes, so joined strings are often but not always acceptable.
    const std::vector<std::string> parts{"a",
                                         "<",
                                         "\"",
                                         "\r\n",
                                         std::string(1, '\0'),
                                         "\xE4\xB8\xAD",
                                         "\xC2\xA9",
                                         "\xF0\x9F\x98\x80",
                                         "\xEE\x9E\x80",
                                         "\xEE\x9D\xBF",
                                         "\x80",
                                         "\xE4",
                                         "\xB8",
                                         "\xFF",
                                         "\xED\xA0\x80",
                                         "\xD6\xD0"};
    // A fixed seed makes every run draw the same strings.
    std::mt19937 random(15);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    // Zero pieces can be drawn, so the empty string is tried too.
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    Utf8ToGb18030 to_gb18030;
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) {
            // Even rounds join pieces; odd rounds draw raw bytes from the whole range.
            if (round % 2 == 0) {
                bytes += parts[pick(random)];
            } else {
                bytes += static_cast<char>(byte(random));
            }
        }
        if (!is_utf8_as_is(bytes)) {
            continue;
        }
        ++accepted;
        const ByteSet gb18030 = convert_charset(bytes, "UTF-8", "GB18030");
        // An empty GB18030 result is right only for empty input; otherwise it means the conversion
        // failed.
        ASSERT_EQ(gb18030.empty(), bytes.empty()) << ::testing::PrintToString(bytes);
        ASSERT_EQ(gb18030_to_utf8(gb18030), bytes) << ::testing::PrintToString(bytes);
        ASSERT_EQ(to_gb18030.convert(bytes), gb18030) << ::testing::PrintToString(bytes);
    }
    // The round trip must have run on more than 1000 strings, so the assertions above cannot pass
    // by rejecting nearly everything.
    EXPECT_GT(accepted, 1000);
}

TEST(Utf8ToGb18030, CopiesAsciiAndConvertsTheRest) {
    Utf8ToGb18030 to_gb18030;
    EXPECT_EQ(to_gb18030.convert(""), "");
    // ASCII, markup included, comes out byte for byte.
    EXPECT_EQ(to_gb18030.convert("<a href=\"/lesson/1\">Intro</a>"), "<a href=\"/lesson/1\">Intro</a>");
    EXPECT_EQ(to_gb18030.convert("\xE7\xAC\xAC"
                                 "12\xE8\xAF\xBE"),
              "\xB5\xDA"
              "12\xBF\xCE");
    // Two-byte UTF-8 that takes four bytes in GB18030: twice its length.
    EXPECT_EQ(to_gb18030.convert("\xC2\xA9\xC2\xA9"), "\x81\x30\x84\x38\x81\x30\x84\x38");
    // append writes after what out already holds and leaves that part as it is.
    std::string out = "kept ";
    to_gb18030.append("\xE4\xB8\xAD", out);
    EXPECT_EQ(out, "kept \xD6\xD0");
}

TEST(Utf8ToGb18030, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
    Utf8ToGb18030 to_gb18030;
    // Only the stray FF byte is replaced; the ASCII and the character after it convert as usual.
    EXPECT_EQ(to_gb18030.convert("a\xFF"
                                 "b\xE4\xB8\xAD"),
              "a\x84\x31\xA4\x37"
              "b\xD6\xD0");
    // The converter is usable again after a failure.
    EXPECT_EQ(to_gb18030.convert("\xE4\xB8\xAD"), "\xD6\xD0");
}

}  // namespace
}  // namespace tavrin
