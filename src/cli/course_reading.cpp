#include "cli/course_reading.h"

#include <utility>

#include "cli/console.h"
#include "cli/fetch_failure_words.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// Why no lesson was found, or nothing when lessons were.
std::string no_lessons_reason(const CoursePageRead& read, const FetchResult& fetched) {
    switch (no_lessons_cause(read)) {
        case NoLessonsCause::none:
            return {};
        case NoLessonsCause::fetch_failed:
            return "could not fetch the course page: " + fetch_failure_words(fetched);
        case NoLessonsCause::empty_page:
            return "the course page is empty, no lessons";
        case NoLessonsCause::incomplete_page:
            return "the course page arrived incomplete (" + fetch_failure_words(fetched) +
                   ") and holds no lessons";
        case NoLessonsCause::no_lessons:
            break;
    }
    return "no lessons on the course page";
}

}  // namespace

CourseReading::CourseReading(std::string course_url, const FetchOptions& fetch, const LessonTaker& take)
    : course_url_(std::move(course_url)), fetched_(fetch_page(course_url_, fetch)) {
    read_ = read_course_page_lessons(std::move(fetched_.body), fetched_.response(), take);
}

void CourseReading::report_unreadable_bytes(std::FILE* err) const {
    const std::string words = unreadable_bytes_words(read_.replaced, read_.encoding, "the course page");
    if (!words.empty()) {
        write_error_line(err, course_url_ + ": " + words);
    }
}

bool CourseReading::report_shortfall(std::FILE* err) const {
    const std::string reason = no_lessons_reason(read_, fetched_);
    const std::string shown_url = url_without_password(course_url_);
    if (!reason.empty()) {
        write_error_line(err, shown_url + ": " + reason);
        return true;
    }
    if (fetched_.failure != FetchFailure::none) {
        // A page cut short lists only the lessons before the break; a script
        // must not take that for the whole course.
        write_error_line(err, shown_url + ": the course page arrived incomplete (" +
                                  fetch_failure_words(fetched_) + "); lessons after the break are missing");
        return true;
    }
    return false;
}

}  // namespace tavrin
