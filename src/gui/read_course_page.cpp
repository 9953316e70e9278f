#include "gui/read_course_page.h"

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gui/background_run.h"
#include "gui/cookie_choice.h"
#include "gui/fetch_failure_text.h"
#include "gui/lesson_list.h"
#include "gui/services.h"
#include "listing/course_page.h"
#include "net/page_bounds.h"
#include "runs/course_page_fetch.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// How often the progress dialog counts the lessons found so far, and how
// often the list takes the rows found since it last did.
constexpr std::chrono::milliseconds kShownEvery{200};

// Rows made on the job's thread, waiting for the window's thread to list them.
class FoundRows {
public:
    // Moves `rows` in, leaving it empty.
    void add(std::vector<LessonRow>& rows) {
        if (rows.empty()) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            waiting_.swap(rows);
        } else {
            std::move(rows.begin(), rows.end(), std::back_inserter(waiting_));
            rows.clear();
        }
    }
    std::vector<LessonRow> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(waiting_, {});
    }

private:
    std::mutex mutex_;
    std::vector<LessonRow> waiting_;
};

// A page that came whole but listed nothing to a read that sent the user's
// sign-in may have refused that sign-in.
QString sign_in_hint(const CookieSource& cookies) {
    return cookies.kind == CookieSource::Kind::none ? QString() : sign_in_again_hint(cookies);
}

// Why a read added no row, as the user is told.
QString no_lessons_message(const CoursePageRead& read, const FetchResult& fetched,
                           const CookieSource& cookies) {
    const QString reason = fetch_failure_reason(fetched);
    switch (no_lessons_cause(read, fetched.failure == FetchFailure::server_unavailable)) {
        case NoLessonsCause::fetch_failed:
            return QStringLiteral("无法读取课程页面：") + reason + QStringLiteral("!  ");
        case NoLessonsCause::empty_page:
            return QStringLiteral("课程页面是空的，没有找到课程!  ") + sign_in_hint(cookies);
        case NoLessonsCause::incomplete_page:
            return QStringLiteral("课程页面不完整（") + reason + QStringLiteral("），其中没有找到课程!  ");
        case NoLessonsCause::none:
        case NoLessonsCause::no_lessons:
            break;
    }
    return QStringLiteral("课程页面中没有找到课程!  ") + sign_in_hint(cookies);
}

}  // namespace

void read_course_page(HandlerContext& context, const Site& site) {
    const QString typedUrl = control_text(context.controls.courseUrlEdit);
    if (typedUrl.isEmpty()) {
        show_message(context.desktop, QStringLiteral("请输入视频页面所在的地址!  "));
        return;
    }
    const std::string url = program_text(typedUrl);
    const CookieSource cookieSource = chosen_cookie_source();

    FetchCancellation cancellation;
    BackgroundRun run(context.controls.window, context.controls.window->windowTitle(),
                      [&cancellation] { cancellation.cancel(); });
    // The box shows what the user typed; the dialog shows no password.
    const QString reading = QStringLiteral("正在读取课程页面：\n") + qt_text(url_without_password(url));
    run.setBusy(reading);

    // Rows are listed in batches while the page arrives: the job hands the
    // rows it made to `found`, and the window's thread takes them from there
    // now and then. A read that does not end well takes them away again.
    ListedRead listed(context.controls.lessonList);
    FoundRows found;
    QTimer lister;
    lister.setInterval(kShownEvery);
    QObject::connect(&lister, &QTimer::timeout, [&] { listed.append(found.take()); });
    lister.start();

    // The window's thread waits in the run's event loop and touches none of
    // these values until the job has returned.
    FetchResult fetched;
    CoursePageRead read;
    RunCookies cookies;
    const bool completed = run.exec([&](RunControl& control) {
        cookies = read_window_cookies(cookieSource, site, {url});
        if (!cookies.error.empty()) {
            return;
        }
        FetchOptions options = course_page_fetch_options();
        options.cookie_lines = cookies.lines;
        RetryNotices notices;
        notices.waiting = [&](const RetryWait& wait) {
            FetchResult failed;
            failed.failure = wait.failure;
            failed.status = wait.status;
            const QString label =
                reading + QStringLiteral("\n读取失败（%1），等待重试……").arg(fetch_failure_reason(failed));
            control.post([&run, label] { run.setBusy(label); });
        };
        notices.retrying = [&](int attempt) {
            const QString label = reading + QStringLiteral("\n第 %1 次尝试……").arg(attempt);
            control.post([&run, label] { run.setBusy(label); });
        };
        // Each lesson becomes a row as it is found; a page fetched again
        // hands over only the lessons after those already listed. Now and
        // then the rows made since go to the window's thread together, and
        // the dialog counts the lessons.
        std::vector<LessonRow> rows;
        auto shown_at = std::chrono::steady_clock::now();
        CoursePageLessonTaking taking;
        taking.as_found = [&](const LessonCells& cells) {
            rows.push_back(lesson_row(cells, site));
        };
        taking.searched_every = kShownEvery;
        taking.counted = [&](std::size_t count) {
            const auto now = std::chrono::steady_clock::now();
            if (now - shown_at >= kShownEvery) {
                shown_at = now;
                found.add(rows);
                const QString label = reading + QStringLiteral("\n已找到 %1 个课程……").arg(count);
                control.post([&run, label] { run.setBusy(label); });
            }
        };
        CoursePageFetch page =
            fetch_course_page(context.fetchers.course_page, url, options, taking, &cancellation, notices);
        found.add(rows);
        fetched = std::move(page.fetched);
        read = page.read;
    });
    lister.stop();
    if (!completed) {
        show_message(context.desktop, QStringLiteral("读取已取消，课程列表没有改变!  "));
        return;
    }
    if (!cookies.error.empty()) {
        show_message(context.desktop, cookies_unreadable_message(cookieSource, cookies));
        return;
    }
    listed.append(found.take());
    if (listed.rows() == 0) {
        show_message(context.desktop, no_lessons_message(read, fetched, cookieSource));
        return;
    }
    listed.end();
    // The rows of a page that broke off (cut, too large, out of time) would
    // pass for the whole course. A "not now" answer came whole: what it
    // held is listed as it stands.
    if (fetched.failure != FetchFailure::none && fetched.failure != FetchFailure::server_unavailable) {
        show_warning(
            context.desktop,
            QStringLiteral("课程页面不完整（%1），只列出了中断之前的 %2 个课程，之后的课程没有列出!  ")
                .arg(fetch_failure_reason(fetched))
                .arg(listed.rows()));
    }
}

}  // namespace tavrin
