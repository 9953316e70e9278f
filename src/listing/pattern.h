#pragma once
// The search for one kind of regular expression: literal pieces joined by
// lazy repetitions ".*?", parentheses making groups, over bytes ("." takes
// every byte). Such an expression never needs to backtrack: a plain literal
// search finds where each match stands and where each of its groups begins
// and ends, so a search over a broken page stays linear. PCRE2 compiles the
// expression, so that only what it takes is taken.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The earliest chain of a pattern's pieces from a start in a text: the first
// piece where it first occurs, then each next piece where it first occurs
// after the end of the one before.
struct PieceChain {
    bool complete = false;  // every piece was found
    // Complete: where the first piece begins; the match is [begin, end).
    // Not complete: no match begins before `begin` however the text goes on:
    // it is where the first piece was found, or where the text ends in a
    // start of it, or the end of the text.
    std::size_t begin = 0;
    std::size_t end = 0;  // where the last piece ends; the end of the text when not complete
};

class Pattern {
public:
    // Takes an expression of literal pieces joined by ".*?" (the lazy
    // repetition of any byte), with parentheses around any part of it making
    // groups: kLessonPattern (listing/lesson_pattern.h) is one. Inside a
    // piece every byte stands for itself but \ ^ $ . | ? * + ( ) [ ] { },
    // which stand for themselves only after a backslash ("\." is a dot).
    //
    // Any other expression is refused, as is one PCRE2 does not compile:
    // `compiled` is false, there are no pieces and nothing matches. (Another
    // expression would need the search this pattern saves: its matches could
    // not be found by its literal text.)
    explicit Pattern(std::string_view expression);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool compiled() const { return compiled_; }

    // The literal pieces, as the text they match (escapes undone), in the
    // order every match holds them. Some may be empty ("a.*?.*?b").
    const std::vector<std::string>& pieces() const { return pieces_; }

    // The earliest chain of pieces at or after `start` (the end of the text
    // when beyond it). A complete chain is where the leftmost match from
    // `start` stands, whatever follows in the text: the match begins with the
    // first piece's first occurrence and ends where the chain ends. So a text
    // read as it arrives can be searched up to the last complete chain, and
    // needs to keep only the text from the `begin` of a chain not complete.
    PieceChain earliest_chain(std::string_view text, std::size_t start) const;

    // Hands every non-overlapping match from left to right to `take`, the
    // record reused for the next match; offsets count from the start of
    // `text`. An empty match moves the next search one byte on; an empty text
    // has no match. Each match is a complete chain, and the places of its
    // pieces are those of the groups: a lazy repetition takes the bytes up to
    // the next piece's first occurrence, as a backtracking matcher's first
    // try does, and that try never fails once the chain is complete. A match
    // that ends beyond 32-bit offsets ends the search; the records handed
    // over before stand. Any thread.
    void for_each_match(std::string_view text, const std::function<void(const MatchRecord&)>& take) const;

private:
    // Where a group's bound stands: `offset` bytes into piece `piece`.
    struct PiecePlace {
        std::size_t piece = 0;
        std::size_t offset = 0;
    };
    struct GroupBounds {
        PiecePlace begin;
        PiecePlace end;
    };

    bool split(std::string_view expression);
    // The earliest chain from `start`, each piece's place in `places`.
    PieceChain chain_from(std::string_view text, std::size_t start, std::vector<std::size_t>& places) const;

    std::vector<std::string> pieces_;
    std::vector<GroupBounds> groups_;  // in the order of their opening parentheses
    bool compiled_ = false;
};

// The text of group `index` (0 for the whole match), as a view into the text
// that was searched; empty when the group did not take part or is empty.
std::string_view match_group_view(const MatchRecord& record, std::string_view searched_text, int index);

}  // namespace tavrin
