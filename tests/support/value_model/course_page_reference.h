#pragma once
// A course page read the long way, in the GB18030 model: the page decoded
// in the encoding a browser chooses (encoding_choice_reference.h), brought
// into GB18030, searched there, and its
// cells cut as GB18030 texts. The program's reading, which searches the UTF-8
// text, must give the same lessons.

#include <string_view>
#include <vector>

#include "listing/course_page.h"
#include "listing/site.h"
#include "support/value_model/values.h"
#include "text/page_text.h"

namespace tavrin::test {

struct ReferenceRow {
    Text number;  // GB18030, as are the other two
    Text title;
    Text link;  // the site's origin followed by the lesson path
    bool operator==(const ReferenceRow&) const = default;
};

struct ReferenceReading {
    CoursePageOutcome outcome = CoursePageOutcome::nothing_fetched;
    std::vector<ReferenceRow> rows;
    Text text;                            // the page as it was searched, in GB18030
    std::vector<std::size_t> match_ends;  // where each lesson's match ends in `text`
};

ReferenceReading read_course_page_through_gb18030(std::string_view page, const PageResponse& response,
                                                  const Site& site);

// A row of the program (UTF-8) in GB18030, to be compared with the reference.
ReferenceRow in_gb18030(const LessonRow& row);

}  // namespace tavrin::test
