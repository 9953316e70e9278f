/*
 * Checks convert_charset and is_valid_in_charset against fixed tables of cases and against plain
 * iconv. The conversion table covers ASCII, a two-byte character, a kept zero byte, invalid or
 * truncated UTF-8 at several places, empty input and unknown names. Each case expects the whole
 * output or the empty byte set. Two further tests drive the buffer growth: one with output far
 * longer than its input, and one built from TSCII to need exactly twelve calls or one more. The
 * validity table and a long page cover is_valid_in_charset.
 */
#include "support/value_model/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace tavrin::test {
namespace {

// One row of the conversion table; name becomes the suffix of the test's name.
struct ConversionCase {
    const char* name;
    ByteSet input;
    Text from;
    Text to;
    ByteSet expected;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to show a failing case by its name
// rather than as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertCharsetTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertCharsetTable, GivesTheWholeConversionOrNothing) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(convert_charset(c.input, c.from, c.to), c.expected);
}

// The last argument names each instance after its case. zero_byte_kept builds its strings with
// explicit lengths, since a literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertCharsetTable,
    ::testing::Values(ConversionCase{"ascii_unchanged", "<a href=\"/lesson/1\">Intro</a>\r\n\t~", "UTF-8",
                                     "GB18030", "<a href=\"/lesson/1\">Intro</a>\r\n\t~"},
                      ConversionCase{"zhong", "\xE4\xB8\xAD", "UTF-8", "GB18030", "\xD6\xD0"},
                      ConversionCase{"zhong_between_ascii",
                                     "a\xE4\xB8\xAD"
                                     "b",
                                     "UTF-8", "GB18030",
                                     "a\xD6\xD0"
                                     "b"},
                      ConversionCase{"zero_byte_kept", std::string("a\0\xE4\xB8\xAD", 5), "UTF-8", "GB18030",
                                     std::string("a\0\xD6\xD0", 4)},
                      ConversionCase{"ff_first",
                                     "\xFF"
                                     "abc\xE4\xB8\xAD",
                                     "UTF-8", "GB18030", ""},
                      ConversionCase{"ff_middle", "abc\xFF\xE4\xB8\xAD", "UTF-8", "GB18030", ""},
                      ConversionCase{"ff_last", "abc\xE4\xB8\xAD\xFF", "UTF-8", "GB18030", ""},
                      ConversionCase{"truncated_at_end", "abc\xE4\xB8", "UTF-8", "GB18030", ""},
                      ConversionCase{"lone_continuation_byte",
                                     "abc\xB8"
                                     "def",
                                     "UTF-8", "GB18030", ""},
                      ConversionCase{"empty", "", "UTF-8", "GB18030", ""},
                      ConversionCase{"lower_case_names", "\xE4\xB8\xAD", "utf-8", "gb18030", "\xD6\xD0"},
                      ConversionCase{"unknown_source", "abc", "NO-SUCH-CHARSET", "GB18030", ""},
                      ConversionCase{"unknown_target", "abc", "UTF-8", "NO-SUCH-CHARSET", ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A second, independent conversion: one iconv call with room for anything.
ByteSet convert_in_one_call(const ByteSet& input, const char* from, const char* to) {
    // iconv_open takes the target first, then the source.
    iconv_t handle = iconv_open(to, from);
    EXPECT_NE(handle, reinterpret_cast<iconv_t>(-1));
    // Sixteen output bytes per input byte plus 64 leave room for every expansion these tests meet,
    // so one call must succeed.
    ByteSet output(input.size() * 16 + 64, '\0');
    // iconv takes its input through a pointer to non-const.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const std::size_t result = iconv(handle, &in, &in_left, &out, &out_left);
    iconv_close(handle);
    EXPECT_NE(result, static_cast<std::size_t>(-1));
    // out_left is the part left unused, so this trims the output to the bytes written.
    output.resize(output.size() - out_left);
    return output;
}

// UTF-8 of every character from U+00A2 to U+00FF, `rounds` times over: two
// bytes each, and most of them take four bytes in GB18030.
ByteSet latin_supplement(int rounds) {
    ByteSet text;
    for (int round = 0; round < rounds; ++round) {
        for (unsigned code = 0xA2; code <= 0xFF; ++code) {
            // Two-byte UTF-8 for code points below 0x800: U+00A2 gives C2 A2. Each round is 94
            // characters, or 188 bytes.
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

TEST(ConvertCharset, OutputLongerThanInputIsConvertedCompletely) {
    // Every size gives output longer than the input, so each one needs the buffer to grow past its
    // first size; the sizes differ in how much growth they take.
    for (int rounds : {1, 7, 300}) {
        SCOPED_TRACE(rounds);
        const ByteSet input = latin_supplement(rounds);
        const ByteSet converted = convert_charset(input, "UTF-8", "GB18030");
        // The first buffer is the input's size, so more than one and a half times the input shows
        // the output outgrew it.
        EXPECT_GT(converted.size(), input.size() * 3 / 2);
        EXPECT_EQ(converted, convert_in_one_call(input, "UTF-8", "GB18030"));
        // U+00A2 opens the text and is 81 30 84 34 in GB18030.
        EXPECT_EQ(converted.substr(0, 4), "\x81\x30\x84\x34");
        // Converting back must give the input again, which checks the GB18030 to UTF-8 path too.
        EXPECT_EQ(convert_charset(converted, "GB18030", "UTF-8"), input);
    }
}

// TSCII byte 82 is four Tamil characters, twelve bytes of UTF-8, so a page
// of 1000 bytes can outgrow every buffer. The k-th call's buffer ends at
// 1000 + 628 (k - 1) bytes: 7280 for the 11th, 7908 for the 12th and last.
// The expanding bytes are placed so that no buffer end falls inside one's
// twelve bytes: glibc's TSCII converter mishandles a character cut by a full
// buffer, which has nothing to do with the growth rule tested here.
constexpr int kBufferEnds = 12;

// Builds a 1000-byte page with up to expanding bytes 0x82. The growth step is 1000 / 2 + 128 =
// 628, so buffer end k, counted from zero, is 1000 + 628 k. A 0x82 is placed only where no such
// end falls strictly inside its twelve output bytes. Otherwise an a is written and the 0x82 waits.
ByteSet tscii_page(int expanding) {
    ByteSet input;
    long output = 0;
    while (input.size() < 1000) {
        bool cut = false;
        for (int k = 0; k < kBufferEnds; ++k) {
            const long buffer_end = 1000 + 628L * k;
            cut = cut || (buffer_end > output && buffer_end < output + 12);
        }
        if (expanding > 0 && !cut) {
            input += '\x82';
            output += 12;
            --expanding;
        } else {
            input += 'a';
            output += 1;
        }
    }
    return input;
}

// Counts twelve output bytes for each byte that is not an a, which holds for pages from
// tscii_page.
long utf8_length_of_tscii_page(const ByteSet& page) {
    long length = 0;
    for (char byte : page) {
        length += byte == 'a' ? 1 : 12;
    }
    return length;
}

TEST(ConvertCharset, GrowsTheBufferForAtMostTwelveCalls) {
    // 628 bytes 0x82 and 372 bytes a give 7536 + 372 = 7908 bytes of UTF-8, exactly the twelfth
    // and last buffer.
    const ByteSet fills_last_buffer = tscii_page(628);
    ASSERT_EQ(utf8_length_of_tscii_page(fills_last_buffer), 7908);
    const ByteSet converted = convert_charset(fills_last_buffer, "TSCII", "UTF-8");
    EXPECT_EQ(converted.size(), 7908u);
    EXPECT_TRUE(converted == convert_in_one_call(fills_last_buffer, "TSCII", "UTF-8"));

    // One more 0x82 in place of an a gives 7919 bytes, which would need a thirteenth call, so the
    // conversion gives nothing.
    const ByteSet needs_more = tscii_page(629);
    ASSERT_GT(utf8_length_of_tscii_page(needs_more), 7908);
    EXPECT_EQ(convert_charset(needs_more, "TSCII", "UTF-8").size(), 0u);
}

// One row of the validity table; valid is the expected answer.
struct ValidityCase {
    const char* name;
    ByteSet input;
    Text charset;
    bool valid;
};

void PrintTo(const ValidityCase& c, std::ostream* os) {
    *os << c.name;
}

class ValidInCharsetTable : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ValidInCharsetTable, TellsWhetherTheBytesReadCompletely) {
    const ValidityCase& c = GetParam();
    EXPECT_EQ(is_valid_in_charset(c.input, c.charset), c.valid);
}

// The GB18030 cases include a four-byte code, bytes that are UTF-8 but not GB18030, and a lead
// byte cut off at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidInCharsetTable,
    ::testing::Values(ValidityCase{"empty", "", "GB18030", true},
                      ValidityCase{"ascii", "abc\r\n", "GB18030", true},
                      ValidityCase{"gbk_zhongwen",
                                   "a\xD6\xD0\xCE\xC4"
                                   "b",
                                   "GB18030", true},
                      ValidityCase{"four_byte_form", "\x81\x30\x84\x34", "GB18030", true},
                      ValidityCase{"ff", "a\xD6\xD0\xFF", "GB18030", false},
                      ValidityCase{"lead_byte_cut_off", "a\xD6", "GB18030", false},
                      ValidityCase{"utf8_is_not_gb18030", "\xE4\xB8\xAD", "GB18030", false},
                      ValidityCase{"utf8_as_utf8", "\xE4\xB8\xAD", "UTF-8", true},
                      ValidityCase{"gbk_as_utf8", "\xD6\xD0", "UTF-8", false},
                      ValidityCase{"unknown_name", "abc", "NO-SUCH-CHARSET", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(IsValidInCharset, ReadsPastItsScratchBuffer) {
    // Far more output than one scratch buffer holds, with the fault at the end.
    ByteSet page;
    // 60000 copies of four bytes give 240000 bytes, well beyond the 64 KiB scratch buffer.
    for (int i = 0; i < 60000; ++i) {
        page += "\xD6\xD0\xCE\xC4";
    }
    EXPECT_TRUE(is_valid_in_charset(page, "GB18030"));
    // The single bad byte is the last one, so every valid byte before it is read before the answer
    // turns false.
    page += '\xFF';
    EXPECT_FALSE(is_valid_in_charset(page, "GB18030"));
}

}  // namespace
}  // namespace tavrin::test
