#pragma once
// A course page read for the command line as 读取(&R) reads it: the lessons in
// page order, and why they may not be the whole course.

#include <cstdio>
#include <string>
#include <vector>

#include "listing/course_page.h"
#include "net/fetcher.h"

namespace tavrin {

class CourseReading {
public:
    // Fetches the course page at `course_url` (UTF-8, as typed) within the
    // bounds of `fetch` and finds its lessons.
    CourseReading(std::string course_url, const FetchOptions& fetch);
    // The same, handing each lesson's cells to `take` as the search finds them
    // and keeping none (lessons() is empty): a reader that writes each lesson
    // once is spared a record per lesson.
    CourseReading(std::string course_url, const FetchOptions& fetch, const LessonTaker& take);

    // The lessons in page order, cut out of the page as it stands.
    std::vector<LessonRow> lessons() const;

    // Writes why the lessons read are not the whole course to `err`: no lesson
    // was found, or the page arrived incomplete. False, writing nothing, when
    // they are the whole course.
    bool report_shortfall(std::FILE* err) const;

private:
    void read(const FetchOptions& fetch, const LessonTaker* take);

    std::string course_url_;
    FetchResult fetched_;  // the failure and its detail; the body went to `listing_`
    CoursePageRead read_;
    CourseListingState listing_;
};

}  // namespace tavrin
