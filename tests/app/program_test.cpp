// The life of the program: every way of closing ending with exit code 0 (also
// in the middle of a run), and storage running out ending it with -1 before
// the event loop returns.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <new>
#include <vector>

#include "app/application.h"
#include "app/fatal_error.h"
#include "app/main_window.h"
#include "app/program.h"
#include "gui/services.h"
#include "support/local_http_server.h"
#include "window_fixture.h"

namespace {

// Scans the top-level widgets and returns the first MainWindow that is visible, or nullptr, so a
// window that has been closed (hidden) counts as gone just like one that was never shown.
tavrin::MainWindow* shown_main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<tavrin::MainWindow*>(widget);
            window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Runs `act` on the main window once run_program has shown it and the event
// loop is running.
void once_shown(std::function<void(tavrin::MainWindow&)> act) {
    // The timer has qApp as its parent and a zero interval, so it fires on each pass of the event
    // loop. It therefore needs nothing to exist before run_program starts, and it keeps polling
    // until the window has been created, shown and activated.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        tavrin::MainWindow* window = shown_main_window();
        // The window must be active and not only visible, so that the focus checks and key clicks
        // in act reach a window that has keyboard focus.
        if (window == nullptr || !window->isActiveWindow()) {
            return;
        }
        // The timer is stopped and queued for deletion before act runs, so act happens exactly
        // once, even if it throws or processes events itself.
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start(0);
}

// The child process of fatalErrorEndsWithMinusOne: storage runs out inside
// an event while the loop runs.
int run_out_of_storage() {
    // The reporter writes to standard error, where the parent looks for "fatal error shown:"
    // followed by the message. run_program is expected not to return here, so the printf after it
    // marks a failure.
    tavrin::set_fatal_error_reporter(
        [](const std::string& message) { std::fprintf(stderr, "fatal error shown: %s\n", message.c_str()); });
    tavrin::test::RecordingDesktop desktop;
    // Throwing std::bad_alloc from the polling timer's slot puts the failure inside event
    // processing while the loop runs.
    once_shown([](tavrin::MainWindow&) { throw std::bad_alloc(); });
    const int code = tavrin::run_program(tavrin::test::kLocalSite, desktop);
    // The parent fails the test if this line appears, because it means the event loop returned
    // instead of the process ending with the fatal error.
    std::printf("event loop ended with %d\n", code);
    return code;
}

// main checks for this flag to run the process as the child of fatalErrorEndsWithMinusOne instead
// of running the test suite.
constexpr const char* kRunOutOfStorage = "--run-out-of-storage";

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void closingEndsWithZero_data();
    void closingEndsWithZero();
    void closingDuringARunCancelsItFirst_data();
    void closingDuringARunCancelsItFirst();
    void fatalErrorEndsWithMinusOne();
};

void ProgramTest::closingEndsWithZero_data() {
    QTest::addColumn<QString>("focused");  // empty: the window's close button

    QTest::newRow("close button") << QString();
    // There is one row per named control. Escape with that control focused must close the window
    // just as the close button does.
    for (const char* name : {"超级列表框1", "编辑框1", "按钮_读取", "编辑框2", "按钮_解析1", "编辑框3"}) {
        QTest::newRow(qPrintable(QStringLiteral("Esc in ") + QString::fromUtf8(name)))
            << QString::fromUtf8(name);
    }
}

void ProgramTest::closingEndsWithZero() {
    QFETCH(QString, focused);

    tavrin::test::RecordingDesktop desktop;
    QString focusAtStartUp;
    QString urlAtStartUp;
    // The startup focus and the text of 编辑框1 are captured before anything is changed, so each row
    // also checks the window's initial state. An empty focused value closes the window through
    // close().
    once_shown([&](tavrin::MainWindow& window) {
        focusAtStartUp =
            QApplication::focusWidget() == nullptr ? QString() : QApplication::focusWidget()->objectName();
        urlAtStartUp = window.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->text();
        if (focused.isEmpty()) {
            window.close();
            return;
        }
        QWidget* control = window.findChild<QWidget*>(focused);
        control->setFocus();
        // Escape is sent to the focused control itself. A control that swallowed it would leave
        // the window open, and run_program would not return.
        QTest::keyClick(control, Qt::Key_Escape);
    });
    const int code = tavrin::run_program(tavrin::test::kLocalSite, desktop);

    QCOMPARE(code, 0);
    QCOMPARE(focusAtStartUp, QStringLiteral("超级列表框1"));
    QCOMPARE(urlAtStartUp, QStringLiteral("http://127.0.0.1:8080/lesson/897"));
    // After run_program returns, no main window may still be shown, and closing must have produced
    // no message on the desktop.
    QCOMPARE(shown_main_window(), nullptr);
    QVERIFY(desktop.messages.empty());
}

void ProgramTest::closingDuringARunCancelsItFirst_data() {
    QTest::addColumn<bool>("resolve");  // 解析(&P) rather than 读取(&R)
    QTest::addColumn<bool>("byEsc");    // Esc in the window rather than its close button
    QTest::addColumn<QString>("message");

    const QString readCancelled = QStringLiteral("读取已取消，课程列表没有改变!  ");
    const QString resolveCancelled = QStringLiteral("解析已取消!  \r\n已解析 0 条，共 2 条。");
    QTest::newRow("close button during 读取") << false << false << readCancelled;
    QTest::newRow("Esc during 读取") << false << true << readCancelled;
    QTest::newRow("close button during 解析") << true << false << resolveCancelled;
    QTest::newRow("Esc during 解析") << true << true << resolveCancelled;
}

void ProgramTest::closingDuringARunCancelsItFirst() {
    QFETCH(bool, resolve);
    QFETCH(bool, byEsc);
    QFETCH(QString, message);

    // Pages that never come unless the test gives up waiting for the close.
    tavrin::test::LocalHttpServer server;
    // Each page is held behind the "never" gate, so every fetch stays pending until open_gate is
    // called. This keeps the run busy at the moment the close arrives.
    tavrin::test::Route held;
    held.response = tavrin::test::http_response(200, "<html></html>");
    held.gate = "never";
    for (const char* page : {"/lesson/897", "/lesson/1", "/lesson/2"}) {
        server.set_route(page, held);
    }
    const tavrin::Site site{server.origin(), "http://res.tavrin.com/resources/"};
    // A resolve fetches the two URLs put into 编辑框2, while a read fetches only one page. The closer
    // waits until that many requests have reached the server, so the close lands in the middle of
    // the run.
    const std::size_t fetches = resolve ? 2 : 1;

    tavrin::test::RecordingDesktop desktop;
    bool closeSent = false;
    bool forced = false;
    QElapsedTimer sinceSent;
    QTimer closer;
    // This polls every 5 ms. First it sends the close once, when the window exists and the fetches
    // are pending. After that it acts only as a watchdog, firing 10 s after the close was sent.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        tavrin::MainWindow* window = shown_main_window();
        if (!closeSent) {
            if (window == nullptr || server.request_count() < fetches) {
                return;
            }
            closeSent = true;
            sinceSent.start();
            if (byEsc) {
                // Escape is sent to the window handle, so it reaches whichever widget has focus,
                // as a real key press would.
                QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            } else {
                // What the desktop does when the close button is clicked.
                window->windowHandle()->close();
            }
        } else if (sinceSent.elapsed() > 10000 && !forced) {
            // The close did not end the run: end it, and the program, so
            // that the test reports instead of holding the run.
            forced = true;
            // Opening the gate lets the held fetches finish, and the delayed close then ends the
            // program. forced makes the test fail with a message instead of hanging.
            server.open_gate("never");
            QTimer::singleShot(100, qApp, [] {
                if (tavrin::MainWindow* shown = shown_main_window()) {
                    shown->close();
                }
            });
        }
    });
    once_shown([&](tavrin::MainWindow& window) {
        if (resolve) {
            tavrin::set_control_text(window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框2")),
                                     server.url("/lesson/1") + "\r\n" + server.url("/lesson/2"));
        }
        // The closer starts only once the window is shown, and before the Alt shortcut starts the
        // run.
        closer.start(5);
        // Alt+P and Alt+R are the shortcuts of the 解析(&P) and 读取(&R) buttons.
        QTest::keyClick(window.windowHandle(), resolve ? Qt::Key_P : Qt::Key_R, Qt::AltModifier);
    });
    const int code = tavrin::run_program(site, desktop);
    closer.stop();

    QVERIFY2(!forced, "closing the window did not end the run");
    QCOMPARE(code, 0);
    QCOMPARE(shown_main_window(), nullptr);
    // Exactly one message, the cancellation note, and no request beyond the expected fetches: the
    // run was cancelled before the program ended.
    QCOMPARE(desktop.messages.size(), size_t{1});
    QCOMPARE(desktop.messages[0].text, message);
    QCOMPARE(server.request_count(), fetches);
}

void ProgramTest::fatalErrorEndsWithMinusOne() {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child show its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // The test binary is rerun with the flag, so main goes to run_out_of_storage. The fatal path
    // ends the whole process, which would also end the test runner if it ran in-process.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRunOutOfStorage)});
    QVERIFY(child.waitForFinished(60000));

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 255);  // -1 as a process exit status
    QVERIFY2(child.readAllStandardError().contains("fatal error shown: storage is exhausted"),
             "no error shown");
    const QByteArray out = child.readAllStandardOutput();
    // Standard output is used as the failure message, so whatever the child printed shows up in
    // the report.
    QVERIFY2(!out.contains("event loop ended"), out.constData());
}

int main(int argc, char** argv) {
    // The Application is built before the flag is checked, because both the child and the test
    // suite need it.
    tavrin::Application application(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], kRunOutOfStorage) == 0) {
        return run_out_of_storage();
    }
    ProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "program_test.moc"
