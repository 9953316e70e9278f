#include "gui/aria2_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/aria2_failure_text.h"
#include "gui/desktop.h"
#include "gui/services.h"
#include "handoff/aria2_rpc.h"

namespace tavrin {

QString aria2_secret_key(const QString& rpcUrl) {
    return QStringLiteral("aria2 ") + rpcUrl.trimmed();
}

Aria2Dialog::Aria2Dialog(Desktop& desktop, const Aria2Choice& initial, int count, QWidget* parent)
    : QDialog(parent),
      url_(new QLineEdit(initial.rpcUrl, this)),
      secret_(new QLineEdit(initial.secret, this)),
      folder_(new QLineEdit(initial.folder, this)),
      remember_(new QCheckBox(QStringLiteral("记住密钥(&K)"), this)),
      problem_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("发送到 aria2"));
    url_->setObjectName(QStringLiteral("aria2Rpc"));
    secret_->setObjectName(QStringLiteral("aria2Secret"));
    folder_->setObjectName(QStringLiteral("aria2Dir"));
    remember_->setObjectName(QStringLiteral("aria2RememberSecret"));
    secret_->setEchoMode(QLineEdit::Password);
    folder_->setPlaceholderText(QStringLiteral("aria2 自己的下载文件夹"));
    remember_->setChecked(initial.rememberSecret);
    remember_->setToolTip(QStringLiteral("密钥只保存在桌面的钥匙环中，不写入任何文件"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    QPalette red = problem_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    problem_->setPalette(red);
    problem_->hide();

    auto* about = new QLabel(QStringLiteral("把结果框中的 %1 个下载地址交给正在运行的 aria2（aria2c --enable-rpc），"
                                            "每个文件以其课次命名。")
                                 .arg(count),
                             this);
    about->setWordWrap(true);

    auto* form = new QFormLayout;
    const auto row = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        field->setAccessibleName(QString(text).remove(QStringLiteral("&")));
        form->addRow(label, field);
    };
    row(QStringLiteral("RPC 地址(&U)："), url_);
    row(QStringLiteral("密钥(&E)："), secret_);
    form->addRow(QString(), remember_);
    row(QStringLiteral("下载文件夹(&D)："), folder_);

    auto* buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(QStringLiteral("发送(&S)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    send_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &Aria2Dialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Aria2Dialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    // The keyring may take its time, or never answer: the dialog does not
    // wait for it, and a secret the user typed meanwhile wins.
    if (initial.secret.isEmpty()) {
        QPointer<Aria2Dialog> self(this);
        const QString askedFor = url_->text();
        desktop.readSecret(aria2_secret_key(askedFor), [self, askedFor](const SecretRead& read) {
            if (self == nullptr || !read.found || !self->secret_->text().isEmpty() ||
                self->url_->text() != askedFor) {
                return;
            }
            self->secret_->setText(read.secret);
            self->remember_->setChecked(true);
        });
    }
}

Aria2Choice Aria2Dialog::choice() const {
    return Aria2Choice{url_->text().trimmed(), secret_->text(), folder_->text().trimmed(), remember_->isChecked()};
}

void Aria2Dialog::accept() {
    const Aria2Choice chosen = choice();
    Aria2Endpoint endpoint;
    endpoint.url = program_text(chosen.rpcUrl);
    endpoint.secret = program_text(chosen.secret);
    const Aria2Status checked = check_aria2_endpoint(endpoint);
    if (!checked.ok()) {
        problem_->setText(aria2_failure_reason(checked, endpoint));
        problem_->show();
        (checked.failure == Aria2Failure::secret_needed ? secret_ : url_)->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace tavrin
