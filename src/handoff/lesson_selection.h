#pragma once
// A choice of lessons by their position on the course page, written as a list
// such as "1-3,7,10-": 1 is the first lesson as the page lists it.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

// The last position of a range open at its end ("10-").
inline constexpr std::size_t kLastLesson = std::numeric_limits<std::size_t>::max();

// Positions above this are refused: a course page holds far fewer lessons.
inline constexpr std::size_t kMaxLessonPosition = 999'999'999;

// One part of a list: a position ("7"), a range ("1-3") or a range that runs
// to the last lesson ("10-").
struct LessonRange {
    std::size_t first = 1;
    std::size_t last = kLastLesson;
    std::string text;  // as written, blanks around it left out
};

struct SelectionParse;

class LessonSelection {
public:
    // Every lesson.
    LessonSelection() = default;

    bool picks_every_lesson() const { return parts_.empty(); }

    // Whether the lesson at `position` (1-based) is chosen. A lesson is chosen
    // once however many parts name it, and lessons keep their page order
    // whatever the order of the parts.
    bool contains(std::size_t position) const;

    // How many lessons of a course of `lesson_count` are chosen. A range that
    // runs past the last lesson ends there.
    std::size_t count_in(std::size_t lesson_count) const;

    // The parts, as written, that name no lesson of a course of
    // `lesson_count` lessons: they begin past its last lesson.
    std::vector<std::string> parts_past_the_end(std::size_t lesson_count) const;

    // The list as written, for messages; empty for every lesson.
    const std::string& text() const { return text_; }

private:
    friend SelectionParse parse_lesson_selection(std::string_view list);

    std::string text_;
    std::vector<LessonRange> parts_;                          // as written
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // sorted, apart, first to last
};

struct SelectionParse {
    std::optional<LessonSelection> selection;  // when the whole list is good
    std::string bad_part;                      // otherwise the first bad part, as written
    std::string why;                           // and what is wrong with it
};

// Reads a list of parts separated by commas, each "N", "N-M" or "N-" with N
// and M positions from 1 and N not above M; blanks around a part or its dash
// are allowed. Anything else (an empty part, 0, a range that runs backwards,
// a sign, a position above kMaxLessonPosition) makes the list bad.
SelectionParse parse_lesson_selection(std::string_view list);

}  // namespace tavrin
