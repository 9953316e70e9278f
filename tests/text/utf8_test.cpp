/*
 * Tests the UTF-8 routines. append_utf8_lossy and utf8_lossy replace each broken part with U+FFFD
 * and count what they replaced. check_utf8 reports how many leading bytes are valid and whether it
 * stopped only because the data ended inside a character. append_utf8 encodes one code point, and
 * utf8_prefix trims to a character boundary. Table tests pin exact answers. Random and exhaustive
 * tests compare against the system iconv, wrapped in SystemUtf8Reader, which is reset before each
 * run and reads the stop point from the bytes consumed and from errno.
 */
#include "text/utf8.h"

#include "support/escaped_bytes.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {
namespace {

// U+FFFD in UTF-8, the replacement every broken part must turn into.
const std::string kFffd = "\xEF\xBF\xBD";

// text is the expected output, sequences is how many replacements it holds, and bytes_replaced is
// how many input bytes they stand for.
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
    // Starting with a byte already in out shows that append_utf8_lossy adds after it rather than
    // overwriting.
    std::string out = "<";
    const Replaced replaced = append_utf8_lossy(c.bytes, &out);
    EXPECT_EQ(out, "<" + c.text);
    EXPECT_EQ(replaced.sequences, c.sequences);
    EXPECT_EQ(replaced.bytes, c.bytes_replaced);
    // The returning form must give the same text as appending to an empty string.
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

// In four_byte_cut_twice, F0 9F 98 is one maximal part and F0 9F another, so two replacements
// cover five bytes. In surrogate, ED cannot be followed by A0, so each of the three bytes is its
// own part.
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

// valid_length is how many bytes come before the first fault; cut_at_end says the stop is a
// character left unfinished by the end of data rather than a bad byte.
struct CheckCase {
    const char* name;
    std::string data;
    std::size_t valid_length;
    bool cut_at_end;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8CheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Utf8CheckTable, FindsTheFirstFaultAndTellsACutFromABreak) {
    const CheckCase& c = GetParam();
    const CharsetCheck check = check_utf8(c.data);
    EXPECT_EQ(check.valid_length, c.valid_length);
    EXPECT_EQ(check.cut_at_end, c.cut_at_end);
    // valid must be true exactly when no byte is left after the valid prefix.
    EXPECT_EQ(check.valid(c.data), c.valid_length == c.data.size());
}

// In fault_then_cut_end the FF decides the result, so the cut E4 behind it does not count. In
// overlong_start_at_end and surrogate_start_at_end the bytes so far can never finish a character,
// so they are faults, not cuts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8CheckTable,
    ::testing::Values(CheckCase{"empty", "", 0, false},
                      CheckCase{"ascii_longer_than_a_word", "<html><body>0123456789</body></html>", 36,
                                false},
                      CheckCase{"zero_byte", std::string("a\0b", 3), 3, false},
                      CheckCase{"chinese", "<p>\xE4\xB8\xAD\xE6\x96\x87</p>", 13, false},
                      CheckCase{"two_and_four_bytes", "\xC2\xA2\xF0\x9F\x98\x80", 6, false},
                      CheckCase{"highest_scalar", "\xF4\x8F\xBF\xBF", 4, false},
                      CheckCase{"cut_after_one_of_three", "<p>\xE4", 3, true},
                      CheckCase{"cut_after_two_of_three", "<p>\xE4\xB8", 3, true},
                      CheckCase{"cut_after_three_of_four", "ab\xF0\x9F\x98", 2, true},
                      CheckCase{"cut_lead_after_ascii_run", "0123456789abcdef\xE6", 16, true},
                      CheckCase{"lone_continuation", "ab\x80", 2, false},
                      CheckCase{"ff",
                                "a\xFF"
                                "b",
                                1, false},
                      CheckCase{"gbk_pair", "<p>\xD6\xD0</p>", 3, false},
                      CheckCase{"fault_then_cut_end", "a\xFF\xE4", 1, false},
                      CheckCase{"overlong_two_bytes", "\xC0\x80", 0, false},
                      CheckCase{"overlong_three_bytes", "\xE0\x80\x80", 0, false},
                      CheckCase{"overlong_start_at_end", "a\xE0\x80", 1, false},
                      CheckCase{"surrogate", "\xED\xA0\x80", 0, false},
                      CheckCase{"surrogate_start_at_end", "a\xED\xA0", 1, false},
                      CheckCase{"above_10ffff", "\xF4\x90\x80\x80", 0, false},
                      CheckCase{"five_byte_form", "\xF8\x88\x80\x80\x80", 0, false},
                      CheckCase{"short_character_before_more",
                                "\xE4\xB8"
                                "a",
                                0, false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The system's converter as the judge of where a fault lies: a run that
// stops with EILSEQ has a fault, with EINVAL a cut at the end.
class SystemUtf8Reader {
public:
    // Opens one conversion from UTF-8 to UTF-32LE, kept for every call to check.
    SystemUtf8Reader() : handle_(iconv_open("UTF-32LE", "UTF-8")) {}
    ~SystemUtf8Reader() { iconv_close(handle_); }
    // Copying is off because a copy would close the same handle a second time.
    SystemUtf8Reader(const SystemUtf8Reader&) = delete;
    SystemUtf8Reader& operator=(const SystemUtf8Reader&) = delete;

    CharsetCheck check(const std::string& data) {
        // Null arguments reset the conversion state, so a cut left by the previous input does not
        // carry into this one.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // Each input byte yields at most one four-byte code point, so the output cannot fill up;
        // the only stops are faults and cuts.
        std::string output(data.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(data.data());
        std::size_t in_left = data.size();
        char* out = output.data();
        std::size_t out_left = output.size();
        // A full conversion means every byte is valid and nothing is cut.
        if (iconv(handle_, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) {
            return {data.size(), false};
        }
        // Bytes consumed before the stop are the valid prefix. EINVAL marks an incomplete sequence
        // at the end; any other error is a fault.
        return {data.size() - in_left, errno == EINVAL};
    }

private:
    iconv_t handle_;
};

TEST(CheckUtf8, AgreesWithTheSystemConverterOnRandomBytes) {
    SystemUtf8Reader system;
    std::mt19937 random(14);
    // Mostly bytes that start or continue characters, with the boundaries of
    // every rule among them.
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                         0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                         0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
    // Up to seven bytes: enough for two short characters, or one broken one beside others.
    std::uniform_int_distribution<int> length(0, 7);
    for (int round = 0; round < 200000; ++round) {
        std::string data;
        for (int k = length(random); k > 0; --k) {
            data.push_back(static_cast<char>(interesting[pick(random)]));
        }
        const CharsetCheck expected = system.check(data);
        const CharsetCheck got = check_utf8(data);
        // The valid prefix must match exactly; the cut flag is compared only one way, for the
        // reason below.
        ASSERT_EQ(got.valid_length, expected.valid_length) << ::testing::PrintToString(data);
        // The system's converter also calls a lead byte that can start no
        // character (F5 and up) cut when it is last; a cut here is a real one.
        if (got.cut_at_end) {
            ASSERT_TRUE(expected.cut_at_end) << ::testing::PrintToString(data);
        }
    }
}

// Long texts are checked 64 bytes at a time where the processor can; a fault
// or a cut anywhere in them, at the edge of a block or across it, is still
// found at its own byte. Valid texts of every length of character, then
// spoilt in one place: a byte changed, a byte put in, or the end cut off.
TEST(CheckUtf8, FindsAFaultAnywhereInALongText) {
    SystemUtf8Reader system;
    std::mt19937 random(29);
    const std::string characters[] = {"\xC2\x80",         "\xDF\xBF",         "\xE0\xA0\x80",
                                      "\xE4\xB8\xAD",     "\xED\x9F\xBF",     "\xEE\x80\x80",
                                      "\xEF\xBF\xBD",     "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80",
                                      "\xF3\xBF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
    const unsigned char spoilers[] = {0x00, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                      0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF};
    std::uniform_int_distribution<std::size_t> pick_character(0, std::size(characters) - 1);
    std::uniform_int_distribution<std::size_t> pick_spoiler(0, std::size(spoilers) - 1);
    std::uniform_int_distribution<int> ascii_run(0, 150);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Lengths run from 64 to 463 bytes, so texts cover one to about seven whole blocks with
        // tails of many lengths.
        const std::size_t length = 64 + round % 400;
        // Each pass adds an optional ASCII run and then one character. About two draws in three
        // give no run; otherwise a second draw sets a run of 0 to 150 bytes.
        while (text.size() < length) {
            // Runs of ASCII long enough to fill whole blocks now and then.
            text.append(static_cast<std::size_t>(ascii_run(random) < 100 ? 0 : ascii_run(random)), 'a');
            text += characters[pick_character(random)];
        }
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
        switch (kind(random)) {
            // Kind 0 leaves the text valid, so whole valid texts are compared too.
            case 0:
                break;
            case 1:
                text[at] = static_cast<char>(spoilers[pick_spoiler(random)]);
                break;
            case 2:
                text.insert(at, 1, static_cast<char>(spoilers[pick_spoiler(random)]));
                break;
            // Cutting there can leave the last character unfinished.
            default:
                text.resize(at);
                break;
        }
        const CharsetCheck expected = system.check(text);
        const CharsetCheck got = check_utf8(text);
        ASSERT_EQ(got.valid_length, expected.valid_length) << escaped(text);
        if (got.cut_at_end) {
            ASSERT_TRUE(expected.cut_at_end) << escaped(text);
        }
    }
}

// Every scalar value, written one after another, gives the bytes the system's
// converter gives for the same UTF-32; the boundaries of each length are
// spelled out as well.
TEST(AppendUtf8, WritesEveryCodePointAsTheSystemConverterDoes) {
    // The first and last code point of each encoded length, plus U+FFFD and U+FFFF, with their
    // bytes written out.
    const std::pair<char32_t, std::string> spelled[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code_point, bytes] : spelled) {
        std::string out = "a";
        append_utf8(out, code_point);
        EXPECT_EQ(out, "a" + bytes) << std::hex << static_cast<std::uint32_t>(code_point);
    }

    std::string utf32;
    std::string ours;
    // Surrogates are skipped because they are not scalar values and UTF-32 cannot carry them to
    // UTF-8.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        // Writes c as four little-endian bytes, lowest first, to match the UTF-32LE input below.
        for (int shift = 0; shift < 32; shift += 8) {
            utf32.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
        append_utf8(ours, c);
    }
    iconv_t to_utf8 = iconv_open("UTF-8", "UTF-32LE");
    ASSERT_NE(to_utf8, reinterpret_cast<iconv_t>(-1));
    // UTF-8 needs at most four bytes per scalar, the same as UTF-32, so this buffer is large
    // enough.
    std::string theirs(utf32.size(), '\0');
    char* in = utf32.data();
    std::size_t in_left = utf32.size();
    char* out = theirs.data();
    std::size_t out_left = theirs.size();
    const std::size_t converted = iconv(to_utf8, &in, &in_left, &out, &out_left);
    iconv_close(to_utf8);
    ASSERT_NE(converted, static_cast<std::size_t>(-1)) << errno;
    // Drops the unused tail of the buffer.
    theirs.resize(theirs.size() - out_left);
    ASSERT_EQ(ours.size(), theirs.size());
    // EXPECT_TRUE on the comparison keeps gtest from printing both strings, over four megabytes
    // each, on failure.
    EXPECT_TRUE(ours == theirs);
    // The whole run of every scalar must also pass check_utf8.
    EXPECT_TRUE(check_utf8(ours).valid(ours));
}

TEST(Utf8Prefix, EndsWhereACharacterBegins) {
    const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a, 中, U+1F600
    struct Case {
        std::size_t bytes;
        std::string_view prefix;
    };
    // Limits 2 and 3 fall inside the three-byte character and 5 to 7 inside the four-byte one, so
    // the prefix drops back to the last whole character. A limit past the end gives the whole
    // text.
    for (const Case& c : {Case{0, ""}, Case{1, "a"}, Case{2, "a"}, Case{3, "a"}, Case{4, "a\xE4\xB8\xAD"},
                          Case{7, "a\xE4\xB8\xAD"}, Case{8, text}, Case{100, text}}) {
        EXPECT_EQ(utf8_prefix(text, c.bytes), c.prefix) << c.bytes;
    }
    // No character begins within the bytes: nothing.
    EXPECT_EQ(utf8_prefix("\x80\x80\x80", 2), "");
}

}  // namespace
}  // namespace tavrin::test
