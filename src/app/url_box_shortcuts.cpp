/*
 * Carries out the URL box's two mouse shortcuts through the shared control helpers and desktop
 * services.
 */
#include "app/url_box_shortcuts.h"

#include <QLineEdit>

#include "gui/services.h"

namespace tavrin {

void clear_course_url(HandlerContext& context) {
    set_control_text(context.controls.courseUrlEdit, {});
}

void open_lesson_index(HandlerContext& context, const Site& site) {
    open_url(context.desktop, lesson_index_url(site));
}

}  // namespace tavrin
