#include "gui/services.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tavrin {

QString qt_text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string program_text(const QString& text) {
    return text.toStdString();
}

QString default_message_caption() {
    return QStringLiteral("信息：");  // its colon is the full-width one
}

namespace {

// A text for a multi-line box: every line end becomes the one line break Qt
// knows, so that the box shows a new line where the text has one.
QString to_multi_line(std::string_view text) {
    QString lines = qt_text(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// The lines of a multi-line box joined by CR LF. A line break typed with
// Shift+Enter stays inside its block as a line separator, and a pasted lone CR
// may too; each is a line end all the same. So a text read here and written
// back reads the same again.
QString from_multi_line(const QTextDocument& document) {
    QString joined;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            joined += QStringLiteral("\r\n");
        }
        QString line = block.text();
        line.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
        line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        joined += line;
    }
    return joined;
}

}  // namespace

void show_message(Desktop& desktop, const QString& text, const std::optional<QString>& caption) {
    Message message;
    message.text = text;
    message.caption = caption.value_or(default_message_caption());
    desktop.showMessage(message);
}

void show_warning(Desktop& desktop, const QString& text) {
    Message message;
    message.text = text;
    message.caption = default_message_caption();
    message.icon = MessageIcon::warning;
    desktop.showMessage(message);
}

QString control_text(const QWidget* control) {
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->text();
    }
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control)) {
        return from_multi_line(*box->document());
    }
    return {};
}

void copy_control_text(Desktop& desktop, const QWidget* control) {
    desktop.setClipboardText(control_text(control));
}

void set_control_text(QWidget* control, std::string_view text) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(qt_text(text));
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(to_multi_line(text));
    }
}

void append_edit_text(QPlainTextEdit* box, std::string_view text) {
    if (box == nullptr) {
        return;
    }
    QTextDocument* document = box->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    // Undo turned off for the insertion is what keeps it from being undone;
    // turning it off also empties the undo history.
    const bool undo_was_enabled = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    cursor.insertText(to_multi_line(text));
    document->setUndoRedoEnabled(undo_was_enabled);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

void open_url(Desktop& desktop, std::string_view url) {
    desktop.openUrl(qt_text(url));
}

}  // namespace tavrin
