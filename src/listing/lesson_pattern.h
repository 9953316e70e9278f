#pragma once
// The one expression that finds the lessons of a course page.

#include <string_view>

#include "listing/pattern.h"

namespace tavrin {

// Three groups: the lesson number, the lesson path (always "/lesson/..."), the
// title. Literal text joined by the lazy repetition ".*?", the form Pattern
// takes.
inline constexpr std::string_view kLessonPattern =
    R"pattern(<span class="kc_ls">(.*?)</span><a target="_blank" href="(/lesson/.*?)" class="f_l thumbnail">(.*?)<span>)pattern";

// Compiled once, on first use, and shared by every read (searching is
// thread-safe).
const Pattern& lesson_pattern();

}  // namespace tavrin
