#pragma once
// Filling the parse queue (编辑框2) from the lesson list, opening a lesson,
// and the list's own keys: removing rows and copying their links.

#include "gui/form_controls.h"

namespace tavrin {

// The list's right click: queues the topmost selected lesson. The list has
// already updated its selection, so that is the clicked row unless the click
// fell on one of several selected rows. With no row selected nothing is queued.
void queue_clicked_lesson(HandlerContext& context);

// 添加(&A): queues every selected lesson, in ascending row order.
void queue_selected_lessons(HandlerContext& context);

// The list's double-click: opens the topmost selected lesson in the browser.
void open_selected_lesson(HandlerContext& context);

// Delete in the list: removes the selected rows. The row that comes after
// them is selected then, so that Delete pressed again goes on down the list.
void remove_selected_lessons(HandlerContext& context);

// Ctrl+C in the list: the links of the selected rows onto the clipboard,
// each followed by CR LF, in ascending row order, as 添加(&A) would queue
// them. Nothing selected leaves the clipboard alone.
void copy_selected_links(HandlerContext& context);

}  // namespace tavrin
