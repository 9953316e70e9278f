#pragma once
// `--items LIST`: the lessons of a course chosen by their position, and what
// the command line says about the choice.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "handoff/lesson_selection.h"

namespace tavrin {

// Reads the list of `--items`; on a bad list gives the message of the usage
// error, which names the bad part, in `error`.
std::optional<LessonSelection> read_items_option(const std::string& list, std::string& error);

// Says on `err` when `items` chose none of the `lesson_count` lessons read,
// and otherwise names each part that begins after the last of them. Returns
// whether any lesson was chosen.
bool report_chosen_lessons(const LessonSelection& items, std::size_t lesson_count, std::FILE* err);

}  // namespace tavrin
