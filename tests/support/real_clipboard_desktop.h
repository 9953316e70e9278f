#pragma once
// The system clipboard for real; messages and opened URLs only recorded, so
// that no message box waits for a click. No save dialog and no keyring.

#include <QStringList>
#include <QTimer>

#include "gui/desktop.h"

namespace tavrin::test {

class RealClipboardDesktop final : public Desktop {
public:
    bool showMessage(const Message& message) override {
        messages.append(message.text);
        return false;
    }
    void setClipboardText(const QString& text) override { clipboard_.setClipboardText(text); }
    void openUrl(const QString& url) override { openedUrls.append(url); }
    QString chooseSaveFile(const SaveFileRequest&) override { return {}; }
    QString chooseOpenFile(const OpenFileRequest&) override { return {}; }
    // No keyring: it answers so, after the call, as a keyring does.
    void readSecret(const QString&, std::function<void(const SecretRead&)> done) override {
        QTimer::singleShot(0, [done = std::move(done)] {
            done(SecretRead{false, {}, QStringLiteral("no keyring")});
        });
    }
    void storeSecret(const QString&, const QString&, std::function<void(const QString&)> done) override {
        QTimer::singleShot(0, [done = std::move(done)] { done(QStringLiteral("no keyring")); });
    }
    void forgetSecret(const QString&) override {}

    QStringList messages;
    QStringList openedUrls;

private:
    QtDesktop clipboard_;
};

}  // namespace tavrin::test
