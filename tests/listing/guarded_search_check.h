#pragma once
// Two searches that must give the same records: the search bounded by literal
// pieces against the search without them, and the program's search against
// the Boost.Regex search it replaced.

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>
#include <vector>

#include "boost_reference_search.h"
#include "listing/pattern.h"

namespace tavrin {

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

inline void expect_guard_changes_nothing(const PatternObject& pattern, std::string_view text,
                                         const std::vector<std::string_view>& pieces) {
    expect_same_records(pattern_search_all(pattern, text, pieces), pattern_search_all(pattern, text), text);
}

// `pattern` must have been compiled from `pattern_text`, case-sensitive.
inline void expect_boost_matches(const PatternObject& pattern, std::string_view pattern_text,
                                 std::string_view text) {
    expect_same_records(pattern_search_all(pattern, text), test::boost_search_all(pattern_text, text), text);
}

}  // namespace tavrin
