/*
 * Fetches a course page for the command line and writes to standard error why its lessons may not
 * be the whole course. The CourseReading constructor fetches at once and hands each lesson to the
 * taker as it is found, keeping only the fetch outcome and the read summary. The two report
 * methods then work from that kept state alone. The free reason functions also give wording to the
 * course run, and every line written names the course URL with its password removed.
 */
#include "cli/course_reading.h"

#include <utility>

#include "cli/console.h"
#include "cli/fetch_failure_words.h"
#include "runs/course_page_fetch.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// A server that kept answering "not now" gave no course page, whatever the
// body of its answer held.
bool nothing_like_the_page(const FetchResult& fetched) {
    // Both cases are worded as a failed fetch rather than an incomplete page.
    return (fetched.body.empty() && fetched.handed_over == 0) ||
           fetched.failure == FetchFailure::server_unavailable;
}

}  // namespace

std::string no_lessons_reason(const CoursePageRead& read, const FetchResult& fetched, bool with_cookies) {
    // The cause is none when lessons were found, so an empty reason means there is nothing to
    // report.
    switch (no_lessons_cause(read, fetched.failure == FetchFailure::server_unavailable)) {
        case NoLessonsCause::none:
            return {};
        case NoLessonsCause::fetch_failed:
            return "could not fetch the course page: " + fetch_failure_words(fetched);
        case NoLessonsCause::empty_page:
            return "the course page is empty, no lessons";
        case NoLessonsCause::incomplete_page:
            return "the course page arrived incomplete (" + fetch_failure_words(fetched) +
                   ") and holds no lessons";
        // Only a page that arrived whole yet lists no lessons falls through to the sign-in hint.
        case NoLessonsCause::no_lessons:
            break;
    }
    // With cookies already sent, more cookies would not help, so the hint says to sign in again
    // instead.
    return with_cookies ? "no lessons on the course page, read with the cookies given; if the course needs "
                          "signing in, sign in again in the browser they came from"
                        : "no lessons on the course page; if the course needs signing in, try "
                          "--cookies-from-browser firefox (or chromium, chrome)";
}

std::string course_page_failure_reason(const FetchResult& fetched) {
    if (fetched.failure == FetchFailure::none) {
        return {};
    }
    // Any other failure means some of the page arrived, so it is called incomplete.
    if (nothing_like_the_page(fetched)) {
        return "could not fetch the course page: " + fetch_failure_words(fetched);
    }
    return "the course page arrived incomplete (" + fetch_failure_words(fetched) + ")";
}

CourseReading::CourseReading(std::string course_url, const FetchOptions& fetch, const LessonTaker& take)
    : course_url_(std::move(course_url)), with_cookies_(!fetch.cookie_lines.empty()) {
    // Each line goes out as its lesson is found.
    CoursePageFetch page =
        fetch_course_page(fetch_page, course_url_, fetch, CoursePageLessonTaking{take, {}});
    // The lessons already went to `take` during the fetch, so only the outcome and read summary
    // are kept.
    fetched_ = std::move(page.fetched);
    read_ = page.read;
}

void report_unreadable_bytes(std::string_view course_url, const CoursePageRead& read, std::FILE* err) {
    // The declaration line comes before the replaced-bytes line, and a part with nothing to say is
    // skipped.
    for (const std::string& words :
         {unread_declaration_words(read.unread_declaration, read.encoding, "the course page"),
          unreadable_bytes_words(read.replaced, read.encoding, "the course page")}) {
        if (!words.empty()) {
            write_error_line(err, url_without_password(course_url) + ": " + words);
        }
    }
}

void CourseReading::report_unreadable_bytes(std::FILE* err) const {
    // The qualified name reaches the free function, which the member's own name hides.
    tavrin::report_unreadable_bytes(course_url_, read_, err);
}

bool CourseReading::report_shortfall(std::FILE* err) const {
    // Checked in order: no lessons, then lessons listed from a not-now answer, then a cut-short
    // page; true whenever a line was written.
    const std::string reason = no_lessons_reason(read_, fetched_, with_cookies_);
    const std::string shown_url = url_without_password(course_url_);
    if (!reason.empty()) {
        write_error_line(err, shown_url + ": " + reason);
        return true;
    }
    if (fetched_.failure == FetchFailure::server_unavailable) {
        write_error_line(err, shown_url + ": " + fetch_failure_words(fetched_) +
                                  "; the lessons listed came with that answer");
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
