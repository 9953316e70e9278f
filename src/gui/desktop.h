#pragma once
// The one seam between the handlers and the desktop: message boxes, the
// clipboard, the browser, the save and open dialogs and the keyring. Tests put a
// recording fake in its place.

#include <QString>

#include <functional>

namespace tavrin {

enum class MessageIcon { information, warning };

// A message box: OK, and perhaps one button more that acts.
struct Message {
    QString text;
    QString caption;  // the empty text leaves the title bar blank
    MessageIcon icon = MessageIcon::information;
    // Shown on request below the text, whole, selectable and copyable;
    // empty: none.
    QString details;
    // A button beside OK, such as "只留失败的(&F)"; empty: OK alone.
    QString actionButton;
};

// What the save dialog asks.
struct SaveFileRequest {
    QString caption;
    QString suggestedPath;  // a folder and a file name the dialog starts with
    QString filters;        // "M3U 播放列表 (*.m3u8 *.m3u);;所有文件 (*)"
};

// What the open dialog asks.
struct OpenFileRequest {
    QString caption;
    QString folder;   // where the dialog starts; empty: where it last was
    QString filters;  // "Cookie 文件 (*.txt);;所有文件 (*)"
};

// What the keyring gave for a key.
struct SecretRead {
    bool found = false;
    QString secret;
    QString error;  // why there is no keyring to read, or why it failed; empty when none was stored
};

class Desktop {
public:
    virtual ~Desktop();

    // Blocks until the user has closed the box. True when the action button
    // closed it.
    virtual bool showMessage(const Message& message) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual void openUrl(const QString& url) = 0;
    // Blocks until the user has chosen a file or cancelled; the empty text
    // when cancelled.
    virtual QString chooseSaveFile(const SaveFileRequest& request) = 0;
    // Blocks until the user has chosen an existing file or cancelled; the
    // empty text when cancelled.
    virtual QString chooseOpenFile(const OpenFileRequest& request) = 0;

    // The keyring answers later, on the window's thread, never inside the
    // call, and always within a few seconds: `done` runs exactly once.
    virtual void readSecret(const QString& key, std::function<void(const SecretRead&)> done) = 0;
    // `done` gets the empty text when the secret was stored, or why not.
    virtual void storeSecret(const QString& key, const QString& secret,
                             std::function<void(const QString& error)> done) = 0;
    virtual void forgetSecret(const QString& key) = 0;
};

// The real desktop through Qt and QtKeychain.
class QtDesktop final : public Desktop {
public:
    // How long the keyring may take to answer: without a keyring service (no
    // D-Bus session) it may never answer at all.
    static constexpr int kKeyringTimeoutMs = 5000;

    // A box with no parent, modal to the whole application, so the main
    // window repaints but takes no input until the box is closed. An empty
    // caption leaves the title bar blank. OK is the default button.
    bool showMessage(const Message& message) override;
    // Plain text; replaces whatever the clipboard held, in every format.
    void setClipboardText(const QString& text) override;
    // Hands the URL to the desktop's handler of its scheme; a failure is silent.
    void openUrl(const QString& url) override;
    // The desktop's save dialog over the active window; it asks before a
    // file is replaced.
    QString chooseSaveFile(const SaveFileRequest& request) override;
    // The desktop's open dialog over the active window.
    QString chooseOpenFile(const OpenFileRequest& request) override;

    // The secrets of the program's service, "tavrin-links", in the desktop's
    // keyring (the Secret Service or KWallet), never in a file.
    void readSecret(const QString& key, std::function<void(const SecretRead&)> done) override;
    void storeSecret(const QString& key, const QString& secret,
                     std::function<void(const QString& error)> done) override;
    void forgetSecret(const QString& key) override;
};

}  // namespace tavrin
