// The toolkit services: message captions, the clipboard, control texts,
// appending to an edit box and opening a URL.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextEdit>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>

#include "gui/services.h"
#include "support/recording_desktop.h"

// QtTest data columns need registered metatypes, so these let std::string and
// std::optional<QString> be used with addColumn and QFETCH.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<QString>)

using tavrin::test::RecordingDesktop;

namespace {

// What a real message box showed before the test closed it.
struct ShownBox {
    // Everything the test later compares, copied from the box before OK is clicked, because the
    // box is gone by the time the call under test returns.
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    // Starts true, so a box that never showed cannot pass the check that it had no parent.
    bool hasParent = true;
    bool seen = false;
};

// Watches for the modal box that the code under test opens, notes what it
// shows and presses its OK button, as the user would.
void close_next_message_box(ShownBox& shown) {
    // The timer is parented to the application, so it lives on while the code under test blocks in
    // the box's modal loop.
    auto* watcher = new QTimer(qApp);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, &shown] {
        // The timer fires inside that modal loop. Each tick checks whether the box is up yet and
        // does nothing until it is visible.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        shown.text = box->text();
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.modality = box->windowModality();
        shown.hasParent = box->parentWidget() != nullptr;
        shown.seen = true;
        // Clicking OK ends the box's modal loop, so the call under test can return.
        box->button(QMessageBox::Ok)->click();
        watcher->deleteLater();
        // Stopping the timer keeps it from acting again before deleteLater takes effect.
        watcher->stop();
    });
    // Interval 0 polls on every pass of the event loop, so the box is caught as soon as it shows.
    watcher->start(0);
}

}  // namespace

// Slots ending in _data build a table of rows; QtTest then runs the slot of the same name once per
// row.
class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void showMessageCaptions_data();
    void showMessageCaptions();
    void realMessageBox_data();
    void realMessageBox();
    void clipboardRoundTrip_data();
    void clipboardRoundTrip();
    void openUrlGoesThroughTheDesktop();
    void controlTextRoundTrip_data();
    void controlTextRoundTrip();
    void typedLinesComeBackWithCrLf();
    void appendEditText_data();
    void appendEditText();
    void appendedTextCannotBeUndone();
    void appendScrollsToTheEnd();
    void realMessageBoxWithDetailsAndAnAction_data();
    void realMessageBoxWithDetailsAndAnAction();
    void realSaveDialogGivesTheChosenFile();
    void keyringWithoutAServiceAnswersInTime();
};

void ServicesTest::realMessageBoxWithDetailsAndAnAction_data() {
    QTest::addColumn<bool>("pressAction");
    QTest::newRow("the action button") << true;
    QTest::newRow("OK") << false;
}

// The box that ends a run: the warning icon, the details whole and
// selectable, and a button that acts.
void ServicesTest::realMessageBoxWithDetailsAndAnAction() {
    // true clicks the action button, false clicks OK. showMessage should report which of the two
    // closed the box.
    QFETCH(bool, pressAction);
    QString details;
    // Thirty lines, more than the ten the message itself names, so the details carry the whole
    // list.
    for (int n = 1; n <= 30; ++n) {
        details += QStringLiteral("http://www.tavrin.com/lesson/%1：页面中没有下载地址\r\n").arg(n);
    }
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString shownDetails;
    bool selectable = false;
    auto* watcher = new QTimer(qApp);
    // The lambda captures locals by reference. That holds because showMessage below blocks until
    // the box closes, so the locals outlive every tick that touches them.
    QObject::connect(watcher, &QTimer::timeout, watcher, [&, watcher] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        watcher->stop();
        watcher->deleteLater();
        icon = box->icon();
        shownDetails = box->detailedText();
        // Qt shows the details in a read-only text box, which selects and copies.
        if (auto* shown = box->findChild<QTextEdit*>()) {
            // Read-only alone is not enough; the keyboard-selection flag is what lets the user
            // select and copy the lines.
            selectable = shown->isReadOnly() &&
                         (shown->textInteractionFlags() & Qt::TextSelectableByKeyboard) != 0;
        }
        QAbstractButton* action = nullptr;
        // The action button is matched by both its role and its text, mnemonic marker included, so
        // a button with the same text but another role does not count.
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole &&
                button->text() == QStringLiteral("只留失败的(&F)")) {
                action = button;
            }
        }
        // The box must close whatever it shows, or the test would wait on it.
        (pressAction && action != nullptr ? action : box->button(QMessageBox::Ok))->click();
        // Set whether or not the action was pressed, so the OK row also checks that the action
        // button was there.
        seen = action != nullptr;
    });
    watcher->start(0);

    tavrin::QtDesktop desktop;
    tavrin::Message message;
    message.text = QStringLiteral("解析完毕，但没有找到任何下载地址!  ");
    message.caption = tavrin::default_message_caption();
    message.icon = tavrin::MessageIcon::warning;
    message.details = details;
    message.actionButton = QStringLiteral("只留失败的(&F)");
    // showMessage returns true only when the action button closed the box; the OK row expects
    // false.
    QCOMPARE(desktop.showMessage(message), pressAction);
    QVERIFY(seen);
    QCOMPARE(icon, QMessageBox::Warning);
    // Qt's text box keeps its lines apart by LF.
    QCOMPARE(shownDetails, QString(details).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(selectable);
}

// Qt's own dialog (offscreen there is no native one), driven as the user
// would: a name typed, and 保存.
void ServicesTest::realSaveDialogGivesTheChosenFile() {
    const QString folder = QDir::tempPath();
    auto* watcher = new QTimer(qApp);
    QString caption;
    QObject::connect(watcher, &QTimer::timeout, watcher, [&, watcher] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        watcher->stop();
        watcher->deleteLater();
        caption = dialog->windowTitle();
        // A full path selects both the folder and the name, in the same way as typing a name in
        // the dialog's folder.
        dialog->selectFile(QDir(folder).filePath(QStringLiteral("课程.m3u8")));
        // 保存, as the dialog's button or Enter gives it.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    watcher->start(0);
    tavrin::QtDesktop desktop;
    // The request holds the caption, the suggested path and the filter string. The result is the
    // path the user chose, not the suggested one.
    const QString chosen = desktop.chooseSaveFile(
        {QStringLiteral("保存为 M3U 播放列表"), QDir(folder).filePath(QStringLiteral("下载列表.m3u8")),
         QStringLiteral("M3U 播放列表 (*.m3u8 *.m3u);;所有文件 (*)")});
    QCOMPARE(caption, QStringLiteral("保存为 M3U 播放列表"));
    QCOMPARE(chosen, QDir(folder).filePath(QStringLiteral("课程.m3u8")));
}

// A machine without a keyring service (no D-Bus session, as under CI) still
// answers, within the time-out, and never inside the call.
void ServicesTest::keyringWithoutAServiceAnswersInTime() {
    tavrin::QtDesktop desktop;
    bool answered = false;
    tavrin::SecretRead read;
    // The answer comes through the callback. The key names the aria2 address that the secret
    // belongs to.
    desktop.readSecret(QStringLiteral("aria2 http://127.0.0.1:1/jsonrpc"), [&](const tavrin::SecretRead& got) {
        answered = true;
        read = got;
    });
    // The callback must not run inside readSecret itself, even when no service exists to ask.
    QVERIFY(!answered);
    // QTRY keeps processing events while it waits, which lets the time-out fire; the extra 2000 ms
    // allows for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(answered, tavrin::QtDesktop::kKeyringTimeoutMs + 2000);
    QVERIFY(!read.found);
    bool stored = false;
    QString storeError;
    desktop.storeSecret(QStringLiteral("aria2 http://127.0.0.1:1/jsonrpc"), QStringLiteral("s"),
                        [&](const QString& error) {
                            stored = true;
                            storeError = error;
                        });
    QTRY_VERIFY_WITH_TIMEOUT(stored, tavrin::QtDesktop::kKeyringTimeoutMs + 2000);
    // Without a keyring the store fails and says why; with one it succeeds.
    if (!storeError.isEmpty()) {
        qInfo() << "no keyring here:" << storeError;
    } else {
        desktop.forgetSecret(QStringLiteral("aria2 http://127.0.0.1:1/jsonrpc"));
    }
}

// The caption is optional. No value gives the default "信息：", an empty value an empty caption, and
// a given value is used as it is.
void ServicesTest::showMessageCaptions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("caption");
    QTest::addColumn<QString>("shownCaption");

    QTest::newRow("no caption gives the default") << QStringLiteral("请输入视频页面所在的地址!  ")
                                                  << std::optional<QString>() << QStringLiteral("信息：");
    QTest::newRow("the empty caption gives an empty title")
        << QStringLiteral("请在上面的超级列表框中右击需要分析的列表!  ") << std::optional<QString>(QString())
        << QString();
    QTest::newRow("a given caption is used as it is")
        << QStringLiteral("解析完毕!  ") << std::optional<QString>(QStringLiteral("提示"))
        << QStringLiteral("提示");
    QTest::newRow("the empty text gives an empty body")
        << QString() << std::optional<QString>() << QStringLiteral("信息：");
}

void ServicesTest::showMessageCaptions() {
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, caption);
    QFETCH(QString, shownCaption);

    // RecordingDesktop keeps what it is asked to do instead of showing it, so the caption can be
    // compared directly.
    RecordingDesktop desktop;
    tavrin::show_message(desktop, text, caption);

    QCOMPARE(desktop.messages.size(), std::size_t{1});
    QCOMPARE(desktop.messages[0].text, text);
    QCOMPARE(desktop.messages[0].caption, shownCaption);
    // show_message must touch nothing but the message list.
    QVERIFY(desktop.clipboardTexts.isEmpty());
    QVERIFY(desktop.openedUrls.isEmpty());
}

void ServicesTest::realMessageBox_data() {
    QTest::addColumn<std::optional<QString>>("caption");
    QTest::addColumn<QString>("title");

    QTest::newRow("default caption") << std::optional<QString>() << QStringLiteral("信息：");
    // A blank title: desktops replace an empty one by the program's name.
    QTest::newRow("empty caption") << std::optional<QString>(QString()) << QStringLiteral(" ");
}

void ServicesTest::realMessageBox() {
    QFETCH(std::optional<QString>, caption);
    QFETCH(QString, title);

    // The default caption ends in the full-width colon.
    QVERIFY(tavrin::default_message_caption().endsWith(QChar(0xFF1A)));

    // A main window is up, yet the box must still have no parent and be application-modal, as the
    // checks below require.
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    ShownBox shown;
    close_next_message_box(shown);
    tavrin::QtDesktop desktop;
    tavrin::show_message(desktop, QStringLiteral("下载地址已复制到剪切板!  "), caption);

    QVERIFY(shown.seen);
    QCOMPARE(shown.text, QStringLiteral("下载地址已复制到剪切板!  "));
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.modality, Qt::ApplicationModal);
    QVERIFY(!shown.hasParent);
    // Once OK is clicked, no modal widget is left behind.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void ServicesTest::clipboardRoundTrip_data() {
    QTest::addColumn<std::string>("text");

    QTest::newRow("Chinese and a link")
        << std::string("第1课 入门\r\nhttp://res.tavrin.com/resources/课程/1.mp4\r\n\r\n");
    QTest::newRow("the empty text") << std::string();
    // Characters outside the Basic Multilingual Plane and symbols outside the Chinese range test
    // the conversion at its edges.
    QTest::newRow("four-byte GB18030") << std::string("𠀀 and € and ·");
}

void ServicesTest::clipboardRoundTrip() {
    QFETCH(std::string, text);

    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is seeded first, so the check shows that the copy replaced it, even for the
    // empty text.
    clipboard->setText(QStringLiteral("what was there before"));

    QPlainTextEdit box;
    tavrin::set_control_text(&box, text);
    tavrin::QtDesktop desktop;
    tavrin::copy_control_text(desktop, &box);

    // What reaches the clipboard is what the box reads as, byte for byte.
    const QString held = clipboard->text();
    // qt_text and program_text convert in opposite directions. The bytes that were set must
    // survive both the box and the clipboard.
    QCOMPARE(held, tavrin::qt_text(text));
    QCOMPARE(tavrin::program_text(held), text);
    QCOMPARE(tavrin::program_text(held), tavrin::program_text(tavrin::control_text(&box)));
}

void ServicesTest::openUrlGoesThroughTheDesktop() {
    RecordingDesktop desktop;
    tavrin::open_url(desktop, "http://127.0.0.1:8080/lesson");
    // URLs reach the desktop as given, with their non-ASCII path and query, and no message is
    // shown.
    tavrin::open_url(desktop, std::string("http://www.tavrin.com/课程?名=值"));

    QCOMPARE(desktop.openedUrls, QStringList({QStringLiteral("http://127.0.0.1:8080/lesson"),
                                              QStringLiteral("http://www.tavrin.com/课程?名=值")}));
    QVERIFY(desktop.messages.empty());
}

void ServicesTest::controlTextRoundTrip_data() {
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("readBack");
    QTest::addColumn<int>("lines");

    const std::string longChinese =
        std::string(QString(300, QChar(0x8BFE)).toStdString());  // 600 bytes of 课
    QTest::newRow("line edit, Chinese") << false << std::string("http://www.tavrin.com/课程")
                                        << std::string("http://www.tavrin.com/课程") << 1;
    QTest::newRow("line edit, empty") << false << std::string() << std::string() << 1;
    QTest::newRow("line edit, 600 bytes") << false << longChinese << longChinese << 1;
    // blockCount counts lines: a final line end opens an empty last block, so "a\r\nb\r\n" gives
    // 3, and even the empty box has 1.
    QTest::newRow("box, two lines") << true << std::string("a\r\nb") << std::string("a\r\nb") << 2;
    QTest::newRow("box, final line end kept")
        << true << std::string("a\r\nb\r\n") << std::string("a\r\nb\r\n") << 3;
    QTest::newRow("box, empty lines") << true << std::string("\r\n\r\n") << std::string("\r\n\r\n") << 3;
    QTest::newRow("box, empty") << true << std::string() << std::string() << 1;
    QTest::newRow("box, Chinese lines")
        << true << std::string("第一行\r\n第二行") << std::string("第一行\r\n第二行") << 2;
    QTest::newRow("box, lone line feeds are line ends")
        << true << std::string("a\nb\rc") << std::string("a\r\nb\r\nc") << 3;
    QTest::newRow("box, no-break space kept")
        << true << std::string("a\u00A0b") << std::string("a\u00A0b") << 1;
}

void ServicesTest::controlTextRoundTrip() {
    QFETCH(bool, multiLine);
    QFETCH(std::string, text);
    QFETCH(std::string, readBack);
    QFETCH(int, lines);

    QLineEdit line;
    QPlainTextEdit box;
    QWidget* control = multiLine ? static_cast<QWidget*>(&box) : static_cast<QWidget*>(&line);
    // The control is filled first, so the row checks that set_control_text replaces text rather
    // than appends to it.
    tavrin::set_control_text(control, "something to replace");
    tavrin::set_control_text(control, text);

    QCOMPARE(tavrin::program_text(tavrin::control_text(control)), readBack);
    if (multiLine) {
        // Only the multi-line box has a document to count blocks in.
        QCOMPARE(box.document()->blockCount(), lines);
    }
}

void ServicesTest::typedLinesComeBackWithCrLf() {
    QPlainTextEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(&box, QStringLiteral("first"));
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("second"));
    // The Return key inserts a paragraph break in the box; control_text gives it back as CRLF.
    QTest::keyClick(&box, Qt::Key_Return);

    QCOMPARE(tavrin::program_text(tavrin::control_text(&box)), std::string("first\r\nsecond\r\n"));
    // A null control, or a widget that is not an edit box, reads as empty text rather than
    // failing.
    QCOMPARE(tavrin::program_text(tavrin::control_text(nullptr)), std::string());
    QPushButton notAnEditBox(QStringLiteral("text"));
    QCOMPARE(tavrin::program_text(tavrin::control_text(&notAnEditBox)), std::string());
}

void ServicesTest::appendEditText_data() {
    QTest::addColumn<std::string>("before");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<std::string>("appended");

    QTest::newRow("empty box") << std::string() << 0 << 0
                               << std::string("http://www.tavrin.com/lesson/900\r\n");
    // The selection from 3 to 14 is neither replaced nor used as the insert point; the text still
    // goes at the end.
    QTest::newRow("selection in the middle")
        << std::string("http://a/1\r\nhttp://b/2\r\n") << 3 << 14 << std::string("http://c/3\r\n");
    // No line end is added in front: "课程一" plus "课程二\r\n" reads back as the two joined.
    QTest::newRow("caret at the start, no line end before")
        << std::string("课程一") << 0 << 0 << std::string("课程二\r\n");
    QTest::newRow("an empty line") << std::string("x\r\n") << 1 << 1 << std::string("\r\n");
}

void ServicesTest::appendEditText() {
    QFETCH(std::string, before);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(std::string, appended);

    QPlainTextEdit box;
    tavrin::set_control_text(&box, before);
    QTextCursor selection(box.document());
    selection.setPosition(selectionStart);
    selection.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    box.setTextCursor(selection);

    tavrin::append_edit_text(&box, appended);

    QCOMPARE(tavrin::program_text(tavrin::control_text(&box)), before + appended);
    QVERIFY(!box.textCursor().hasSelection());
    // characterCount includes the document's closing paragraph separator, so the last caret
    // position is one less than it.
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

void ServicesTest::appendedTextCannotBeUndone() {
    QPlainTextEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(&box, QStringLiteral("typed"));
    // A precondition: typing must have filled the undo history, so the Ctrl+Z below would have
    // something to undo.
    QVERIFY(box.document()->isUndoAvailable());

    tavrin::append_edit_text(&box, "\r\nadded\r\n");
    // After the append, Ctrl+Z removes neither the appended text nor the earlier "typed".
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tavrin::program_text(tavrin::control_text(&box)), std::string("typed\r\nadded\r\n"));

    // What the user types afterwards can be undone as usual.
    QTest::keyClicks(&box, QStringLiteral("more"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tavrin::program_text(tavrin::control_text(&box)), std::string("typed\r\nadded\r\n"));
}

void ServicesTest::appendScrollsToTheEnd() {
    QPlainTextEdit box;
    // A 100-pixel-high box cannot show 200 lines, so the scroll bar gets a range.
    box.resize(300, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    std::string many;
    for (int line = 0; line < 200; ++line) {
        many += "line\r\n";
    }
    tavrin::set_control_text(&box, many);
    box.moveCursor(QTextCursor::Start);
    // The view starts at the top, and the check below confirms that the end is out of view before
    // the append.
    box.verticalScrollBar()->setValue(0);
    QVERIFY(box.verticalScrollBar()->maximum() > 0);

    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    QVERIFY(!box.viewport()->rect().contains(box.cursorRect(end)));

    tavrin::append_edit_text(&box, "last\r\n");

    // The caret, after the appended text, is in view.
    QVERIFY(box.verticalScrollBar()->value() > 0);
    // The caret now sits after the appended text, and its rectangle lies inside the viewport.
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));
    QCOMPARE(tavrin::program_text(tavrin::control_text(&box)), many + "last\r\n");
}

QTEST_MAIN(ServicesTest)
#include "services_test.moc"
