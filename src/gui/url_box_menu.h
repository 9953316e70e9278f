#pragma once
// The menu of the course URL box (编辑框1): Qt's standard edit menu of the
// box, and below it 登录状态(&L), whose cookies 读取 and 解析 send: none, a
// browser's, or a cookie file's. The entry of the kept choice is checked.

#include <QObject>

class QLineEdit;
class QMenu;

namespace tavrin {

class Desktop;

// Shows the menu when the box is right-clicked or gets the Menu key (or
// Shift+F10). A choice is kept as soon as it is made; the file entry asks for
// the file once the menu has closed.
class UrlBoxMenu final : public QObject {
    Q_OBJECT

public:
    UrlBoxMenu(QLineEdit* box, Desktop& desktop);

    // The box's standard menu with the 登录状态 submenu added, showing the
    // kept choice. The caller owns it.
    QMenu* makeMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    Desktop& desktop_;
    bool fileChosen_ = false;  // the file entry was chosen in the open menu
};

}  // namespace tavrin
