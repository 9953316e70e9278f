#include "cli/lesson_lines.h"

#include <string>

#include "cli/console.h"
#include "text/display_encoding.h"

namespace tavrin {

bool write_lesson_lines(const CourseListingState& listing, const Site& site, std::FILE* stream) {
    const bool as_fetched = listing.course_page_encoding == PageEncoding::utf8;
    Utf8LineWriter out(stream, as_fetched ? LineEncoding::utf8 : LineEncoding::gb18030);
    const std::string origin = as_fetched ? gb18030_to_utf8(site.origin) : site.origin;
    // The link is one cell: a line break across origin and path is one break.
    std::string link;
    for (const MatchRecord& match : listing.lesson_matches) {
        const HeldLessonCells cells = lesson_cells_as_held(listing, match);
        link.assign(origin).append(cells.path);
        out.append_cell(cells.number);
        out.append("\t");
        out.append_cell(cells.title);
        out.append("\t");
        out.append_cell(link);
        out.end_line();
    }
    out.flush();
    return !out.failed();
}

}  // namespace tavrin
