#include "gui/queue_handlers.h"

#include <QPlainTextEdit>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/lesson_list.h"
#include "gui/services.h"

namespace tavrin {

namespace {

constexpr int kLinkColumn = 2;

// Each row's link followed by CR LF.
std::string link_lines(const QTableView* list, const std::vector<int>& rows) {
    std::string lines;
    for (const int row : rows) {
        lines += list_get_cell_text(list, row, kLinkColumn);
        lines += "\r\n";
    }
    return lines;
}

// Added at the end of the queue at once.
void queue_rows(HandlerContext& context, const std::vector<int>& rows) {
    append_edit_text(context.controls.queueEdit, link_lines(context.controls.lessonList, rows));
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

void remove_selected_lessons(HandlerContext& context) {
    QTableView* list = context.controls.lessonList;
    const std::vector<int> rows = list_selected_rows(list);
    if (rows.empty()) {
        return;
    }
    list_remove_rows(list, rows);
    const int left = list->model()->rowCount();
    if (left > 0) {
        const int next = std::min(rows.front(), left - 1);
        list->setCurrentIndex(list->model()->index(next, 0));
    }
}

void copy_selected_links(HandlerContext& context) {
    const std::vector<int> rows = list_selected_rows(context.controls.lessonList);
    if (!rows.empty()) {
        context.desktop.setClipboardText(qt_text(link_lines(context.controls.lessonList, rows)));
    }
}

}  // namespace tavrin
