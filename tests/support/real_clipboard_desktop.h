#pragma once
// The system clipboard for real; messages and opened URLs only recorded, so
// that no message box waits for a click. No save dialog and no keyring.

#include <QStringList>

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
    void readSecret(const QString&, std::function<void(const SecretRead&)> done) override {
        done(SecretRead{false, {}, QStringLiteral("no keyring")});
    }
    void storeSecret(const QString&, const QString&, std::function<void(const QString&)> done) override {
        done(QStringLiteral("no keyring"));
    }
    void forgetSecret(const QString&) override {}

    QStringList messages;
    QStringList openedUrls;

private:
    QtDesktop clipboard_;
};

}  // namespace tavrin::test
