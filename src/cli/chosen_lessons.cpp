#include "cli/chosen_lessons.h"

#include "cli/console.h"
#include "text/safe_text.h"

namespace tavrin {
namespace {

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += safe_text(text);
    out += '"';
    return out;
}

}  // namespace

std::optional<LessonSelection> read_items_option(const std::string& list, std::string& error) {
    SelectionParse parse = parse_lesson_selection(list);
    if (parse.selection) {
        return std::move(parse.selection);
    }
    // An empty part is best shown in the list around it.
    const std::string form = "; lessons are chosen by position, as in 1-3,7,10-";
    if (!parse.bad_part.empty()) {
        error = quoted(parse.bad_part) + " is " + parse.why + form;
    } else if (list.find(',') != std::string::npos) {
        error = quoted(list) + " holds " + parse.why + form;
    } else {
        error = parse.why + form;
    }
    return std::nullopt;
}

bool report_chosen_lessons(const LessonSelection& items, std::size_t lesson_count, std::FILE* err) {
    const std::string lessons =
        std::to_string(lesson_count) + (lesson_count == 1 ? " lesson" : " lessons") + " on the course page";
    if (items.count_in(lesson_count) == 0) {
        write_error_line(err, "--items " + items.text() + " chose none of the " + lessons);
        return false;
    }
    for (const std::string& part : items.parts_past_the_end(lesson_count)) {
        write_error_line(err, "--items: " + part + " begins after the last of the " + lessons);
    }
    return true;
}

}  // namespace tavrin
