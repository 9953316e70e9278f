// The plain search that the program's Pattern is held against must itself be
// right: on any Perl expression it gives what Boost.Regex gave, and the
// matches written out here.

#include "support/plain_search/plain_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "guarded_search_check.h"

namespace tavrin::test {
namespace {



class PlainSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PlainSearchTable, FindsEveryMatchLeftToRightAsBoostRegexDid) {
    const SearchCase& c = GetParam();
    const PlainSearch plain(c.expression);
    ASSERT_TRUE(plain.compiled());
    EXPECT_EQ(whole_matches(plain.all_matches(c.text)), c.expected);
    expect_plain_search_like_boost(plain, c.expression, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainSearchTable,
    ::testing::Values(SearchCase{"left_to_right", "a+", "baaca", {{1, 2}, {4, 1}}},
                      SearchCase{"dot_is_one_byte", "a..c", "a\r\nc", {{0, 4}}},
                      // Without the previous byte in view, each search's start is the start
                      // of the text: "^" and "\A" match there again.
                      SearchCase{"caret_at_each_start", "^x", "xx", {{0, 1}, {1, 1}}},
                      SearchCase{"text_start_at_each_start", "\\Ax", "xxax", {{0, 1}, {1, 1}}},
                      SearchCase{"lookbehind_blind_before_start", "(?<!x)y", "xyy", {{2, 1}}},
                      SearchCase{"caret_after_each_line_break", "^b", "ab\r\nb\rb\nb", {{4, 1}, {6, 1}, {8, 1}}},
                      SearchCase{"dollar_before_each_line_break", "a$", "a\r\na\ra\nab", {{0, 1}, {3, 1}, {5, 1}}},
                      SearchCase{"empty_match_moves_on", "x*", "axx", {{0, 0}, {1, 2}, {3, 0}}},
                      SearchCase{"empty_lookahead_matches", "(?=b)", "abab", {{1, 0}, {3, 0}}},
                      SearchCase{"alternatives_leftmost_first", "(a|ab)(c|bcd)", "abcd", {{0, 4}}},
                      SearchCase{"no_match", "z", "abc", {}}, SearchCase{"empty_text", "x*", "", {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(PlainSearch, GivesWhatBoostRegexGaveOnRandomTexts) {
    const std::vector<const char*> expressions{
        "<a(.*?)b(.*?)cd(.*?)>", "a+", "(a)(x)?(b*)c", "x.*?y", "^a|b$", "(?<!a)b", "[^<]*>",
        "(a|ab)(c|bcd)"};
    const std::vector<std::string> tokens{"<a", "<", "a", "b",    "c",  "d", "cd",
                                          ">",  "x", "y", "\r\n", "\n", "\r"};
    std::mt19937 random(15);
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        const PlainSearch plain(expression);
        ASSERT_TRUE(plain.compiled());
        for (int round = 0; round < 500; ++round) {
            const std::string text = random_text(random, tokens, 30);
            expect_plain_search_like_boost(plain, expression, text);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// A group that did not take part and an empty one that did are told apart.
TEST(PlainSearch, RecordsEveryGroupWithOffsetsFromTheTextStart) {
    const PlainSearch plain("(a)(x)?(b*)c");
    ASSERT_TRUE(plain.compiled());
    const std::string text = "zabbc ac";
    const auto records = plain.all_matches(text);
    ASSERT_EQ(records.size(), 2u);

    ASSERT_EQ(records[0].groups.size(), 4u);
    const GroupSpan& whole = records[0].groups[0];
    EXPECT_EQ(std::make_tuple(whole.offset, whole.length, whole.matched), std::make_tuple(1, 4, true));
    EXPECT_EQ(group_text(records[0], text, 0), "abbc");
    EXPECT_EQ(group_text(records[0], text, 1), "a");
    EXPECT_FALSE(records[0].groups[2].matched);
    EXPECT_EQ(group_text(records[0], text, 2), "");
    EXPECT_EQ(records[0].groups[3].offset, 2);
    EXPECT_EQ(group_text(records[0], text, 3), "bb");

    // Offsets of a later match still count from the start of the whole text.
    EXPECT_EQ(records[1].groups[1].offset, 6);
    EXPECT_TRUE(records[1].groups[3].matched);
    EXPECT_EQ(records[1].groups[3].length, 0);
    EXPECT_EQ(group_text(records[1], text, 3), "");
    EXPECT_EQ(group_text(records[1], text, 0), "ac");
}

TEST(PlainSearch, AnExpressionThatDoesNotCompileFindsNothing) {
    for (const char* broken : {"a(", "(", "[a-", "a{2,1}", "*x"}) {
        SCOPED_TRACE(broken);
        const PlainSearch plain(broken);
        EXPECT_FALSE(plain.compiled());
        EXPECT_TRUE(plain.all_matches("caab a(").empty());
    }
}

TEST(PlainSearch, ErrorDuringASearchKeepsTheRecordsFoundBefore) {
    // The first search finds "x"; the second runs into nested repeats over a
    // long run of "a" that never reaches the end of a line, which backtrack
    // without end until the effort limit stops them.
    const PlainSearch plain("x|(a+)+$");
    ASSERT_TRUE(plain.compiled());
    const std::string text = "x" + std::string(40, 'a') + "b";
    EXPECT_EQ(whole_matches(plain.all_matches(text)), (Spans{{0, 1}}));
    EXPECT_EQ(whole_matches(boost_search_all("x|(a+)+$", text)), (Spans{{0, 1}}));
}

}  // namespace
}  // namespace tavrin::test
