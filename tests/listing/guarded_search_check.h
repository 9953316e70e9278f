#pragma once
// The searches that must give the same records: the program's Pattern,
// bounded by its literal pieces, against the plain PCRE2 search of the tests,
// and that one against the Boost.Regex search the program once made.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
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
