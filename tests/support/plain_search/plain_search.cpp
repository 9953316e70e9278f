/*
 * Compiles one expression with PCRE2 and runs it over a text again and again, each search starting
 * where the previous match ended, on the slice from there on. PlainSearch owns the compiled code
 * through Code. Each for_each_match call makes its own match data and context, and SearchState
 * frees them on every way out. Running out of memory becomes std::bad_alloc; any other PCRE2
 * failure just ends the work.
 */
#include "support/plain_search/plain_search.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace tavrin::test {

struct PlainSearch::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

// PCRE2 reports exhausted memory as a negative result code; only that code throws, so a refused
// expression or a failed match stays silent.
void throw_if_out_of_memory(int code) {
    if (code == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
}

// Frees what PCRE2 made for one search.
struct SearchState {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    ~SearchState() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
    }
};

}  // namespace

PlainSearch::PlainSearch(std::string_view expression) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) {
        throw std::bad_alloc();
    }
    // With PCRE2_MULTILINE this makes "^" and "$" treat CR, LF and CR LF as line ends.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     PCRE2_DOTALL | PCRE2_MULTILINE, &error, &error_offset, context);
    pcre2_compile_context_free(context);
    // Only out of memory throws here; any other refusal leaves code null and code_ empty, so
    // compiled() is false and every search finds nothing.
    throw_if_out_of_memory(error);
    if (code != nullptr) {
        code_ = std::make_unique<Code>();
        code_->code = code;
        // The result is not checked; without JIT support pcre2_match runs the interpreter on the
        // same code.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
}

PlainSearch::~PlainSearch() = default;

void PlainSearch::for_each_match(std::string_view text,
                                 const std::function<void(const MatchRecord&)>& take) const {
    // An empty text returns before the loop, which would otherwise report an empty match at offset
    // 0 for an expression like "a*".
    if (text.empty() || !code_) {
        return;
    }
    SearchState state;
    state.data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
    state.context = pcre2_match_context_create(nullptr);
    if (state.data == nullptr || state.context == nullptr) {
        throw std::bad_alloc();
    }
    std::uint32_t groups = 0;
    pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    MatchRecord record;
    // Slot 0 is the whole match, so "(a)(b)" has two capture groups and three spans.
    record.groups.resize(std::size_t{groups} + 1);
    // GroupSpan keeps offsets as int32, so a match ending past this value stops the search.
    constexpr auto kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

    std::size_t start = 0;
    // "<=" lets an empty match at the very end be found: "x*" over "ab" matches empty at 0, 1 and
    // 2, and the step after 2 makes start 3, which ends the loop.
    while (start <= text.size()) {
        const std::size_t searched = text.size() - start;
        // PCRE2's default, and more for a long text: a lazy group may take
        // a few steps for every byte it runs over.
        const std::uint64_t limit = 10'000'000 + std::uint64_t{8} * searched;
        pcre2_set_match_limit(state.context, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                 limit, std::numeric_limits<std::uint32_t>::max())));
        // The subject begins at `start` with offset 0, so "^" and "\A" match there and a
        // look-behind sees nothing earlier.
        const int result = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data() + start),
                                       searched, 0, 0, state.data, state.context);
        throw_if_out_of_memory(result);
        // Zero means the ovector was too small, which match data sized from the pattern rules out;
        // negative results (no match, limits) end the search.
        if (result <= 0) {
            return;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state.data);
        if (start + ovector[1] > kMaxOffset) {
            return;
        }
        for (std::size_t index = 0; index < record.groups.size(); ++index) {
            GroupSpan& span = record.groups[index];
            span = GroupSpan{};
            // `result` is one more than the highest group that was set, so later groups and unset
            // ones keep the default, unmatched span.
            if (static_cast<int>(index) < result && ovector[2 * index] != PCRE2_UNSET) {
                span.offset = static_cast<std::int32_t>(start + ovector[2 * index]);
                span.length = static_cast<std::int32_t>(ovector[2 * index + 1] - ovector[2 * index]);
                span.matched = true;
            }
        }
        take(record);
        // Ovector offsets are relative to the slice; an empty match moves one byte further so it
        // is not found again at the same place forever.
        start += ovector[1] == ovector[0] ? ovector[1] + 1 : ovector[1];
    }
}

std::vector<MatchRecord> PlainSearch::all_matches(std::string_view text) const {
    std::vector<MatchRecord> records;
    for_each_match(text, [&records](const MatchRecord& record) { records.push_back(record); });
    return records;
}

}  // namespace tavrin::test
