#pragma once
// The plain search that the program's Pattern is held against: every match of
// any Perl expression over a text, found by PCRE2 from each start in turn,
// with no literal pieces to guide it. Its time can grow with the square of
// the text; it is the reference, not the program's way.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "listing/pattern.h"

namespace tavrin::test {

class PlainSearch {
public:
    // Perl syntax over bytes: "." takes every byte, "^" and "$" also match at
    // CR, LF and CR LF. `compiled` is false when PCRE2 refuses the expression.
    explicit PlainSearch(std::string_view expression);
    ~PlainSearch();
    PlainSearch(const PlainSearch&) = delete;
    PlainSearch& operator=(const PlainSearch&) = delete;

    bool compiled() const { return code_ != nullptr; }

    // Every non-overlapping match from left to right. Each search begins
    // where the last match ended (a byte further after an empty one) and sees
    // that place as the start of the text: "^" and "\A" match there, a
    // look-behind sees nothing before it. An empty text has no match. An error
    // (the effort limit, which grows with the text searched as the program's
    // does) or a match ending beyond 32-bit offsets ends the search, the
    // records before it kept.
    void for_each_match(std::string_view text, const std::function<void(const MatchRecord&)>& take) const;
    std::vector<MatchRecord> all_matches(std::string_view text) const;

private:
    struct Code;
    std::unique_ptr<Code> code_;
};

}  // namespace tavrin::test
