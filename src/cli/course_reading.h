#pragma once
// A course page read for the command line as 读取(&R) reads it: each lesson in
// page order, and why they may not be the whole course.

#include <cstdio>
#include <string>

#include "listing/course_page.h"
#include "net/fetcher.h"

namespace tavrin {

class CourseReading {
public:
    // Fetches the course page at `course_url` within the bounds of `fetch`
    // and hands each lesson's cells to `take` as the search finds them.
    CourseReading(std::string course_url, const FetchOptions& fetch, const LessonTaker& take);

    // Writes to `err` how many bytes of the page could not be read and show as
    // U+FFFD, when any could not; they change nothing else.
    void report_unreadable_bytes(std::FILE* err) const;

    // Writes why the lessons read are not the whole course to `err`: no lesson
    // was found, or the page arrived incomplete. False, writing nothing, when
    // they are the whole course.
    bool report_shortfall(std::FILE* err) const;

private:
    std::string course_url_;
    FetchResult fetched_;  // the failure and its detail; the body went to the reading
    CoursePageRead read_;
};

}  // namespace tavrin
