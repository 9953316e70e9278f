#pragma once
// `tavrin-links-cli course`: every lesson of a course page with its download
// address, one record a lesson.

#include <string>

#include "cli/console.h"
#include "cli/course_records.h"
#include "cli/reported_resolve.h"
#include "net/page_bounds.h"

namespace tavrin {

struct CourseRequest {
    std::string course_url;
    CourseFormat format = CourseFormat::tsv;
    std::string output_path;  // empty: standard output
    FetchOptions course_fetch = course_page_fetch_options();
    BatchOptions lessons = lesson_pages_batch_options();  // pages at a time (`--jobs`), each page's bounds
};

// Reads the course page as `lessons` does, resolves the link of every lesson
// as `resolve` does and writes one record per lesson in page order. A course
// page that did not arrive whole resolves no lesson. A file named by
// `output_path` is replaced only when the whole course page was read, every
// record written and at least one lesson gave an address; otherwise it keeps
// what it had. Returns the exit status: 0 when every lesson gave an address,
// 1 otherwise, with the reasons on standard error.
int print_course(const CourseRequest& request, Console& console);

}  // namespace tavrin
