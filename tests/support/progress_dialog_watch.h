#pragma once
// Acting on the progress dialog of a run while the handler under test waits
// for the run to end, as the user would.

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <functional>

namespace tavrin::test {

// The progress dialog on screen, or null.
inline QProgressDialog* shown_progress_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Calls `act` once, with the dialog, as soon as a progress dialog is shown.
inline void when_progress_dialog_shows(std::function<void(QProgressDialog*)> act) {
    auto* watcher = new QTimer(qApp);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, act = std::move(act)] {
        QProgressDialog* dialog = shown_progress_dialog();
        if (dialog == nullptr) {
            return;
        }
        watcher->stop();
        watcher->deleteLater();
        act(dialog);
    });
    watcher->start(10);
}

}  // namespace tavrin::test
