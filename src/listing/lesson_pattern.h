#pragma once
// The one expression that finds the lessons of a course page.

#include <string>
#include <string_view>
#include <vector>

#include "listing/pattern.h"

namespace tavrin {

// Three groups: the lesson number, the lesson path (always "/lesson/..."), the
// title. Between its literal text it holds only the lazy repetition ".*?",
// inside parentheses that make the groups.
inline constexpr std::string_view kLessonPattern =
    R"pattern(<span class="kc_ls">(.*?)</span><a target="_blank" href="(/lesson/.*?)" class="f_l thumbnail">(.*?)<span>)pattern";

// The literal pieces of `expression`, in the order every match holds them: the
// text between its lazy repetitions, without the parentheses of the groups.
// Only for an expression made as kLessonPattern is.
std::vector<std::string> literal_pieces(std::string_view expression);

struct LessonPattern {
    Pattern expression{kLessonPattern};
    std::vector<std::string> pieces = literal_pieces(kLessonPattern);
};

// Compiled once, on first use, and shared by every read (searching is
// thread-safe).
const LessonPattern& lesson_pattern();

}  // namespace tavrin
