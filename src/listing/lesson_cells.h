#pragma once
// The cells of one lesson of a course page, as a search hands them over.

#include <functional>
#include <string_view>

namespace tavrin {

// The cells of one lesson exactly as the page has them, in UTF-8: no
// trimming, no decoding of entities, markup and line breaks kept. They point
// into the page and live as long as the call that hands them over: a search
// copies nothing, so a listing or a record may be written straight from the
// page (a LessonRow is what is kept of a lesson).
struct LessonCells {
    std::string_view number;  // group 1
    std::string_view title;   // group 3
    std::string_view path;    // group 2; the link is the site's origin followed by it
};

using LessonTaker = std::function<void(const LessonCells&)>;

}  // namespace tavrin
