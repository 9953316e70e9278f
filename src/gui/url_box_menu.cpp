/*
 * Watches one line edit for context-menu requests and shows, in place of Qt's own menu, that
 * edit's standard menu with an exclusive, checkable submenu of cookie sources. Picking none or a
 * browser keeps the choice at once from its action's slot. Picking the file entry only sets
 * fileChosen_, and the file dialog runs after exec has returned and the menu is deleted.
 */
#include "gui/url_box_menu.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

#include <memory>

#include "gui/cookie_choice.h"
#include "gui/services.h"

namespace tavrin {

namespace {

CookieSource browser_source(Browser browser) {
    CookieSource source;
    source.kind = CookieSource::Kind::browser;
    source.browser = browser;
    return source;
}

}  // namespace

// The box is the parent, so the filter is destroyed with the box it watches.
UrlBoxMenu::UrlBoxMenu(QLineEdit* box, Desktop& desktop) : QObject(box), box_(box), desktop_(desktop) {
    box_->installEventFilter(this);
}

QMenu* UrlBoxMenu::makeMenu() {
    QMenu* menu = box_->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("网址框菜单"));
    menu->addSeparator();
    QMenu* signIn = menu->addMenu(QStringLiteral("登录状态(&L)"));
    signIn->setObjectName(QStringLiteral("登录状态菜单"));
    auto* group = new QActionGroup(signIn);
    group->setExclusive(true);

    // Read once, so every entry is checked against the same kept source.
    const CookieSource kept = chosen_cookie_source();
    const auto addChoice = [&](const QString& text, const CookieSource& source) {
        QAction* action = signIn->addAction(text);
        action->setCheckable(true);
        // A browser's entry stands for any of its profiles, and choosing it
        // again keeps the profile that was kept.
        const bool current = kept.kind == source.kind &&
                             (kept.kind != CookieSource::Kind::browser || kept.browser == source.browser);
        action->setChecked(current);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [chosen = current ? kept : source] { keep_cookie_source(chosen); });
        return action;
    };
    addChoice(QStringLiteral("不使用(&N)"), CookieSource{});
    signIn->addSeparator();
    addChoice(QStringLiteral("&Firefox"), browser_source(Browser::firefox));
    addChoice(QStringLiteral("Chro&mium"), browser_source(Browser::chromium));
    addChoice(QStringLiteral("&Chrome"), browser_source(Browser::chrome));
    signIn->addSeparator();
    QAction* file = signIn->addAction(kept.kind == CookieSource::Kind::file
                                          ? QStringLiteral("Cookie 文件(&K)：%1…").arg(qt_text(kept.file))
                                          : QStringLiteral("Cookie 文件(&K)…"));
    file->setCheckable(true);
    file->setChecked(kept.kind == CookieSource::Kind::file);
    group->addAction(file);
    // The dialog opens after the menu has closed, not over it.
    connect(file, &QAction::triggered, this, [this] { fileChosen_ = true; });
    return menu;
}

bool UrlBoxMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::ContextMenu) {
        return false;
    }
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    // Cleared first, so a flag left by an earlier menu cannot open the dialog.
    fileChosen_ = false;
    {
        // This scope deletes the menu before the file dialog opens.
        const std::unique_ptr<QMenu> menu(makeMenu());
        menu->exec(asked->globalPos());
    }
    if (fileChosen_) {
        fileChosen_ = false;
        choose_cookie_file(desktop_);
    }
    // True stops the box from showing its own menu as well.
    return true;
}

}  // namespace tavrin
