#include "gui/background_run.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <thread>

namespace tavrin {

namespace {

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Esc alone closes the program's window; during a run it asks for the close
// like the window's close button.
bool is_close_key(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return key->key() == Qt::Key_Escape && (key->modifiers() & held) == Qt::NoModifier;
}

}  // namespace

// Ignores user input to every window but the progress dialog while a run is
// under way; a request to close another window goes to the run instead.
class BackgroundRun::InputBlocker final : public QObject {
public:
    InputBlocker(BackgroundRun* run, const QPointer<QProgressDialog>* dialog) : run_(run), dialog_(dialog) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWindowType()) {
            return filterWindowEvent(static_cast<QWindow*>(watched), event);
        }
        if (watched->isWidgetType()) {
            return filterWidgetEvent(static_cast<QWidget*>(watched), event);
        }
        return false;
    }

private:
    // Input from the desktop reaches a window before any of its widgets;
    // held back there, it gives no widget the focus either (Qt moves the
    // focus on a press before any filter of the widget sees the press).
    bool filterWindowEvent(QWindow* window, QEvent* event) {
        if (!is_user_input(event->type()) || isDialogWindow(window)) {
            return false;
        }
        if (is_close_key(event)) {
            // Comes back to filterWidgetEvent as the window's close event.
            window->close();
        }
        return true;
    }

    // Input sent to a widget directly, and every close event.
    bool filterWidgetEvent(QWidget* widget, QEvent* event) {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Close && !is_user_input(type)) || isInDialog(widget)) {
            return false;
        }
        if (type == QEvent::Close) {
            event->ignore();
            if (widget->isWindow()) {
                run_->closeAfterRun(widget);
            }
        } else if (is_close_key(event)) {
            widget->window()->close();
        }
        return true;
    }

    bool isDialogWindow(const QWindow* window) const {
        const QProgressDialog* dialog = dialog_->data();
        return dialog != nullptr && window == dialog->windowHandle();
    }

    bool isInDialog(const QWidget* widget) const {
        const QProgressDialog* dialog = dialog_->data();
        return dialog != nullptr && (widget == dialog || dialog->isAncestorOf(widget));
    }

    BackgroundRun* run_;
    const QPointer<QProgressDialog>* dialog_;
};

class BackgroundRun::Control final : public RunControl {
public:
    Control(BackgroundRun* run, std::shared_ptr<std::atomic<bool>> cancelled)
        : run_(run), cancelled_(std::move(cancelled)) {}

    void post(std::function<void()> task) override {
        auto cancelled = cancelled_;
        QMetaObject::invokeMethod(
            run_,
            [task = std::move(task), cancelled] {
                if (!cancelled->load()) {
                    task();
                }
            },
            Qt::QueuedConnection);
    }

    bool cancelled() const override { return cancelled_->load(); }

private:
    BackgroundRun* run_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

BackgroundRun::BackgroundRun(QWidget* window, QString dialogTitle, std::function<void()> onCancel)
    : window_(window),
      dialogTitle_(std::move(dialogTitle)),
      onCancel_(std::move(onCancel)),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

BackgroundRun::~BackgroundRun() {
    delete dialog_;
    // The handler that started the run is over once its run goes: only now
    // may the window close and the program end.
    if (closeAfterRun_ != nullptr) {
        QWidget* window = closeAfterRun_;
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
    }
}

bool BackgroundRun::exec(std::function<void(RunControl&)> job) {
    QPointer<QProgressDialog> dialogGuard;
    InputBlocker blocker(this, &dialogGuard);
    QEventLoop loop;
    Control control(this, cancelled_);

    QTimer dialogTimer;
    dialogTimer.setSingleShot(true);
    connect(&dialogTimer, &QTimer::timeout, this, [this, &dialogGuard] {
        showDialog();
        dialogGuard = dialog_;
    });
    dialogTimer.start(kDialogDelay);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job(control);
        } catch (...) {
            // Handed to the window's thread, where running out of storage is
            // reported like anywhere else in the program.
            failure = std::current_exception();
        }
        // Queued after every task the job posted, so those run first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    dialogTimer.stop();
    if (dialog_ != nullptr) {
        dialog_->hide();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return !cancelled_->load();
}

void BackgroundRun::setBusy(const QString& label) {
    label_ = label;
    done_ = 0;
    total_ = 0;
    applyDialogContent();
}

void BackgroundRun::setProgress(int done, int total, const QString& label) {
    label_ = label;
    done_ = done;
    total_ = total;
    applyDialogContent();
}

void BackgroundRun::showDialog() {
    dialog_ = new QProgressDialog(window_);
    dialog_->setWindowTitle(dialogTitle_);
    dialog_->setCancelButtonText(QStringLiteral("取消"));
    // Enter does not press 取消: only 取消 itself, Esc and the close button
    // cancel. (A button of our own would leave the dialog a second Esc
    // shortcut, and two make Esc do nothing.)
    for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    // Not modal: Qt would then drop a close request of the window below
    // before any program code sees it. The run ignores the input of every
    // other window itself (InputBlocker).
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setMinimumWidth(420);
    // The bar is set directly: QProgressDialog::setValue processes events
    // when the dialog is modal, running the job's later tasks inside an
    // earlier one.
    bar_ = new QProgressBar(dialog_);
    bar_->setAccessibleName(QStringLiteral("进度"));
    dialog_->setBar(bar_);
    connect(dialog_, &QProgressDialog::canceled, this, &BackgroundRun::cancelByUser);
    // Esc reaches the dialog as a rejection, not as its cancel shortcut, when
    // the dialog is not the active window yet; it would hide the dialog and
    // leave the run going. Either way the user asked to stop.
    connect(dialog_, &QDialog::rejected, this, &BackgroundRun::cancelByUser);
    applyDialogContent();
    dialog_->show();
    // The keyboard moves from the window to the dialog, so that Esc cancels
    // at once; a user busy in another program keeps it there.
    if (window_ != nullptr && window_->isActiveWindow()) {
        dialog_->activateWindow();
    }
}

void BackgroundRun::applyDialogContent() {
    if (dialog_ == nullptr) {
        return;
    }
    dialog_->setLabelText(label_);
    bar_->setRange(0, total_);
    bar_->setValue(total_ == 0 ? 0 : done_);
}

void BackgroundRun::closeAfterRun(QWidget* window) {
    if (closeAfterRun_ == nullptr) {
        closeAfterRun_ = window;
    }
    cancelByUser();
}

void BackgroundRun::cancelByUser() {
    if (cancelled_->exchange(true)) {
        return;
    }
    if (onCancel_) {
        onCancel_();
    }
}

}  // namespace tavrin
