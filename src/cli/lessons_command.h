#pragma once
// `tavrin-links-cli lessons`: the lessons of a course page, one a line.

#include <string>

#include "cli/console.h"
#include "handoff/lesson_selection.h"
#include "net/fetcher.h"

namespace tavrin {

// Reads the course page at `course_url` as 读取(&R) reads it, within
// the bounds of `fetch`, and prints one line per lesson that `items` chooses:
// number, title and link, separated by tabs, in UTF-8. Returns the exit
// status: 0 when the whole page arrived and gave lessons, of which `items`
// chose some; 1 otherwise, with the reason on standard error.
int list_course_lessons(const std::string& course_url, const FetchOptions& fetch, Console& console,
                        const LessonSelection& items = {});

}  // namespace tavrin
