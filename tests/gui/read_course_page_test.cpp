// 读取(&R) through the real handler, the real lesson list and a local server.

#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/lesson_list.h"
#include "gui/read_course_page.h"
#include "support/handler_form.h"
#include "support/local_http_server.h"
#include "support/progress_dialog_watch.h"
#include "support/refusing_port.h"
#include "support/value_model/display_encoding.h"

using namespace tavrin;
using tavrin::test::HandlerForm;
using tavrin::test::http_response;
using tavrin::test::LocalHttpServer;
using tavrin::test::Route;
using tavrin::test::when_progress_dialog_shows;

namespace {

// This is passed as the second field of every Site below. None of these tests checks a link
// against it; every lesson link checked here is rooted at the Site's origin.
const std::string kPrefix = "http://res.tavrin.com/resources/";

// The entry is built in the markup the reader parses: the number in a kc_ls span, then an anchor
// carrying the path and the "f_l thumbnail" class. The title ends at the nested duration span, so
// "12:30" never becomes part of a title.
std::string lesson_entry(const std::string& number, const std::string& path, const std::string& title) {
    return "<li><span class=\"kc_ls\">" + number + "</span><a target=\"_blank\" href=\"" + path +
           "\" class=\"f_l thumbnail\">" + title + "<span>12:30</span></a></li>\n";
}

// The cell is returned as the model's display QString, unlike list_get_cell_text's std::string, so
// non-ASCII titles can be compared with QStringLiteral.
QString cell(const HandlerForm& form, int row, int column) {
    return form.lessonList->model()->index(row, column).data().toString();
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // The filter is installed at construction, so counting starts as soon as the counter exists.
    // The counter has no parent and lives on the test's stack.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Only eventFilter raises the count; tests read it while they wait in the event loop.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // Returning false passes every event on, so counting never stops the widget from painting.
        return false;
    }
};

}  // namespace

class ReadCoursePageTest : public QObject {
    Q_OBJECT

private slots:
    // The empty URL is caught before any fetch: exactly one message with this text and caption, no
    // rows, and no request reaching the server.
    void emptyUrlShowsItsMessageAndChangesNothing() {
        LocalHttpServer server;
        HandlerForm form;
        form.setCourseUrl("");
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, QStringLiteral("请输入视频页面所在的地址!  "));
        QCOMPARE(form.desktop.messages[0].caption, QStringLiteral("信息："));
        QCOMPARE(form.lessonList->model()->rowCount(), 0);
        QCOMPARE(server.request_count(), size_t{0});
    }

    // The href is relative, yet column 2 holds server.origin() plus "/lesson/900": links are made
    // absolute against the Site origin, which here is also the page's server. The title stops at
    // "<span>", giving "Intro".
    void literalLessonGivesOneRowAndNoMessage() {
        LocalHttpServer server;
        server.set_response("/lesson/897",
                            http_response(200,
                                          "<span class=\"kc_ls\">12</span><a target=\"_blank\" "
                                          "href=\"/lesson/900\" class=\"f_l thumbnail\">Intro<span>"));
        HandlerForm form;
        const Site site{server.origin(), kPrefix};
        form.setCourseUrl(server.url("/lesson/897"));
        read_course_page(form.context, site);

        QCOMPARE(form.lessonList->model()->rowCount(), 1);
        QCOMPARE(list_get_cell_text(form.lessonList, 0, 0), std::string("12"));
        QCOMPARE(list_get_cell_text(form.lessonList, 0, 1), std::string("Intro"));
        QCOMPARE(list_get_cell_text(form.lessonList, 0, 2), server.origin() + "/lesson/900");
        QVERIFY(form.desktop.messages.empty());
    }

    void chineseCoursePageShowsItsTitlesInTheList() {
        LocalHttpServer server;
        // The three titles cover a full-width colon, an HTML entity and a CRLF inside the anchor
        // text, so the test shows what the reader keeps verbatim.
        const std::string page =
            "<html><head><meta charset=\"utf-8\"><title>课程</title></head><body><ul>\n" +
            lesson_entry("第1课", "/lesson/1001", "入门：环境与工具") +
            lesson_entry("第2课", "/lesson/1002", "变量 &amp; 类型") +
            lesson_entry("第3课", "/lesson/1003", "函数\r\n与作用域") + "</ul></body></html>";
        server.set_response("/course/5", http_response(200, page));
        HandlerForm form;
        form.setCourseUrl(server.url("/course/5"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.lessonList->model()->rowCount(), 3);
        QCOMPARE(cell(form, 0, 0), QStringLiteral("第1课"));
        QCOMPARE(cell(form, 0, 1), QStringLiteral("入门：环境与工具"));
        QCOMPARE(cell(form, 1, 1), QStringLiteral("变量 &amp; 类型"));  // entities stay as written
        // The CRLF inside the title is kept as it stands, with no whitespace folded.
        QCOMPARE(list_get_cell_text(form.lessonList, 2, 1), std::string("函数\r\n与作用域"));
        QCOMPARE(cell(form, 2, 2), QString::fromStdString(server.origin() + "/lesson/1003"));
        QVERIFY(form.desktop.messages.empty());
    }

    // A second read of the same page appends to the list instead of replacing it: two lessons read
    // twice give four rows, in the order 1, 2, 1, 2.
    void twoReadsListEveryLessonTwiceInPageOrder() {
        LocalHttpServer server;
        server.set_response("/c", http_response(200, lesson_entry("1", "/lesson/1", "a") +
                                                         lesson_entry("2", "/lesson/2", "b")));
        HandlerForm form;
        form.setCourseUrl(server.url("/c"));
        const Site site{server.origin(), kPrefix};
        read_course_page(form.context, site);
        read_course_page(form.context, site);

        QCOMPARE(form.lessonList->model()->rowCount(), 4);
        const std::vector<std::string> expected = {"1", "2", "1", "2"};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(list_get_cell_text(form.lessonList, row, 0), expected[row]);
        }
    }

    // The body is converted from UTF-8 to GB18030, and the markup itself names no charset, yet the
    // title reads back as the same Unicode text.
    void gbkCoursePageIsReadAsItIs() {
        LocalHttpServer server;
        const std::string gbk_page =
            tavrin::test::utf8_to_gb18030(lesson_entry("一", "/lesson/7", "旧版页面的课程"));
        server.set_response("/old", http_response(200, gbk_page));
        HandlerForm form;
        form.setCourseUrl(server.url("/old"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.lessonList->model()->rowCount(), 1);
        QCOMPARE(cell(form, 0, 1), QStringLiteral("旧版页面的课程"));
        QVERIFY(form.desktop.messages.empty());
    }

    // A stray byte costs a character, not the course: the rows are listed,
    // with U+FFFD where a byte could not be read, and nothing is said.
    void strayBytesCostACharacter_data() {
        // Each row gives the raw response, then the number and title expected in row 0.
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        // The 0xFF byte inside the title becomes U+FFFD, and the later stray byte outside any
        // entry causes no message.
        QTest::newRow("utf-8 with a stray byte")
            << QByteArray::fromStdString(
                   http_response(200, lesson_entry("1", "/lesson/1", "a\xFF") + "<p>\xFF</p>"))
            << QStringLiteral("1") << QStringLiteral("a\uFFFD");
        // This row writes its own status line and headers, so the charset is declared only in the
        // Content-Type header, not in the markup.
        QTest::newRow("gbk with the euro sign")
            << QByteArray::fromStdString("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n" +
                                         lesson_entry("1", "/lesson/1",
                                                      "\xBC\xDB\x80"
                                                      "5"))
            << QStringLiteral("1") << QStringLiteral("价€5");
        // std::string("1\0", 2) keeps the NUL byte, which a plain literal would end at. The number
        // reads back as "1" plus U+FFFD, so a NUL is replaced like any unreadable byte rather than
        // ending the text.
        QTest::newRow("a zero byte in the number")
            << QByteArray::fromStdString(
                   http_response(200, lesson_entry(std::string("1\0", 2), "/lesson/1", "t")))
            << QStringLiteral("1\uFFFD") << QStringLiteral("t");
    }

    // In every row the bad bytes neither fail the read nor raise a message: one row is listed.
    void strayBytesCostACharacter() {
        QFETCH(QByteArray, response);
        QFETCH(QString, number);
        QFETCH(QString, title);
        LocalHttpServer server;
        server.set_response("/course", response.toStdString());
        HandlerForm form;
        form.setCourseUrl(server.url("/course"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.lessonList->model()->rowCount(), 1);
        QCOMPARE(cell(form, 0, 0), number);
        QCOMPARE(cell(form, 0, 1), title);
        QVERIFY(form.desktop.messages.empty());
    }

    // When the target is non-empty, the course URL is that route on the local server. Otherwise
    // the url column is used as typed, except the marker "refused", which becomes a port that
    // refuses connections.
    void readsThatAddNoRowSayWhy_data() {
        QTest::addColumn<QString>("target");  // empty: a URL made by the row itself
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // A refused connection is tried three times before the message names the count.
        QTest::newRow("refused") << ""
                                 << "refused"
                                 << "无法读取课程页面：服务器拒绝连接，已尝试 3 次!  ";
        // Blanks alone do not get the prompt that an empty box gets above; they reach the reader
        // and get its "no URL" message.
        QTest::newRow("spaces") << ""
                                << "   "
                                << "无法读取课程页面：没有网址!  ";
        // A URL with no scheme is rejected as invalid rather than given http.
        QTest::newRow("no scheme") << ""
                                   << "127.0.0.1/course"
                                   << "无法读取课程页面：不是有效的网址!  ";
        QTest::newRow("ftp") << ""
                             << "ftp://127.0.0.1/course"
                             << "无法读取课程页面：不是 http 或 https 网址!  ";
        // A page without any lesson entry and a wholly empty body get two different messages.
        QTest::newRow("no lessons") << "/plain"
                                    << ""
                                    << "课程页面中没有找到课程!  ";
        QTest::newRow("empty") << "/empty"
                               << ""
                               << "课程页面是空的，没有找到课程!  ";
    }

    void readsThatAddNoRowSayWhy() {
        QFETCH(QString, target);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        LocalHttpServer server;
        // Both routes answer 200, so these failures come from the page's content, not from HTTP.
        server.set_response("/plain", http_response(200, "<html><body>课程已下线</body></html>"));
        server.set_response("/empty", http_response(200, ""));
        const tavrin::test::RefusingPort refusing;
        std::string course_url = target.isEmpty() ? url.toStdString() : server.url(target.toStdString());
        if (url == QLatin1String("refused")) {
            course_url = refusing.url("/course");
        }
        HandlerForm form;
        // The refused row makes three attempts; shorter pauses keep them from slowing the test.
        form.shortenRetryPauses();
        form.setCourseUrl(course_url);
        read_course_page(form.context, Site{server.origin(), kPrefix});

        // Each case ends with no rows and exactly one message under the same caption.
        QCOMPARE(form.lessonList->model()->rowCount(), 0);
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, expected);
        QCOMPARE(form.desktop.messages[0].caption, QStringLiteral("信息："));
    }

    // Failures that a loopback server cannot produce, through the fetch seam:
    // no socket is opened.
    void failuresFromTheFetcherAreNamed_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");  // empty: no message
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("status");
        // This is one whole lesson entry, concatenated below to build bodies holding one or two
        // lessons.
        const QByteArray lesson = QByteArray::fromStdString(lesson_entry("1", "/lesson/1", "a"));
        // Host not found reports a single attempt and names no count in its message.
        QTest::newRow("host not found") << int(FetchFailure::host_not_found) << QByteArray() << QByteArray()
                                        << 0 << QStringLiteral("无法读取课程页面：找不到服务器!  ") << 1 << 0;
        // This row and the next share tls_failure; only the detail text tells the rejected
        // certificate from a failed handshake.
        QTest::newRow("certificate") << int(FetchFailure::tls_failure) << QByteArray()
                                     << QByteArray("SSL certificate problem: self-signed certificate") << 0
                                     << QStringLiteral("无法读取课程页面：服务器的安全证书被拒绝!  ") << 1
                                     << 0;
        QTest::newRow("handshake") << int(FetchFailure::tls_failure) << QByteArray()
                                   << QByteArray("wrong version number") << 0
                                   << QStringLiteral("无法读取课程页面：无法建立安全连接!  ") << 1 << 0;
        // A body cut off before any lesson gives the incomplete-page message with no count of
        // lessons.
        QTest::newRow("stalled before a lesson")
            << int(FetchFailure::timed_out) << QByteArray("<html><body>") << QByteArray() << 0
            << QStringLiteral("课程页面不完整（连接超时），其中没有找到课程!  ") << 1 << 0;
        // The rows that arrived are listed, and the box says the rest is missing.
        QTest::newRow("cut after a lesson")
            << int(FetchFailure::broken_read) << lesson + "<li><span" << QByteArray() << 1
            << QStringLiteral(
                   "课程页面不完整（连接中断，页面不完整），只列出了中断之前的 1 个课程，之后的课程没有列出! "
                   " ")
            << 1 << 0;
        // The two whole entries before the cut become two rows, and the message gives the same
        // count.
        QTest::newRow("too large after two lessons")
            << int(FetchFailure::body_too_large) << lesson + lesson << QByteArray() << 2
            << QStringLiteral(
                   "课程页面不完整（页面过大），只列出了中断之前的 2 个课程，之后的课程没有列出!  ")
            << 1 << 0;
        QTest::newRow("out of time after a lesson")
            << int(FetchFailure::time_limit) << lesson << QByteArray() << 1
            << QStringLiteral(
                   "课程页面不完整（读取页面超过了时间限制），只列出了中断之前的 1 "
                   "个课程，之后的课程没有列出!  ")
            << 1 << 0;
        QTest::newRow("too large without a lesson")
            << int(FetchFailure::body_too_large) << QByteArray("<p>") << QByteArray() << 0
            << QStringLiteral("课程页面不完整（页面过大），其中没有找到课程!  ") << 1 << 0;
        // After its retries: the attempts are named, and the body of a "not
        // now" answer is not taken for an incomplete course page.
        QTest::newRow("refused three times")
            << int(FetchFailure::connection_refused) << QByteArray() << QByteArray() << 0
            << QStringLiteral("无法读取课程页面：服务器拒绝连接，已尝试 3 次!  ") << 3 << 0;
        // With two attempts the count appears inside the parentheses; the single-attempt rows
        // above name none.
        QTest::newRow("cut before a lesson twice")
            << int(FetchFailure::broken_read) << QByteArray("<html>") << QByteArray() << 0
            << QStringLiteral("课程页面不完整（连接中断，页面不完整，已尝试 2 次），其中没有找到课程!  ") << 2
            << 0;
        // The HTTP status is put in the message, and the "busy" body is not parsed for lessons.
        QTest::newRow("503 three times")
            << int(FetchFailure::server_unavailable) << QByteArray("<h1>busy</h1>") << QByteArray() << 0
            << QStringLiteral("无法读取课程页面：服务器暂时无法响应（HTTP 503），已尝试 3 次!  ") << 3 << 503;
        // Here a 429 answer whose body holds a lesson lists that row and shows no message at all,
        // since expected is left empty.
        QTest::newRow("lessons on a 429 answer")
            << int(FetchFailure::server_unavailable) << lesson << QByteArray() << 1 << QString() << 3 << 429;
    }

    void failuresFromTheFetcherAreNamed() {
        QFETCH(int, failure);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, detail);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        QFETCH(int, status);
        HandlerForm form;
        std::vector<std::string> asked;
        // The replacement fetcher records each URL it is asked for and returns the row's body,
        // failure, detail, attempts and status. No socket is opened.
        form.context.fetchers.course_page = [&](std::string_view url, const FetchOptions&,
                                                const FetchCancellation*, const RetryNotices&) {
            asked.emplace_back(url);
            FetchResult result{Bytes(body.toStdString()), static_cast<FetchFailure>(failure),
                               detail.toStdString()};
            result.attempts = attempts;
            result.status = status;
            return result;
        };
        form.setCourseUrl("http://course.test/lesson/897");
        read_course_page(form.context, Site{"http://course.test", kPrefix});

        // Exactly one call: the handler itself does not repeat the fetch; the attempt count is
        // only what the result reports.
        QCOMPARE(asked, std::vector<std::string>{"http://course.test/lesson/897"});
        // The rows come from parsing the returned body, even when the result also carries a
        // failure.
        QCOMPARE(form.lessonList->model()->rowCount(), rows);
        if (expected.isEmpty()) {
            QVERIFY(form.desktop.messages.empty());
        } else {
            QCOMPARE(form.desktop.messages.size(), size_t{1});
            QCOMPARE(form.desktop.messages[0].text, expected);
            // A page that listed rows yet broke off warns.
            QCOMPARE(form.desktop.messages[0].icon,
                     rows > 0 ? MessageIcon::warning : MessageIcon::information);
        }
    }

    // A server that breaks the course page off after its first lesson.
    void aCutCoursePageListsWhatArrivedAndSaysTheRestIsMissing() {
        LocalHttpServer server;
        const std::string first = lesson_entry("第1课", "/lesson/1", "函数与极限");
        Route route;
        route.response =
            http_response(200, "<html><body><ul>\n" + first +
                                   lesson_entry("第2课", "/lesson/2", "导数的应用") + "</ul></body></html>");
        route.delivery = tavrin::test::Delivery::cut;
        // cut_after is the offset just past the first entry in the whole response, headers
        // included, so the connection ends right after the first lesson's closing tag.
        route.cut_after = route.response.find(first) + first.size();
        server.set_route("/course", route);
        HandlerForm form;
        // Broken reads are tried again, so shorter pauses keep the retries quick; only the first
        // entry ever arrives.
        form.shortenRetryPauses();
        form.setCourseUrl(server.url("/course"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.lessonList->model()->rowCount(), 1);
        QCOMPARE(cell(form, 0, 1), QStringLiteral("函数与极限"));
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].icon, MessageIcon::warning);
        // The start and end are checked separately because the part between them may hold an
        // attempt count.
        QVERIFY2(form.desktop.messages[0].text.startsWith(
                     QStringLiteral("课程页面不完整（连接中断，页面不完整")) &&
                     form.desktop.messages[0].text.endsWith(
                         QStringLiteral("），只列出了中断之前的 1 个课程，之后的课程没有列出!  ")),
                 qPrintable(form.desktop.messages[0].text));
    }

    void rejectedCertificateIsNamed() {
        // Started with Options{true}, the server lets the read fail with the certificate message
        // and list nothing, though the route holds a lesson.
        LocalHttpServer server(LocalHttpServer::Options{true});
        server.set_response("/c", http_response(200, lesson_entry("1", "/lesson/1", "a")));
        HandlerForm form;
        form.setCourseUrl(server.url("/c"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(form.lessonList->model()->rowCount(), 0);
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text,
                 QStringLiteral("无法读取课程页面：服务器的安全证书被拒绝!  "));
    }

    void slowFetchShowsTheDialogWhileTheWindowRepaints() {
        LocalHttpServer server;
        Route slow;
        slow.response = http_response(200, lesson_entry("1", "/lesson/1", "a"));
        // The server holds this answer until the "go" gate is opened, so the callback below runs
        // while the fetch is still waiting.
        slow.gate = "go";
        server.set_route("/slow", slow);
        HandlerForm form;
        form.window.show();
        PaintCounter paints(&form.window);
        form.setCourseUrl(server.url("/slow"));

        QString label;
        bool busy = false;
        bool repainted = false;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            label = dialog->labelText();
            // A minimum and maximum of 0 put QProgressDialog's bar into its busy mode.
            busy = dialog->minimum() == 0 && dialog->maximum() == 0;
            const int before = paints.count;
            form.window.update();
            // A new paint after update() shows that the window's event loop keeps running while
            // the fetch waits.
            QTRY_VERIFY_WITH_TIMEOUT(paints.count > before, 5000);
            repainted = true;
            // Only after the checks is the answer let through, so the read goes on to finish.
            server.open_gate("go");
        });
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QVERIFY(label.contains(QString::fromStdString(server.url("/slow"))));
        QVERIFY(busy);
        QVERIFY(repainted);
        QCOMPARE(form.lessonList->model()->rowCount(), 1);  // the run went on to its end
        QVERIFY(form.desktop.messages.empty());
    }

    // The fetch sends the user name and password; the progress dialog shows
    // the URL without the password, and the box keeps what the user typed.
    void aPasswordInTheCourseUrlIsSentButNeverShown() {
        LocalHttpServer server;
        Route slow;
        slow.response = http_response(200, lesson_entry("1", "/lesson/1", "a"));
        slow.gate = "go";
        server.set_route("/slow", slow);
        HandlerForm form;
        form.window.show();
        const std::string url = "http://alice:s3cret@" + server.origin().substr(7) + "/slow";
        form.setCourseUrl(url);

        QString label;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            label = dialog->labelText();
            server.open_gate("go");
        });
        read_course_page(form.context, Site{server.origin(), kPrefix});

        // The label keeps the user name but shows *** in place of the password.
        QCOMPARE(label, QStringLiteral("正在读取课程页面：\nhttp://alice:***@") +
                            QString::fromStdString(server.origin().substr(7)) + QStringLiteral("/slow"));
        QCOMPARE(form.lessonList->model()->rowCount(), 1);
        QCOMPARE(server.requests().at(0).header("Authorization").value_or(""),
                 std::string("Basic YWxpY2U6czNjcmV0"));  // alice:s3cret
        // The URL box still holds the URL with its password, unchanged by the read.
        QCOMPARE(form.courseUrlEdit->text(), QString::fromStdString(url));
    }

    // A course page dropped once is read again a second later, and the
    // dialog says why it waits.
    void aDroppedCoursePageIsReadAgain() {
        LocalHttpServer server;
        Route dropped;
        // This route has no response and is cut, so the first answer is dropped.
        dropped.delivery = tavrin::test::Delivery::cut;
        Route course;
        course.response =
            http_response(200, lesson_entry("1", "/lesson/1", "a") + lesson_entry("2", "/lesson/2", "b"));
        // The answers are given in order: the dropped one for the first request, the whole course
        // for the second.
        server.set_answers("/course", {dropped, course});
        HandlerForm form;
        form.window.show();
        form.setCourseUrl(server.url("/course"));
        QString label;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            // The label names the wait only during the pause between attempts, so the callback
            // waits for it. Without shortenRetryPauses the pause here is real.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->labelText().contains(QStringLiteral("等待重试")), 5000);
            label = dialog->labelText();
        });
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QVERIFY2(label.contains(QStringLiteral("读取失败（连接中断，页面不完整），等待重试")),
                 qPrintable(label));
        QCOMPARE(form.lessonList->model()->rowCount(), 2);
        QVERIFY(form.desktop.messages.empty());
        // Two requests: the drop was tried once more and succeeded, and no message is shown.
        QCOMPARE(server.request_count(), size_t{2});
    }

    // Rows are listed while the page still arrives; a read cancelled after
    // that takes them away again, and one that ends tells each row the
    // read's total.
    void rowsAreListedWhileThePageArrives_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the page ends") << false;
        QTest::newRow("the user cancels") << true;
    }

    void rowsAreListedWhileThePageArrives() {
        QFETCH(bool, cancel);
        const std::string first = lesson_entry("1", "/lesson/1", "a") + lesson_entry("2", "/lesson/2", "b");
        const std::string rest = lesson_entry("3", "/lesson/3", "c");
        // The dialog callback sets this and the fetch loop reads it, so it is atomic.
        std::atomic<bool> released{false};
        HandlerForm form;
        form.window.show();
        // An earlier row shows that new rows are appended after it, and that a cancel takes away
        // only the rows this read added.
        list_append_rows(form.lessonList, {{"0", "earlier", "http://course.test/lesson/0"}});
        // Hands over the first two lessons, then a line break now and then
        // (a slow page) until the test lets the rest go or the read is
        // cancelled.
        form.context.fetchers.course_page = [&](std::string_view, const FetchOptions& options,
                                                const FetchCancellation* cancellation, const RetryNotices&) {
            // Bytes passed to the receiver reach the parser as they come, so rows can appear
            // before the fetch returns.
            const BodyReceiver receive = options.receive_body("text/html; charset=utf-8");
            FetchResult result;
            receive(first);
            result.handed_over = first.size();
            // A line break every 5 ms keeps the page arriving until the test lets the rest go or
            // the read is cancelled.
            while (!released && !cancellation->cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                receive("\n");
                ++result.handed_over;
            }
            if (cancellation->cancelled()) {
                result.failure = FetchFailure::other;  // what a cancelled fetch answers does not matter
                return result;
            }
            receive(rest);
            result.handed_over += rest.size();
            return result;
        };
        form.setCourseUrl("http://course.test/course");
        int listedWhileArriving = 0;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            // Whether they came is compared below, once the stand-in is let go.
            static_cast<void>(
                QTest::qWaitFor([&] { return form.lessonList->model()->rowCount() == 3; }, 5000));
            listedWhileArriving = form.lessonList->model()->rowCount();
            if (cancel) {
                // Escape on the dialog cancels the read.
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                released = true;
            }
        });
        read_course_page(form.context, Site{"http://course.test", kPrefix});

        QCOMPARE(listedWhileArriving, 3);
        if (cancel) {
            // After the cancel only the earlier row remains, though two more had already been
            // listed.
            QCOMPARE(form.lessonList->model()->rowCount(), 1);
            QCOMPARE(list_get_cell_text(form.lessonList, 0, 1), std::string("earlier"));
            QCOMPARE(form.desktop.messages.size(), size_t{1});
            QCOMPARE(form.desktop.messages[0].text, QStringLiteral("读取已取消，课程列表没有改变!  "));
            return;
        }
        QCOMPARE(form.lessonList->model()->rowCount(), 4);
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(list_get_cell_text(form.lessonList, row, 0), std::to_string(row));
            // Each new row learns its place in the read and the read's total of 3, which is known
            // only once the page ends.
            QCOMPARE(list_read_place(form.lessonList, row)->position, std::size_t(row));
            QCOMPARE(list_read_place(form.lessonList, row)->lessons, std::size_t{3});
        }
        QVERIFY(form.desktop.messages.empty());
    }

    // A page that broke off after its first lesson and came whole the second
    // time lists that lesson once.
    void aCoursePageReadAgainListsEachLessonOnce() {
        LocalHttpServer server;
        const std::string first = lesson_entry("1", "/lesson/1", "a");
        Route cut;
        cut.response = http_response(200, first + lesson_entry("2", "/lesson/2", "b"));
        cut.delivery = tavrin::test::Delivery::cut;
        // The cut answer and the whole answer share one response, so the retry delivers the same
        // first lesson again.
        cut.cut_after = cut.response.find(first) + first.size();
        Route whole;
        whole.response = cut.response;
        server.set_answers("/course", {cut, whole});
        HandlerForm form;
        form.shortenRetryPauses();
        form.setCourseUrl(server.url("/course"));
        read_course_page(form.context, Site{server.origin(), kPrefix});

        QCOMPARE(server.request_count(), size_t{2});
        // Two rows, not three: the lesson from the broken attempt is not listed a second time.
        QCOMPARE(form.lessonList->model()->rowCount(), 2);
        QCOMPARE(list_get_cell_text(form.lessonList, 0, 0), std::string("1"));
        QCOMPARE(list_get_cell_text(form.lessonList, 1, 0), std::string("2"));
        // The read total is 2, counted from the whole page alone.
        QCOMPARE(list_read_place(form.lessonList, 1)->lessons, std::size_t{2});
        QVERIFY(form.desktop.messages.empty());
    }

    void escCancelsTheReadAndLeavesTheListAlone() {
        LocalHttpServer server;
        Route held;
        held.response = http_response(200, lesson_entry("1", "/lesson/1", "a"));
        // The "never" gate is never opened, so only Escape can end this read.
        held.gate = "never";
        server.set_route("/held", held);
        HandlerForm form;
        form.window.show();
        form.setCourseUrl(server.url("/held"));
        when_progress_dialog_shows([](QProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        read_course_page(form.context, Site{server.origin(), kPrefix});

        // The cancel leaves the list empty and shows one message saying it did not change.
        QCOMPARE(form.lessonList->model()->rowCount(), 0);
        QCOMPARE(form.desktop.messages.size(), size_t{1});
        QCOMPARE(form.desktop.messages[0].text, QStringLiteral("读取已取消，课程列表没有改变!  "));
    }
};

QTEST_MAIN(ReadCoursePageTest)
#include "read_course_page_test.moc"
