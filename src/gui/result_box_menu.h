#pragma once
// The menu of the result box (编辑框3): Qt's standard edit menu of the box,
// and below it the entries that hand the addresses on.

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace tavrin {

struct ResultBoxEntries {
    std::function<void()> sendToAria2;  // 发送到 aria2(&S)…
    std::function<void()> saveAria2;    // 保存为 aria2 列表(&L)…
    std::function<void()> saveM3u;      // 保存为 M3U 播放列表(&M)…
};

// Shows the menu when the box is right-clicked or gets the Menu key (or
// Shift+F10). The chosen hand-off entry runs once the menu has closed, so
// that its dialogs do not open over it.
class ResultBoxMenu final : public QObject {
    Q_OBJECT

public:
    ResultBoxMenu(QPlainTextEdit* box, ResultBoxEntries entries);

    // The box's standard menu with the three entries added: for the tests and
    // for `eventFilter`. The caller owns it.
    QMenu* makeMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* box_;
    ResultBoxEntries entries_;
    QAction* sendToAria2_ = nullptr;
    QAction* saveAria2_ = nullptr;
    QAction* saveM3u_ = nullptr;
};

}  // namespace tavrin
