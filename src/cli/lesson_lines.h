#pragma once
// The lines of `tavrin-links-cli lessons`.

#include <cstdio>

#include "listing/course_page.h"
#include "listing/site.h"

namespace tavrin {

// Writes one line per lesson of `listing` to `stream`, in UTF-8: number, title
// and link (the site's origin followed by the lesson path), separated by tabs,
// each line break or tab inside a cell written as one space. A page held as
// fetched (UTF-8) is written as it stands; a page held in GB18030 is
// converted. False when a write to the stream failed.
bool write_lesson_lines(const CourseListingState& listing, const Site& site, std::FILE* stream);

}  // namespace tavrin
