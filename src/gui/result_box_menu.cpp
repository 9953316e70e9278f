/*
 * Watches the result box and its viewport for context-menu events, builds a fresh menu for each
 * one, and once that menu has closed runs the callback of the chosen hand-off entry. makeMenu
 * records the three added actions; eventFilter matches the choice against them and then clears
 * them.
 */
#include "gui/result_box_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

namespace tavrin {

ResultBoxMenu::ResultBoxMenu(QPlainTextEdit* box, ResultBoxEntries entries)
    : QObject(box), box_(box), entries_(std::move(entries)) {
    // The mouse's menu event reaches the viewport, the Menu key's the box.
    box_->installEventFilter(this);
    box_->viewport()->installEventFilter(this);
}

QMenu* ResultBoxMenu::makeMenu() {
    QMenu* menu = box_->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("结果框菜单"));
    menu->addSeparator();
    sendToAria2_ = menu->addAction(QStringLiteral("发送到 aria2(&S)…"));
    saveAria2_ = menu->addAction(QStringLiteral("保存为 aria2 列表(&L)…"));
    saveM3u_ = menu->addAction(QStringLiteral("保存为 M3U 播放列表(&M)…"));
    return menu;
}

bool ResultBoxMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu || (watched != box_ && watched != box_->viewport())) {
        return false;
    }
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    const std::unique_ptr<QMenu> menu(makeMenu());
    const QAction* chosen = menu->exec(asked->globalPos());
    // A menu closed without a choice, and any entry of the standard edit menu, maps to null here;
    // Qt runs the standard entries itself inside exec.
    const std::function<void()>* run = chosen == nullptr          ? nullptr
                                       : chosen == sendToAria2_ ? &entries_.sendToAria2
                                       : chosen == saveAria2_   ? &entries_.saveAria2
                                       : chosen == saveM3u_     ? &entries_.saveM3u
                                                                : nullptr;
    // The menu is deleted when this function returns, so the stored actions would dangle; the next
    // makeMenu sets them again.
    sendToAria2_ = saveAria2_ = saveM3u_ = nullptr;
    // An entry left without a callback does nothing.
    if (run != nullptr && *run) {
        const std::function<void()> entry = *run;
        entry();
    }
    // The event is consumed, so the box does not also open its own menu.
    return true;
}

}  // namespace tavrin
