#include "gui/resolve_handler.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/background_run.h"
#include "gui/cookie_choice.h"
#include "gui/found_lessons.h"
#include "gui/run_report.h"
#include "gui/services.h"
#include "net/page_bounds.h"
#include "resolve/download_address.h"
#include "runs/lesson_page_run.h"
#include "text/queue_lines.h"
#include "text/url_password.h"

namespace tavrin {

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
    // The lesson each queued link is, for the names of what the run finds.
    const std::vector<std::optional<std::string>> stems = lesson_stems(context.controls.lessonList, lines);

    const CookieSource cookieSource = chosen_cookie_source();
    RunCookies cookies;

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

    const bool completed = run.exec([&](RunControl& control) {
        cookies = read_window_cookies(cookieSource, site, lines);
        if (!cookies.error.empty()) {
            return;
        }
        BatchOptions options = lesson_pages_batch_options();
        options.fetch.cookie_lines = cookies.lines;
        // The batch's thread knows which pages wait as well, so that a
        // finished page is taken off the window's list only when it waited.
        std::set<std::size_t> waitingInBatch;
        LessonPageProgress progress;
        progress.started = [&](std::size_t index) {
            control.post([&, index] {
                fetching = qt_text(url_without_password(lines[index]));
                showProgress();
            });
        };
        progress.waiting = [&](std::size_t index, const RetryWait&) {
            waitingInBatch.insert(index);
            control.post([&, index] {
                waitingLines.insert(index);
                lastWaiting = qt_text(url_without_password(lines[index]));
                showProgress();
            });
        };
        progress.retrying = [&](std::size_t index, int attempt) {
            waitingInBatch.erase(index);
            control.post([&, index, attempt] {
                waitingLines.erase(index);
                fetching = QStringLiteral("%1（第 %2 次尝试）")
                               .arg(qt_text(url_without_password(lines[index])))
                               .arg(attempt);
                showProgress();
            });
        };
        progress.fetched = [&](std::size_t index) {
            if (waitingInBatch.erase(index) != 0) {
                control.post([&, index] {
                    // A page whose wait outlasted its time limit ends without a retry.
                    waitingLines.erase(index);
                });
            }
        };
        const auto resolved = [&](std::size_t index, const LessonPage& page, const FetchResult& fetched) {
            control.post([&, index, address = page.line, fetched] {
                append_edit_text(context.controls.resultEdit, result_entry(address.address));
                if (!address.address.empty() && stems[index]) {
                    context.found.remember(address.address, *stems[index]);
                }
                report.add(lines[index], address, fetched);
                showProgress();
            });
        };
        run_lesson_pages(LessonPageRun{lines, options, site.resource_prefix, progress, resolved,
                                       context.fetchers.lesson_pages, &cancellation});
    });
    if (completed && !cookies.error.empty()) {
        show_message(context.desktop, cookies_unreadable_message(cookieSource, cookies));
        return;
    }
    if (!completed) {
        report.mark_cancelled();
    }
    // The lessons to try again: those that gave no address, and after a
    // cancel those not reached.
    std::vector<std::string> again = report.unresolved_lines();
    QString details = report.details();
    if (report.resolved() < lines.size()) {
        details += QStringLiteral("另有 %1 条因取消未解析。\r\n").arg(lines.size() - report.resolved());
        for (std::size_t i = report.resolved(); i < lines.size(); ++i) {
            if (!lines[i].empty()) {
                again.push_back(lines[i]);
            }
        }
    }
    Message message;
    message.text = report.message();
    message.caption = default_message_caption();
    message.icon = report.nothing_found() && completed ? MessageIcon::warning : MessageIcon::information;
    message.details = details;
    if (!again.empty()) {
        message.actionButton = QStringLiteral("只留失败的(&F)");
    }
    if (context.desktop.showMessage(message)) {
        std::string kept;
        for (const std::string& line : again) {
            kept += line + "\r\n";
        }
        set_control_text(queueEdit, kept);
    }
}

}  // namespace tavrin
