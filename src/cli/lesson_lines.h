#pragma once
// The lines of `tavrin-links-cli lessons`.

#include <cstdio>
#include <optional>
#include <string>

#include "cli/console.h"
#include "listing/course_page.h"
#include "listing/site.h"

namespace tavrin {

// Writes one line per lesson to a stream, in UTF-8: number, title and link
// (the site's origin followed by the lesson path), separated by tabs, each line
// break or tab inside a cell written as one space. Cells of a page held as
// fetched (UTF-8) are written as they stand, cells of a page held in GB18030
// are converted; all cells given to one writer come from one page.
class LessonLineWriter {
public:
    LessonLineWriter(std::FILE* stream, const Site& site) : stream_(stream), site_(site) {}

    void write(const HeldLessonCells& cells);
    // Writes what is held; false when a write to the stream failed.
    bool finish();

private:
    std::FILE* stream_;
    const Site& site_;
    std::optional<Utf8LineWriter> out_;  // made for the page's encoding by the first line
    std::string origin_;                 // in the page's encoding
    std::string link_;
};

// How `lessons` read a page and whether its lines were written whole.
struct LessonListing {
    CoursePageRead read;
    bool written = false;
};

// The road of `lessons`: `fetched` read as load_course_page reads it, each
// lesson's line written as the search finds it, no match kept.
LessonListing write_course_page_lessons(ByteSet fetched, const Site& site, std::FILE* stream);

// The same lines by the reading through GB18030, every match kept and then
// written: the reference that the road above must equal byte for byte.
LessonListing write_course_page_lessons_through_gb18030(ByteSet fetched, const Site& site, std::FILE* stream);

}  // namespace tavrin
