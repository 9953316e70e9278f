// 解析(&P) and 复制(&C) through the real handlers and a local server.

#include <QApplication>
#include <QClipboard>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "gui/export_handler.h"
#include "gui/resolve_handler.h"
#include "support/handler_form.h"
#include "support/local_http_server.h"
#include "support/progress_dialog_watch.h"
#include "support/real_clipboard_desktop.h"
#include "support/refusing_port.h"

using namespace tavrin;
using tavrin::test::HandlerForm;
using tavrin::test::http_response;
using tavrin::test::LocalHttpServer;
using tavrin::test::RealClipboardDesktop;
using tavrin::test::Route;
using tavrin::test::when_progress_dialog_shows;

namespace {

// The served lesson pages carry addresses that start with this prefix, and every Site built here
// passes it as its second part. The expected results are built from the same string.
const std::string kPrefix = "http://res.tavrin.com/resources/";

// Gives the address that lesson page n carries. For example, n = 3 yields the prefix followed by
// "v3.mp4", and tests compare result text against these values.
std::string address(int n) {
    return kPrefix + "v" + std::to_string(n) + ".mp4";
}

// Builds a 200 answer whose page holds one video tag with address(n) as its source. The defaults
// are no delay and an empty gate. A non-empty gate name holds the answer back, and the slow-run
// test uses one that never opens.
Route lesson_route(int n, std::chrono::milliseconds delay = {}, std::string gate = {}) {
    Route route;
    route.response = http_response(200, "<video src=\"" + address(n) + "\"></video>");
    route.delay = delay;
    route.gate = std::move(gate);
    return route;
}

// The server is declared before site, so it is constructed first and site's initializer can read
// its origin. Each test gets a fresh server, with its own routes and request log, whose origin the
// handler sees as the site.
struct Served {
    LocalHttpServer server;
    Site site{server.origin(), kPrefix};

    // Puts a lesson_route on /lesson/n and returns the full URL of that path, ready to be a queue
    // line.
    std::string lesson(int n, std::chrono::milliseconds delay = {}, std::string gate = {}) {
        const std::string path = "/lesson/" + std::to_string(n);
        server.set_route(path, lesson_route(n, delay, std::move(gate)));
        return server.url(path);
    }
};

// This is the end message of a run that was not cancelled, with its two trailing spaces compared
// exactly. Failure summaries are appended after it, each starting with "\r\n".
const QString kDone = QStringLiteral("解析完毕!  ");

}  // namespace

class ResolveHandlerTest : public QObject {
    Q_OBJECT

private slots:
    // Each lesson line becomes its address followed by an empty line, so two lessons give
    // "addr1\r\n\r\naddr2\r\n\r\n". The end message comes once, with the information caption.
    void twoQueuedLessonsGiveTwoEntries() {
        Served served;
        HandlerForm form;
        form.setQueue(served.lesson(1) + "\r\n" + served.lesson(2) + "\r\n");
        resolve_queued_lessons(form.context, served.site);

        QCOMPARE(form.results(), address(1) + "\r\n\r\n" + address(2) + "\r\n\r\n");
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, kDone);
        QCOMPARE(form.desktop.messages[0].caption, QStringLiteral("信息："));
        // Every request has the fetcher's one shape.
        for (const auto& request : served.server.requests()) {
            QCOMPARE(request.version, std::string("HTTP/1.0"));
            QCOMPARE(request.header("User-Agent").value_or(""),
                     std::string("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
            // Accept must appear exactly once per request, neither missing nor repeated.
            QCOMPARE(request.header_count("Accept"), size_t{1});
        }
    }

    // The blank middle line still takes an entry of its own, which adds two more CRLFs. It sends
    // no request, so three lines give two requests, and the end message counts it as one line
    // without an address, with its reason.
    void aBlankLineGivesAnEmptyEntryAndIsCounted() {
        Served served;
        HandlerForm form;
        form.setQueue(served.lesson(1) + "\r\n\r\n" + served.lesson(2) + "\r\n");
        resolve_queued_lessons(form.context, served.site);

        QCOMPARE(form.results(), address(1) + "\r\n\r\n\r\n\r\n" + address(2) + "\r\n\r\n");
        QCOMPARE(served.server.request_count(), size_t{2});
        QCOMPARE(form.desktop.messages.back().text,
                 kDone + QStringLiteral("\r\n其中 1 条未找到下载地址。\r\n（空行）：无法读取页面：没有网址"));
    }

    void theWholeQueueIsTrimmedAndInnerLinesKeepTheirSpaces() {
        Served served;
        HandlerForm form;
        const std::string first = served.lesson(1);
        const std::string second = served.lesson(2);
        form.setQueue("  " + first + " \r\n " + second + "\r\n \u3000");
        resolve_queued_lessons(form.context, served.site);

        QCOMPARE(form.queue(), first + " \r\n " + second + "\r\n");
        // The trailing space goes (the fetcher trims it), the leading one makes
        // the line unusable as a URL.
        QCOMPARE(form.results(), address(1) + "\r\n\r\n" + "\r\n\r\n");
    }

    // Spaces alone trim down to an empty queue. Unlike a queue that was empty to begin with (next
    // test), this still counts as a run: no entries are added and the plain done message is shown.
    void aQueueOfSpacesIsEmptiedAndResolvesNothing() {
        Served served;
        HandlerForm form;
        form.setQueue("    ");
        resolve_queued_lessons(form.context, served.site);

        QCOMPARE(form.queue(), std::string());
        QCOMPARE(form.results(), std::string());
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, kDone);
    }

    // An empty queue stops the handler before any fetch. It shows one hint with no caption, and
    // the result text set beforehand is left untouched.
    void anEmptyQueueWarnsAndStops() {
        Served served;
        HandlerForm form;
        set_control_text(form.resultEdit, "earlier\r\n\r\n");
        resolve_queued_lessons(form.context, served.site);

        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text,
                 QStringLiteral("请在上面的超级列表框中右击需要分析的列表!  "));
        QCOMPARE(form.desktop.messages[0].caption, QString());
        QCOMPARE(form.results(), std::string("earlier\r\n\r\n"));
    }

    // Results accumulate across presses: the second run appends after the first run's entries
    // instead of replacing them.
    void entriesOfTwoPressesAccumulate() {
        Served served;
        HandlerForm form;
        form.setQueue(served.lesson(1) + "\r\n");
        resolve_queued_lessons(form.context, served.site);
        form.setQueue(served.lesson(2) + "\r\n");
        resolve_queued_lessons(form.context, served.site);
        QCOMPARE(form.results(), address(1) + "\r\n\r\n" + address(2) + "\r\n\r\n");
    }

    // Three failure kinds are each reported as "url：reason" after the count: a page with no
    // matching link, a port that refuses connections, and a scheme other than http or https. Each
    // failed line still takes an empty entry.
    void theEndMessageNamesTheLinesWithoutAnAddressAndWhy() {
        Served served;
        served.server.set_response("/lesson/plain", http_response(200, "<p>no video</p>"));
        const tavrin::test::RefusingPort refusing;
        const std::string refused = refusing.url("/lesson/9");
        HandlerForm form;
        // The refused URL is tried three times, as the expected message states. Shortening the
        // pauses between those tries keeps the run quick.
        form.shortenRetryPauses();
        form.setQueue(served.lesson(1) + "\r\n" + served.server.url("/lesson/plain") + "\r\n" + refused +
                      "\r\n" + "file:///etc/passwd\r\n");
        resolve_queued_lessons(form.context, served.site);

        const QString expected =
            kDone + QStringLiteral("\r\n其中 3 条未找到下载地址。") +
            QStringLiteral("\r\n%1：页面中没有下载地址")
                .arg(QString::fromStdString(served.server.url("/lesson/plain"))) +
            QStringLiteral("\r\n%1：无法读取页面：服务器拒绝连接，已尝试 3 次")
                .arg(QString::fromStdString(refused)) +
            QStringLiteral("\r\nfile:///etc/passwd：无法读取页面：不是 http 或 https 网址");
        QCOMPARE(form.desktop.messages.back().text, expected);
        // One address entry comes first, then three empty entries of one CRLF pair each, one for
        // every failed line, in queue order.
        QCOMPARE(form.results(), address(1) + "\r\n\r\n" + "\r\n\r\n\r\n\r\n\r\n\r\n");
    }

    // Delays fall from 320 ms for lesson 0 to 40 ms for lesson 7, so later pages answer first. The
    // entries must still come out in queue order.
    void entriesKeepQueueOrderWhenPagesAnswerInReverse() {
        Served served;
        HandlerForm form;
        std::string queue;
        std::string expected;
        for (int n = 0; n < 8; ++n) {
            queue += served.lesson(n, std::chrono::milliseconds(40 * (8 - n))) + "\r\n";
            expected += address(n) + "\r\n\r\n";
        }
        form.setQueue(queue);
        resolve_queued_lessons(form.context, served.site);
        QCOMPARE(form.results(), expected);
        // Six pages at a time, no more: the first six all waited together.
        QCOMPARE(served.server.max_open_connections(), size_t{6});
    }

    // The handler's own logic through the fetch seam, without sockets: pages
    // that finish in reverse order and a failure still give entries in queue
    // order, and the batch is asked for six at a time.
    void theBatchSeamGivesEntriesInQueueOrder() {
        // No server runs in this test. The lambda below replaces the lesson-page batch fetcher in
        // the form's context and records what it is asked for.
        HandlerForm form;
        std::vector<std::string> asked;
        int parallel = 0;
        form.context.fetchers.lesson_pages = [&](const std::vector<std::string>& urls,
                                                 const BatchOptions& options, const BatchCallbacks& callbacks,
                                                 const FetchCancellation*) {
            asked = urls;
            parallel = options.max_parallel;
            // Walks the indices from last to first, so results arrive in reverse. The `i-- > 0`
            // form stops cleanly at zero on an unsigned index, and each started call comes before
            // its finished call.
            for (std::size_t i = urls.size(); i-- > 0;) {
                callbacks.started(i);
                FetchResult result;
                if (urls[i] == "http://lessons.test/gone") {
                    result.failure = FetchFailure::host_not_found;
                } else {
                    // Builds a link from the part of the URL after the last '/'; for example,
                    // ".../1.mp4" gives kPrefix + "1.mp4". The link sits in an a href rather than
                    // a video tag, and the handler still finds it.
                    result.body =
                        Bytes("<a href=\"" + kPrefix + urls[i].substr(urls[i].rfind('/') + 1) + "\">");
                }
                callbacks.finished(i, std::move(result));
            }
        };
        // The first line's leading spaces are the queue's start and get trimmed, which is why the
        // fetcher is asked for the bare URL, as checked below.
        form.setQueue(
            "  http://lessons.test/1.mp4\r\nhttp://lessons.test/gone\r\nhttp://lessons.test/3.mp4\r\n");
        // The origin names a host that exists only inside the lambda above.
        resolve_queued_lessons(form.context, Site{"http://lessons.test", kPrefix});

        QCOMPARE(asked, (std::vector<std::string>{"http://lessons.test/1.mp4", "http://lessons.test/gone",
                                                  "http://lessons.test/3.mp4"}));
        QCOMPARE(parallel, 6);
        // The unreachable page keeps its slot as an empty entry between the two addresses.
        QCOMPARE(form.results(), kPrefix + "1.mp4\r\n\r\n\r\n\r\n" + kPrefix + "3.mp4\r\n\r\n");
        QCOMPARE(form.desktop.messages.back().text,
                 kDone + QStringLiteral("\r\n其中 1 条未找到下载地址。\r\n"
                                        "http://lessons.test/gone：无法读取页面：找不到服务器"));
    }

    // The UTF-8 page must decode, so that the result box shows the Chinese file name.
    void aNonAsciiAddressReadsRightInTheBoxAndOnTheClipboard() {
        Served served;
        served.server.set_response(
            "/lesson/zh", http_response(200, "<a href=\"" + kPrefix + "第一课.mp4\">"));  // UTF-8 page
        HandlerForm form;
        form.setQueue(served.server.url("/lesson/zh") + "\r\n");
        resolve_queued_lessons(form.context, served.site);
        // The box holds "\n" line breaks where the stored text has "\r\n", which is why the
        // expected text here ends in "\n\n".
        QCOMPARE(form.resultEdit->toPlainText(),
                 QString::fromStdString(kPrefix) + QStringLiteral("第一课.mp4\n\n"));

        RealClipboardDesktop desktop;
        // Keeps the form's controls but swaps in a desktop that writes the real system clipboard.
        // copy_results therefore reads the same result box, and the clipboard gets CRLF text.
        HandlerContext withClipboard{form.context.controls, desktop};
        copy_results(withClipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(kPrefix) + QStringLiteral("第一课.mp4\r\n\r\n"));
    }

    void aUtf8CharacterBeforeTheClosingQuoteEndsTheAddress() {
        Served served;
        // Cut from the raw bytes, the last byte of 课 made a unit with the
        // quote and the address ran on to the next quote.
        served.server.set_response(
            "/lesson/zh",
            http_response(
                200, "<a href=\"" + kPrefix + "第1课\">下载</a> <a class=\"nav\" href=\"/about\">关于</a>"));
        // U+E832: a private-use code point the system's converter lacks.
        served.server.set_response("/lesson/pua", http_response(200, "\"" + kPrefix + "课程\uE832.mp4\""));
        // The second page wraps its address in bare quotes with no tag around it, and the address
        // is still found.
        HandlerForm form;
        form.setQueue(served.server.url("/lesson/zh") + "\r\n" + served.server.url("/lesson/pua") + "\r\n");
        resolve_queued_lessons(form.context, served.site);
        // The first address ends at 第1课, at its own closing quote, not at the quote after /about.
        // The private-use character passes through to the box unchanged.
        QCOMPARE(form.resultEdit->toPlainText(),
                 QString::fromStdString(kPrefix) + QStringLiteral("第1课\n\n") +
                     QString::fromStdString(kPrefix) + QStringLiteral("课程\uE832.mp4\n\n"));
    }

    // Two of twelve pages answer, and ten are held, so the run stays open long enough for the
    // progress dialog to appear and be cancelled.
    void slowRunShowsProgressAndCancelKeepsWhatWasAppended() {
        Served served;
        HandlerForm form;
        form.window.show();
        std::string queue;
        for (int n = 0; n < 12; ++n) {
            // The first two answer, the rest wait for a gate that never opens.
            queue += served.lesson(n, {}, n < 2 ? "" : "held") + "\r\n";
        }
        form.setQueue(queue);
        int progressMaximum = -1;
        QString label;
        // The callback runs once the dialog shows. It waits up to five seconds for the value to
        // reach 2, records the dialog's maximum and label, and then clicks Cancel.
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), 2, 5000);
            progressMaximum = dialog->maximum();
            label = dialog->labelText();
            // Through the dialog's window, as a click of the desktop arrives.
            const QPushButton* cancel = dialog->findChild<QPushButton*>();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(dialog, cancel->rect().center()));
        });
        resolve_queued_lessons(form.context, served.site);
        // The request count is taken as the handler returns. After a 200 ms wait it must be
        // unchanged, so no fetch starts after cancel.
        const std::size_t requestsAtEnd = served.server.request_count();
        QTest::qWait(200);

        QCOMPARE(progressMaximum, 12);
        // The label reports progress as "2 / 12" and then names the page being read.
        QVERIFY2(label.startsWith(QStringLiteral("已解析 2 / 12 条\n正在读取：")), qPrintable(label));
        // Only the two finished entries were appended, in queue order, before the cancel.
        QCOMPARE(form.results(), address(0) + "\r\n\r\n" + address(1) + "\r\n\r\n");
        QCOMPARE(form.desktop.messages.back().text,
                 QStringLiteral("解析已取消!  \r\n已解析 2 条，共 12 条。"));
        QCOMPARE(served.server.request_count(), requestsAtEnd);  // nothing more is fetched
        // The count is at most the two answered pages plus six held ones, matching the
        // six-at-a-time limit.
        QVERIFY(requestsAtEnd <= 2 + 6);
    }

    // The fetches send the user name and password; the progress dialog and
    // the end-of-run message show each URL without its password.
    void aPasswordInALessonUrlIsSentButNeverShown() {
        Served served;
        served.server.set_response("/lesson/plain", http_response(200, "<p>no video</p>"));
        // Lesson 1 is held, so after the plain page finishes the run stays open for the Escape key
        // to cancel it.
        served.lesson(1, {}, "held");
        HandlerForm form;
        form.window.show();
        const std::string authority = "alice:s3cret@" + served.server.origin().substr(7);
        const std::string shown = "alice:***@" + served.server.origin().substr(7);
        form.setQueue("http://" + authority + "/lesson/plain\r\nhttp://" + authority + "/lesson/1\r\n");
        QString label;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            // The value 1 means the plain page has finished; the held page is still being read.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), 1, 5000);
            label = dialog->labelText();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        resolve_queued_lessons(form.context, served.site);

        QVERIFY2(label.startsWith(QStringLiteral("已解析 1 / 2 条\n正在读取：http://") +
                                  QString::fromStdString(shown) + QStringLiteral("/lesson/")),
                 qPrintable(label));
        // After a cancel, the message still lists the failed line, with its masked URL and reason.
        QCOMPARE(form.desktop.messages.back().text,
                 QStringLiteral(
                     "解析已取消!  \r\n已解析 1 条，共 2 条。\r\n其中 1 条未找到下载地址。\r\nhttp://") +
                     QString::fromStdString(shown) + QStringLiteral("/lesson/plain：页面中没有下载地址"));
        // Both pages were requested, the held one included, and each request carries the Basic
        // credentials.
        QCOMPARE(served.server.request_count(), size_t{2});
        for (const auto& request : served.server.requests()) {
            QCOMPARE(request.header("Authorization").value_or(""),
                     std::string("Basic YWxpY2U6czNjcmV0"));  // alice:s3cret
        }
    }

    // The first lesson page is dropped once and fetched again a second later
    // (the window's own pause); meanwhile the dialog says that it waits, the
    // later entries wait behind it, and then all arrive in queue order.
    void aRetriedPageKeepsItsPlaceInTheQueue() {
        Served served;
        Route dropped;
        dropped.delivery = tavrin::test::Delivery::cut;
        // The first answer for /lesson/0 is cut off and the second is the normal page, so the page
        // succeeds on its retry.
        served.server.set_answers("/lesson/0", {dropped, lesson_route(0)});
        std::string queue = served.server.url("/lesson/0") + "\r\n";
        std::string expected = address(0) + "\r\n\r\n";
        for (int n = 1; n < 4; ++n) {
            queue += served.lesson(n) + "\r\n";
            expected += address(n) + "\r\n\r\n";
        }
        HandlerForm form;
        form.window.show();
        form.setQueue(queue);
        QString waitingLabel;
        std::string resultsWhileWaiting = "(not seen)";
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            // Waits until the label reports a retry wait, then captures the label and the results
            // at that moment.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->labelText().contains(QStringLiteral("等待重试")), 5000);
            waitingLabel = dialog->labelText();
            resultsWhileWaiting = form.results();
        });
        resolve_queued_lessons(form.context, served.site);

        QVERIFY2(waitingLabel.contains(QStringLiteral("等待重试：") +
                                       QString::fromStdString(served.server.url("/lesson/0"))),
                 qPrintable(waitingLabel));
        // No entries exist yet: lessons 1 to 3 may be done, but they wait behind lesson 0 in queue
        // order.
        QCOMPARE(resultsWhileWaiting, std::string());
        QCOMPARE(form.results(), expected);
        QCOMPARE(form.desktop.messages.back().text, kDone);
        std::size_t first = 0;
        for (const auto& request : served.server.requests()) {
            first += request.target == "/lesson/0" ? 1 : 0;
        }
        // Exactly two requests went to /lesson/0: the cut one and the retry.
        QCOMPARE(first, size_t{2});
    }

    // 取消 while a page waits to be fetched again (the server asked for a
    // minute) ends the run at once. The waiting page's URL is shown without
    // its password.
    void cancelDuringAWaitEndsTheRunAtOnce() {
        Served served;
        tavrin::test::ResponseShape later;
        // The 503 answer with Retry-After 60 makes the busy page wait a minute before its next
        // try.
        later.headers.push_back({"Retry-After", "60"});
        served.server.set_response("/lesson/busy", http_response(503, "busy", later));
        HandlerForm form;
        form.window.show();
        const std::string host = served.server.origin().substr(7);
        form.setQueue(served.lesson(1) + "\r\nhttp://alice:s3cret@" + host + "/lesson/busy\r\n" +
                      served.lesson(3) + "\r\n");
        QString label;
        std::chrono::steady_clock::time_point clicked;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog->labelText().contains(QStringLiteral("等待重试")), 5000);
            label = dialog->labelText();
            const QPushButton* cancel = dialog->findChild<QPushButton*>();
            clicked = std::chrono::steady_clock::now();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(dialog, cancel->rect().center()));
        });
        resolve_queued_lessons(form.context, served.site);
        // Measured from the click until the handler returns.
        const auto took = std::chrono::steady_clock::now() - clicked;

        QVERIFY(took < std::chrono::seconds(5));  // not the minute the server asked for
        QVERIFY2(label.contains(QStringLiteral("等待重试：http://alice:***@") + QString::fromStdString(host) +
                                QStringLiteral("/lesson/busy")),
                 qPrintable(label));
        QVERIFY2(!label.contains(QStringLiteral("s3cret")), qPrintable(label));
        // Only lesson 1 is appended. Lesson 3 sits behind the waiting page in queue order, so the
        // cancel drops it.
        QCOMPARE(form.results(), address(1) + "\r\n\r\n");
        QCOMPARE(form.desktop.messages.back().text,
                 QStringLiteral("解析已取消!  \r\n已解析 1 条，共 3 条。"));
        std::size_t busy = 0;
        for (const auto& request : served.server.requests()) {
            busy += request.target == "/lesson/busy" ? 1 : 0;
        }
        // The busy page was requested once; the cancel came before any retry was sent.
        QCOMPARE(busy, size_t{1});
    }

    // copy_results puts the box text on the clipboard through the desktop, exactly as it is, blank
    // entries included. It shows one message with the information caption.
    void copyPutsTheWholeResultBoxOnTheClipboard() {
        HandlerForm form;
        const std::string results = kPrefix + "a.mp4\r\n\r\n\r\n\r\n" + kPrefix + "b.mp4\r\n\r\n";
        set_control_text(form.resultEdit, results);
        copy_results(form.context);

        QCOMPARE(form.desktop.clipboardTexts, QStringList{QString::fromStdString(results)});
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, QStringLiteral("下载地址已复制到剪切板!  "));
        QCOMPARE(form.desktop.messages[0].caption, QStringLiteral("信息："));
        QCOMPARE(form.results(), results);  // the box stays as it was
    }

    void copyOfAnEmptyBoxEmptiesTheClipboard() {
        // Setting "old" first shows that copying an empty box overwrites the clipboard rather than
        // skipping it.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        HandlerForm form;
        RealClipboardDesktop desktop;
        HandlerContext withClipboard{form.context.controls, desktop};
        copy_results(withClipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        // This desktop records messages as plain strings, so the same copied notice is compared as
        // a list.
        QCOMPARE(desktop.messages, QStringList{QStringLiteral("下载地址已复制到剪切板!  ")});
    }

    // Every line without an address is in the details, with its reason; the
    // message itself names ten. 只留失败的 leaves those lessons alone in the
    // queue, so that 解析 tries just them.
    void theDetailsListEveryFailureAndTheQueueCanKeepJustThem() {
        // The queue holds lesson 1, a blank line, twelve pages without addresses, and lesson 2.
        // That makes thirteen failures: ten are named in the message and the remaining three are
        // counted at its end.
        Served served;
        HandlerForm form;
        std::string queue = served.lesson(1) + "\r\n\r\n";
        std::vector<std::string> failed;
        for (int n = 0; n < 12; ++n) {
            const std::string path = "/lesson/plain" + std::to_string(n);
            served.server.set_response(path, http_response(200, "<p>no video</p>"));
            failed.push_back(served.server.url(path));
            queue += failed.back() + "\r\n";
        }
        queue += served.lesson(2) + "\r\n";
        form.setQueue(queue);
        // With pressAction set, the fake desktop presses the message's action button, so the queue
        // is rewritten to just the failed URLs.
        form.desktop.pressAction = true;
        resolve_queued_lessons(form.context, served.site);

        const Message& said = form.desktop.messages.back();
        QVERIFY(said.text.startsWith(kDone + QStringLiteral("\r\n其中 13 条未找到下载地址。")));
        QVERIFY(said.text.endsWith(QStringLiteral("……另有 3 条未列出。")));
        // The icon stays informational because some lines did give addresses; compare the warning
        // in the last test.
        QCOMPARE(said.icon, MessageIcon::information);
        QString details = QStringLiteral("（空行）：无法读取页面：没有网址\r\n");
        for (const std::string& line : failed) {
            details += QString::fromStdString(line) + QStringLiteral("：页面中没有下载地址\r\n");
        }
        // The details list all thirteen failures in queue order, each line ending in CRLF, the
        // blank line included.
        QCOMPARE(said.details, details);
        QCOMPARE(said.actionButton, QStringLiteral("只留失败的(&F)"));
        // The blank line is no lesson to try again.
        std::string again;
        for (const std::string& line : failed) {
            again += line + "\r\n";
        }
        QCOMPARE(form.queue(), again);
        std::string results = address(1) + "\r\n\r\n";
        // The blank line and the twelve plain pages each take one empty entry, thirteen in all,
        // between the two addresses.
        for (int blank = 0; blank < 13; ++blank) {
            results += "\r\n\r\n";
        }
        QCOMPARE(form.results(), results + address(2) + "\r\n\r\n");
    }

    // OK leaves the queue as it was; a run where every line gave an address
    // offers nothing.
    void okKeepsTheQueueAndASuccessOffersNoButton() {
        // Without pressing, the queue is unchanged, but the button is still offered because one
        // line failed.
        Served served;
        served.server.set_response("/lesson/plain", http_response(200, "<p>no video</p>"));
        HandlerForm form;
        const std::string queue = served.lesson(1) + "\r\n" + served.server.url("/lesson/plain") + "\r\n";
        form.setQueue(queue);
        resolve_queued_lessons(form.context, served.site);
        QCOMPARE(form.queue(), queue);
        QCOMPARE(form.desktop.messages.back().actionButton, QStringLiteral("只留失败的(&F)"));

        // Every line succeeds here, so neither a button nor details are offered. Setting
        // pressAction therefore changes nothing, and the queue keeps lesson 2.
        form.setQueue(served.lesson(2) + "\r\n");
        form.desktop.pressAction = true;
        resolve_queued_lessons(form.context, served.site);
        QCOMPARE(form.desktop.messages.back().actionButton, QString());
        QCOMPARE(form.desktop.messages.back().details, QString());
        QCOMPARE(form.queue(), served.server.url("/lesson/2") + "\r\n");
    }

    // When no line gives an address, the message uses the warning icon and a different opening
    // from kDone, followed by the same count.
    void aRunThatFoundNothingWarns() {
        Served served;
        served.server.set_response("/lesson/plain", http_response(200, "<p>no video</p>"));
        HandlerForm form;
        form.setQueue(served.server.url("/lesson/plain") + "\r\n" + served.server.url("/lesson/plain") + "\r\n");
        resolve_queued_lessons(form.context, served.site);
        const Message& said = form.desktop.messages.back();
        QCOMPARE(said.icon, MessageIcon::warning);
        QVERIFY2(said.text.startsWith(QStringLiteral("解析完毕，但没有找到任何下载地址!  \r\n其中 2 条未找到下载地址。")),
                 qPrintable(said.text));
    }
};

// Builds the application object that the dialogs and clipboard need, and runs each private slot as
// a test. The moc include supplies the meta code for a Q_OBJECT class defined in this .cpp.
QTEST_MAIN(ResolveHandlerTest)
#include "resolve_handler_test.moc"
