#include "listing/pattern.h"

#include "listing/literal_search.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace tavrin {

namespace {

// Whether PCRE2 compiles `expression` as the search reads it: over bytes,
// "." taking line breaks too.
bool pcre2_takes(std::string_view expression) {
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     PCRE2_DOTALL, &error, &error_offset, nullptr);
    if (error == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
    pcre2_code_free(code);
    return code != nullptr;
}

// The bytes that mean more than themselves in a piece unless escaped.
constexpr std::string_view kSpecialBytes = R"(\^$.|?*+()[]{})";
constexpr std::string_view kLazyRepetition = ".*?";

}  // namespace

// The pieces of an expression of the form Pattern takes, escapes undone, and
// where each group opens and closes among them; false when the expression is
// not of that form.
bool Pattern::split(std::string_view expression) {
    pieces_.assign(1, std::string());
    groups_.clear();
    std::vector<std::size_t> open;  // groups not closed yet, innermost last
    const auto here = [this] {
        return PiecePlace{pieces_.size() - 1, pieces_.back().size()};
    };
    for (std::size_t at = 0; at < expression.size(); ++at) {
        const char c = expression[at];
        if (kSpecialBytes.find(c) == std::string_view::npos) {
            pieces_.back() += c;
        } else if (c == '\\') {
            // Only an escaped special byte: "\d", "\1" or "\Q" mean more.
            if (at + 1 == expression.size() ||
                kSpecialBytes.find(expression[at + 1]) == std::string_view::npos) {
                return false;
            }
            pieces_.back() += expression[++at];
        } else if (expression.substr(at).starts_with(kLazyRepetition)) {
            pieces_.emplace_back();
            at += kLazyRepetition.size() - 1;
        } else if (c == '(') {
            // "(?" and "(*" would begin something other than a group; the
            // byte after is refused as it stands.
            open.push_back(groups_.size());
            groups_.push_back(GroupBounds{here(), {}});
        } else if (c == ')') {
            if (open.empty()) {
                return false;
            }
            groups_[open.back()].end = here();
            open.pop_back();
        } else {
            return false;
        }
    }
    return open.empty();
}

Pattern::Pattern(std::string_view expression) {
    if (!split(expression) || !pcre2_takes(expression)) {
        pieces_.clear();
        groups_.clear();
        return;
    }
    compiled_ = true;
}

Pattern::~Pattern() = default;

namespace {

// Where the text from `start` on ends in a start of `piece` (the piece cut
// off by the end of the text); the end of the text when it does not.
std::size_t cut_piece_start(std::string_view text, std::size_t start, std::string_view piece) {
    const std::size_t longest = std::min(text.size() - start, piece.empty() ? 0 : piece.size() - 1);
    for (std::size_t at = text.size() - longest; at < text.size(); ++at) {
        if (piece.starts_with(text.substr(at))) {
            return at;
        }
    }
    return text.size();
}

constexpr auto kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

PieceChain Pattern::chain_from(std::string_view text, std::size_t start,
                               std::vector<std::size_t>& places) const {
    start = std::min(start, text.size());
    PieceChain chain{false, text.size(), text.size()};
    if (!compiled_) {
        return chain;
    }
    places.resize(pieces_.size());
    std::size_t position = start;
    for (std::size_t index = 0; index < pieces_.size(); ++index) {
        const std::size_t found = find_literal(text, pieces_[index], position);
        if (found == std::string_view::npos) {
            if (index == 0) {
                chain.begin = cut_piece_start(text, start, pieces_[0]);
            }
            return chain;
        }
        if (index == 0) {
            chain.begin = found;
        }
        places[index] = found;
        position = found + pieces_[index].size();
    }
    chain.complete = true;
    chain.end = position;
    return chain;
}

PieceChain Pattern::earliest_chain(std::string_view text, std::size_t start) const {
    std::vector<std::size_t> places;
    return chain_from(text, start, places);
}

void Pattern::for_each_match(std::string_view text,
                             const std::function<void(const MatchRecord&)>& take) const {
    const std::size_t length = text.size();
    if (length == 0 || !compiled_) {
        return;
    }
    MatchRecord record;
    record.groups.resize(groups_.size() + 1);
    std::vector<std::size_t> places;
    const auto span = [&places](PiecePlace begin, PiecePlace end) {
        const std::size_t first = places[begin.piece] + begin.offset;
        const std::size_t last = places[end.piece] + end.offset;
        return GroupSpan{static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first), true};
    };
    std::size_t start = 0;
    while (start <= length) {
        const PieceChain chain = chain_from(text, start, places);
        // Offsets are 32-bit; a match that ends beyond them cannot be recorded.
        if (!chain.complete || chain.end > kMaxOffset) {
            return;
        }
        record.groups[0] = GroupSpan{static_cast<std::int32_t>(chain.begin),
                                     static_cast<std::int32_t>(chain.end - chain.begin), true};
        for (std::size_t group = 0; group < groups_.size(); ++group) {
            record.groups[group + 1] = span(groups_[group].begin, groups_[group].end);
        }
        take(record);
        // An empty match would be found again at the same place.
        start = chain.end == chain.begin ? chain.end + 1 : chain.end;
    }
}

std::string_view match_group_view(const MatchRecord& record, std::string_view searched_text, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= record.groups.size()) {
        return {};
    }
    const GroupSpan& span = record.groups[static_cast<std::size_t>(index)];
    if (!span.matched || span.length <= 0 || span.offset < 0) {
        return {};
    }
    // A text other than the searched one may be shorter: cut at its end.
    const auto offset = static_cast<std::size_t>(span.offset);
    if (offset >= searched_text.size()) {
        return {};
    }
    return searched_text.substr(offset, static_cast<std::size_t>(span.length));
}

}  // namespace tavrin
