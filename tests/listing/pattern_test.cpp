#include "listing/pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "guarded_search_check.h"
#include "sparse_text.h"

namespace tavrin::test {
namespace {

// The form Pattern takes: its pieces as the text they match.
struct FormCase {
    const char* name;
    std::string expression;
    std::vector<std::string> pieces;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class PatternFormTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(PatternFormTable, TakesTheExpressionWithItsPieces) {
    const FormCase& c = GetParam();
    const Pattern pattern(c.expression);
    ASSERT_TRUE(pattern.compiled());
    EXPECT_EQ(pattern.pieces(), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternFormTable,
    ::testing::Values(
        FormCase{"one_piece", "abc", {"abc"}},
        FormCase{"pieces_and_groups", "<a(.*?)b(.*?)cd(.*?)>", {"<a", "b", "cd", ">"}},
        FormCase{"nested_groups_around_pieces", "((a)(.*?))b(.*?)c", {"a", "b", "c"}},
        FormCase{"empty_first_piece", ".*?x", {"", "x"}},
        FormCase{"empty_last_piece", "x.*?", {"x", ""}},
        FormCase{"empty_piece_between", "a.*?.*?b", {"a", "", "b"}},
        FormCase{"empty_expression", "", {""}},
        FormCase{"lazy_repetition_alone", "(.*?)", {"", ""}},
        FormCase{"empty_groups", "(())a()", {"a"}},
        // Each special byte stands for itself after a backslash, in the
        // pieces as in the expression.
        FormCase{"escaped_special_bytes", R"(\.\*\?.*?\(\)\[\]\{\}\|\^\$\+\\)", {".*?", R"(()[]{}|^$+\)"}},
        // Any other byte is itself: line breaks, white space, a zero byte,
        // bytes above ASCII, "-", "#", "<", "\"".
        FormCase{"plain_bytes", std::string("\r\n \t#-<\"\0\xD6\xD0", 11),
                 {std::string("\r\n \t#-<\"\0\xD6\xD0", 11)}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Any other expression would need the plain search (or its pieces would not
// be its literal text): refused, it has no pieces and finds nothing. What
// PCRE2 itself refuses is refused too.
TEST(PatternForm, RefusesEveryOtherExpression) {
    const std::vector<std::string> refused{
        // Repetitions other than the lazy one of any byte.
        "a+", "ab*c", "a?", ".*", "a.*b", ".+?", "a.*?+b", "a.*??b", "(ab)*?", "a{2}", "*x", "a{2,1}",
        // An escaped dot repeated lazily is not the lazy repetition of any byte.
        R"(a\.*?b)",
        // A dot not in ".*?": it would take any byte where the piece holds a dot.
        ".", "a.b", "a.b.*?c",
        // Alternatives, anchors, classes, lookaround, other groups and verbs.
        "a|b", "^a", "a$", "[ab]", "[a-", "a]", "a}", "(?:a)", "(?=a)b", "(?i)a", "(*CR)a", "(*UTF)a",
        // Escapes that mean more than their byte, or lead nowhere.
        R"(\d)", R"((a)\1)", R"(\n)", R"(\<)", R"(\Qa.b\E)", "a\\",
        // Groups that do not close or open.
        "a(", "(", "a)", ")(",
        // The form, but nested deeper than PCRE2 compiles.
        std::string(300, '(') + "a" + std::string(300, ')')};
    for (const std::string& expression : refused) {
        SCOPED_TRACE(expression);
        const Pattern pattern(expression);
        EXPECT_FALSE(pattern.compiled());
        EXPECT_TRUE(pattern.pieces().empty());
        const std::string text = "caab a( a.b [ab] a|b ab*c";
        EXPECT_TRUE(search_all(pattern, text).empty());
        const PieceChain chain = pattern.earliest_chain(text, 0);
        EXPECT_FALSE(chain.complete);
        EXPECT_EQ(chain.begin, text.size());
    }
}


class PatternSearchTable : public ::testing::TestWithParam<SearchCase> {};

// Each case as written, and group by group as the plain search and
// Boost.Regex find it.
TEST_P(PatternSearchTable, FindsEveryMatchLeftToRightAsTheReferencesDo) {
    const SearchCase& c = GetParam();
    const Pattern pattern(c.expression);
    ASSERT_TRUE(pattern.compiled());
    EXPECT_EQ(whole_matches(search_all(pattern, c.text)), c.expected);
    const PlainSearch plain(c.expression);
    ASSERT_TRUE(plain.compiled());
    expect_pattern_like_the_references(pattern, plain, c.expression, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternSearchTable,
    ::testing::Values(
        SearchCase{"non_overlapping", "aa", "aaaaa", {{0, 2}, {2, 2}}},
        SearchCase{"lazy_takes_the_shortest", "<(.*?)>", "<a><b>", {{0, 3}, {3, 3}}},
        SearchCase{"dot_crosses_cr_lf", "x.*?y", "x\r\n\r\ny x\ny", {{0, 6}, {7, 3}}},
        SearchCase{"no_match", "z", "abc", {}},
        SearchCase{"empty_text", "", "", {}},
        SearchCase{"zero_byte_is_a_byte", "a", std::string("a\0a", 3), {{0, 1}, {2, 1}}},
        SearchCase{"zero_byte_in_a_piece", std::string("(\0)", 3), std::string("a\0b\0", 4), {{1, 1}, {3, 1}}},
        SearchCase{"case_sensitive", "ab", "xAbaBab", {{5, 2}}},
        SearchCase{"high_bytes_are_plain_bytes", "\xD6\xD0", "\xB0\xD6\xD0\xD6", {{1, 2}}},
        // An escaped dot takes a dot only; the lazy repetition any byte.
        SearchCase{"escaped_special_bytes", R"(a\.(.*?)\))", "axb) a.b) a.)", {{5, 4}, {10, 3}}},
        // Empty matches: each moves the next search one byte on.
        SearchCase{"empty_expression_matches_everywhere", "", "ab", {{0, 0}, {1, 0}, {2, 0}}},
        SearchCase{"lazy_repetition_alone", "(.*?)", "ab", {{0, 0}, {1, 0}, {2, 0}}},
        SearchCase{"empty_first_piece", ".*?x", "axx", {{0, 2}, {2, 1}}},
        SearchCase{"empty_last_piece", "x.*?", "axx", {{1, 1}, {2, 1}}},
        // A piece is looked for after the end of the one before, never inside it.
        SearchCase{"overlapping_pieces", "ab.*?ba", "aba abba ababa", {{0, 8}, {9, 5}}},
        SearchCase{"next_piece_inside_the_one_before", "ab.*?b", "ab abb", {{0, 5}}},
        SearchCase{"repeated_pieces", "a.*?a.*?a", "aaaa aaa", {{0, 3}, {3, 4}}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Over any text the program's search gives exactly the plain search's
// records, which are Boost.Regex's.
TEST(PatternSearch, GivesWhatTheReferencesGiveOnRandomTexts) {
    const std::vector<std::string> expressions{
        "<a(.*?)b(.*?)cd(.*?)>", "x.*?y", "(a)b.*?(ba)", ".*?(b)", "(a.*?)", "a.*?a.*?a", "ab.*?ba",
        R"(a\.(.*?)\))", "((c)(.*?))d.*?.*?(>)"};
    const std::vector<std::string> tokens{"<a", "<", "a", "b", "c", "d",    "cd", ">",
                                          "x",  "y", ".", ")", "ab", "ba", "\r\n"};
    std::mt19937 random(20240611);
    for (const std::string& expression : expressions) {
        SCOPED_TRACE(expression);
        const Pattern pattern(expression);
        const PlainSearch plain(expression);
        ASSERT_TRUE(pattern.compiled());
        ASSERT_TRUE(plain.compiled());
        int texts_with_matches = 0;
        for (int round = 0; round < 1000; ++round) {
            const std::string text = random_text(random, tokens, 30);
            expect_pattern_like_the_references(pattern, plain, expression, text);
            if (HasFatalFailure()) {
                return;
            }
            texts_with_matches += plain.all_matches(text).empty() ? 0 : 1;
        }
        // The texts must give matches and miss them, or the comparison proves little.
        EXPECT_GT(texts_with_matches, 50);
        EXPECT_LT(texts_with_matches, 950);
    }
}

TEST(PatternSearch, RecordsEveryGroupWithOffsetsFromTheTextStart) {
    const char* const expression = "((a)(.*?))b(.*?)c";
    const Pattern pattern(expression);
    ASSERT_TRUE(pattern.compiled());
    const std::string text = "zabbc abc";
    const auto records = search_all(pattern, text);
    ASSERT_EQ(records.size(), 2u);

    ASSERT_EQ(records[0].groups.size(), 5u);
    const GroupSpan& whole = records[0].groups[0];
    EXPECT_EQ(std::make_tuple(whole.offset, whole.length, whole.matched), std::make_tuple(1, 4, true));
    EXPECT_EQ(group_text(records[0], text, 0), "abbc");
    EXPECT_EQ(group_text(records[0], text, 1), "a");
    EXPECT_EQ(group_text(records[0], text, 2), "a");
    // An empty group took part: it is matched, where it stands.
    const GroupSpan& empty = records[0].groups[3];
    EXPECT_EQ(std::make_tuple(empty.offset, empty.length, empty.matched), std::make_tuple(2, 0, true));
    EXPECT_EQ(group_text(records[0], text, 3), "");
    EXPECT_EQ(records[0].groups[4].offset, 3);
    EXPECT_EQ(group_text(records[0], text, 4), "b");

    // Offsets of a later match still count from the start of the whole text.
    EXPECT_EQ(records[1].groups[2].offset, 6);
    EXPECT_TRUE(records[1].groups[4].matched);
    EXPECT_EQ(records[1].groups[4].offset, 8);
    EXPECT_EQ(records[1].groups[4].length, 0);
    EXPECT_EQ(group_text(records[1], text, 0), "abc");

    expect_pattern_like_the_references(pattern, PlainSearch(expression), expression, text);
}

TEST(PatternSearch, GroupTextOutsideTheRecordIsEmpty) {
    const Pattern pattern("(b)");
    ASSERT_TRUE(pattern.compiled());
    const std::string text = "abc";
    const auto records = search_all(pattern, text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(group_text(records[0], text, 1), "b");
    EXPECT_EQ(group_text(records[0], text, 2), "");
    EXPECT_EQ(group_text(records[0], text, -1), "");
    // A text shorter than the searched one gives nothing it does not hold.
    EXPECT_EQ(group_text(records[0], "a", 1), "");
}

// A lazy group may run over far more bytes than PCRE2's default effort limit
// allows for: the limit grows with the text.
TEST(PatternSearch, LazyGroupRunsOverAWholeLongText) {
    const char* const expression = "<a(.*?)b>";
    const Pattern pattern(expression);
    const PlainSearch plain(expression);
    ASSERT_TRUE(pattern.compiled());
    const std::string filler(12'000'000, 'x');
    const std::string text = "<a" + filler + "b>";
    for (const auto& records : {search_all(pattern, text), plain.all_matches(text)}) {
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].groups[1].length, static_cast<int>(filler.size()));
    }
}

#ifdef __linux__  // where SparseText is
// A match that ends beyond 32-bit offsets cannot be recorded: the search ends
// there, and the records handed over before it stand.
TEST(PatternSearch, MatchEndingBeyond32BitOffsetsEndsTheSearchKeepingTheRecordsBefore) {
    constexpr auto kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // The second match ends at the last offset there is; the third begins
    // inside the offsets but ends beyond them.
    const SparseText sparse(kMaxOffset + 3, {{0, "ab"}, {kMaxOffset - 2, "ab"}, {kMaxOffset, "ab"}});
    if (!sparse.ready()) {
        GTEST_SKIP() << "no room to map a text of 2 GiB";
    }
    const Pattern pattern("a.*?b");
    ASSERT_TRUE(pattern.compiled());
    const Spans expected{{0, 2}, {static_cast<int>(kMaxOffset - 2), 2}};
    EXPECT_EQ(whole_matches(search_all(pattern, sparse.text())), expected);
    const PieceChain third = pattern.earliest_chain(sparse.text(), kMaxOffset - 1);
    EXPECT_TRUE(third.complete);
    EXPECT_EQ(third.begin, kMaxOffset);
}
#endif

struct ChainCase {
    const char* name;
    const char* expression;
    std::string text;
    std::size_t start;
    PieceChain expected;
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class EarliestChainTable : public ::testing::TestWithParam<ChainCase> {};

TEST_P(EarliestChainTable, FindsTheChainOrWhereOneMayStillBegin) {
    const ChainCase& c = GetParam();
    const Pattern pattern(c.expression);
    ASSERT_TRUE(pattern.compiled());
    const PieceChain chain = pattern.earliest_chain(c.text, c.start);
    EXPECT_EQ(std::make_tuple(chain.complete, chain.begin, chain.end),
              std::make_tuple(c.expected.complete, c.expected.begin, c.expected.end));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarliestChainTable,
    ::testing::Values(
        ChainCase{"complete", "ab.*?cd", "xxabyycdzzcd", 0, {true, 2, 8}},
        ChainCase{"one_piece", "abc", "abcabc", 1, {true, 3, 6}},
        ChainCase{"first_piece_where_it_first_occurs", "ab.*?cd", "abab", 0, {false, 0, 4}},
        ChainCase{"a_later_piece_missing", "ab.*?cd", "xxabyyc", 0, {false, 2, 7}},
        ChainCase{"first_piece_cut_by_the_end", "<span.*?>", "xx<sp", 0, {false, 2, 5}},
        ChainCase{"longest_cut_start_first", "aab.*?x", "zaa", 0, {false, 1, 3}},
        ChainCase{"no_start_of_the_first_piece", "ab.*?cd", "xxabyycd", 3, {false, 8, 8}},
        ChainCase{"next_piece_not_inside_the_one_before", "ab.*?b", "ab", 0, {false, 0, 2}},
        ChainCase{"next_piece_right_after", "ab.*?b", "abb", 0, {true, 0, 3}},
        ChainCase{"empty_first_piece_begins_at_start", ".*?x", "abx", 1, {true, 1, 3}},
        ChainCase{"start_beyond_the_text", "a", "a", 5, {false, 1, 1}},
        ChainCase{"empty_text", "a.*?b", "", 0, {false, 0, 0}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// What a reader of a text that arrives in parts relies on: a complete chain
// in a part is where the whole text's first match stands, and no match of the
// whole text begins before where an incomplete chain may begin.
TEST(EarliestChain, HoldsWhateverFollowsInTheText) {
    const std::vector<std::string> expressions{"<a(.*?)b(.*?)cd(.*?)>", "ab.*?ba", ".*?(b)", "a.*?a.*?a"};
    const std::vector<std::string> tokens{"<a", "<", "a", "b", "c", "d", "cd", ">", "x", "ab", "ba"};
    std::mt19937 random(31);
    for (const std::string& expression : expressions) {
        SCOPED_TRACE(expression);
        const Pattern pattern(expression);
        const PlainSearch plain(expression);
        ASSERT_TRUE(pattern.compiled());
        int complete = 0;
        int incomplete_with_a_later_match = 0;
        for (int round = 0; round < 3000; ++round) {
            const std::string text = random_text(random, tokens, 30);
            const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
            const PieceChain chain = pattern.earliest_chain(std::string_view(text).substr(0, cut), 0);
            const auto matches = plain.all_matches(text);
            SCOPED_TRACE(::testing::PrintToString(text) + " cut at " + std::to_string(cut));
            if (chain.complete) {
                ++complete;
                ASSERT_FALSE(matches.empty());
                EXPECT_EQ(std::make_pair(static_cast<std::size_t>(matches[0].groups[0].offset),
                                         static_cast<std::size_t>(matches[0].groups[0].offset +
                                                                  matches[0].groups[0].length)),
                          std::make_pair(chain.begin, chain.end));
            } else {
                EXPECT_LE(chain.begin, cut);
                if (!matches.empty()) {
                    ++incomplete_with_a_later_match;
                    EXPECT_GE(static_cast<std::size_t>(matches[0].groups[0].offset), chain.begin);
                }
            }
        }
        EXPECT_GT(complete, 50);
        EXPECT_GT(incomplete_with_a_later_match, 50);
    }
}

}  // namespace
}  // namespace tavrin::test
