#include "cli/lesson_lines.h"

#include <utility>

#include "text/display_encoding.h"

namespace tavrin {

void LessonLineWriter::write(const HeldLessonCells& cells) {
    if (!out_) {
        const bool as_fetched = cells.encoding == PageEncoding::utf8;
        out_.emplace(stream_, as_fetched ? LineEncoding::utf8 : LineEncoding::gb18030);
        origin_ = as_fetched ? gb18030_to_utf8(site_.origin) : site_.origin;
    }
    // The link is one cell: a line break across origin and path is one break.
    link_.assign(origin_).append(cells.path);
    out_->append_cell(cells.number);
    out_->append("\t");
    out_->append_cell(cells.title);
    out_->append("\t");
    out_->append_cell(link_);
    out_->end_line();
}

bool LessonLineWriter::finish() {
    if (!out_) {
        std::fflush(stream_);
        return std::ferror(stream_) == 0;
    }
    out_->flush();
    return !out_->failed();
}

LessonListing write_course_page_lessons(ByteSet fetched, const Site& site, std::FILE* stream) {
    CourseListingState listing;
    LessonLineWriter lines(stream, site);
    LessonListing result;
    result.read = read_course_page_lessons(listing, std::move(fetched),
                                           [&lines](const HeldLessonCells& cells) { lines.write(cells); });
    result.written = lines.finish();
    return result;
}

LessonListing write_course_page_lessons_through_gb18030(ByteSet fetched, const Site& site,
                                                        std::FILE* stream) {
    CourseListingState listing;
    LessonLineWriter lines(stream, site);
    LessonListing result;
    result.read = load_course_page_through_gb18030(listing, std::move(fetched));
    for (const MatchRecord& match : listing.lesson_matches) {
        lines.write(lesson_cells_as_held(listing, match));
    }
    result.written = lines.finish();
    return result;
}

}  // namespace tavrin
