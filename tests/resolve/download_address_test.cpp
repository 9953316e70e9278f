/*
 * Tests how a lesson page's download address is found: the text from the first prefix up to its
 * closing quote, with the page read as UTF-8 or GB18030 by what the response or the page declares,
 * and character references resolved inside attributes. Every parameterized case is checked twice,
 * against a fixed expected address and against a reference reader that walks the page in GB18030
 * units. A seeded random run widens the agreement check. The remaining tests cover the bare cut,
 * how a page was read, the result entry, a line's outcome, the address length limit, and
 * has_download_address.
 */
#include "resolve/download_address.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/value_model/display_encoding.h"
#include "support/value_model/download_address_reference.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// Every address the cases expect begins with this prefix; the cases build pages and answers from
// it through the alias p.
const std::string kPrefix = "http://res.tavrin.com/resources/";

// The program's address against the one the page's text gives in GB18030,
// walked by units: the same characters.
void expect_address_matches_reference(const std::string& page, const PageResponse& response = {}) {
    // The program answers in UTF-8. Converting that answer to GB18030 puts it in the reference's
    // units, so the comparison is character by character.
    const std::string address = find_download_address(Bytes(page), response, kPrefix);
    const Text reference = find_download_address_through_gb18030(page, response, kPrefix);
    // The page is printed with its raw bytes escaped, so a failure shows exactly which bytes were
    // read.
    EXPECT_EQ(utf8_to_gb18030(address), reference) << ::testing::PrintToString(page);
}

// One page, the response it came with, and the UTF-8 address expected from it, empty when none is
// to be found; name becomes the test's name.
struct FoundCase {
    const char* name;
    std::string page;
    PageResponse response;
    std::string expected;
};

// GoogleTest calls this to print a parameter; printing only the name keeps failure output from
// dumping whole pages.
void PrintTo(const FoundCase& c, std::ostream* os) {
    *os << c.name;
}

// Both INSTANTIATE_TEST_SUITE_P lists below feed this one fixture, so every case gets the same two
// checks.
class FindDownloadAddress : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FindDownloadAddress, ReadsThePageLikeACoursePageBeforeTheCut) {
    const FoundCase& c = GetParam();
    // First the fixed expectation for this case, then agreement with the reference reader on the
    // same page and response.
    EXPECT_EQ(find_download_address(Bytes(c.page), c.response, kPrefix), c.expected);
    expect_address_matches_reference(c.page, c.response);
}

// 第1课 and 课程 in UTF-8 and in GB18030; U+E832 is one of the private-use
// code points the system's converter lacks.
const std::string kLesson1Utf8 =
    "\xE7\xAC\xAC"
    "1\xE8\xAF\xBE";
// The same two characters in GB18030; the GBK case expects them back as kLesson1Utf8.
const std::string kLesson1Gb =
    "\xB5\xDA"
    "1\xBF\xCE";
const std::string kCourseE832Utf8 = "\xE8\xAF\xBE\xE7\xA8\x8B\xEE\xA0\xB2";
// Opens with the quote that closes the address, then carries more characters and a second link
// whose quotes must not be taken as the end.
const std::string kFollowingLinks = "\">\xE4\xB8\x8B\xE8\xBD\xBD</a> <a class=\"nav\" href=\"/about\">";
// Short alias so the case lists stay readable.
const std::string& p = kPrefix;
// A default response: no content type and a page that arrived whole.
constexpr PageResponse kWhole{};
// An empty content type with the flag false, which these cases use for a transfer broken off
// before the page's end.
constexpr PageResponse kBroken{"", false};

// Cases on the cut itself (a prefix with no quote after it gives nothing, and the first prefix
// wins), on characters next to the prefix or quote, on declared and guessed encodings, and on zero
// bytes. An invalid byte under a declared UTF-8, or a zero byte inside the address, comes back as
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Pages, FindDownloadAddress,
    ::testing::Values(
        FoundCase{"prefix_and_quote", "<a href=\"" + p + "v/1.mp4\">x</a>", kWhole, p + "v/1.mp4"},
        FoundCase{"prefix_without_quote", "<a href=" + p + "v/1.mp4>x</a>", kWhole, ""},
        FoundCase{"quote_without_prefix", "<a href=\"http://other/x\">", kWhole, ""},
        FoundCase{"neither_prefix_nor_quote", "plain text", kWhole, ""},
        FoundCase{"first_prefix_wins", "\"" + p + "first.mp4\" \"" + p + "second.mp4\"", kWhole,
                  p + "first.mp4"},
        FoundCase{"single_quoted_address_ends_at_its_single_quote",
                  "<video src='" + p +
                      "a/1.mp4'></video><p>\xE4\xB8\x8B\xE4\xB8\x80\xE8\xAF\xBE</p><a href=\"/lesson/2\">",
                  kWhole, p + "a/1.mp4"},
        FoundCase{"single_quoted_address_ends_at_a_double_quote_that_comes_first", "'" + p + "a\"b'", kWhole,
                  p + "a"},
        FoundCase{"single_quote_inside_a_double_quoted_address", "\"" + p + "it's.mp4\"", kWhole,
                  p + "it's.mp4"},
        // A character right before the prefix is one character, not a pair
        // that swallows the prefix's first byte.
        FoundCase{"utf8_character_before_the_prefix",
                  ">\xE4\xB8\xAD" + p + "first.mp4\" \"" + p + "second.mp4\"", kWhole, p + "first.mp4"},
        // On the raw bytes the last byte of 课 paired with the closing quote.
        FoundCase{"utf8_character_before_the_quote", "<a href=\"" + p + kLesson1Utf8 + kFollowingLinks,
                  kWhole, p + kLesson1Utf8},
        FoundCase{"gbk_character_before_the_quote",
                  "<a href=\"" + p + kLesson1Gb + "\">\xCF\xC2\xD4\xD8</a> <a href=\"/about\">", kWhole,
                  p + kLesson1Utf8},
        FoundCase{"private_use_code_point", "\"" + p + kCourseE832Utf8 + ".mp4\"", kWhole,
                  p + kCourseE832Utf8 + ".mp4"},
        FoundCase{"utf8_cut_by_a_broken_transfer", "\"" + p + "\xE4\xB8\xAD.mp4\" <p>\xE6\x96", kBroken,
                  p + "\xE4\xB8\xAD.mp4"},
        // UTF-8 with a stray byte at its end, one fault either way: read as
        // UTF-8, where the first prefix is whole.
        FoundCase{"utf8_with_a_stray_byte", ">\xE4\xB8\xAD" + p + "first.mp4\" \"" + p + "second.mp4\"\xFF",
                  kWhole, p + "first.mp4"},
        // Read as GBK, AD and the prefix's "h" are one character: the first
        // prefix is not there.
        FoundCase{"declared_gbk", ">\xE4\xB8\xAD" + p + "hidden.mp4\" \"" + p + "seen.mp4\"",
                  PageResponse{"text/html; charset=gbk"}, p + "seen.mp4"},
        FoundCase{"utf8_ending_inside_a_character", "\"" + p + "\xE4\xB8\xAD.mp4\" <p>\xE6\x96", kWhole,
                  p + "\xE4\xB8\xAD.mp4"},
        FoundCase{"declared_utf8_and_not", "\"" + p + "\xD6\xD0.mp4\"\xFF",
                  PageResponse{"text/html; charset=utf-8"}, p + "\xEF\xBF\xBD\xEF\xBF\xBD.mp4"},
        FoundCase{"zero_byte_before_the_prefix", "x\0\""s + p + "\xE4\xB8\xAD\"", kWhole, p + "\xE4\xB8\xAD"},
        FoundCase{"zero_byte_inside_the_address", "\"" + p + "a\0b.mp4\""s, kWhole,
                  p + "a\xEF\xBF\xBD"
                      "b.mp4"},
        FoundCase{"zero_byte_after_the_address", "\"" + p + "\xE4\xB8\xAD\"" + "\0\xE4\xB8\xAD"s, kWhole,
                  p + "\xE4\xB8\xAD"},
        FoundCase{"not_found_page_that_holds_an_address", "<p>gone</p><a href=\"" + p + "still.mp4\">",
                  kWhole, p + "still.mp4"},
        FoundCase{"no_prefix", "<a href=\"/x\">\xE4\xB8\xAD</a>", kWhole, ""},
        FoundCase{"empty_page", "", kWhole, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// An address in an attribute is the one a browser requests: its character
// references resolved. In a script's text, or anywhere else, it is given as
// written. The cut itself is the same either way.
INSTANTIATE_TEST_SUITE_P(
    AttributeAddresses, FindDownloadAddress,
    ::testing::Values(
        FoundCase{"amp", "<video src=\"" + p + "1.mp4?a=1&amp;b=2\">", kWhole, p + "1.mp4?a=1&b=2"},
        FoundCase{"decimal", "<video src=\"" + p + "1.mp4?a=1&#38;b=2\">", kWhole, p + "1.mp4?a=1&b=2"},
        FoundCase{"hexadecimal", "<video src=\"" + p + "1.mp4?a=1&#x26;b=2\">", kWhole, p + "1.mp4?a=1&b=2"},
        FoundCase{"named", "<a href=\"" + p + "caf&eacute;&lt;1&gt;&quot;.mp4\">", kWhole,
                  p + "caf\xC3\xA9<1>\".mp4"},
        FoundCase{"two_characters", "<a href=\"" + p + "&NotNestedGreaterGreater;.mp4\">", kWhole,
                  p + "\xE2\xAA\xA2\xCC\xB8.mp4"},
        FoundCase{"legacy_name_before_a_letter", "<a href=\"" + p + "1.mp4?a=1&ampb=2\">", kWhole,
                  p + "1.mp4?a=1&ampb=2"},
        FoundCase{"legacy_name_before_equals", "<a href=\"" + p + "1.mp4?a=1&amp=2\">", kWhole,
                  p + "1.mp4?a=1&amp=2"},
        FoundCase{"legacy_name_at_the_end", "<a href=\"" + p + "1.mp4?a=1&amp\">", kWhole, p + "1.mp4?a=1&"},
        FoundCase{"legacy_name_before_a_dot", "<a href=\"" + p + "caf&eacute.mp4\">", kWhole,
                  p + "caf\xC3\xA9.mp4"},
        FoundCase{"numeric_replacements", "<a href=\"" + p + "&#0;&#150;&#xD800;&#x110000;\">", kWhole,
                  p + "\xEF\xBF\xBD\xE2\x80\x93\xEF\xBF\xBD\xEF\xBF\xBD"},
        FoundCase{"single_quoted", "<video src='" + p + "1.mp4?a=1&amp;b=2'>", kWhole, p + "1.mp4?a=1&b=2"},
        // Unquoted, the address still runs to the next double quote.
        FoundCase{"unquoted", "<video src=" + p + "1.mp4?a=1&amp;b=2 autoplay></video><a href=\"/x\">",
                  kWhole, p + "1.mp4?a=1&b=2 autoplay></video><a href="},
        FoundCase{"later_in_the_value", "<a href=\"/go?to=" + p + "1.mp4&amp;b=2\">", kWhole,
                  p + "1.mp4&b=2"},
        FoundCase{"in_a_script", "<script>var u = \"" + p + "1.mp4?a=1&amp;b=2\";</script>", kWhole,
                  p + "1.mp4?a=1&amp;b=2"},
        FoundCase{"in_a_script_after_an_attribute",
                  "<video src=\"/a?b&amp;c\"></video><script>play(\"" + p + "1.mp4?a=1&amp;b=2\")</script>",
                  kWhole, p + "1.mp4?a=1&amp;b=2"},
        FoundCase{"after_a_script",
                  "<script>if (a<b) x = '<a href=\"';</script><a href=\"" + p + "1&amp;2\">", kWhole,
                  p + "1&2"},
        FoundCase{"in_text", "<p>" + p + "1.mp4?a=1&amp;b=2\"</p>", kWhole, p + "1.mp4?a=1&amp;b=2"},
        FoundCase{"in_a_comment", "<!-- <a href=\"" + p + "1&amp;2\"> -->", kWhole, p + "1&amp;2"},
        FoundCase{"gbk_page", "<meta charset=gbk><a href=\"" + p + "\xBF\xCE&amp;1\">", kWhole,
                  p + "\xE8\xAF\xBE&1"},
        FoundCase{"declared_utf16_in_a_meta", "<meta charset=utf-16><a href=\"" + p + "\xE8\xAF\xBE&amp;1\">",
                  kWhole, p + "\xE8\xAF\xBE&1"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Pages made of what matters to the cut: the prefix, quotes, zero bytes,
// characters of every length in UTF-8, GBK pairs and bytes of neither.
TEST(FindDownloadAddress, GivesTheReferenceAddressOnRandomPages) {
    // kPrefix appears twice so that it is drawn twice as often; "h" is the prefix's first byte,
    // and the lone lead and trail bytes make characters that are cut or invalid.
    const std::vector<std::string> tokens = {
        kPrefix,
        kPrefix,
        "h",
        "\"",
        "'",
        "\0"s,
        "a",
        "b/c.mp4",
        "\xE4\xB8\xAD",
        "\xC3\xA9",
        "\xF0\x9F\x98\x80",
        "\xEE\xA0\xB2",
        "\xD6\xD0",
        "\xBF\xCE",
        "\x80",
        "\xFF",
        "\xE4",
        "\x81\x30",
        "&amp;",
        "&amp",
        "&#38;",
        "&#x4E2D;",
        "&eacute",
        "&notin;",
        "=",
        "<video src=",
        "<a b=\"",
        "<script>",
        "</script>",
        "<!--",
        "-->",
        ">",
        " ",
    };
    // A fixed seed makes the same 5000 pages on every run, so a failure reproduces.
    std::mt19937 random(4242);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    // From 0 to 20 tokens per page; a zero draw gives the empty page.
    std::uniform_int_distribution<int> length(0, 20);
    for (int round = 0; round < 5000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += tokens[pick(random)];
        }
        // Each page is read once as a whole transfer and once as a broken one.
        expect_address_matches_reference(page);
        expect_address_matches_reference(page, kBroken);
        // Stopping at the first failing round keeps the output to one page instead of thousands of
        // repeats.
        if (HasFailure()) {
            return;
        }
    }
}

TEST(CutDownloadAddress, NeedsAPrefixAndAnEnd) {
    // The cut works on text already decoded: it needs the prefix and a closing quote after it.
    EXPECT_EQ(cut_download_address("\"" + p + "a.mp4\"", kPrefix), p + "a.mp4");
    // No closing quote after the prefix means no address, even though the prefix is there.
    EXPECT_EQ(cut_download_address("\"" + p + "a.mp4", kPrefix), "");
    EXPECT_EQ(cut_download_address("'" + p + "a.mp4", kPrefix), "");
    // An empty prefix gives nothing, rather than a match at the page's start.
    EXPECT_EQ(cut_download_address("\"" + p + "a.mp4\"", ""), "");
}

TEST(ReadLessonPage, SaysHowThePageWasReadAndWhatItReplaced) {
    // The response's charset=gbk makes the page read as GB18030 instead of being guessed.
    const LessonPage page = read_lesson_page(Bytes("<p>\x80\xFF</p>\"" + p + "a.mp4\""),
                                             PageResponse{"text/html; charset=gbk"}, kPrefix);
    EXPECT_EQ(page.line.address, p + "a.mp4");
    EXPECT_EQ(page.encoding, PageEncoding::gb18030);
    // Of the two high bytes in the paragraph, the test expects exactly one to be counted as
    // replaced.
    EXPECT_EQ(page.replaced.bytes, 1u);
}

TEST(ResultEntry, IsTheAddressAndABlankLine) {
    // The address followed by CRLF twice; an empty address still gives both line breaks.
    EXPECT_EQ(result_entry(kPrefix + "\xE4\xB8\xAD"), kPrefix + "\xE4\xB8\xAD\r\n\r\n");
    EXPECT_EQ(result_entry(""), "\r\n\r\n");
}

// The order of precedence: a non-empty address, then the too_long flag, then whether the fetch
// failed; only when none of these holds is there no address on the page.
TEST(LineOutcome, AnAddressWinsThenATooLongOneThenAFailedFetchExplains) {
    EXPECT_EQ(line_outcome(LineAddress{"x"}, true), LineOutcome::address_found);
    EXPECT_EQ(line_outcome(LineAddress{"x"}, false), LineOutcome::address_found);
    EXPECT_EQ(line_outcome(LineAddress{"", true}, true), LineOutcome::address_too_long);
    EXPECT_EQ(line_outcome(LineAddress{"", true}, false), LineOutcome::address_too_long);
    EXPECT_EQ(line_outcome(LineAddress{}, true), LineOutcome::fetch_failed);
    EXPECT_EQ(line_outcome(LineAddress{}, false), LineOutcome::no_address_on_page);
}

TEST(LineAddress, GivesAnAddressUpToTheLimitAndNoLongerOne) {
    // Exactly kMaxAddressBytes bytes long, the prefix padded out with 'a'; the next line's string
    // is one byte over.
    const std::string at_limit = p + std::string(kMaxAddressBytes - p.size(), 'a');
    const std::string over_limit = at_limit + "b";
    const auto page = [](const std::string& address) {
        return Bytes("<video src=\"" + address + "\">");
    };

    // Each page is read whole and under the default response, so only the address's length differs
    // between the first two.
    const LineAddress fits = read_lesson_page(page(at_limit), PageResponse{}, kPrefix).line;
    const LineAddress too_long = read_lesson_page(page(over_limit), PageResponse{}, kPrefix).line;
    const LineAddress none = read_lesson_page(Bytes("<p>no video</p>"), PageResponse{}, kPrefix).line;

    EXPECT_EQ(fits.address, at_limit);
    EXPECT_FALSE(fits.too_long);
    EXPECT_EQ(too_long.address, "");
    EXPECT_TRUE(too_long.too_long);
    // The capacity matches a default string's: the over-long address was released, not only
    // cleared.
    EXPECT_EQ(too_long.address.capacity(), std::string().capacity());  // nothing of it is held
    EXPECT_EQ(none.address, "");
    EXPECT_FALSE(none.too_long);
}

// Whether a failed lesson page need not be fetched again: the same answer as
// find_download_address, for each way a page is read, without taking the bytes.
TEST(HasDownloadAddress, AgreesWithFindDownloadAddress) {
    // The charset is declared in a meta tag, not in the response, so it has to be found in the
    // page's own bytes.
    const std::string gbk_page = "<meta charset=\"gbk\"><p>\xBF\xCE</p><a href=\"" + p + "\xBF\xCE.mp4\">";
    const std::vector<std::pair<std::string, PageResponse>> pages = {
        {"<a href=\"" + p + "a.mp4\">", PageResponse{}},
        {"<a href=\"" + p + "a.mp4", PageResponse{"", false}},  // broken off before the quote
        {"<a href=\"" + p + "\xE8\xAF\xBE.mp4\">\xE8\xAF", PageResponse{"", false}},  // a cut character
        {gbk_page, PageResponse{}},
        {"\xFF\xFE<a href=\"" + p + "raw.mp4\">", PageResponse{}},  // neither UTF-8 nor GB18030
        {"<p>no address</p>", PageResponse{}},
        {"<a>\0<a href=\"" + p + "a.mp4\">"s, PageResponse{}},  // after the first zero byte
    };
    // has_download_address must say yes exactly when find_download_address gives a non-empty
    // address.
    for (const auto& [page, response] : pages) {
        // The page's bytes are kept apart from the copy handed to find, so the check below sees
        // what has_download_address left behind.
        const Bytes bytes(page);
        EXPECT_EQ(has_download_address(bytes, response, kPrefix),
                  !find_download_address(Bytes(page), response, kPrefix).empty())
            << ::testing::PrintToString(page);
        // The bytes are unchanged afterwards: has_download_address reads the page without taking
        // its bytes.
        EXPECT_EQ(bytes.view(), page);
    }
}

}  // namespace
}  // namespace tavrin::test
