#include "gui/queue_handlers.h"

#include <QPlainTextEdit>
#include <QTableView>

#include <string>
#include <vector>

#include "gui/lesson_list.h"
#include "gui/services.h"

namespace tavrin {

namespace {

constexpr int kLinkColumn = 2;

// Each row's link followed by CR LF, added at the end of the queue at once.
void queue_rows(HandlerContext& context, const std::vector<int>& rows) {
    std::string lines;
    for (const int row : rows) {
        lines += list_get_cell_text(context.controls.lessonList, row, kLinkColumn);
        lines += "\r\n";
    }
    append_edit_text(context.controls.queueEdit, lines);
}

}  // namespace

void queue_clicked_lesson(HandlerContext& context) {
    const int row = list_first_selected_row(context.controls.lessonList);
    // A right click on empty space leaves nothing selected; a bare line break
    // in the queue would only resolve to an empty entry.
    if (row < 0) {
        return;
    }
    queue_rows(context, {row});
}

void queue_selected_lessons(HandlerContext& context) {
    const std::vector<int> rows = list_selected_rows(context.controls.lessonList);
    if (!rows.empty()) {
        queue_rows(context, rows);
    }
}

void open_selected_lesson(HandlerContext& context) {
    const int row = list_first_selected_row(context.controls.lessonList);
    if (row < 0) {
        return;
    }
    open_url(context.desktop, list_get_cell_text(context.controls.lessonList, row, kLinkColumn));
}

}  // namespace tavrin
