#pragma once
// A course page read for the command line as 读取(&R) reads it: each lesson in
// page order, and why they may not be the whole course.

#include <cstdio>
#include <string>
#include <string_view>

#include "listing/course_page.h"
#include "net/fetch_page.h"

namespace tavrin {

class CourseReading {
public:
    // Fetches the course page at `course_url` within the bounds of `fetch`
    // and hands each lesson's cells to `take` as the search finds them.
    CourseReading(std::string course_url, const FetchOptions& fetch, const LessonTaker& take);

    // Writes to `err` how many bytes of the page could not be read and show as
    // U+FFFD, when any could not, and an encoding it declared that was not
    // read; they change nothing else.
    void report_unreadable_bytes(std::FILE* err) const;

    // Writes why the lessons read are not the whole course to `err`: no lesson
    // was found, or the page arrived incomplete. False, writing nothing, when
    // they are the whole course.
    bool report_shortfall(std::FILE* err) const;

private:
    std::string course_url_;
    bool with_cookies_;
    FetchResult fetched_;  // the failure and its detail; the body went to the reading
    CoursePageRead read_;
};

// Writes to `err` how many bytes of the course page at `course_url`, read as
// `read`, could not be read and show as U+FFFD, when any could not; and,
// before that, the encoding it declared when that was not read.
void report_unreadable_bytes(std::string_view course_url, const CoursePageRead& read, std::FILE* err);

// Why no lesson was found on a course page read as `read` from the page
// fetched as `fetched`; empty when lessons were found. A page that arrived
// and lists no lessons may be one the site shows only to members: without
// cookies (`with_cookies` false) the reason says how to send them, with
// them that the sign-in may need renewing.
std::string no_lessons_reason(const CoursePageRead& read, const FetchResult& fetched, bool with_cookies);

// Why the lessons of a course page fetched as `fetched` may not be taken for
// the whole course: it could not be fetched, or arrived incomplete. Empty
// when it arrived whole.
std::string course_page_failure_reason(const FetchResult& fetched);

}  // namespace tavrin
