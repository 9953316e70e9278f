// Input while a run waits on a slow page, through the real window and the
// real progress dialog: only the dialog's own input acts (取消, Esc, closing
// the dialog); anything else is ignored, except that closing the main window
// cancels the run and closes the window once the handler is over.

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <string>

#include "app/handler_wiring.h"
#include "app/main_window.h"
#include "four_lesson_course.h"
#include "gui/lesson_list.h"
#include "gui/services.h"
#include "support/local_http_server.h"
#include "support/progress_dialog_watch.h"
#include "support/recording_desktop.h"

using namespace tavrin;
using tavrin::test::four_lesson_address;
using tavrin::test::four_lesson_course_page;
using tavrin::test::four_lesson_page;
using tavrin::test::http_response;
using tavrin::test::kFourLessonPrefix;
using tavrin::test::LocalHttpServer;
using tavrin::test::RecordingDesktop;
using tavrin::test::Route;
using tavrin::test::shown_progress_dialog;

namespace {

enum class Run { read, resolve };
enum class Input {
    altR,
    altA,
    altP,
    altC,
    enter,
    tab,
    esc,
    rowRightClick,
    rowDoubleClick,
    urlBoxDoubleClick,
    closeButton,  // the title bar's close button, of the window it is sent to
    cancelButton,
};
enum class Target { window, dialog };
enum class Outcome { completes, cancels, cancelsAndCloses };

}  // namespace

Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Outcome)

namespace {

// Every page of the server waits for this gate.
const std::string kGate = "release";

Route held_back(std::string response) {
    Route route;
    route.response = std::move(response);
    route.gate = kGate;
    return route;
}

// The real window with the real handlers, on a server whose pages wait for
// the gate. Three lessons are listed already (the first one selected), two
// lesson pages are queued, and the queue box has the focus.
class RunWindow {
public:
    RunWindow() : site{server.origin(), kFourLessonPrefix}, window(site, desktop) {
        server.set_route("/lesson/897", held_back(http_response(200, four_lesson_course_page())));
        for (int n = 1; n <= 2; ++n) {
            server.set_route("/lesson/" + std::to_string(1000 + n),
                             held_back(http_response(200, four_lesson_page(n))));
        }
        window.setHandlers(make_window_handlers(window.handlerContext(), site));

        QTableView* list = controls().lessonList;
        std::vector<LessonRow> rows;
        for (int row = 0; row < 3; ++row) {
            rows.push_back({std::to_string(row + 1), "listed " + std::to_string(row + 1),
                            server.url("/lesson/" + std::to_string(2001 + row))});
        }
        list_append_rows(list, std::move(rows));
        list->selectRow(0);
        set_control_text(controls().queueEdit,
                         server.url("/lesson/1001") + "\r\n" + server.url("/lesson/1002"));
    }

    bool show() {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        controls().queueEdit->setFocus();
        return QApplication::focusWidget() == controls().queueEdit;
    }

    const FormControls& controls() const { return window.controls(); }

    // A point of the control in the coordinates of the main window.
    QPoint inWindow(const QWidget* control, QPoint at) const { return control->mapTo(&window, at); }
    QPoint rowCentre(int row) const {
        QTableView* list = controls().lessonList;
        return inWindow(list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
    }

    LocalHttpServer server;
    Site site;
    RecordingDesktop desktop;
    MainWindow window;
};

// Sends the input as the desktop delivers it: to the window it is aimed at,
// which passes it to its focused control or to the control under the pointer.
void send(Input input, Target target, RunWindow& fixture, QProgressDialog* dialog) {
    QWindow* to = target == Target::dialog ? dialog->windowHandle() : fixture.window.windowHandle();
    switch (input) {
        case Input::altR:
            QTest::keyClick(to, Qt::Key_R, Qt::AltModifier);
            break;
        case Input::altA:
            QTest::keyClick(to, Qt::Key_A, Qt::AltModifier);
            break;
        case Input::altP:
            QTest::keyClick(to, Qt::Key_P, Qt::AltModifier);
            break;
        case Input::altC:
            QTest::keyClick(to, Qt::Key_C, Qt::AltModifier);
            break;
        case Input::enter:
            QTest::keyClick(to, Qt::Key_Return);
            break;
        case Input::tab:
            QTest::keyClick(to, Qt::Key_Tab);
            break;
        case Input::esc:
            QTest::keyClick(to, Qt::Key_Escape);
            break;
        case Input::rowRightClick: {
            // Offscreen, a right press raises no context-menu event; a desktop
            // sends one after the press.
            QWidget* viewport = fixture.controls().lessonList->viewport();
            const QPoint at = fixture.rowCentre(1);
            const QPoint onViewport = viewport->mapFrom(&fixture.window, at);
            QTest::mousePress(to, Qt::RightButton, {}, at);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, onViewport, viewport->mapToGlobal(onViewport));
            QApplication::sendEvent(viewport, &menu);
            QTest::mouseRelease(to, Qt::RightButton, {}, at);
            break;
        }
        case Input::rowDoubleClick:
            QTest::mouseDClick(to, Qt::LeftButton, {}, fixture.rowCentre(1));
            break;
        case Input::urlBoxDoubleClick:
            QTest::mouseDClick(to, Qt::LeftButton, {},
                               fixture.inWindow(fixture.controls().courseUrlEdit, {40, 10}));
            break;
        case Input::closeButton:
            // What the desktop does when its close button is clicked.
            to->close();
            break;
        case Input::cancelButton: {
            const auto* cancel = dialog->findChild<QPushButton*>();
            QTest::mouseClick(to, Qt::LeftButton, {}, cancel->mapTo(dialog, cancel->rect().center()));
            break;
        }
    }
}

}  // namespace

class InputDuringRunTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheDialogsInputActs_data();
    void onlyTheDialogsInputActs();
};

void InputDuringRunTest::onlyTheDialogsInputActs_data() {
    QTest::addColumn<Run>("run");
    QTest::addColumn<Input>("input");
    QTest::addColumn<Target>("target");
    QTest::addColumn<Outcome>("outcome");

    const struct {
        const char* name;
        Input input;
        Target target;
        Outcome outcome;
    } inputs[] = {
        {"Alt+R to the window", Input::altR, Target::window, Outcome::completes},
        {"Alt+R to the dialog", Input::altR, Target::dialog, Outcome::completes},
        {"Alt+A to the window", Input::altA, Target::window, Outcome::completes},
        {"Alt+A to the dialog", Input::altA, Target::dialog, Outcome::completes},
        {"Alt+P to the window", Input::altP, Target::window, Outcome::completes},
        {"Alt+P to the dialog", Input::altP, Target::dialog, Outcome::completes},
        {"Alt+C to the window", Input::altC, Target::window, Outcome::completes},
        {"Alt+C to the dialog", Input::altC, Target::dialog, Outcome::completes},
        {"Enter to the window", Input::enter, Target::window, Outcome::completes},
        {"Enter to the dialog", Input::enter, Target::dialog, Outcome::completes},
        {"Tab to the window", Input::tab, Target::window, Outcome::completes},
        {"Tab to the dialog", Input::tab, Target::dialog, Outcome::completes},
        {"right click on a lesson", Input::rowRightClick, Target::window, Outcome::completes},
        {"double click on a lesson", Input::rowDoubleClick, Target::window, Outcome::completes},
        {"double click in the URL box", Input::urlBoxDoubleClick, Target::window, Outcome::completes},
        {"the window's close button", Input::closeButton, Target::window, Outcome::cancelsAndCloses},
        {"Esc to the window", Input::esc, Target::window, Outcome::cancelsAndCloses},
        {"Esc to the dialog", Input::esc, Target::dialog, Outcome::cancels},
        {"the dialog's close button", Input::closeButton, Target::dialog, Outcome::cancels},
        {"the dialog's 取消", Input::cancelButton, Target::dialog, Outcome::cancels},
    };
    for (const Run run : {Run::read, Run::resolve}) {
        for (const auto& input : inputs) {
            QTest::newRow(qPrintable(QString::fromUtf8(run == Run::read ? "读取: " : "解析: ") +
                                     QString::fromUtf8(input.name)))
                << run << input.input << input.target << input.outcome;
        }
    }
}

void InputDuringRunTest::onlyTheDialogsInputActs() {
    QFETCH(Run, run);
    QFETCH(Input, input);
    QFETCH(Target, target);
    QFETCH(Outcome, outcome);

    RunWindow fixture;
    QVERIFY(fixture.show());
    const FormControls& controls = fixture.controls();
    const std::string urlBefore = program_text(control_text(controls.courseUrlEdit));
    const std::string queueBefore = program_text(control_text(controls.queueEdit));
    const int rowsBefore = controls.lessonList->model()->rowCount();
    const std::size_t fetches = run == Run::read ? 1 : 2;

    // The input goes in once the run waits for its pages (and, for the
    // dialog, once the dialog shows and has the keyboard).
    bool sent = false;
    QElapsedTimer sinceSent;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // A handler that the input started fetches again, and a cancel that
        // does not come leaves the pages waiting: the gate then opens, so
        // that the test ends and says what went wrong.
        if (fixture.server.request_count() > fetches || sinceSent.elapsed() > 5000) {
            fixture.server.open_gate(kGate);
        }
    });
    QTimer trigger;
    QObject::connect(&trigger, &QTimer::timeout, [&] {
        QProgressDialog* dialog = shown_progress_dialog();
        if (fixture.server.request_count() < fetches ||
            (target == Target::dialog && (dialog == nullptr || !dialog->isActiveWindow()))) {
            return;
        }
        trigger.stop();
        sent = true;
        sinceSent.start();
        watchdog.start(20);
        send(input, target, fixture, dialog);
        if (outcome == Outcome::completes) {
            fixture.server.open_gate(kGate);
        }
    });
    trigger.start(5);

    QTest::keyClick(fixture.window.windowHandle(), run == Run::read ? Qt::Key_R : Qt::Key_P, Qt::AltModifier);
    trigger.stop();
    watchdog.stop();
    QVERIFY2(sent, "the run ended before the input was sent");

    QStringList expectedMessages;
    if (run == Run::read && outcome != Outcome::completes) {
        expectedMessages << QStringLiteral("读取已取消，课程列表没有改变!  ");
    } else if (run == Run::resolve) {
        expectedMessages << (outcome == Outcome::completes
                                 ? QStringLiteral("解析完毕!  ")
                                 : QStringLiteral("解析已取消!  \r\n已解析 0 条，共 2 条。"));
    }
    QStringList messages;
    for (const auto& message : fixture.desktop.messages) {
        messages << message.text;
    }
    QCOMPARE(messages, expectedMessages);
    QCOMPARE(fixture.desktop.clipboardTexts, QStringList());
    QCOMPARE(fixture.desktop.openedUrls, QStringList());
    QCOMPARE(fixture.server.request_count(), fetches);

    // The controls changed only as far as the run changed them.
    QCOMPARE(program_text(control_text(controls.courseUrlEdit)), urlBefore);
    QCOMPARE(program_text(control_text(controls.queueEdit)), queueBefore);
    const bool completed = outcome == Outcome::completes;
    QCOMPARE(controls.lessonList->model()->rowCount(), rowsBefore + (run == Run::read && completed ? 4 : 0));
    QCOMPARE(program_text(control_text(controls.resultEdit)),
             run == Run::resolve && completed
                 ? four_lesson_address(1) + "\r\n\r\n" + four_lesson_address(2) + "\r\n\r\n"
                 : std::string());
    QCOMPARE(fixture.window.focusWidget(), static_cast<QWidget*>(controls.queueEdit));

    // A close asked for during the run happens once the handler is over.
    QCoreApplication::processEvents();
    QCOMPARE(fixture.window.isVisible(), outcome != Outcome::cancelsAndCloses);
}

QTEST_MAIN(InputDuringRunTest)
#include "input_during_run_test.moc"
