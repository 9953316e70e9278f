/*
 * Parses a comma-separated list of lesson positions and ranges into a LessonSelection and answers
 * questions about it. parse_lesson_selection trims the list, splits it at commas and hands each
 * part to range_of, which reads one or two positions through position_of. The first bad part stops
 * the parse, with its text and the reason. The parts are kept as written for messages, and are
 * also sorted and merged into disjoint spans, which contains and count_in search. A default
 * selection has no parts and picks every lesson.
 */
#include "handoff/lesson_selection.h"

#include <algorithm>

namespace tavrin {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Trims spaces and tabs at both ends only; blanks inside stay, so "1 2" still fails as a position.
std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A position: ASCII digits only, 1 to kMaxLessonPosition. Gives what is wrong
// in `why` otherwise.
std::optional<std::size_t> position_of(std::string_view digits, std::string& why) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
        why = "not a position or a range";
        return std::nullopt;
    }
    std::size_t value = 0;
    // The limit is checked after each digit, so the value never exceeds kMaxLessonPosition before
    // the next multiply and cannot overflow, however many digits follow. Leading zeros are
    // accepted: "007" gives 7.
    for (const char digit : digits) {
        value = value * 10 + static_cast<std::size_t>(digit - '0');
        if (value > kMaxLessonPosition) {
            why = "a position too large";
            return std::nullopt;
        }
    }
    // Zero is caught here, not by the digit check, because "000" passes that check.
    if (value == 0) {
        why = "not a position (they start at 1)";
        return std::nullopt;
    }
    return value;
}

// One part of the list; gives what is wrong in `why` otherwise.
std::optional<LessonRange> range_of(std::string_view part, std::string& why) {
    if (part.empty()) {
        why = "an empty part";
        return std::nullopt;
    }
    LessonRange range;
    range.text = std::string(part);
    const std::size_t dash = part.find('-');
    // With no dash, substr(0, npos) is the whole part. A leading dash, as in "-5", leaves an empty
    // first side, which is refused as not a position.
    const auto first = position_of(without_blanks(part.substr(0, dash)), why);
    if (!first) {
        return std::nullopt;
    }
    range.first = *first;
    if (dash == std::string_view::npos) {
        range.last = range.first;
        return range;
    }
    const std::string_view rest = without_blanks(part.substr(dash + 1));
    // `last` keeps its default kLastLesson, so "10-" runs to the end.
    if (rest.empty()) {
        return range;  // to the last lesson
    }
    const auto last = position_of(rest, why);
    if (!last) {
        return std::nullopt;
    }
    if (*last < range.first) {
        why = "a range that runs backwards";
        return std::nullopt;
    }
    range.last = *last;
    return range;
}

}  // namespace

bool LessonSelection::contains(std::size_t position) const {
    if (picks_every_lesson()) {
        return true;
    }
    // The first span that ends at or after `position`.
    const auto span = std::lower_bound(
        spans_.begin(), spans_.end(), position,
        [](const std::pair<std::size_t, std::size_t>& s, std::size_t p) { return s.second < p; });
    // With spans (1,3) and (7,9), position 5 finds (7,9), whose first position 7 is above 5, so
    // the result is false.
    return span != spans_.end() && span->first <= position;
}

std::size_t LessonSelection::count_in(std::size_t lesson_count) const {
    if (picks_every_lesson()) {
        return lesson_count;
    }
    std::size_t count = 0;
    for (const auto& [first, last] : spans_) {
        // Spans are sorted, so the first one that starts past the course ends the count. With
        // spans (1,3) and (10,kLastLesson) and 12 lessons: 3 + (12 - 10 + 1) = 6.
        if (first > lesson_count) {
            break;
        }
        count += std::min(last, lesson_count) - first + 1;
    }
    return count;
}

std::vector<std::string> LessonSelection::parts_past_the_end(std::size_t lesson_count) const {
    std::vector<std::string> past;
    for (const LessonRange& part : parts_) {
        if (part.first > lesson_count) {
            past.push_back(part.text);
        }
    }
    return past;
}

SelectionParse parse_lesson_selection(std::string_view list) {
    SelectionParse parse;
    LessonSelection selection;
    // A blank list is refused, so the every-lesson selection comes only from the default
    // constructor.
    selection.text_ = std::string(without_blanks(list));
    if (selection.text_.empty()) {
        parse.why = "an empty list";
        return parse;
    }
    // The untrimmed list is split and each part is trimmed on its own. A trailing comma leaves an
    // empty last part, which is refused.
    std::string_view rest = list;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = without_blanks(rest.substr(0, comma));
        auto range = range_of(part, parse.why);
        if (!range) {
            // `selection` is not moved into `parse` on this path, so a failed parse carries no
            // selection.
            parse.bad_part = std::string(part);
            return parse;
        }
        selection.parts_.push_back(std::move(*range));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }

    // Overlapping and touching parts become one span: a lesson is chosen once.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const LessonRange& part : selection.parts_) {
        spans.emplace_back(part.first, part.last);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& span : spans) {
        auto& merged = selection.spans_;
        // The kLastLesson test comes first because adding 1 to it would wrap to 0. An open span
        // absorbs every later span, since sorting puts them at or after its start. Touching spans
        // merge too: "5-7,1-3,4" sorts to (1,3),(4,4),(5,7) and becomes (1,7).
        if (!merged.empty() &&
            (merged.back().second == kLastLesson || span.first <= merged.back().second + 1)) {
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    parse.selection = std::move(selection);
    return parse;
}

}  // namespace tavrin
