#pragma once
// The search the program made with Boost.Regex before it moved to PCRE2, kept
// as the reference that the PCRE2 search is compared with.

#include <boost/regex.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "listing/pattern.h"

namespace tavrin::test {

inline std::vector<MatchRecord> boost_search_all(std::string_view pattern_text, std::string_view text) {
    const boost::regex expression(pattern_text.begin(), pattern_text.end(), boost::regex_constants::normal);
    std::vector<MatchRecord> records;
    const std::string buffer(text);
    const char* const base = buffer.data();
    const char* const end = base + buffer.size();
    boost::cmatch match;
    std::size_t start = 0;
    while (!buffer.empty() && start <= buffer.size()) {
        bool found = false;
        try {
            found = boost::regex_search(base + start, end, match, expression, boost::match_default);
        } catch (const std::runtime_error&) {
            break;  // Boost's limit on the effort of one search
        }
        if (!found) {
            break;
        }
        MatchRecord record;
        for (std::size_t index = 0; index < match.size(); ++index) {
            GroupSpan span;
            if (match[index].matched) {
                span.offset = static_cast<std::int32_t>(match[index].first - base);
                span.length = static_cast<std::int32_t>(match[index].second - match[index].first);
                span.matched = true;
            }
            record.groups.push_back(span);
        }
        records.push_back(record);
        const auto match_end = static_cast<std::size_t>(match[0].second - base);
        start = match[0].length() == 0 ? match_end + 1 : match_end;
    }
    return records;
}

}  // namespace tavrin::test
