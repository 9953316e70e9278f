#include "gui/resolve_handler.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "gui/background_run.h"
#include "gui/run_report.h"
#include "gui/services.h"
#include "net/page_bounds.h"
#include "resolve/address_watch.h"
#include "resolve/download_address.h"
#include "resolve/queue_order.h"
#include "text/queue_lines.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

struct LineResult {
    std::string address;
    FetchResult fetched;  // without its body
};

}  // namespace

void resolve_queued_lessons(HandlerContext& context, const Site& site) {
    QPlainTextEdit* queueEdit = context.controls.queueEdit;
    const std::string queue = program_text(control_text(queueEdit));
    if (queue.empty()) {
        // An empty queue has nothing to resolve; "done" after this warning
        // would only tell the user that something had happened.
        show_message(context.desktop, QStringLiteral("请在上面的超级列表框中右击需要分析的列表!  "),
                     QString());
        return;
    }
    // The box shows the queue as it is resolved: without blanks at either end.
    const std::string_view trimmed = trim_blanks(queue);
    set_control_text(queueEdit, trimmed);
    const std::vector<std::string> lines = split_text(trimmed, "\r\n");
    const int total = static_cast<int>(lines.size());

    FetchCancellation cancellation;
    BackgroundRun run(context.controls.window, context.controls.window->windowTitle(),
                      [&cancellation] { cancellation.cancel(); });
    RunReport report(lines.size());
    QString fetching;  // the lesson URL most recently sent for, without its password
    const auto showProgress = [&] {
        run.setProgress(static_cast<int>(report.resolved()), total,
                        QStringLiteral("已解析 %1 / %2 条\n正在读取：%3")
                            .arg(report.resolved())
                            .arg(total)
                            .arg(fetching));
    };
    showProgress();

    const std::string& prefix = site.resource_prefix;
    const bool completed = run.exec([&](RunControl& control) {
        InQueueOrder<LineResult> order(lines.size());
        BatchOptions options = lesson_pages_batch_options();
        // A page's transfer stops as soon as its address is decided.
        options.fetch.watch_body = [&prefix] {
            return BodyWatch(AddressWatch(prefix));
        };
        BatchCallbacks callbacks;
        callbacks.started = [&](std::size_t index) {
            control.post([&, index] {
                fetching = qt_text(url_without_password(lines[index]));
                showProgress();
            });
        };
        callbacks.finished = [&](std::size_t index, FetchResult fetched) {
            std::string address = find_download_address(std::move(fetched.body), fetched.response(), prefix);
            order.ready(index, LineResult{std::move(address), std::move(fetched)},
                        [&](std::size_t ready, LineResult line) {
                            // After a cancellation no further entry is added.
                            if (cancellation.cancelled()) {
                                return;
                            }
                            control.post([&, ready, line = std::move(line)] {
                                append_edit_text(context.controls.resultEdit, result_entry(line.address));
                                report.add(lines[ready], line.address, line.fetched);
                                showProgress();
                            });
                        });
        };
        context.fetchers.lesson_pages(lines, options, callbacks, &cancellation);
    });
    if (!completed) {
        report.mark_cancelled();
    }
    show_message(context.desktop, report.message());
}

}  // namespace tavrin
