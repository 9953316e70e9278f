// Running slow work off the window's thread: input held back, the dialog,
// the order of posted work and cancelling.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui/background_run.h"
#include "support/progress_dialog_watch.h"

using tavrin::BackgroundRun;
using tavrin::RunControl;
using tavrin::test::when_progress_dialog_shows;

namespace {

// Waits on the job's thread until `release` is set or the run is cancelled.
void wait_for(const std::atomic<bool>& release, const RunControl& control) {
    while (!release.load() && !control.cancelled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

class BackgroundRunTest : public QObject {
    Q_OBJECT

private slots:
    void aQuickRunShowsNoDialogAndRunsPostedTasksInOrder() {
        QWidget window;
        BackgroundRun run(&window, QStringLiteral("title"));
        QStringList order;
        const bool completed = run.exec([&](RunControl& control) {
            for (int i = 0; i < 50; ++i) {
                control.post([&order, i] { order.append(QString::number(i)); });
            }
        });
        QVERIFY(completed);
        QVERIFY(window.findChild<QProgressDialog*>() == nullptr);
        QCOMPARE(order.size(), 50);
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(order[i], QString::number(i));
        }
    }

    void escThatReachesTheDialogItselfCancelsToo() {
        // Before the dialog is the active window, Esc is no shortcut yet: the
        // dialog receives the key itself and rejects.
        QWidget window;
        window.show();
        BackgroundRun run(&window, QStringLiteral("title"));
        when_progress_dialog_shows([](QProgressDialog* dialog) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &escape);
        });
        const bool completed = run.exec([](RunControl& control) {
            while (!control.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QVERIFY(!completed);
    }

    void progressShownByATaskRunsNoLaterTaskInsideIt() {
        QWidget window;
        window.show();
        BackgroundRun run(&window, QStringLiteral("title"));
        std::atomic<bool> shown{false};
        when_progress_dialog_shows([&shown](QProgressDialog*) { shown = true; });
        int depth = 0;
        int deepest = 0;
        int ran = 0;
        QVERIFY(run.exec([&](RunControl& control) {
            while (!shown.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            for (int i = 0; i < 100; ++i) {
                control.post([&, i] {
                    deepest = std::max(deepest, ++depth);
                    run.setProgress(i + 1, 100, QStringLiteral("working"));
                    ++ran;
                    --depth;
                });
            }
        }));
        QCOMPARE(ran, 100);
        QCOMPARE(deepest, 1);
        QCOMPARE(window.findChild<QProgressDialog*>()->value(), 100);
    }

    void anExceptionOfTheJobReachesTheWindowsThread() {
        QWidget window;
        BackgroundRun run(&window, QStringLiteral("title"));
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, run.exec([](RunControl&) { throw std::bad_alloc(); }));
    }

    void inputToTheWindowIsHeldBackWhileTheRunWorks() {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("other"), &window);
        auto* edit = new QLineEdit(&window);
        edit->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

        std::atomic<bool> release{false};
        BackgroundRun run(&window, QStringLiteral("title"));
        QTimer::singleShot(50, [&] {
            // Through the window, as the desktop delivers them.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
            QTest::keyClick(window.windowHandle(), Qt::Key_X);
            release = true;
        });
        QVERIFY(run.exec([&](RunControl& control) { wait_for(release, control); }));

        QCOMPARE(clicks, 0);
        QCOMPARE(edit->text(), QString());
        // Not even the focus moved to the button pressed.
        QCOMPARE(window.focusWidget(), edit);
        // Once the run is over the window takes input again.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        QCOMPARE(clicks, 1);
    }

    void closingTheWindowCancelsTheRunAndClosesItOnceTheRunIsOver_data() {
        QTest::addColumn<bool>("byEsc");  // Esc in the window rather than its close button
        QTest::newRow("close button") << false;
        QTest::newRow("Esc") << true;
    }

    void closingTheWindowCancelsTheRunAndClosesItOnceTheRunIsOver() {
        QFETCH(bool, byEsc);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();

        bool cancelCalled = false;
        bool completed = true;
        bool openAfterExec = false;
        {
            BackgroundRun run(&window, QStringLiteral("title"), [&cancelCalled] { cancelCalled = true; });
            QTimer::singleShot(50, [&] {
                if (byEsc) {
                    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
                } else {
                    // What the desktop does when the close button is clicked.
                    window.windowHandle()->close();
                }
            });
            // A close that cancels nothing ends the job after a while, so that
            // the test fails instead of waiting for ever.
            std::atomic<bool> giveUp{false};
            QTimer::singleShot(10000, [&giveUp] { giveUp = true; });
            completed = run.exec([&giveUp](RunControl& control) { wait_for(giveUp, control); });
            // The handler that started the run still has it: the window
            // stays until the handler is over.
            QCoreApplication::processEvents();
            openAfterExec = window.isVisible();
        }
        QVERIFY(!completed);
        QVERIFY(cancelCalled);
        QVERIFY(openAfterExec);
        QCoreApplication::processEvents();
        QVERIFY(!window.isVisible());
    }

    void aSlowRunShowsTheDialogAndCancelDropsLaterTasks() {
        QWidget window;
        window.show();
        bool cancelCalled = false;
        BackgroundRun run(&window, QStringLiteral("title"), [&cancelCalled] { cancelCalled = true; });
        run.setProgress(0, 10, QStringLiteral("working"));
        std::atomic<bool> posted{false};
        QStringList ran;
        QString label;
        int maximum = -1;
        when_progress_dialog_shows([&](QProgressDialog* dialog) {
            label = dialog->labelText();
            maximum = dialog->maximum();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const bool completed = run.exec([&](RunControl& control) {
            control.post([&ran] { ran.append(QStringLiteral("before")); });
            while (!control.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            control.post([&ran] { ran.append(QStringLiteral("after")); });
            posted = true;
        });

        QVERIFY(!completed);
        QVERIFY(cancelCalled);
        QVERIFY(posted.load());
        QCOMPARE(ran, QStringList{QStringLiteral("before")});
        QCOMPARE(label, QStringLiteral("working"));
        QCOMPARE(maximum, 10);
        QVERIFY(!window.findChild<QProgressDialog*>()->isVisible());
    }
};

QTEST_MAIN(BackgroundRunTest)
#include "background_run_test.moc"
