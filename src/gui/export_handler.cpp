#include "gui/export_handler.h"

#include <QPlainTextEdit>

#include "gui/services.h"

namespace tavrin {

void copy_results(HandlerContext& context) {
    // Byte for byte, blank entries included: the user pastes the addresses
    // as they stand in the box.
    copy_control_text(context.desktop, context.controls.resultEdit);
    show_message(context.desktop, QStringLiteral("下载地址已复制到剪切板!  "));
}

}  // namespace tavrin
