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

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextDeleter>;

}  // namespace

// The expression compiled anchored: it runs only over the stretch that a
// chain of its pieces bounds, from the chain's start.
struct Pattern::Compiled {
    Code anchored;
};

namespace {

void throw_if_out_of_memory(int code) {
    if (code == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
}

Code compile(std::string_view source, std::uint32_t options) {
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error,
                            &error_offset, nullptr));
    throw_if_out_of_memory(error);
    if (code) {
        // Without the just-in-time compiler (not on every platform) the
        // interpreter gives the same matches, only slower.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    }
    return code;
}

// The bytes that mean more than themselves in a piece unless escaped.
constexpr std::string_view kSpecialBytes = R"(\^$.|?*+()[]{})";
constexpr std::string_view kLazyRepetition = ".*?";

// The pieces of an expression of the form Pattern takes, escapes undone;
// false when the expression is not of that form.
bool split_into_pieces(std::string_view expression, std::vector<std::string>& pieces) {
    pieces.assign(1, std::string());
    int open_groups = 0;
    for (std::size_t at = 0; at < expression.size(); ++at) {
        const char c = expression[at];
        if (kSpecialBytes.find(c) == std::string_view::npos) {
            pieces.back() += c;
        } else if (c == '\\') {
            // Only an escaped special byte: "\d", "\1" or "\Q" mean more.
            if (at + 1 == expression.size() ||
                kSpecialBytes.find(expression[at + 1]) == std::string_view::npos) {
                return false;
            }
            pieces.back() += expression[++at];
        } else if (expression.substr(at).starts_with(kLazyRepetition)) {
            pieces.emplace_back();
            at += kLazyRepetition.size() - 1;
        } else if (c == '(') {
            // "(?" and "(*" would begin something other than a group; the
            // byte after is refused as it stands.
            ++open_groups;
        } else if (c == ')') {
            if (--open_groups < 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return open_groups == 0;
}

// PCRE2's own default; searches over longer texts get more (see effort_limit).
constexpr std::uint64_t kBaseEffort = 10'000'000;

// The effort one search may take: enough for lazy groups that run over every
// byte searched, a few steps a byte.
std::uint32_t effort_limit(std::size_t searched_bytes) {
    const std::uint64_t limit = kBaseEffort + std::uint64_t{8} * searched_bytes;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(limit, std::numeric_limits<std::uint32_t>::max()));
}

constexpr auto kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Anchored searches over stretches of one text, each reporting its groups as
// a record whose offsets count from the start of the text.
class Searcher {
public:
    Searcher(const pcre2_code* code, std::string_view text)
        : code_(code),
          text_(text),
          data_(pcre2_match_data_create_from_pattern(code, nullptr)),
          context_(pcre2_match_context_create(nullptr)) {
        if (!data_ || !context_) {
            throw std::bad_alloc();
        }
        std::uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        std::size_t jit_size = 0;
        jit_ = pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jit_size) == 0 && jit_size > 0;
        record_.groups.resize(std::size_t{groups} + 1);
    }

    // Matches text_[begin, end) from `begin`. False when the search failed
    // or the match cannot be recorded.
    bool search(std::size_t begin, std::size_t end) {
        pcre2_set_match_limit(context_.get(), effort_limit(end - begin));
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text_.data() + begin);
        // The compiled code's own entry skips the checks pcre2_match makes
        // of a subject it is handed for the first time.
        const int result =
            jit_ ? pcre2_jit_match(code_, subject, end - begin, 0, 0, data_.get(), context_.get())
                 : pcre2_match(code_, subject, end - begin, 0, 0, data_.get(), context_.get());
        throw_if_out_of_memory(result);
        if (result <= 0) {
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        // Offsets are 32-bit; a match that ends beyond them cannot be recorded.
        if (begin + ovector[1] > kMaxOffset) {
            return false;
        }
        for (std::size_t index = 0; index < record_.groups.size(); ++index) {
            GroupSpan& span = record_.groups[index];
            const PCRE2_SIZE first = ovector[2 * index];
            const PCRE2_SIZE last = ovector[2 * index + 1];
            span = GroupSpan{};
            if (static_cast<int>(index) < result && first != PCRE2_UNSET) {
                span.offset = static_cast<std::int32_t>(begin + first);
                span.length = static_cast<std::int32_t>(last - first);
                span.matched = true;
            }
        }
        return true;
    }

    const MatchRecord& record() const { return record_; }
    std::size_t match_end() const {
        const GroupSpan& whole = record_.groups[0];
        return static_cast<std::size_t>(whole.offset) + static_cast<std::size_t>(whole.length);
    }
    bool match_empty() const { return record_.groups[0].length == 0; }

private:
    const pcre2_code* code_;
    std::string_view text_;
    MatchData data_;
    MatchContext context_;
    MatchRecord record_;
    bool jit_ = false;  // the expression was compiled to machine code
};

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

}  // namespace

Pattern::Pattern(std::string_view expression) {
    if (!split_into_pieces(expression, pieces_)) {
        pieces_.clear();
        return;
    }
    // "." takes line breaks too. (The form holds no "^" or "$", so how lines
    // end does not matter.)
    constexpr std::uint32_t kOptions = PCRE2_DOTALL | PCRE2_ANCHORED;
    auto compiled = std::make_unique<Compiled>();
    compiled->anchored = compile(expression, kOptions);
    if (!compiled->anchored) {
        pieces_.clear();
        return;
    }
    compiled_ = std::move(compiled);
}

Pattern::~Pattern() = default;

PieceChain Pattern::earliest_chain(std::string_view text, std::size_t start) const {
    start = std::min(start, text.size());
    PieceChain chain{false, text.size(), text.size()};
    if (!compiled_) {
        return chain;
    }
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
        position = found + pieces_[index].size();
    }
    chain.complete = true;
    chain.end = position;
    return chain;
}

void Pattern::for_each_match(std::string_view text,
                             const std::function<void(const MatchRecord&)>& take) const {
    const std::size_t length = text.size();
    if (length == 0 || !compiled_) {
        return;
    }
    Searcher searcher(compiled_->anchored.get(), text);
    std::size_t start = 0;
    while (start <= length) {
        // The chain exists, so the expression matches its stretch; it fails
        // there only on an error.
        const PieceChain chain = earliest_chain(text, start);
        if (!chain.complete || !searcher.search(chain.begin, chain.end)) {
            return;
        }
        take(searcher.record());
        // An empty match would be found again at the same place.
        start = searcher.match_empty() ? searcher.match_end() + 1 : searcher.match_end();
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
