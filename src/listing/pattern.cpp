#include "listing/pattern.h"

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

// The expression compiled twice: as written, for searches, and anchored, for
// the stretches that literal pieces have bounded (the just-in-time code
// cannot be anchored at match time).
struct Pattern::Compiled {
    Code searching;
    Code anchored;
};

namespace {

void throw_if_out_of_memory(int code) {
    if (code == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
}

struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

Code compile(std::string_view source, std::uint32_t options) {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
        pcre2_compile_context_create(nullptr));
    if (!context) {
        throw std::bad_alloc();
    }
    // CR, LF and CR LF end a line for "^" and "$", as they did for Boost.Regex
    // (which also took a form feed).
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error,
                            &error_offset, context.get()));
    throw_if_out_of_memory(error);
    if (code) {
        // Without the just-in-time compiler (not on every platform) the
        // interpreter gives the same matches, only slower.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    }
    return code;
}

// PCRE2's own default; searches over longer texts get more (see effort_limit).
constexpr std::uint64_t kBaseEffort = 10'000'000;

// The effort one search may take: enough for lazy groups that run over every
// byte searched, a few steps a byte, while a pattern that backtracks without
// end still gives up.
std::uint32_t effort_limit(std::size_t searched_bytes) {
    const std::uint64_t limit = kBaseEffort + std::uint64_t{8} * searched_bytes;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(limit, std::numeric_limits<std::uint32_t>::max()));
}

constexpr auto kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// One search after another over one text, each reporting its groups as a
// record whose offsets count from the start of the text.
class Searcher {
public:
    Searcher(const Pattern::Compiled& compiled, std::string_view text)
        : compiled_(compiled),
          text_(text),
          data_(pcre2_match_data_create_from_pattern(compiled.searching.get(), nullptr)),
          context_(pcre2_match_context_create(nullptr)) {
        if (!data_ || !context_) {
            throw std::bad_alloc();
        }
        std::uint32_t groups = 0;
        pcre2_pattern_info(compiled.searching.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
        record_.groups.resize(std::size_t{groups} + 1);
    }

    // Searches text_[start, end), `start` seen as the start of the text. False
    // when nothing matched or the search failed.
    bool search(std::size_t start, std::size_t end, bool anchored) {
        const pcre2_code* code = anchored ? compiled_.anchored.get() : compiled_.searching.get();
        pcre2_set_match_limit(context_.get(), effort_limit(end - start));
        const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text_.data() + start), end - start,
                                       0, 0, data_.get(), context_.get());
        throw_if_out_of_memory(result);
        if (result <= 0) {
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        // Offsets are 32-bit; a match that ends beyond them cannot be recorded.
        if (start + ovector[1] > kMaxOffset) {
            return false;
        }
        for (std::size_t index = 0; index < record_.groups.size(); ++index) {
            GroupSpan& span = record_.groups[index];
            const PCRE2_SIZE first = ovector[2 * index];
            const PCRE2_SIZE last = ovector[2 * index + 1];
            span = GroupSpan{};
            if (static_cast<int>(index) < result && first != PCRE2_UNSET) {
                span.offset = static_cast<std::int32_t>(start + first);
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
    const Pattern::Compiled& compiled_;
    std::string_view text_;
    MatchData data_;
    MatchContext context_;
    MatchRecord record_;
};

// Where the earliest chain of `pieces` from `start` begins and ends: the first
// occurrence of the first piece, then of each next piece after the end of the
// one before. False when they do not all follow.
bool find_chain(std::string_view text, std::size_t start, const std::vector<std::string>& pieces,
                std::size_t& chain_begin, std::size_t& chain_end) {
    std::size_t position = start;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::size_t found = text.find(pieces[index], position);
        if (found == std::string_view::npos) {
            return false;
        }
        if (index == 0) {
            chain_begin = found;
        }
        position = found + pieces[index].size();
    }
    chain_end = position;
    return true;
}

}  // namespace

Pattern::Pattern(std::string_view expression) {
    // Perl syntax as Boost.Regex read it: "." takes line breaks too, "^" and
    // "$" also match at line breaks.
    constexpr std::uint32_t kOptions = PCRE2_DOTALL | PCRE2_MULTILINE;
    auto compiled = std::make_unique<Compiled>();
    compiled->searching = compile(expression, kOptions);
    if (!compiled->searching) {
        return;
    }
    compiled->anchored = compile(expression, kOptions | PCRE2_ANCHORED);
    if (!compiled->anchored) {
        return;
    }
    compiled_ = std::move(compiled);
}

Pattern::~Pattern() = default;

void Pattern::for_each_match(std::string_view text, const std::vector<std::string>& pieces,
                             const std::function<void(const MatchRecord&)>& take) const {
    const std::size_t length = text.size();
    if (length == 0 || !compiled_) {
        return;
    }
    Searcher searcher(*compiled_, text);
    std::size_t start = 0;
    while (start <= length) {
        if (pieces.empty()) {
            if (!searcher.search(start, length, false)) {
                return;
            }
        } else {
            std::size_t chain_begin = 0;
            std::size_t chain_end = 0;
            if (!find_chain(text, start, pieces, chain_begin, chain_end) ||
                !searcher.search(chain_begin, chain_end, true)) {
                return;
            }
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
