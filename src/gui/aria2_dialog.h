#pragma once
// The dialog of 发送到 aria2: where the running aria2 listens, its secret and
// the folder it saves into.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class Desktop;

struct Aria2Choice {
    QString rpcUrl;  // aria2's RPC address
    QString secret;  // its --rpc-secret; empty: none
    QString folder;  // where aria2 saves; empty: its own folder
    bool rememberSecret = false;
};

// The key under which the keyring keeps the secret of the aria2 at `rpcUrl`.
QString aria2_secret_key(const QString& rpcUrl);

class Aria2Dialog final : public QDialog {
    Q_OBJECT

public:
    // Starts with `initial`; the secret of its address, when the keyring holds
    // one, fills the secret box once the keyring answers, unless the user has
    // typed one by then. `count` is how many addresses go.
    Aria2Dialog(Desktop& desktop, const Aria2Choice& initial, int count, QWidget* parent = nullptr);

    Aria2Choice choice() const;

    // Refuses what aria2 would never be sent (an address that is not http or
    // https, or a host off this machine without a secret), saying why in the
    // dialog, which stays open.
    void accept() override;

private:
    QLineEdit* url_;
    QLineEdit* secret_;
    QLineEdit* folder_;
    QCheckBox* remember_;
    QLabel* problem_;
    QPushButton* send_;
};

}  // namespace tavrin
