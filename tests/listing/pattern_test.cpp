#include "listing/pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "guarded_search_check.h"

namespace tavrin::test {
namespace {

using Spans = std::vector<std::pair<int, int>>;  // offset, length of each whole match

Spans whole_matches(const std::vector<MatchRecord>& records) {
    Spans spans;
    for (const MatchRecord& record : records) {
        EXPECT_FALSE(record.groups.empty());
        if (!record.groups.empty()) {
            EXPECT_TRUE(record.groups[0].matched);
            spans.emplace_back(record.groups[0].offset, record.groups[0].length);
        }
    }
    return spans;
}

struct SearchCase {
    const char* name;
    const char* pattern;
    std::string text;
    Spans expected;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class PatternSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PatternSearchTable, FindsEveryMatchLeftToRight) {
    const SearchCase& c = GetParam();
    const Pattern pattern(c.pattern);
    ASSERT_TRUE(pattern.compiled());
    EXPECT_EQ(whole_matches(search_all(pattern, c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternSearchTable,
    ::testing::Values(SearchCase{"left_to_right", "a+", "baaca", {{1, 2}, {4, 1}}},
                      SearchCase{"non_overlapping", "aa", "aaaaa", {{0, 2}, {2, 2}}},
                      SearchCase{"lazy_takes_the_shortest", "<(.*?)>", "<a><b>", {{0, 3}, {3, 3}}},
                      SearchCase{"dot_crosses_cr_lf", "x.*?y", "x\r\n\r\ny x\ny", {{0, 6}, {7, 3}}},
                      SearchCase{"dot_is_one_byte", "a..c", "a\r\nc", {{0, 4}}},
                      // Without the previous byte in view, each search's start is the start
                      // of the text: "^" and "\A" match there again.
                      SearchCase{"caret_at_each_start", "^x", "xx", {{0, 1}, {1, 1}}},
                      SearchCase{"text_start_at_each_start", "\\Ax", "xxax", {{0, 1}, {1, 1}}},
                      SearchCase{"lookbehind_blind_before_start", "(?<!x)y", "xyy", {{2, 1}}},
                      SearchCase{"empty_match_moves_on", "x*", "axx", {{0, 0}, {1, 2}, {3, 0}}},
                      SearchCase{"empty_lookahead_matches", "(?=b)", "abab", {{1, 0}, {3, 0}}},
                      SearchCase{"no_match", "z", "abc", {}}, SearchCase{"empty_text", "x*", "", {}},
                      SearchCase{"zero_byte_is_a_byte", "a", std::string("a\0a", 3), {{0, 1}, {2, 1}}},
                      SearchCase{"case_sensitive", "ab", "xAbaBab", {{5, 2}}},
                      SearchCase{"high_bytes_are_plain_bytes", "\xD6\xD0", "\xB0\xD6\xD0\xD6", {{1, 2}}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Every table case again, compared with Boost.Regex group by group.
TEST_P(PatternSearchTable, GivesWhatBoostRegexGave) {
    const SearchCase& c = GetParam();
    const Pattern pattern(c.pattern);
    ASSERT_TRUE(pattern.compiled());
    expect_same_records(search_all(pattern, c.text), boost_search_all(c.pattern, c.text), c.text);
}

TEST(PatternSearch, GivesWhatBoostRegexGaveOnRandomTexts) {
    const std::vector<const char*> patterns{
        "<a(.*?)b(.*?)cd(.*?)>", "a+", "(a)(x)?(b*)c", "x.*?y", "^a|b$", "(?<!a)b", "[^<]*>",
        "(a|ab)(c|bcd)"};
    const std::vector<std::string> tokens{"<a", "<", "a", "b",    "c",  "d", "cd",
                                          ">",  "x", "y", "\r\n", "\n", "\r"};
    std::mt19937 random(15);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(0, 30);
    for (const char* pattern_text : patterns) {
        SCOPED_TRACE(pattern_text);
        const Pattern pattern(pattern_text);
        ASSERT_TRUE(pattern.compiled());
        for (int round = 0; round < 500; ++round) {
            std::string text;
            for (int n = length(random); n > 0; --n) {
                text += tokens[pick(random)];
            }
            expect_boost_matches(pattern, pattern_text, text);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(PatternSearch, RecordsEveryGroupWithOffsetsFromTheTextStart) {
    const Pattern pattern("(a)(x)?(b*)c");
    ASSERT_TRUE(pattern.compiled());
    const std::string text = "zabbc ac";
    const auto records = search_all(pattern, text);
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

TEST(PatternCompile, AnExpressionThatDoesNotCompileFindsNothing) {
    for (const char* broken : {"a(", "(", "[a-", "a{2,1}", "*x"}) {
        SCOPED_TRACE(broken);
        const Pattern pattern(broken);
        EXPECT_FALSE(pattern.compiled());
        EXPECT_TRUE(search_all(pattern, "caab a(").empty());
        EXPECT_TRUE(search_all(pattern, "caab a(", {"a"}).empty());
    }
}

TEST(PatternSearch, ErrorDuringASearchKeepsTheRecordsFoundBefore) {
    // The first search finds "x"; the second runs into nested repeats over a
    // long run of "a" that never reaches the end of a line, which backtrack
    // without end until the effort limit stops them.
    const Pattern pattern("x|(a+)+$");
    ASSERT_TRUE(pattern.compiled());
    const std::string text = "x" + std::string(40, 'a') + "b";
    EXPECT_EQ(whole_matches(search_all(pattern, text)), (Spans{{0, 1}}));
    EXPECT_EQ(whole_matches(boost_search_all("x|(a+)+$", text)), (Spans{{0, 1}}));
}

// A lazy group may run over far more bytes than PCRE2's default effort limit
// allows for: the limit grows with the text.
TEST(PatternSearch, LazyGroupRunsOverAWholeLongText) {
    const Pattern pattern("<a(.*?)b>");
    ASSERT_TRUE(pattern.compiled());
    const std::string filler(12'000'000, 'x');
    const std::string text = "<a" + filler + "b>";
    for (const std::vector<std::string>& pieces :
         {std::vector<std::string>{}, std::vector<std::string>{"<a", "b>"}}) {
        const auto records = search_all(pattern, text, pieces);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].groups[1].length, static_cast<int>(filler.size()));
    }
}

// The guard only skips searches that cannot succeed: over any text, the
// records with the pieces are exactly those without them.
TEST(PatternSearchGuard, GivesExactlyTheUnguardedMatchesOnRandomTexts) {
    const Pattern pattern("<a(.*?)b(.*?)cd(.*?)>");
    ASSERT_TRUE(pattern.compiled());
    const std::vector<std::string> pieces{"<a", "b", "cd", ">"};
    const std::vector<std::string> tokens{"<a", "<", "a", "b", "c", "d", "cd", ">", "x", "\r\n"};

    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(0, 30);
    int texts_with_matches = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += tokens[pick(random)];
        }
        expect_guard_changes_nothing(pattern, text, pieces);
        if (HasFatalFailure()) {
            return;
        }
        texts_with_matches += search_all(pattern, text).empty() ? 0 : 1;
    }
    // The texts must exercise both roads, or the comparison proves little.
    EXPECT_GT(texts_with_matches, 200);
    EXPECT_LT(texts_with_matches, 1800);
}

TEST(PatternSearchGuard, StopsWhenThePiecesDoNotFollowInOrder) {
    const Pattern pattern("a.*?b");
    ASSERT_TRUE(pattern.compiled());
    // A wrong piece list is the caller's fault; it shows that the guard, not
    // the expression, decides whether a search is made.
    EXPECT_TRUE(search_all(pattern, "a b", {"b", "a"}).empty());
    EXPECT_EQ(whole_matches(search_all(pattern, "a b a", {"a", "b"})), (Spans{{0, 3}}));
    // A piece must start after the end of the one before, not inside it.
    EXPECT_TRUE(search_all(pattern, "ab", {"ab", "b"}).empty());
}

}  // namespace
}  // namespace tavrin::test
