#pragma once
// The services through which the handlers reach the desktop and the edit
// boxes. The program's texts are UTF-8; they become Qt's Unicode here, at the
// edge of the toolkit, and nowhere else.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "gui/desktop.h"

class QPlainTextEdit;
class QWidget;

namespace tavrin {

// The one conversion of a program text into Qt's, and back.
QString qt_text(std::string_view utf8);
std::string program_text(const QString& text);

// The caption of a message box for which the caller names none: "信息：".
QString default_message_caption();

// Shows an information box and returns when the user has closed it. Without
// a caption the box is titled "信息："; a given caption is used as it is, so
// the empty text gives an empty title bar.
void show_message(Desktop& desktop, const QString& text,
                  const std::optional<QString>& caption = std::nullopt);

// The same box with the warning icon, for what went wrong.
void show_warning(Desktop& desktop, const QString& text);

// The whole text of a QLineEdit or QPlainTextEdit. The lines of a multi-line
// box are separated by CR LF; a line end typed after the last line is kept,
// nothing is added. Any other widget gives the empty text.
QString control_text(const QWidget* control);

// Replaces the clipboard's contents with the whole text of the control, as
// control_text reads it: an empty box leaves an empty text there.
void copy_control_text(Desktop& desktop, const QWidget* control);

// Replaces the whole text of a QLineEdit or QPlainTextEdit. In a multi-line
// box each line end of the text (CR LF, or a lone CR or LF) starts a new line.
void set_control_text(QWidget* control, std::string_view text);

// Adds the text at the end of the box: the caret goes after the last
// character, any selection is dropped, the text is inserted and the box
// scrolls to the caret. The user cannot undo the insertion. Qt records every
// change of a document for undo and cannot leave one out, so the insertion
// discards the box's undo history, as an insertion that cannot be undone
// discards the single undo level of a classic edit control.
void append_edit_text(QPlainTextEdit* box, std::string_view text);

// Hands the URL to the desktop, which opens it with the default handler of
// its scheme (the browser for a web address). Failures are silent.
void open_url(Desktop& desktop, std::string_view url);

}  // namespace tavrin
