// The window's memory around pages that never end: the real 读取(&R) handler
// reads a course page of text that never ends (no lesson), then one whose
// lessons never end, and the real 解析(&P) handler resolves six lesson pages
// that never end. For each it prints the resident memory before, the peak
// while the handler ran, and what stays resident once it has returned, with
// what the handler left in the lesson list and the messages it showed.
//
// Given the origin of a running bench/page_server, it first reads that
// server's course of 100,000 lessons, and at the end it resolves the
// queue of its /held/ pages: a first lesson page that never answers (given 10
// seconds, as `--timeout 10` gives the command line) and 39 after it whose
// addresses are 8 MiB long, which wait for the first. That server runs in a
// process of its own, so that its copies of the pages are not counted.
//
//   window_memory_bench [ORIGIN]   (a read that was not bounded would never return)

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "endless_pages.h"
#include "gui/read_course_page.h"
#include "gui/resolve_handler.h"
#include "net/page_bounds.h"
#include "net/page_memory.h"
#include "offscreen_loopback.h"
#include "process_memory.h"
#include "support/handler_form.h"
#include "support/local_http_server.h"

namespace {

using tavrin::test::HandlerForm;
using tavrin::test::mb;
using tavrin::test::reset_peak;
using tavrin::test::status_kb;

// `messages_before`: how many messages had been shown before the handler ran.
void report(const char* what, long before_kb, const HandlerForm& form, std::size_t messages_before) {
    const long peak = status_kb("VmHWM");
    const long after = status_kb("VmRSS");
    const std::string message = form.desktop.messages.size() > messages_before
                                    ? form.desktop.messages.back().text.simplified().left(44).toStdString()
                                    : std::string("(none)");
    std::printf("%-32s %7.0f %7.0f %7.0f   %d rows in the list; message: %s\n", what, mb(before_kb), mb(peak),
                mb(after), form.lessonList->model()->rowCount(), message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    tavrin::test::prepare_offscreen_loopback();
    tavrin::return_page_memory_when_freed();  // as the window's main() does
    QApplication application(argc, argv);

    tavrin::test::LocalHttpServer server;
    server.set_route("/endless/text", tavrin::test::endless_text_route());
    server.set_route("/endless/course", tavrin::test::endless_course_route());
    std::string queue;
    for (int number = 1; number <= tavrin::kParallelLessonFetches; ++number) {
        const std::string path = "/endless/lesson/" + std::to_string(number);
        server.set_route(path, tavrin::test::endless_lesson_route());
        queue += server.url(path) + "\r\n";
    }
    const tavrin::Site site{server.origin(), "http://res.tavrin.com/resources/"};

    HandlerForm form;
    form.window.show();
    QCoreApplication::processEvents();

    std::printf("%-32s %7s %7s %7s\n", "MB resident", "before", "peak", "after");
    if (argc > 1) {
        // First, while nothing else has been read: an ordinary large course.
        const std::string origin = argv[1];
        const long before = status_kb("VmRSS");
        reset_peak();
        form.setCourseUrl(origin + "/course-100000");
        tavrin::read_course_page(form.context, tavrin::Site{origin, site.resource_prefix});
        QCoreApplication::processEvents();
        report("read /course-100000", before, form, 0);
    }
    for (const char* target : {"/endless/text", "/endless/course"}) {
        const long before = status_kb("VmRSS");
        const std::size_t messages = form.desktop.messages.size();
        reset_peak();
        form.setCourseUrl(server.url(target));
        tavrin::read_course_page(form.context, site);
        QCoreApplication::processEvents();
        report((std::string("read ") + target).c_str(), before, form, messages);
    }
    const long before = status_kb("VmRSS");
    const std::size_t messages = form.desktop.messages.size();
    reset_peak();
    form.setQueue(queue);
    tavrin::resolve_queued_lessons(form.context, site);
    QCoreApplication::processEvents();
    report("resolve 6 x /endless/lesson/N", before, form, messages);

    if (argc > 1) {
        const std::string origin = argv[1];
        std::string held = origin + "/lesson/held/stalled\r\n";
        for (int later = 0; later < 39; ++later) {
            held += origin + "/lesson/held/big\r\n";
        }
        form.context.fetchers.lesson_pages =
            [](const std::vector<std::string>& urls, const tavrin::BatchOptions& options,
               const tavrin::BatchCallbacks& callbacks, const tavrin::FetchCancellation* cancellation) {
                tavrin::BatchOptions limited = options;
                limited.fetch.time_limit = std::chrono::seconds(10);
                tavrin::fetch_batch(urls, limited, callbacks, cancellation);
            };
        const long held_before = status_kb("VmRSS");
        const std::size_t held_messages = form.desktop.messages.size();
        reset_peak();
        form.setQueue(held);
        tavrin::resolve_queued_lessons(form.context, site);
        QCoreApplication::processEvents();
        report("resolve stalled + 39 x 8 MiB", held_before, form, held_messages);
    }
    return 0;
}
