#include "gui/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <memory>

namespace tavrin {

namespace {

// The keyring's service name, under which every secret of the program is kept.
const QString kKeyringService = QStringLiteral("tavrin-links");

// Runs a keyring job and calls `finished` exactly once: with the job when it
// finished, or with null when it did not within the time-out. The job goes
// when it finishes, also after a time-out.
void run_keyring_job(QKeychain::Job* job, std::function<void(QKeychain::Job*)> finished) {
    auto once = std::make_shared<std::function<void(QKeychain::Job*)>>(std::move(finished));
    const auto answer = [once](QKeychain::Job* done) {
        if (*once) {
            const auto call = std::move(*once);
            *once = nullptr;
            call(done);
        }
    };
    job->setAutoDelete(true);
    // A keyring that is there but locked may ask the user to unlock it;
    // neither that nor a missing service may hold the window.
    QTimer::singleShot(QtDesktop::kKeyringTimeoutMs, qApp, [answer] { answer(nullptr); });
    QObject::connect(job, &QKeychain::Job::finished, qApp, answer);
    job->start();
}

}  // namespace

Desktop::~Desktop() = default;

bool QtDesktop::showMessage(const Message& message) {
    // Desktops put the program's name on a window whose title is empty; a
    // title of one space leaves the title bar blank, as asked.
    const QString title = message.caption.isEmpty() ? QStringLiteral(" ") : message.caption;
    const QMessageBox::Icon icon =
        message.icon == MessageIcon::warning ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(icon, title, message.text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (!message.details.isEmpty()) {
        box.setDetailedText(message.details);
        // Qt's details select by the mouse alone; the keyboard selects and
        // copies them too (Ctrl+A, Ctrl+C).
        if (auto* details = box.findChild<QTextEdit*>()) {
            details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
    }
    QPushButton* action = nullptr;
    if (!message.actionButton.isEmpty()) {
        action = box.addButton(message.actionButton, QMessageBox::ActionRole);
    }
    box.exec();
    return action != nullptr && box.clickedButton() == action;
}

void QtDesktop::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QtDesktop::openUrl(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

QString QtDesktop::chooseSaveFile(const SaveFileRequest& request) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), request.caption, request.suggestedPath,
                                        request.filters);
}

QString QtDesktop::chooseOpenFile(const OpenFileRequest& request) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.caption, request.folder,
                                        request.filters);
}

void QtDesktop::readSecret(const QString& key, std::function<void(const SecretRead&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
    job->setKey(key);
    run_keyring_job(job, [done = std::move(done)](QKeychain::Job* finished) {
        SecretRead read;
        if (finished == nullptr) {
            read.error = QStringLiteral("钥匙环没有响应");
        } else if (finished->error() == QKeychain::NoError) {
            read.found = true;
            read.secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        } else if (finished->error() != QKeychain::EntryNotFound) {
            read.error = finished->errorString();
        }
        done(read);
    });
}

void QtDesktop::storeSecret(const QString& key, const QString& secret,
                            std::function<void(const QString& error)> done) {
    auto* job = new QKeychain::WritePasswordJob(kKeyringService);
    job->setKey(key);
    job->setTextData(secret);
    run_keyring_job(job, [done = std::move(done)](QKeychain::Job* finished) {
        if (finished == nullptr) {
            done(QStringLiteral("钥匙环没有响应"));
        } else {
            done(finished->error() == QKeychain::NoError ? QString() : finished->errorString());
        }
    });
}

void QtDesktop::forgetSecret(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
    job->setKey(key);
    run_keyring_job(job, [](QKeychain::Job*) {});
}

}  // namespace tavrin
