#include "app/handler_wiring.h"

#include "gui/export_handler.h"
#include "gui/queue_handlers.h"
#include "gui/read_course_page.h"
#include "gui/resolve_handler.h"
#include "gui/result_handoff.h"

namespace tavrin {

WindowHandlers make_window_handlers(HandlerContext& context, const Site& site) {
    return WindowHandlers{
        [&] { read_course_page(context, site); },       [&] { queue_selected_lessons(context); },
        [&] { resolve_queued_lessons(context, site); }, [&] { copy_results(context); },
        [&] { queue_clicked_lesson(context); },         [&] { open_selected_lesson(context); },
        [&] { remove_selected_lessons(context); },      [&] { copy_selected_links(context); },
        [&] { send_results_to_aria2(context, site); },
        [&] { save_result_list(context, site, DownloadList::aria2); },
        [&] { save_result_list(context, site, DownloadList::m3u); },
    };
}

}  // namespace tavrin
