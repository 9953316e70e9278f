#pragma once
// Two searches that must give the same records: the search bounded by literal
// pieces against the search without them, and the program's search against
// the Boost.Regex search it replaced.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "boost_reference_search.h"
#include "listing/pattern.h"

namespace tavrin::test {

// Every match of `pattern` over `text`, as `Pattern::for_each_match` finds them.
inline std::vector<MatchRecord> search_all(const Pattern& pattern, std::string_view text,
                                           const std::vector<std::string>& pieces = {}) {
    std::vector<MatchRecord> records;
    pattern.for_each_match(text, pieces,
                           [&records](const MatchRecord& record) { records.push_back(record); });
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

inline void expect_guard_changes_nothing(const Pattern& pattern, std::string_view text,
                                         const std::vector<std::string>& pieces) {
    expect_same_records(search_all(pattern, text, pieces), search_all(pattern, text), text);
}

// `pattern` must have been compiled from `pattern_text`.
inline void expect_boost_matches(const Pattern& pattern, std::string_view pattern_text,
                                 std::string_view text) {
    expect_same_records(search_all(pattern, text), boost_search_all(pattern_text, text), text);
}

}  // namespace tavrin::test
