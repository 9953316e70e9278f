// The whole road through the real window: read a course page from a local
// server, queue lessons, resolve them and copy the addresses.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

#include "app/handler_wiring.h"
#include "app/main_window.h"
#include "four_lesson_course.h"
#include "support/local_http_server.h"
#include "support/real_clipboard_desktop.h"
#include "support/recording_desktop.h"

using namespace tavrin;
using tavrin::test::four_lesson_address;
using tavrin::test::four_lesson_course_page;
using tavrin::test::four_lesson_page;
using tavrin::test::http_response;
using tavrin::test::kFourLessonPrefix;
using tavrin::test::LocalHttpServer;
using tavrin::test::RealClipboardDesktop;

namespace {

// The centre of column 1 of `row`, the column holding the lesson title, used as the point for
// clicks and the context menu on that row.
QPoint row_centre(QTableView* list, int row) {
    return list->visualRect(list->model()->index(row, 1)).center();
}

}  // namespace

// Qt Test class: each private slot is one test, run after initTestCase; each test builds its own
// server and window and shares only the temporary settings folder.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // isValid is false when the temporary folder could not be made, and settings would then
        // have no folder to go to.
        QVERIFY(settings_.isValid());
        // Native-format user settings now go under the temporary folder, so nothing the window
        // stores touches the real user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }

    // 读取, 添加 of every row, 解析, then the result box's menu (right click,
    // then L): the aria2 list names each file after its lesson.
    void resultsSavedFromTheMenuAreNamedAfterTheirLessons() {
        // The server answers the course page at /lesson/897 and lesson n at /lesson/(1000 + n),
        // the links four_lesson_course_page writes.
        LocalHttpServer server;
        server.set_response("/lesson/897", http_response(200, four_lesson_course_page()));
        for (int n = 1; n <= 4; ++n) {
            server.set_response("/lesson/" + std::to_string(1000 + n), http_response(200, four_lesson_page(n)));
        }
        const Site site{server.origin(), kFourLessonPrefix};
        tavrin::test::RecordingDesktop desktop;
        QTemporaryDir folder;
        // The test reads the saved list back from this path, in a folder removed when the test
        // ends.
        desktop.savePath = folder.filePath(QStringLiteral("课程.txt"));
        MainWindow window(site, desktop);
        // Handlers are made after the window, since they take its handler context.
        window.setHandlers(make_window_handlers(window.handlerContext(), site));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const FormControls& controls = window.controls();

        QTest::mouseClick(controls.readButton, Qt::LeftButton);
        // All four rows selected, Alt+A queues them and Alt+P resolves the queue.
        controls.lessonList->selectAll();
        QTest::keyClick(controls.lessonList, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(controls.lessonList, Qt::Key_P, Qt::AltModifier);

        // The timer is set before the menu opens, so it still fires if the menu runs its own event
        // loop; QTRY_VERIFY waits for the popup, then L picks its entry.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
        });
        QWidget* viewport = controls.resultEdit->viewport();
        const QPoint at(30, 30);
        // QTest mouse events send no QContextMenuEvent, so one is sent between press and release
        // to act as a real right click.
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);

        QFile saved(desktop.savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        std::string expected;
        for (int n = 1; n <= 4; ++n) {
            // Each address is followed by indented aria2 options; for n = 2 the name line is
            // "out=02 第2课 课程 2.mp4", the lesson label then the title.
            expected += four_lesson_address(n) + "\n  out=0" + std::to_string(n) + " 第" + std::to_string(n) +
                        "课 课程 " + std::to_string(n) + ".mp4\n  follow-metalink=false\n"
                        "  follow-torrent=false\n";
        }
        QCOMPARE(saved.readAll().toStdString(), expected);
        // One save request: the menu entry asked for exactly one path.
        QCOMPARE(desktop.saveRequests.size(), std::size_t{1});
    }

    void courseUrlToClipboard() {
        LocalHttpServer server;
        server.set_response("/lesson/897", http_response(200, four_lesson_course_page()));
        for (int n = 1; n <= 4; ++n) {
            server.set_response("/lesson/" + std::to_string(1000 + n),
                                http_response(200, four_lesson_page(n)));
        }
        const Site site{server.origin(), kFourLessonPrefix};
        RealClipboardDesktop desktop;
        MainWindow window(site, desktop);
        window.setHandlers(make_window_handlers(window.handlerContext(), site));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const FormControls& controls = window.controls();

        // The URL box starts with the course page; 读取(&R) lists its lessons.
        QCOMPARE(controls.courseUrlEdit->text(), QString::fromStdString(server.url("/lesson/897")));
        QTest::mouseClick(controls.readButton, Qt::LeftButton);
        // Four rows, one for each <li> of the course page.
        QCOMPARE(controls.lessonList->model()->rowCount(), 4);
        // Row 2 is lesson 3; the title is the link text without the 10:00 of its inner span.
        QCOMPARE(controls.lessonList->model()->index(2, 1).data().toString(), QStringLiteral("课程 3"));

        // A right click on lesson 4 queues it; lessons 1 and 3 then go by Alt+A.
        QWidget* viewport = controls.lessonList->viewport();
        // Rows count from 0, so row 3 is lesson 4.
        QTest::mousePress(viewport, Qt::RightButton, {}, row_centre(controls.lessonList, 3));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, row_centre(controls.lessonList, 3),
                               viewport->mapToGlobal(row_centre(controls.lessonList, 3)));
        QApplication::sendEvent(viewport, &menu);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, row_centre(controls.lessonList, 3));
        // A plain click selects lesson 1 alone and Ctrl+click adds lesson 3, so Alt+A queues those
        // two.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(controls.lessonList, 0));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, row_centre(controls.lessonList, 2));
        QTest::keyClick(controls.lessonList, Qt::Key_A, Qt::AltModifier);
        // The queue holds lesson 4 first, from the right click, then the selection in row order,
        // each line ending in a newline.
        const QString queue = controls.queueEdit->toPlainText();
        QCOMPARE(queue,
                 QString::fromStdString(server.url("/lesson/1004") + "\n" + server.url("/lesson/1001") +
                                        "\n" + server.url("/lesson/1003") + "\n"));

        // Alt+P resolves the queue, Alt+C copies the results.
        QTest::keyClick(controls.lessonList, Qt::Key_P, Qt::AltModifier);
        QTest::keyClick(controls.lessonList, Qt::Key_C, Qt::AltModifier);
        // Results are copied in queue order, each address followed by a blank line in CRLF form.
        const std::string expected = four_lesson_address(4) + "\r\n\r\n" + four_lesson_address(1) +
                                     "\r\n\r\n" + four_lesson_address(3) + "\r\n\r\n";
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), expected);
        // Two messages in order: one after resolving, one after copying.
        QCOMPARE(desktop.messages,
                 (QStringList{QStringLiteral("解析完毕!  "), QStringLiteral("下载地址已复制到剪切板!  ")}));

        // One course page and three lesson pages, all in the one request shape.
        const auto requests = server.requests();
        // Four requests: the course page and the three queued lessons; lesson 2 is never fetched.
        QCOMPARE(requests.size(), size_t{4});
        for (const auto& request : requests) {
            QCOMPARE(request.method, std::string("GET"));
            QCOMPARE(request.version, std::string("HTTP/1.0"));
            QCOMPARE(request.header("User-Agent").value_or(""),
                     std::string("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
            QCOMPARE(request.header_count("Accept"), size_t{1});
            QCOMPARE(request.header("Accept").value_or(""), std::string("*/*"));
        }
    }

private:
    // Lives as long as the test object, so the settings path set in initTestCase stays valid for
    // every test.
    QTemporaryDir settings_;
};

// QTEST_MAIN makes the QApplication the window and clipboard need; the moc include supplies the
// Q_OBJECT code for a class declared in this file.
QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
