// The main window: its controls, keyboard rules, event wiring and the two
// shortcuts of the course URL box.

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QMenu>
#include <QTimer>
#include <QAction>
#include <QTest>

#include <algorithm>
#include <vector>

#include "gui/lesson_list.h"
#include "gui/services.h"
#include "window_fixture.h"

using tavrin::MainWindow;
using tavrin::test::ShownWindow;

namespace {

// The order in which Tab walks the focus, starting from the list. tabOrder reads it modulo its
// length, so index 0, the list itself, is reached again after one full round. Forward step 1 lands
// on index 1 (编辑框1), and step 8 returns to index 0.
const char* const kTabOrder[] = {"超级列表框1", "编辑框1", "按钮_读取",  "编辑框2",
                                 "按钮_解析",   "编辑框3", "按钮_读取1", "按钮_解析1"};

// Gives "(none)" when no widget has the focus, so QCOMPARE reports a readable value instead of
// dereferencing a null pointer.
QString form_name(const QWidget* widget) {
    return widget == nullptr ? QStringLiteral("(none)") : widget->objectName();
}

// Picks the text by kind, checking in order: label caption, button caption, line edit text, then
// plain text box contents. Any other kind, such as the table view, gives an empty string, and
// controlTable expects exactly that for the list.
QString visible_text(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->text();
    }
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control)) {
        return box->toPlainText();
    }
    return {};
}

// A double-click as a desktop delivers it: press, release, double-click,
// release.
void double_click(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    // The first press and release reach the widget before the double-click event, so code that
    // acts on a single press runs as well. For example, the URL box is already empty when its
    // double-click is handled.
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Appends the given number of rows. Each row holds its index, an empty second value and a URL
// ending in that index, so rows = 3 gives 0, 1 and 2, each pointing at /lesson/0 to /lesson/2.
void fill_list(QTableView* list, int rows) {
    std::vector<tavrin::LessonRow> cells;
    for (int row = 0; row < rows; ++row) {
        cells.push_back({std::to_string(row), "", "http://127.0.0.1:8080/lesson/" + std::to_string(row)});
    }
    tavrin::list_append_rows(list, std::move(cells));
}

// Returns the centre of column 0 of the row. visualRect works in viewport coordinates, which is
// what mouse events sent to the viewport and indexAt expect.
QPoint row_centre(const QTableView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

}  // namespace

// Each slot builds its own ShownWindow, so no window, handler or recorded call carries over from
// one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlTable_data();
    void controlTable();
    void labelsAndBoxes();
    void windowFrameAndPlace();
    void listHasTheFocusAtStartUp();
    void tabOrder_data();
    void tabOrder();
    void tabSkipsADisabledControl();
    void keysOfADisabledControlPassUnfiltered();
    void enterClicksNothing_data();
    void enterClicksNothing();
    void enterStartsALineInTheQueue();
    void altShortcuts_data();
    void altShortcuts();
    void altShortcutsNeedTheirButton();
    void buttonsByMouseAndSpace_data();
    void buttonsByMouseAndSpace();
    void urlBoxLeftPressEmptiesIt();
    void urlBoxDoubleClickOpensTheLessonIndex();
    void urlBoxKeepsItsTextOtherwise();
    void listRightClick_data();
    void listRightClick();
    void listDoubleClickComesFirst();
    void focusReturnsOnActivation();
    void accessibleNamesAreTheLabels();
    void resultBoxMenu_data();
    void resultBoxMenu();
    void listDeleteAndCopyKeys();
};

// Gives one row per control: the object name, which is also the row tag, the class it must
// inherit, its geometry relative to the main window, and its visible text.
void MainWindowTest::controlTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Class names are ASCII, so Latin-1 is enough for kind. The control names need UTF-8 both as
    // the row tag and as the compared name.
    const auto row = [](const char* name, const char* kind, QRect geometry, const QString& text) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(kind) << geometry << text;
    };
    row("标签1", "QLabel", {10, 10, 200, 20}, QStringLiteral("①请输入课程所在页面网址"));
    row("编辑框1", "QLineEdit", {10, 35, 230, 20}, QStringLiteral("http://127.0.0.1:8080/lesson/897"));
    row("按钮_读取", "QPushButton", {250, 35, 60, 20}, QStringLiteral("读取(&R)"));
    row("标签2", "QLabel", {10, 70, 200, 20}, QStringLiteral("②右击添加需要解析的列表"));
    row("按钮_读取1", "QPushButton", {250, 70, 60, 20}, QStringLiteral("添加(&A)"));
    // The list has no visible text, because visible_text returns an empty string for a QTableView.
    row("超级列表框1", "QTableView", {10, 95, 300, 150}, QString());
    row("标签3", "QLabel", {10, 260, 200, 20}, QStringLiteral("③等待解析的列表："));
    row("按钮_解析", "QPushButton", {250, 260, 60, 20}, QStringLiteral("解析(&P)"));
    row("编辑框2", "QPlainTextEdit", {10, 285, 300, 100}, QString());
    row("标签4", "QLabel", {325, 10, 200, 20}, QStringLiteral("④解析结果："));
    row("按钮_解析1", "QPushButton", {565, 10, 60, 20}, QStringLiteral("复制(&C)"));
    row("编辑框3", "QPlainTextEdit", {325, 34, 300, 350}, QString());
}

void MainWindowTest::controlTable() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    ShownWindow shown;
    // Requiring exactly one match catches two controls that share an object name as well as a
    // missing one.
    const QList<QWidget*> found = shown.window->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* control = found.front();
    // inherits lets a subclass of the expected kind pass. On failure, the actual class name is
    // printed.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    // The control must be a direct child of the window, so that its geometry is measured in window
    // coordinates and not inside some container.
    QCOMPARE(control->parentWidget(), shown.window.get());
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(visible_text(control), text);
    QVERIFY(control->isVisible());
    QVERIFY(control->isEnabled());
    // Labels take no focus; every other control takes it with Tab.
    QCOMPARE((control->focusPolicy() & Qt::TabFocus) != 0, kind != QStringLiteral("QLabel"));
    // rect() starts at 0,0 and spans the client area, so this checks that the control lies wholly
    // inside it.
    QVERIFY(shown.window->rect().contains(control->geometry()));
}

void MainWindowTest::labelsAndBoxes() {
    ShownWindow shown;
    for (const char* name : {"标签1", "标签2", "标签3", "标签4"}) {
        const auto* label = shown.control<QLabel>(name);
        QVERIFY(label != nullptr);
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!label->wordWrap());
        // Only 标签4 is drawn red; the other three labels use black window text.
        const QColor expected = qstrcmp(name, "标签4") == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0);
        QCOMPARE(label->palette().color(QPalette::WindowText), expected);
    }
    for (const char* name : {"编辑框2", "编辑框3"}) {
        const auto* box = shown.control<QPlainTextEdit>(name);
        // Both boxes wrap at the widget width, so a horizontal scroll bar is never shown.
        // tabChangesFocus makes Tab move the focus instead of typing a tab, which tabOrder relies
        // on.
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(box->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QVERIFY(box->tabChangesFocus());
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->frameShadow(), QFrame::Sunken);
    }
    const auto* urlBox = shown.control<QLineEdit>("编辑框1");
    QVERIFY(urlBox->hasFrame());
    QCOMPARE(urlBox->echoMode(), QLineEdit::Normal);
    // QLineEdit's default limit of 32767 characters would fail this check, so the box must raise
    // it for very long addresses.
    QVERIFY(urlBox->maxLength() > 100000);
    for (const char* name : {"按钮_读取", "按钮_读取1", "按钮_解析", "按钮_解析1"}) {
        const auto* button = shown.control<QPushButton>(name);
        // No button is default or auto-default, which is why enterClicksNothing sees no handler
        // run when Return is pressed.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    const auto* list = shown.control<QTableView>("超级列表框1");
    // The widths 80 + 220 add up to the list's width of 300. Column 2 is 0 wide but not hidden: it
    // exists and holds the row's URL while taking no space.
    QCOMPARE(list->horizontalHeader()->sectionSize(0), 80);
    QCOMPARE(list->horizontalHeader()->sectionSize(1), 220);
    QCOMPARE(list->horizontalHeader()->sectionSize(2), 0);
    QVERIFY(!list->horizontalHeader()->isSectionHidden(2));
    QCOMPARE(list->model()->rowCount(), 0);
}

void MainWindowTest::windowFrameAndPlace() {
    ShownWindow shown;
    MainWindow& window = *shown.window;
    // The frame geometry includes the frame drawn by the platform only once the window is exposed,
    // so the size checks below wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Tavrin -> 课程地址解析"));
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::Window));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    // There is no maximize button, consistent with the fixed size checked below.
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));

    // Fixed: the client size cannot change, and with the frame the desktop
    // draws the window measures 646 x 432, centred on its screen.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), window.minimumSize());
    const QRect outer = window.frameGeometry();
    QCOMPARE(outer.size(), QSize(646, 432));
    const QRect screen = window.screen()->geometry();
    // The outer frame is centred with integer division. For example, on a 1920 x 1080 screen at
    // 0,0 the expected top-left is (637, 324).
    QCOMPARE(outer.topLeft(),
             QPoint(screen.left() + (screen.width() - 646) / 2, screen.top() + (screen.height() - 432) / 2));
    // Every control fits into the client area.
    QVERIFY(window.rect().contains(window.childrenRect()));
}

void MainWindowTest::listHasTheFocusAtStartUp() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    QCOMPARE(form_name(QApplication::focusWidget()), QStringLiteral("超级列表框1"));
    // So a first Tab goes to the URL box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(form_name(QApplication::focusWidget()), QStringLiteral("编辑框1"));
}

// Key and modifiers are stored as int columns. Key_Backtab with Shift is what a desktop usually
// delivers; Key_Tab with Shift must also move backwards.
void MainWindowTest::tabOrder_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Tab") << true << int(Qt::Key_Tab) << int(Qt::NoModifier);
    QTest::newRow("Shift+Tab as a desktop reports it")
        << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    QTest::newRow("Shift+Tab as Tab with Shift") << false << int(Qt::Key_Tab) << int(Qt::ShiftModifier);
}

void MainWindowTest::tabOrder() {
    QFETCH(bool, forward);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ShownWindow shown;
    QVERIFY(shown.activate());
    const int count = static_cast<int>(std::size(kTabOrder));
    // Twice round, from the list, so that both ends wrap.
    QStringList visited;
    QStringList expected;
    for (int step = 1; step <= 2 * count; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        visited << form_name(QApplication::focusWidget());
        // C++ % keeps the sign of a negative operand, hence the added count and the second modulo.
        // Backward step 1 gives ((-1 % 8) + 8) % 8 = 7, which is 按钮_解析1; forward step 16 gives 0,
        // the list.
        const int position = ((forward ? step : -step) % count + count) % count;
        expected << QString::fromUtf8(kTabOrder[position]);
    }
    QCOMPARE(visited, expected);
    // Walking the focus twice round must not run any handler and must not close the window.
    QCOMPARE(shown.totalCalls(), 0);
    QVERIFY(shown.window->isVisible());
}

void MainWindowTest::tabSkipsADisabledControl() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    // 按钮_读取 sits between 编辑框1 and 编辑框2 in kTabOrder, so disabling it shows whether Tab and Backtab
    // step over it in both directions.
    shown.control("按钮_读取")->setEnabled(false);
    shown.control("编辑框1")->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(form_name(QApplication::focusWidget()), QStringLiteral("编辑框2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(form_name(QApplication::focusWidget()), QStringLiteral("编辑框1"));
}

// The keys are sent straight to a disabled box. Neither Alt+R nor Esc may then run a handler or
// close the window.
void MainWindowTest::keysOfADisabledControlPassUnfiltered() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    QWidget* queue = shown.control("编辑框2");
    queue->setEnabled(false);

    QTest::keyClick(queue, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(queue, Qt::Key_Escape);

    QCOMPARE(shown.totalCalls(), 0);
    QVERIFY(shown.window->isVisible());
}

void MainWindowTest::enterClicksNothing_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");

    // Both Return and the keypad Enter are tried on the URL box, two buttons and the list, giving
    // 8 rows.
    for (const char* name : {"编辑框1", "按钮_读取", "按钮_解析1", "超级列表框1"}) {
        QTest::newRow(qPrintable(QString::fromUtf8(name) + QStringLiteral(", Return")))
            << QString::fromUtf8(name) << int(Qt::Key_Return);
        QTest::newRow(qPrintable(QString::fromUtf8(name) + QStringLiteral(", Enter")))
            << QString::fromUtf8(name) << int(Qt::Key_Enter);
    }
}

void MainWindowTest::enterClicksNothing() {
    QFETCH(QString, focused);
    QFETCH(int, key);

    ShownWindow shown;
    QVERIFY(shown.activate());
    QWidget* control = shown.window->findChild<QWidget*>(focused);
    control->setFocus();
    // The URL is recorded beforehand, because Return in the URL box must not change its text
    // either.
    const std::string urlBefore = tavrin::program_text(tavrin::control_text(shown.control("编辑框1")));

    QTest::keyClick(control, Qt::Key(key));

    QCOMPARE(form_name(QApplication::focusWidget()), focused);
    QCOMPARE(shown.totalCalls(), 0);
    QCOMPARE(tavrin::program_text(tavrin::control_text(shown.control("编辑框1"))), urlBefore);
    QVERIFY(shown.window->isVisible());
}

void MainWindowTest::enterStartsALineInTheQueue() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    // In both plain text boxes, Return inserts a line break that reads back as CRLF, and the focus
    // stays in the box.
    for (const char* name : {"编辑框2", "编辑框3"}) {
        QWidget* box = shown.control(name);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("http://a/1"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("http://a/2"));
        QCOMPARE(tavrin::program_text(tavrin::control_text(box)), std::string("http://a/1\r\nhttp://a/2"));
        QCOMPARE(form_name(QApplication::focusWidget()), QString::fromUtf8(name));
    }
    QCOMPARE(shown.totalCalls(), 0);
}

void MainWindowTest::altShortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("focused");

    // Four shortcuts, each tried from four starting focus points, give 16 rows with tags such as
    // "Alt+R from 编辑框1".
    const struct {
        Qt::Key key;
        const char* handler;
        const char* button;
    } shortcuts[] = {{Qt::Key_R, "read", "按钮_读取"},
                     {Qt::Key_A, "add", "按钮_读取1"},
                     {Qt::Key_P, "parse", "按钮_解析"},
                     {Qt::Key_C, "copy", "按钮_解析1"}};
    for (const auto& shortcut : shortcuts) {
        for (const char* focused : {"超级列表框1", "编辑框1", "编辑框3", "按钮_读取1"}) {
            QTest::newRow(
                qPrintable(QStringLiteral("Alt+%1 from %2")
                               .arg(QKeySequence(shortcut.key).toString(), QString::fromUtf8(focused))))
                << int(shortcut.key) << QString::fromLatin1(shortcut.handler)
                << QString::fromUtf8(shortcut.button) << QString::fromUtf8(focused);
        }
    }
}

void MainWindowTest::altShortcuts() {
    QFETCH(int, key);
    QFETCH(QString, handler);
    QFETCH(QString, button);
    QFETCH(QString, focused);

    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* pressed = shown.window->findChild<QPushButton*>(button);
    QWidget* control = shown.window->findChild<QWidget*>(focused);
    control->setFocus();
    const std::string textBefore = tavrin::program_text(tavrin::control_text(control));

    // The handler runs with the button not drawn pressed.
    bool drawnPressed = false;
    // The window's handlers are replaced with counters keyed by name in shown.calls. Each counter
    // also records whether the target button was drawn down at the moment it ran.
    tavrin::WindowHandlers handlers;
    const auto count = [&](const char* name) {
        // name is captured by value because it is a parameter of the outer lambda and would dangle
        // after count returns; everything else is captured by reference.
        return [&, name] {
            ++shown.calls[name];
            drawnPressed = drawnPressed || pressed->isDown();
        };
    };
    handlers.read = count("read");
    handlers.add = count("add");
    handlers.parse = count("parse");
    handlers.copy = count("copy");
    shown.window->setHandlers(handlers);

    QTest::keyClick(control, Qt::Key(key), Qt::AltModifier);

    // Exactly one call, and only to the handler that belongs to the letter.
    QCOMPARE(shown.callsOf(handler.toStdString()), 1);
    QCOMPARE(shown.totalCalls(), 1);
    QVERIFY(!drawnPressed);
    // The shortcut does not move the focus to its button.
    QCOMPARE(form_name(QApplication::focusWidget()), focused);
    // The letter went nowhere else.
    QCOMPARE(tavrin::program_text(tavrin::control_text(control)), textBefore);
}

void MainWindowTest::altShortcutsNeedTheirButton() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    QWidget* queue = shown.control("编辑框2");
    queue->setFocus();

    // A letter that no caption marks, and a marked letter with Shift or Ctrl.
    QTest::keyClick(queue, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(queue, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(queue, Qt::Key_R, Qt::AltModifier | Qt::ControlModifier);
    QCOMPARE(shown.totalCalls(), 0);

    // A disabled or hidden button is not clicked.
    shown.control("按钮_读取")->setEnabled(false);
    shown.control("按钮_解析1")->hide();
    QTest::keyClick(queue, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(queue, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(shown.totalCalls(), 0);
    // Alt+P still works, which shows that the earlier silence came from the disabled and hidden
    // buttons and not from keys going astray.
    QTest::keyClick(queue, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(shown.callsOf("parse"), 1);
}

void MainWindowTest::buttonsByMouseAndSpace_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("handler");

    QTest::newRow("读取") << QStringLiteral("按钮_读取") << QStringLiteral("read");
    QTest::newRow("添加") << QStringLiteral("按钮_读取1") << QStringLiteral("add");
    QTest::newRow("解析") << QStringLiteral("按钮_解析") << QStringLiteral("parse");
    QTest::newRow("复制") << QStringLiteral("按钮_解析1") << QStringLiteral("copy");
}

void MainWindowTest::buttonsByMouseAndSpace() {
    QFETCH(QString, button);
    QFETCH(QString, handler);

    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* clicked = shown.window->findChild<QPushButton*>(button);

    // A left click runs the handler and also moves the focus to the button. Space on the focused
    // button then runs it again, so the count goes from 1 to 2.
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(shown.callsOf(handler.toStdString()), 1);
    QCOMPARE(QApplication::focusWidget(), clicked);

    QTest::keyClick(clicked, Qt::Key_Space);
    QCOMPARE(shown.callsOf(handler.toStdString()), 2);
    QCOMPARE(shown.totalCalls(), 2);
}

void MainWindowTest::urlBoxLeftPressEmptiesIt() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* urlBox = shown.control<QLineEdit>("编辑框1");
    // The box starts out with the default course address.
    QCOMPARE(urlBox->text(), QStringLiteral("http://127.0.0.1:8080/lesson/897"));

    QTest::mouseClick(urlBox, Qt::LeftButton, {}, QPoint(40, 10));
    QCOMPARE(urlBox->text(), QString());
    // The box handled the press after it was emptied: it has the focus.
    QCOMPARE(QApplication::focusWidget(), urlBox);

    // Typing a URL and clicking into it to correct it empties it again.
    QTest::keyClicks(urlBox, QStringLiteral("http://127.0.0.1:8080/lesson/12"));
    QCOMPARE(urlBox->text(), QStringLiteral("http://127.0.0.1:8080/lesson/12"));
    // A click at a different point empties the box again, so every left press clears it and not
    // only the first.
    QTest::mouseClick(urlBox, Qt::LeftButton, {}, QPoint(60, 10));
    QCOMPARE(urlBox->text(), QString());
    QVERIFY(shown.desktop.openedUrls.isEmpty());
    QCOMPARE(shown.totalCalls(), 0);
}

void MainWindowTest::urlBoxDoubleClickOpensTheLessonIndex() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* urlBox = shown.control<QLineEdit>("编辑框1");

    // The double click opens one fixed address through the recording desktop and shows no message;
    // the press at its start has already emptied the box.
    double_click(urlBox, QPoint(40, 10));

    QCOMPARE(urlBox->text(), QString());
    QCOMPARE(shown.desktop.openedUrls, QStringList{QStringLiteral("http://127.0.0.1:8080/lesson")});
    QVERIFY(shown.desktop.messages.empty());
    QCOMPARE(shown.totalCalls(), 0);
}

void MainWindowTest::urlBoxKeepsItsTextOtherwise() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* urlBox = shown.control<QLineEdit>("编辑框1");
    const QString url = QStringLiteral("http://127.0.0.1:8080/lesson/897");

    // Focus by Tab from the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), urlBox);
    QCOMPARE(urlBox->text(), url);

    // A right press, and a middle one.
    QTest::mouseClick(urlBox, Qt::RightButton, {}, QPoint(40, 10));
    QTest::mouseClick(urlBox, Qt::MiddleButton, {}, QPoint(40, 10));
    QCOMPARE(urlBox->text(), url);
    QVERIFY(shown.desktop.openedUrls.isEmpty());
}

void MainWindowTest::listRightClick_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<std::vector<int>>("selectedBefore");
    QTest::addColumn<int>("clickedRow");  // -1: empty space below the rows
    QTest::addColumn<int>("firstSelectedInHandler");

    // Right click on row 4 with nothing selected makes it the selection (4). On row 4 among 1, 2
    // and 4 the selection stays, so row 1 comes first. On unselected row 3 beside 1 and 2, row 3
    // alone becomes the selection. Empty space leaves nothing selected (-1).
    QTest::newRow("a row while none is selected") << 5 << std::vector<int>{} << 4 << 4;
    QTest::newRow("one of three selected rows") << 5 << std::vector<int>{1, 2, 4} << 4 << 1;
    QTest::newRow("an unselected row among selected ones") << 5 << std::vector<int>{1, 2} << 3 << 3;
    QTest::newRow("empty space") << 2 << std::vector<int>{1} << -1 << -1;
}

void MainWindowTest::listRightClick() {
    QFETCH(int, rows);
    QFETCH(std::vector<int>, selectedBefore);
    QFETCH(int, clickedRow);
    QFETCH(int, firstSelectedInHandler);

    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* list = shown.control<QTableView>("超级列表框1");
    fill_list(list, rows);
    for (const int row : selectedBefore) {
        // Ctrl+click adds each row to the selection without clearing the rows already chosen.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row_centre(list, row));
    }
    std::vector<int> seen;
    tavrin::WindowHandlers handlers;
    handlers.listRightClicked = [&] {
        seen.push_back(tavrin::list_first_selected_row(list));
    };
    // A double-click handler that fires records -100, so a wrong event shows up as an extra or
    // wrong entry in seen.
    handlers.listDoubleClicked = [&] {
        seen.push_back(-100);
    };
    shown.window->setHandlers(handlers);

    // For empty space, the point is 4 pixels above the viewport's bottom edge, below the two rows.
    // The indexAt check confirms that the point hits the intended row, or no row (-1), before
    // anything is pressed.
    const QPoint at =
        clickedRow >= 0 ? row_centre(list, clickedRow) : QPoint(20, list->viewport()->height() - 4);
    QCOMPARE(list->indexAt(at).row(), clickedRow);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    // The context-menu request is sent by hand between the press and the release, because the
    // press alone raises none here.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &request);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);

    // seen must hold exactly one entry: one right-click handler call and no double-click.
    QCOMPARE(seen, std::vector<int>{firstSelectedInHandler});
}

void MainWindowTest::listDoubleClickComesFirst() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* list = shown.control<QTableView>("超级列表框1");
    fill_list(list, 5);

    QStringList order;
    int selectedInHandler = -2;
    tavrin::WindowHandlers handlers;
    handlers.listDoubleClicked = [&] {
        order << QStringLiteral("handler");
        selectedInHandler = tavrin::list_first_selected_row(list);
    };
    shown.window->setHandlers(handlers);
    connect(list, &QAbstractItemView::doubleClicked, list, [&] { order << QStringLiteral("list"); });

    double_click(list->viewport(), row_centre(list, 3));

    // The window's handler runs before the view's own doubleClicked signal. By then row 3 is
    // selected, and the queue box stays empty.
    QCOMPARE(order, QStringList({QStringLiteral("handler"), QStringLiteral("list")}));
    QCOMPARE(selectedInHandler, 3);
    QCOMPARE(tavrin::program_text(tavrin::control_text(shown.control("编辑框2"))), std::string());
}

void MainWindowTest::focusReturnsOnActivation() {
    ShownWindow shown;
    QVERIFY(shown.activate());
    QWidget* queue = shown.control("编辑框2");
    queue->setFocus();
    QCOMPARE(QApplication::focusWidget(), queue);

    // Another top-level widget takes the activation and the focus. Reactivating the main window
    // must give the focus back to the queue box and not to the list.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(QApplication::focusWidget() != queue);

    QVERIFY(shown.activate());
    QCOMPARE(QApplication::focusWidget(), queue);
}

void MainWindowTest::accessibleNamesAreTheLabels() {
    ShownWindow shown;
    const std::pair<const char*, const char*> labelled[] = {
        {"标签1", "编辑框1"}, {"标签2", "超级列表框1"}, {"标签3", "编辑框2"}, {"标签4", "编辑框3"}};
    // Each label is the buddy of its control, and the control's accessible name equals the label
    // text.
    for (const auto& [labelName, controlName] : labelled) {
        auto* label = shown.control<QLabel>(labelName);
        QWidget* control = shown.control(controlName);
        QCOMPARE(control->accessibleName(), label->text());
        QCOMPARE(label->buddy(), control);
    }
    // The result box's name is also checked against the literal text.
    QCOMPARE(shown.control("编辑框3")->accessibleName(), QStringLiteral("④解析结果："));
}

void MainWindowTest::resultBoxMenu_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("handler");
    // byKey chooses a keyboard request sent to the box, otherwise a mouse request sent to its
    // viewport. An empty handler means Esc, which should run nothing.
    QTest::newRow("right click, S") << false << int(Qt::Key_S) << QStringLiteral("sendToAria2");
    QTest::newRow("right click, L") << false << int(Qt::Key_L) << QStringLiteral("saveAria2List");
    QTest::newRow("Menu key, M") << true << int(Qt::Key_M) << QStringLiteral("saveM3u");
    QTest::newRow("Menu key, Esc") << true << int(Qt::Key_Escape) << QString();
}

// The box's usual edit menu with the three hand-off entries; a letter picks
// one, which runs once the menu has closed; Esc closes the menu alone, not
// the window.
void MainWindowTest::resultBoxMenu() {
    QFETCH(bool, byKey);
    QFETCH(int, key);
    QFETCH(QString, handler);

    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* box = shown.control<QPlainTextEdit>("编辑框3");
    box->setFocus();
    QStringList entries;
    bool menuGoneWhenRun = false;
    // The menu stays open inside sendEvent below, so this zero-delay timer runs from the menu's
    // own event loop. It waits for the popup, reads its non-separator entries, then presses the
    // key.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries.append(action->text());
            }
        }
        QTest::keyClick(menu, static_cast<Qt::Key>(key));
    });
    const int before = shown.totalCalls();
    tavrin::WindowHandlers handlers;
    const auto note = [&](const char* name) {
        return [&, name] {
            // Records whether the popup had already gone when the handler ran.
            menuGoneWhenRun = QApplication::activePopupWidget() == nullptr;
            ++shown.calls[name];
        };
    };
    handlers.sendToAria2 = note("sendToAria2");
    handlers.saveAria2List = note("saveAria2List");
    handlers.saveM3u = note("saveM3u");
    shown.window->setHandlers(handlers);
    const QPoint at(40, 40);
    QContextMenuEvent request(byKey ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                              box->viewport()->mapToGlobal(at));
    // Keyboard requests go to the box itself, mouse requests to its viewport.
    QApplication::sendEvent(byKey ? static_cast<QWidget*>(box) : box->viewport(), &request);

    // More than three entries means the standard edit entries are there; on failure, the message
    // lists all entries.
    QVERIFY2(entries.size() > 3, qPrintable(entries.join(QStringLiteral(" | "))));
    // The last three entries are the hand-off entries, in this order. The & in each marks the
    // letter the test presses.
    QCOMPARE(entries.mid(entries.size() - 3),
             (QStringList{QStringLiteral("发送到 aria2(&S)…"), QStringLiteral("保存为 aria2 列表(&L)…"),
                          QStringLiteral("保存为 M3U 播放列表(&M)…")}));
    // The standard entries come first: Copy among them.
    QVERIFY(std::any_of(entries.begin(), entries.end() - 3,
                        [](const QString& text) { return text.contains(QStringLiteral("Copy")); }));
    if (handler.isEmpty()) {
        // Esc runs nothing and closes only the menu; the window stays visible.
        QCOMPARE(shown.totalCalls(), before);
        QVERIFY(shown.window->isVisible());
    } else {
        QCOMPARE(shown.callsOf(handler.toStdString()), 1);
        QCOMPARE(shown.totalCalls(), before + 1);
        QVERIFY(menuGoneWhenRun);
    }
}

// Delete and Ctrl+C in the list raise their handlers; Alt, Tab and Esc keep
// their rules there.
void MainWindowTest::listDeleteAndCopyKeys() {
    // The fixture's own handlers are kept here, and callsOf reads how often each one ran.
    ShownWindow shown;
    QVERIFY(shown.activate());
    auto* list = shown.control<QTableView>("超级列表框1");
    fill_list(list, 3);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(shown.callsOf("listDelete"), 1);
    QCOMPARE(shown.callsOf("listCopy"), 1);
    // Ctrl+C in the list goes to listCopy and not to copy; Alt+C still reaches copy.
    QCOMPARE(shown.callsOf("copy"), 0);
    QTest::keyClick(list, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(shown.callsOf("copy"), 1);
    QCOMPARE(shown.callsOf("listCopy"), 1);
    // From the list, Tab still moves to 编辑框1, as in kTabOrder.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(form_name(QApplication::focusWidget()), QStringLiteral("编辑框1"));
}

// QTEST_MAIN creates the application and runs each private slot, feeding each test its rows from
// the matching _data slot.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
