#pragma once
// The searches that must give the same records: the program's Pattern,
// bounded by its literal pieces, against the plain PCRE2 search of the tests,
// and that one against the Boost.Regex search the program once made.

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "boost_reference_search.h"
#include "listing/pattern.h"
#include "support/plain_search/plain_search.h"

namespace tavrin::test {

// Every match of `pattern` over `text`, as `Pattern::for_each_match` finds them.
inline std::vector<MatchRecord> search_all(const Pattern& pattern, std::string_view text) {
    std::vector<MatchRecord> records;
    pattern.for_each_match(text, [&records](const MatchRecord& record) { records.push_back(record); });
    return records;
}

using Spans = std::vector<std::pair<int, int>>;  // offset, length of each whole match

inline Spans whole_matches(const std::vector<MatchRecord>& records) {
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

// One expression over one text, and the whole matches it must give.
struct SearchCase {
    const char* name;
    std::string expression;
    std::string text;
    Spans expected;
};

inline void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// A text of up to `most` tokens, each picked at random.
inline std::string random_text(std::mt19937& random, const std::vector<std::string>& tokens, int most) {
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::string text;
    for (int n = std::uniform_int_distribution<int>(0, most)(random); n > 0; --n) {
        text += tokens[pick(random)];
    }
    return text;
}

inline std::string group_text(const MatchRecord& record, std::string_view searched_text, int index) {
    return std::string(match_group_view(record, searched_text, index));
}

inline void expect_same_records(const std::vector<MatchRecord>& got, const std::vector<MatchRecord>& expected,
                                std::string_view text) {
    ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(text);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].groups.size(), expected[i].groups.size());
        for (std::size_t group = 0; group < got[i].groups.size(); ++group) {
            const GroupSpan& with = got[i].groups[group];
            const GroupSpan& without = expected[i].groups[group];
            ASSERT_EQ(std::tie(with.offset, with.length, with.matched),
                      std::tie(without.offset, without.length, without.matched))
                << "match " << i << ", group " << group << " of " << ::testing::PrintToString(text);
        }
    }
}

// The plain search gives what Boost.Regex gave; `plain` must have been
// compiled from `expression`.
inline void expect_plain_search_like_boost(const PlainSearch& plain, std::string_view expression,
                                           std::string_view text) {
    expect_same_records(plain.all_matches(text), boost_search_all(expression, text), text);
}

// The program's search gives what both references give; `pattern` and
// `plain` must have been compiled from `expression`.
inline void expect_pattern_like_the_references(const Pattern& pattern, const PlainSearch& plain,
                                               std::string_view expression, std::string_view text) {
    expect_plain_search_like_boost(plain, expression, text);
    expect_same_records(search_all(pattern, text), plain.all_matches(text), text);
}

}  // namespace tavrin::test
