#pragma once
// 读取(&R): the course page named in 编辑框1 becomes rows of the lesson list.

#include "gui/form_controls.h"
#include "listing/site.h"

namespace tavrin {

// Fetches and reads the page off the window's thread, then appends one row per
// lesson after the rows of earlier reads. When no row is added, one message
// says why. Nothing of the page is kept but the rows.
void read_course_page(HandlerContext& context, const Site& site);

}  // namespace tavrin
