#pragma once
// Resolving lesson pages on the command line: several at a time, the
// progress line on a terminal, and the reason for every page that gave no
// address on standard error. `resolve` and `course` both resolve this way.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "net/fetch_batch.h"
#include "resolve/download_address.h"

namespace tavrin {

// What the messages call one resolved line: "line 3: URL: reason" for lines
// given by the user, "lesson 3: URL: reason" for the lessons of a course.
struct LineNoun {
    const char* one;
    const char* many;
};
inline constexpr LineNoun kLineNoun{"line", "lines"};
inline constexpr LineNoun kLessonNoun{"lesson", "lessons"};

// Called in the order of the lines, as soon as a line and every line before it
// are resolved: the line's address (empty when none) and how its page was
// fetched (without its body).
using ResolvedLine =
    std::function<void(std::size_t index, const LineAddress& line, const FetchResult& fetched)>;

// Resolves each line (taken unchanged as a URL) as 解析(&P) does
// (runs/lesson_page_run.h), with `options` (pages at a time, the bounds and
// the retries of each fetch), and hands each result to `record`. Lines made
// by index are made as their pages are fetched, and again for what is said
// of them. Returns how many lines gave no
// address. The messages call a line by its number in `numbers` (1-based) or,
// when that is empty, by its place among `lines`.
std::size_t resolve_reported(const BatchUrls& lines, const BatchOptions& options,
                             std::string_view resource_prefix, LineNoun noun, Console& console,
                             const ResolvedLine& record, const std::vector<std::size_t>& numbers = {});

// "3 of 20 lessons gave no download address", when `unresolved` is not zero.
// Returns whether it said so.
bool report_unresolved_count(std::size_t unresolved, std::size_t total, LineNoun noun, Console& console);

}  // namespace tavrin
