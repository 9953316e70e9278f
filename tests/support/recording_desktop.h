#pragma once
// A desktop that records what it was asked to do instead of doing it:
// messages with their captions, icons, details and buttons, clipboard texts,
// opened URLs and save dialogs; its keyring is a map in memory, or none.

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gui/desktop.h"

namespace tavrin::test {

class RecordingDesktop final : public Desktop {
public:
    bool showMessage(const Message& message) override {
        messages.push_back(message);
        if (onMessage) {
            onMessage();
        }
        return pressAction && !message.actionButton.isEmpty();
    }
    void setClipboardText(const QString& text) override { clipboardTexts.append(text); }
    void openUrl(const QString& url) override { openedUrls.append(url); }
    QString chooseSaveFile(const SaveFileRequest& request) override {
        saveRequests.push_back(request);
        return savePath;
    }
    QString chooseOpenFile(const OpenFileRequest& request) override {
        openRequests.push_back(request);
        return openPath;
    }

    // Like a keyring, answers after the call has returned.
    void readSecret(const QString& key, std::function<void(const SecretRead&)> done) override {
        SecretRead read;
        if (!keyring) {
            read.error = QStringLiteral("no keyring");
        } else if (const auto found = keyring->find(key); found != keyring->end()) {
            read.found = true;
            read.secret = found->second;
        }
        QTimer::singleShot(0, [done = std::move(done), read] { done(read); });
    }
    void storeSecret(const QString& key, const QString& secret,
                     std::function<void(const QString&)> done) override {
        QString error = QStringLiteral("no keyring");
        if (keyring) {
            (*keyring)[key] = secret;
            error.clear();
        }
        QTimer::singleShot(0, [done = std::move(done), error] { done(error); });
    }
    void forgetSecret(const QString& key) override {
        if (keyring) {
            keyring->erase(key);
        }
    }

    std::vector<Message> messages;
    QStringList clipboardTexts;
    QStringList openedUrls;
    std::vector<SaveFileRequest> saveRequests;
    std::vector<OpenFileRequest> openRequests;
    // Runs while a message is "shown", as the user would act in a real box.
    std::function<void()> onMessage;
    // Whether the user presses a message's action button (when it has one).
    bool pressAction = false;
    // What the save dialog gives: the empty text is a cancelled dialog.
    QString savePath;
    // What the open dialog gives: the empty text is a cancelled dialog.
    QString openPath;
    // The keyring's secrets by key; none: there is no keyring.
    std::optional<std::map<QString, QString>> keyring;
};

}  // namespace tavrin::test
