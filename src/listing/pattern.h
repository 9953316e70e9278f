#pragma once
// Regular expressions on PCRE2 with its just-in-time compiler: Perl syntax
// over bytes, "." taking every byte, line breaks included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Where one group of a match stands in the searched text.
struct GroupSpan {
    std::int32_t offset = 0;  // bytes from the start of the searched text
    std::int32_t length = 0;
    bool matched = false;  // whether the group took part in the match
};

// One search result: index 0 is the whole match, then one entry per group.
// It holds no text; texts are cut out of the searched text when needed.
struct MatchRecord {
    std::vector<GroupSpan> groups;
};

class Pattern {
public:
    // Compiles `expression` (Perl syntax, "." taking every byte, "^" and "$"
    // also at line breaks). Check `compiled`: an expression that does not
    // compile finds nothing.
    explicit Pattern(std::string_view expression);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool compiled() const { return compiled_ != nullptr; }

    struct Compiled;  // the expression as PCRE2 holds it

    // Hands every non-overlapping match from left to right to `take`, each
    // search treating its start as the start of the text; the record is
    // reused for the next match. An error during a search (above all the
    // limit on the effort of one search, which grows with the length
    // searched, so that only an expression that backtracks without end
    // reaches it) ends the search; an empty match moves the next search one
    // byte on. Any thread.
    //
    // `pieces`, when given, describe the expression: literal pieces joined by
    // lazy repetitions of "." (which takes every byte) and nothing else, so
    // that every match begins with the first piece, holds the others in this
    // order, each after the end of the one before, and ends with the last.
    // The leftmost match from a start then begins at the first occurrence of
    // the first piece and ends where the earliest chain of the others after
    // it ends. The search finds the pieces with a plain literal search and
    // runs the expression, anchored, over that stretch alone; the expression
    // still decides each match. Where the pieces do not all follow, nothing
    // later can match either and the search ends. This keeps a search over a
    // broken page linear; the matches are exactly those of the search without
    // pieces.
    void for_each_match(std::string_view text, const std::vector<std::string>& pieces,
                        const std::function<void(const MatchRecord&)>& take) const;

private:
    std::unique_ptr<Compiled> compiled_;
};

// The text of group `index` (0 for the whole match), as a view into the text
// that was searched; empty when the group did not take part or is empty.
std::string_view match_group_view(const MatchRecord& record, std::string_view searched_text, int index);

}  // namespace tavrin
