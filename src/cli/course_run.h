#pragma once
// What `tavrin-links-cli course` does once its options are read: every lesson
// of a course page with its download address, one record a lesson, or handed
// to a running aria2.

#include <optional>
#include <string>

#include "cli/aria2_sending.h"
#include "cli/console.h"
#include "cli/course_records.h"
#include "cookies/cookie_jar.h"
#include "handoff/lesson_selection.h"
#include "listing/site.h"
#include "net/page_bounds.h"

namespace tavrin {

struct CourseRequest {
    std::string course_url;
    CourseFormat format = CourseFormat::tsv;
    std::string output_path;  // empty: standard output
    FetchOptions course_fetch = course_page_fetch_options();
    BatchOptions lessons = lesson_pages_batch_options();  // pages at a time (`--jobs`), each page's bounds
    LessonSelection items;                                // `--items`; every lesson unless given
    std::optional<Aria2Target> aria2;                     // `--aria2-rpc`: to aria2 instead of the output
    // `--pass-cookies`: the cookies whose Cookie header each download handed
    // to aria2 carries (in the aria2 list or over RPC). A list file that holds
    // them gets mode 0600.
    std::optional<CookieJar> passed_cookies;
};

// Reads the course page as `lessons` does, resolves the link of every chosen
// lesson as `resolve` does and writes one record per lesson in page order. A
// course page that did not arrive whole resolves no lesson. A file named by
// `output_path` is replaced only when the whole course page was read, every
// record written and at least one lesson gave an address; otherwise it keeps
// what it had. With `aria2`, the lessons that gave an address go to aria2
// instead, once the whole course page was read; aria2 is asked first whether
// it answers, before anything is fetched. Returns the exit status: 0 when
// every chosen lesson gave an address (and was added to aria2), 1 otherwise,
// with the reasons on standard error.
int run_course(const CourseRequest& request, const Site& site, Console& console);

}  // namespace tavrin
