/*
 * Two handlers act on the addresses of the result box: one writes them to a list file picked in a
 * save dialog, the other sends them to an aria2 RPC endpoint during a cancellable background run.
 * Both start from downloads_or_say_none and stop when it returns nothing. The save path stores the
 * chosen folder in the settings and writes through ReplacingFile after turning away existing paths
 * that are not regular files. The aria2 path stores the endpoint and folder, stores or forgets the
 * secret, asks for aria2's version first, and then aria2_report sums the outcome of each download
 * into one message.
 */
#include "gui/result_handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "gui/aria2_dialog.h"
#include "gui/aria2_failure_text.h"
#include "gui/background_run.h"
#include "gui/desktop.h"
#include "gui/found_lessons.h"
#include "gui/program_settings.h"
#include "gui/services.h"
#include "handoff/aria2_rpc.h"
#include "handoff/replacing_file.h"
#include "net/fetch_cancellation.h"

namespace tavrin {

namespace {

// The message boxes name at most this many downloads; the details name all.
constexpr std::size_t kDownloadsNamed = 10;

// The addresses of the result box, or none after saying so.
std::vector<NamedDownload> downloads_or_say_none(HandlerContext& context, const Site& site) {
    std::vector<NamedDownload> downloads = result_downloads(context.controls.resultEdit, site, context.found);
    // The message is shown here, so both handlers say the same thing. Each caller still tests for
    // an empty result so that it can return.
    if (downloads.empty()) {
        show_message(context.desktop, QStringLiteral("结果框中没有下载地址，请先解析!  "));
    }
    return downloads;
}

// Writes `text` to `path` through ReplacingFile; why it could not, or empty.
std::string write_list_file(const std::string& path, const std::string& text) {
    // A FIFO or a device would be written straight through: a FIFO would
    // hold the window until some program read it.
    std::error_code error;
    // The error_code overload does not throw. When the path is missing or its status is unknown,
    // exists() is false, so the write goes ahead and creates the file. status follows symbolic
    // links, so a link to a regular file passes.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return std::filesystem::is_directory(status) ? "是一个文件夹" : "不是普通文件";
    }
    ReplacingFile file(path);
    if (!file.is_open()) {
        return file.open_error();
    }
    // A short write returns its reason before commit is reached.
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
        return "could not write";
    }
    std::string reason;
    // commit fills `reason` only when it fails. The caller treats an empty string as success.
    return file.commit(reason) ? std::string() : reason;
}

}  // namespace

void save_result_list(HandlerContext& context, const Site& site, DownloadList list) {
    const std::vector<NamedDownload> downloads = downloads_or_say_none(context, site);
    if (downloads.empty()) {
        return;
    }
    // Only DownloadList::m3u chooses the playlist caption, file name and filters; any other value
    // gets the aria2 ones.
    const bool playlist = list == DownloadList::m3u;
    ProgramSettings settings;
    // With no stored folder, the dialog opens in the home folder.
    const QString folder = settings.value(kListFolderSetting, QDir::homePath()).toString();
    SaveFileRequest request;
    request.caption = playlist ? QStringLiteral("保存为 M3U 播放列表") : QStringLiteral("保存为 aria2 列表");
    request.suggestedPath =
        QDir(folder).filePath(playlist ? QStringLiteral("下载列表.m3u8") : QStringLiteral("下载列表.txt"));
    request.filters = playlist ? QStringLiteral("M3U 播放列表 (*.m3u8 *.m3u);;所有文件 (*)")
                               : QStringLiteral("aria2 列表 (*.txt *.aria2);;所有文件 (*)");
    const QString chosen = context.desktop.chooseSaveFile(request);
    // An empty path counts as a cancelled dialog: nothing is written and the stored folder is left
    // as it was.
    if (chosen.isEmpty()) {
        return;
    }
    // The folder is stored before the write, so it is remembered even when the write then fails.
    settings.setValue(kListFolderSetting, QFileInfo(chosen).absolutePath());

    // The whole list is built in memory, in box order, before any file is touched.
    std::string text = download_list_start(list);
    for (const NamedDownload& download : downloads) {
        append_download_entry(text, list, {download.address, download.file_name, download.title});
    }
    // QFile::encodeName gives the path in the file system's local encoding, which the
    // std::filesystem and stdio calls take.
    const std::string path = QFile::encodeName(chosen).toStdString();
    const std::string failure = write_list_file(path, text);
    if (!failure.empty()) {
        show_warning(context.desktop, QStringLiteral("无法保存 %1：%2!  \r\n原有的文件没有改变。")
                                          .arg(QDir::toNativeSeparators(chosen), qt_text(failure)));
        return;
    }
    show_message(context.desktop,
                 QStringLiteral("已将 %1 个下载地址保存为%2!  \r\n%3")
                     .arg(downloads.size())
                     .arg(playlist ? QStringLiteral(" M3U 播放列表") : QStringLiteral(" aria2 列表"),
                          QDir::toNativeSeparators(chosen)));
}

namespace {

// What the end of a hand-off to aria2 says.
Message aria2_report(const std::vector<NamedDownload>& downloads, const Aria2Handoff& handoff,
                     const Aria2Endpoint& endpoint, bool cancelled) {
    std::size_t added = 0;
    std::size_t unanswered = 0;
    QString refusals;  // every refused download, with aria2's reason
    QString named;     // the first of them
    std::size_t refused = 0;
    // The loop is bounded by both sizes. Downloads past the end of handoff.added count as neither
    // added nor refused and show only in the gap between added and total.
    for (std::size_t i = 0; i < downloads.size() && i < handoff.added.size(); ++i) {
        const Aria2Added& one = handoff.added[i];
        switch (one.outcome) {
            case Aria2Added::Outcome::added:
                ++added;
                break;
            case Aria2Added::Outcome::unanswered:
                ++unanswered;
                break;
            case Aria2Added::Outcome::refused: {
                const QString line =
                    qt_text(downloads[i].file_name) + QStringLiteral("：") + qt_text(one.error) + QStringLiteral("\r\n");
                refusals += line;
                if (refused++ < kDownloadsNamed) {
                    named += line;
                }
                break;
            }
            // These outcomes are not counted anywhere; they show only as downloads missing from
            // the added count.
            case Aria2Added::Outcome::not_sent:
            case Aria2Added::Outcome::not_added:
                break;
        }
    }
    Message message;
    message.caption = default_message_caption();
    const std::size_t total = downloads.size();
    // A cancel takes precedence over the other two texts. The status reason below is also left
    // out, because the message already says the send was cancelled.
    if (cancelled) {
        message.text = QStringLiteral("发送已取消!  \r\naria2 已接收 %1 个下载，共 %2 个。").arg(added).arg(total);
    } else if (added == total) {
        message.text = QStringLiteral("aria2 已接收全部 %1 个下载!  ").arg(total);
    } else {
        message.icon = MessageIcon::warning;
        message.text = added == 0 ? QStringLiteral("aria2 没有接收任何下载!  ")
                                  : QStringLiteral("aria2 已接收 %1 个下载，共 %2 个!  ").arg(added).arg(total);
    }
    if (!handoff.status.ok() && !cancelled) {
        message.text += QStringLiteral("\r\n") + aria2_failure_reason(handoff.status, endpoint) + QStringLiteral("。");
    }
    if (unanswered > 0) {
        message.text += QStringLiteral("\r\n其中 %1 个已发出但没有得到答复，aria2 可能已经接收。").arg(unanswered);
    }
    if (refused > 0) {
        message.text += QStringLiteral("\r\naria2 拒绝了 %1 个：\r\n").arg(refused) + named;
        if (refused > kDownloadsNamed) {
            message.text += QStringLiteral("……另有 %1 个未列出。").arg(refused - kDownloadsNamed);
        }
        message.details = refusals;
    }
    // Each refusal line ends in CR LF, so when nothing follows the list the message would end in a
    // blank break; all trailing pairs are removed.
    while (message.text.endsWith(QStringLiteral("\r\n"))) {
        message.text.chop(2);
    }
    return message;
}

}  // namespace

void send_results_to_aria2(HandlerContext& context, const Site& site) {
    const std::vector<NamedDownload> downloads = downloads_or_say_none(context, site);
    if (downloads.empty()) {
        return;
    }
    ProgramSettings settings;
    Aria2Choice initial;
    initial.rpcUrl = settings.value(kAria2RpcSetting, qt_text(kAria2DefaultRpcUrl)).toString();
    initial.folder = settings.value(kAria2DirSetting).toString();
    Aria2Dialog dialog(context.desktop, initial, static_cast<int>(downloads.size()), context.controls.window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const Aria2Choice chosen = dialog.choice();
    settings.setValue(kAria2RpcSetting, chosen.rpcUrl);
    settings.setValue(kAria2DirSetting, chosen.folder);
    // Written out now, before the long run, so a failed or cancelled send still keeps the choice.
    settings.sync();

    // The keyring answers while the downloads go; what it said is told at the end.
    auto keyringProblem = std::make_shared<QString>();
    const QString key = aria2_secret_key(chosen.rpcUrl);
    // When remembering is off or the secret is empty, any secret stored under this RPC URL's key
    // is removed.
    if (chosen.rememberSecret && !chosen.secret.isEmpty()) {
        context.desktop.storeSecret(key, chosen.secret, [keyringProblem](const QString& error) {
            *keyringProblem = error;
        });
    } else {
        context.desktop.forgetSecret(key);
    }

    // Both endpoint.cancellation and the run's cancel callback point at this stack object, so it
    // must outlive run.exec, which it does.
    FetchCancellation cancellation;
    Aria2Endpoint endpoint;
    endpoint.url = program_text(chosen.rpcUrl);
    endpoint.secret = program_text(chosen.secret);
    endpoint.cancellation = &cancellation;
    Aria2DownloadOptions options;
    options.dir = program_text(chosen.folder);
    std::vector<Aria2Download> sent;
    sent.reserve(downloads.size());
    for (const NamedDownload& download : downloads) {
        sent.push_back({download.address, download.file_name});
    }

    BackgroundRun run(context.controls.window, QStringLiteral("发送到 aria2"),
                      [&cancellation] { cancellation.cancel(); });
    run.setBusy(QStringLiteral("正在把 %1 个下载地址发送到 aria2：%2")
                    .arg(downloads.size())
                    .arg(qt_text(aria2_where(endpoint))));
    Aria2Handoff handoff;
    // handoff is written on the run's thread and read only after exec has returned.
    const bool completed = run.exec([&](RunControl&) {
        // Asked first, as the command line asks: an aria2 that does not take
        // the secret refuses the whole request, not each download.
        const Aria2Version version = aria2_version(endpoint);
        if (!version.status.ok()) {
            handoff.status = version.status;
            handoff.added.resize(sent.size());  // not sent
            return;
        }
        handoff = add_to_aria2(endpoint, sent, options);
    });

    // exec returns false when the run was cancelled.
    Message message = aria2_report(downloads, handoff, endpoint, !completed);
    if (!keyringProblem->isEmpty()) {
        message.text += QStringLiteral("\r\n密钥没有保存到钥匙环（%1），下次需要重新输入。").arg(*keyringProblem);
    }
    context.desktop.showMessage(message);
}

}  // namespace tavrin
