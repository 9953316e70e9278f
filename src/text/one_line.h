#pragma once
// A text that must stay on one line: a cell of a record, a title in a list or
// a playlist. Each line break (CR LF, a lone CR or a lone LF) and each tab
// stands as one space. Neither CR, LF nor tab can be a byte of a longer
// character in UTF-8, so no character is ever split.

#include <string>
#include <string_view>

namespace tavrin {

// The first line break or tab in [at, end), or `end`.
const char* find_line_break_or_tab(const char* at, const char* end);

// Calls `run` with each piece of `text` between line breaks and tabs (also
// empty ones, never across a break) and `space` once for each break or tab,
// in their order. Runs are handed over whole, without a copy.
template <typename Run, typename Space>
void for_each_one_line_piece(std::string_view text, Run&& run, Space&& space) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        const char* special = find_line_break_or_tab(at, end);
        run(std::string_view(at, static_cast<std::size_t>(special - at)));
        if (special == end) {
            return;
        }
        space();
        at = special + 1;
        if (*special == '\r' && at != end && *at == '\n') {
            ++at;  // CR LF is one line break
        }
    }
}

// `text` with each line break and tab made one space.
std::string on_one_line(std::string_view text);

}  // namespace tavrin
