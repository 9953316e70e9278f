#pragma once
// The lines of `tavrin-links-cli lessons`.

#include <cstdio>
#include <string>

#include "cli/console.h"
#include "listing/course_page.h"
#include "listing/site.h"

namespace tavrin {

// Writes one line per lesson to a stream: number, title and link (the site's
// origin followed by the lesson path), separated by tabs, each line break or
// tab inside a cell written as one space.
class LessonLineWriter {
public:
    LessonLineWriter(std::FILE* stream, const Site& site) : out_(stream), site_(site) {}

    void write(const LessonCells& cells);
    // Writes what is held; false when a write to the stream failed.
    bool finish();
    // Why a write failed, after `finish` said so.
    std::string failure() const { return out_.failure(); }

private:
    Utf8LineWriter out_;
    const Site& site_;
    std::string link_;
};

}  // namespace tavrin
