#include "gui/resolve_handler.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <set>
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
    LineAddress address;
    FetchResult fetched;  // without its body

    // What it holds while it waits for the lines before it.
    std::size_t bytes() const {
        return sizeof(LineResult) + address.address.capacity() + fetched.detail.capacity() +
               fetched.content_type.capacity();
    }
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
    QString fetching;                    // the lesson URL most recently sent for, without its password
    std::set<std::size_t> waitingLines;  // lines whose page waits to be fetched again
    QString lastWaiting;                 // the URL of the one that began to wait last, without its password
    const auto showProgress = [&] {
        QString label =
            QStringLiteral("已解析 %1 / %2 条\n正在读取：%3").arg(report.resolved()).arg(total).arg(fetching);
        if (!waitingLines.empty()) {
            label += waitingLines.size() == 1 ? QStringLiteral("\n等待重试：%1").arg(lastWaiting)
                                              : QStringLiteral("\n%1 个页面等待重试，其中：%2")
                                                    .arg(waitingLines.size())
                                                    .arg(lastWaiting);
        }
        run.setProgress(static_cast<int>(report.resolved()), total, label);
    };
    showProgress();

    const std::string& prefix = site.resource_prefix;
    const bool completed = run.exec([&](RunControl& control) {
        InQueueOrder<LineResult> order(lines.size(), &LineResult::bytes);
        BatchOptions options = lesson_pages_batch_options();
        // A page's transfer stops as soon as its address is decided; a page
        // whose address arrived before its transfer failed is not fetched
        // again.
        options.fetch.watch_body = [&prefix] {
            return BodyWatch(AddressWatch(prefix));
        };
        options.fetch.good_enough = [&prefix](const FetchResult& failed) {
            return has_download_address(failed.body, failed.response(), prefix);
        };
        // The results that wait for an earlier line count against the memory
        // of the batch.
        options.results_held = [&order] {
            return order.held_bytes();
        };
        BatchCallbacks callbacks;
        callbacks.started = [&](std::size_t index) {
            control.post([&, index] {
                fetching = qt_text(url_without_password(lines[index]));
                showProgress();
            });
        };
        // The batch's thread knows which pages wait as well, so that a
        // finished page is taken off the window's list only when it waited.
        std::set<std::size_t> waitingInBatch;
        callbacks.waiting = [&](std::size_t index, const RetryWait&) {
            waitingInBatch.insert(index);
            control.post([&, index] {
                waitingLines.insert(index);
                lastWaiting = qt_text(url_without_password(lines[index]));
                showProgress();
            });
        };
        callbacks.retrying = [&](std::size_t index, int attempt) {
            waitingInBatch.erase(index);
            control.post([&, index, attempt] {
                waitingLines.erase(index);
                fetching = QStringLiteral("%1（第 %2 次尝试）")
                               .arg(qt_text(url_without_password(lines[index])))
                               .arg(attempt);
                showProgress();
            });
        };
        callbacks.finished = [&](std::size_t index, FetchResult fetched) {
            if (waitingInBatch.erase(index) != 0) {
                control.post([&, index] {
                    // A page whose wait outlasted its time limit ends without a retry.
                    waitingLines.erase(index);
                });
            }
            LineAddress address = line_address(std::move(fetched.body), fetched.response(), prefix);
            fetched.content_type = std::string();  // read; not needed any more
            order.ready(index, LineResult{std::move(address), std::move(fetched)},
                        [&](std::size_t ready, LineResult line) {
                            // After a cancellation no further entry is added.
                            if (cancellation.cancelled()) {
                                return;
                            }
                            control.post([&, ready, line = std::move(line)] {
                                append_edit_text(context.controls.resultEdit,
                                                 result_entry(line.address.address));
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
