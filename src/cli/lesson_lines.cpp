#include "cli/lesson_lines.h"

namespace tavrin {

void LessonLineWriter::write(const LessonCells& cells) {
    // The link is one cell: a line break across origin and path is one break.
    link_.assign(site_.origin).append(cells.path);
    out_.append_cell(cells.number);
    out_.append("\t");
    out_.append_cell(cells.title);
    out_.append("\t");
    out_.append_cell(link_);
    out_.end_line();
}

bool LessonLineWriter::finish() {
    out_.flush();
    return !out_.failed();
}

}  // namespace tavrin
