#pragma once
// Regular-expression operations on PCRE2 with its just-in-time compiler (Perl
// syntax, bytes).

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "text/values.h"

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

// A compiled expression over single-byte characters, created empty.
class PatternObject {
public:
    PatternObject();
    ~PatternObject();
    PatternObject(const PatternObject&) = delete;
    PatternObject& operator=(const PatternObject&) = delete;

    struct Compiled;
    // Null until a pattern has compiled.
    const Compiled* compiled() const { return compiled_.get(); }
    void replace(std::unique_ptr<Compiled> compiled);

private:
    std::unique_ptr<Compiled> compiled_;
};

std::unique_ptr<PatternObject> pattern_create();
void pattern_release(std::unique_ptr<PatternObject>& pattern);

// Compiles `pattern_text` (Perl syntax, "." taking every byte, "^" and "$" at
// line breaks; caseless when not case-sensitive). A pattern that fails to
// compile leaves the object with what it held before.
bool pattern_compile(PatternObject& pattern, std::string_view pattern_text, bool case_sensitive = true);

// Every non-overlapping match from left to right. Each search treats its start
// as the start of the text; "." matches every byte, line breaks included. An
// error during a search (above all the limit on the effort of one search, which
// grows with the length searched, so that only a pattern that backtracks without
// end reaches it) ends the search with the records found so far; an empty match
// moves the next search one byte on.
//
// `pieces`, when given, describe the pattern: literal pieces joined by lazy
// repetitions of "." (which takes every byte) and nothing else, so that every
// match begins with the first piece, holds the others in this order, each after
// the end of the one before, and ends with the last. The leftmost match from a
// start then begins at the first occurrence of the first piece and ends where
// the earliest chain of the others after it ends. The search finds the pieces
// with a plain literal search and runs the expression, anchored, over that
// stretch alone; the expression still decides each match. Where the pieces do
// not all follow, nothing later can match either and the search ends. This
// keeps a search over a broken page linear; the matches are exactly those of
// the search without pieces.
std::vector<MatchRecord> pattern_search_all(const PatternObject& pattern, std::string_view text,
                                            const std::vector<std::string_view>& pieces = {});

// The same search, handing each record to `take` as it is found instead of
// keeping them all. The record is reused for the next match.
void pattern_for_each_match(const PatternObject& pattern, std::string_view text,
                            const std::vector<std::string_view>& pieces,
                            const std::function<void(const MatchRecord&)>& take);

// The text of group `index` (0 for the whole match), cut out of the text that
// was searched; the empty text when the group did not take part or is empty.
Text match_group_text(const MatchRecord& record, std::string_view searched_text, int index);
// The same, as a view into `searched_text`.
std::string_view match_group_view(const MatchRecord& record, std::string_view searched_text, int index);

void match_release(MatchRecord& record);

}  // namespace tavrin
