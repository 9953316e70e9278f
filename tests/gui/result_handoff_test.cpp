// The result box's hand-off through the real handlers: each address named
// after its lesson, saved as an aria2 list or a playlist, and sent to a real
// aria2c that downloads from the test's own server.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/temporary_folder.h"
#include "gui/aria2_dialog.h"
#include "gui/found_lessons.h"
#include "gui/queue_handlers.h"
#include "gui/read_course_page.h"
#include "gui/resolve_handler.h"
#include "gui/result_handoff.h"
#include "support/handler_form.h"
#include "support/local_http_server.h"
#include "support/progress_dialog_watch.h"
#include "support/refusing_port.h"
#include "support/running_aria2.h"

using namespace tavrin;
using tavrin::test::HandlerForm;
using tavrin::test::http_response;
using tavrin::test::LocalHttpServer;
using tavrin::test::RunningAria2;
using tavrin::test::TemporaryFolder;

namespace {

struct Lesson {
    std::string number;
    std::string title;
    std::string file;   // after the resource prefix
    std::string bytes;  // what the resource holds
};

// Three lessons, one of them with a title that a page may well write.
const std::vector<Lesson> kLessons = {
    {"第1课", "第1讲 极限", "course/1.mp4", "video one"},
    {"第2课", "导数\r\n的应用", "course/2.MP4?t=1", "video two, longer"},
    {"第3课", "习题：积分/微分?", "notes.pdf", "%PDF-1.4 notes"},
};

// The course at /course, its lesson pages, and its resources under
// /resources/ of the same server, which aria2c downloads from.
struct Course {
    LocalHttpServer server;
    Site site{server.origin(), server.url("/resources/")};

    Course() {
        std::string entries;
        for (std::size_t i = 0; i < kLessons.size(); ++i) {
            const std::string path = "/lesson/" + std::to_string(i + 1);
            entries += "<li><span class=\"kc_ls\">" + kLessons[i].number + "</span><a target=\"_blank\" href=\"" +
                       path + "\" class=\"f_l thumbnail\">" + kLessons[i].title + "<span>12:30</span></a></li>\n";
            server.set_response(path, http_response(200, "<video src=\"" + address(i) + "\"></video>"));
            server.set_response("/resources/" + kLessons[i].file, http_response(200, kLessons[i].bytes));
        }
        server.set_response("/course", http_response(200, "<html><body><ul>\n" + entries + "</ul></body></html>"));
    }

    std::string address(std::size_t i) const { return site.resource_prefix + kLessons[i].file; }
    std::string typedAddress() const { return site.resource_prefix + "extra/%E9%99%84%E5%BD%95.mp4"; }

    // 读取, every row queued, 解析, then an address the user typed below.
    void readAndResolve(HandlerForm& form) const {
        form.setCourseUrl(server.url("/course"));
        read_course_page(form.context, site);
        form.lessonList->selectAll();
        queue_selected_lessons(form.context);
        resolve_queued_lessons(form.context, site);
        append_edit_text(form.resultEdit, typedAddress() + "\r\n");
    }
};

const std::vector<std::string> kNames = {"01 第1课 第1讲 极限.mp4", "02 第2课 导数 的应用.MP4",
                                         "03 第3课 习题：积分_微分_.pdf", "附录.mp4"};

std::string read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

mode_t mode_of(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Acts on the aria2 dialog as soon as it shows, as the user would.
void when_aria2_dialog_shows(std::function<void(Aria2Dialog*)> act) {
    auto* watcher = new QTimer(qApp);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, act = std::move(act)] {
        auto* dialog = qobject_cast<Aria2Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        watcher->stop();
        watcher->deleteLater();
        act(dialog);
    });
    watcher->start(10);
}

QLineEdit* field(Aria2Dialog* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

void press_send(Aria2Dialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("发送(&S)")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no 发送 button");
}

using Files = std::map<std::string, std::string>;

Files files_in(const std::string& folder) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = read_file(entry.path().string());
    }
    return files;
}

// Waits until `folder` holds `expected` and nothing else (aria2c's control
// files are gone once a download is complete).
Files wait_for_files(const std::string& folder, const Files& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Files found = files_in(folder);
    while (found != expected && std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(100);
        found = files_in(folder);
    }
    return found;
}

Files expected_downloads() {
    Files files;
    for (std::size_t i = 0; i < kLessons.size(); ++i) {
        files[kNames[i]] = kLessons[i].bytes;
    }
    return files;
}

}  // namespace

class ResultHandoffTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The settings go to a folder of the test's own.
        QVERIFY(settingsFolder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
        // The file size limit of one test fails a write instead of ending the
        // program.
        signal(SIGXFSZ, SIG_IGN);
    }

    void addressesAreNamedAfterTheirLessons() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        // Blank lines, an address typed by hand, and text that is no address.
        append_edit_text(form.resultEdit, "note: not an address\r\n");

        const std::vector<NamedDownload> downloads = result_downloads(form.resultEdit, course.site, form.context.found);
        QCOMPARE(downloads.size(), std::size_t{4});
        for (std::size_t i = 0; i < downloads.size(); ++i) {
            QCOMPARE(downloads[i].file_name, kNames[i]);
        }
        QCOMPARE(downloads[0].address, course.address(0));
        QCOMPARE(downloads[3].address, course.typedAddress());
        QCOMPARE(downloads[1].title, std::string("02 第2课 导数 的应用"));
        QCOMPARE(downloads[3].title, std::string("附录"));
    }

    // A row keeps its place in its read after rows above it went, and the
    // same address twice gets a count.
    void namesKeepTheirReadsPlaceAndStayUnique() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        // Lesson 1's row goes; lesson 3 keeps position 3.
        form.lessonList->clearSelection();
        form.lessonList->selectRow(0);
        remove_selected_lessons(form.context);
        form.setQueue(course.server.url("/lesson/3") + "\r\n");
        resolve_queued_lessons(form.context, course.site);

        const std::vector<NamedDownload> downloads = result_downloads(form.resultEdit, course.site, form.context.found);
        QCOMPARE(downloads.size(), std::size_t{5});
        QCOMPARE(downloads[2].file_name, kNames[2]);
        QCOMPARE(downloads[4].file_name, std::string("03 第3课 习题：积分_微分_ (2).pdf"));
    }

    void savedAsAnAria2ListAndAPlaylist() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        TemporaryFolder folder;

        form.desktop.savePath = QString::fromStdString(folder.path("course.txt"));
        save_result_list(form.context, course.site, DownloadList::aria2);
        std::string aria2;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const std::string address = i < kLessons.size() ? course.address(i) : course.typedAddress();
            aria2 += address + "\n  out=" + kNames[i] + "\n  follow-metalink=false\n  follow-torrent=false\n";
        }
        QCOMPARE(read_file(folder.path("course.txt")), aria2);
        QCOMPARE(form.desktop.saveRequests.back().caption, QStringLiteral("保存为 aria2 列表"));

        form.desktop.savePath = QString::fromStdString(folder.path("course.m3u8"));
        save_result_list(form.context, course.site, DownloadList::m3u);
        std::string m3u = "#EXTM3U\n";
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const std::string address = i < kLessons.size() ? course.address(i) : course.typedAddress();
            m3u += "#EXTINF:-1," + kNames[i].substr(0, kNames[i].rfind('.')) + "\n" + address + "\n";
        }
        QCOMPARE(read_file(folder.path("course.m3u8")), m3u);
        QCOMPARE(form.desktop.messages.back().text,
                 QStringLiteral("已将 4 个下载地址保存为 M3U 播放列表!  \r\n") + form.desktop.savePath);
        // The next save dialog starts in the folder of this one.
        save_result_list(form.context, course.site, DownloadList::m3u);
        QCOMPARE(QFileInfo(form.desktop.saveRequests.back().suggestedPath).absolutePath(),
                 QString::fromStdString(folder.path("")).chopped(1));
    }

    // A file that is there is replaced whole, keeping its permissions; a link
    // stays and its target is replaced.
    void anExistingFileKeepsItsModeAndALinkItsTarget() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        TemporaryFolder folder;
        folder.write("old.txt", "yesterday's list\n");
        ::chmod(folder.path("old.txt").c_str(), 0640);
        std::filesystem::create_symlink("old.txt", folder.path("link.txt"));

        form.desktop.savePath = QString::fromStdString(folder.path("link.txt"));
        save_result_list(form.context, course.site, DownloadList::aria2);
        QVERIFY(std::filesystem::is_symlink(folder.path("link.txt")));
        QVERIFY(read_file(folder.path("old.txt")).rfind(course.address(0) + "\n  out=01 ", 0) == 0);
        QCOMPARE(mode_of(folder.path("old.txt")), mode_t{0640});
    }

    // A write that fails (here the file size limit) leaves the file as it
    // was, and the box says so.
    void aFailedSaveKeepsTheOldFileWhole() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        TemporaryFolder folder;
        const std::string old = "yesterday's list\n";
        folder.write("old.txt", old);
        ::chmod(folder.path("old.txt").c_str(), 0604);

        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        form.desktop.savePath = QString::fromStdString(folder.path("old.txt"));
        save_result_list(form.context, course.site, DownloadList::aria2);
        setrlimit(RLIMIT_FSIZE, &before);

        QCOMPARE(read_file(folder.path("old.txt")), old);
        QCOMPARE(mode_of(folder.path("old.txt")), mode_t{0604});
        QCOMPARE(folder.names(), std::vector<std::string>{"old.txt"});
        const Message& said = form.desktop.messages.back();
        QCOMPARE(said.icon, MessageIcon::warning);
        QVERIFY2(said.text.startsWith(QStringLiteral("无法保存 ")) && said.text.endsWith(QStringLiteral("原有的文件没有改变。")),
                 qPrintable(said.text));
    }

    void nothingToHandOffSaysSoAndAsksNothing() {
        Course course;
        HandlerForm form;
        set_control_text(form.resultEdit, "\r\n\r\nhttp://elsewhere.test/a.mp4\r\n");
        save_result_list(form.context, course.site, DownloadList::m3u);
        send_results_to_aria2(form.context, course.site);
        QVERIFY(form.desktop.saveRequests.empty());
        QCOMPARE(form.desktop.messages.size(), std::size_t{2});
        QCOMPARE(form.desktop.messages[0].text, QStringLiteral("结果框中没有下载地址，请先解析!  "));
    }

    void sentToARunningAria2WithoutASecret() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        TemporaryFolder downloads;
        const RunningAria2 aria2({downloads.path(""), "", ""});
        // An empty folder: aria2 saves into its own.
        sendAndCheck(form, course, aria2, downloads, QString(), QString());
    }

    // With a secret, remembered in the keyring: the next dialog has it back,
    // and the address and folder come back from the settings.
    void sentWithARememberedSecret() {
        Course course;
        HandlerForm form;
        form.desktop.keyring.emplace();
        course.readAndResolve(form);
        TemporaryFolder downloads;
        const RunningAria2 aria2({downloads.path(""), "s3cret-key", ""});
        sendAndCheck(form, course, aria2, downloads, QStringLiteral("s3cret-key"),
                     QString::fromStdString(downloads.path("")));
        QCOMPARE(form.desktop.keyring->size(), std::size_t{1});
        QCOMPARE(form.desktop.keyring->begin()->second, QStringLiteral("s3cret-key"));

        // The settings file has the address and the folder, and no secret.
        const QString conf = settingsFolder_.filePath(QStringLiteral("tavrin-links/tavrin-links.conf"));
        const std::string written = read_file(conf.toStdString());
        QVERIFY2(written.find(aria2.rpc_url()) != std::string::npos, written.c_str());
        QVERIFY(written.find("s3cret") == std::string::npos);

        QString shownUrl;
        QString shownSecret;
        bool remembered = false;
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            QTRY_VERIFY(!field(dialog, "aria2Secret")->text().isEmpty());
            shownUrl = field(dialog, "aria2Rpc")->text();
            shownSecret = field(dialog, "aria2Secret")->text();
            remembered = dialog->findChild<QCheckBox*>()->isChecked();
            dialog->reject();
        });
        send_results_to_aria2(form.context, course.site);
        QCOMPARE(shownUrl, QString::fromStdString(aria2.rpc_url()));
        QCOMPARE(shownSecret, QStringLiteral("s3cret-key"));
        QVERIFY(remembered);
    }

    // A wrong secret adds nothing and says why; an aria2 that is not there too.
    void aRefusedSecretAndAMissingAria2AreNamed() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        TemporaryFolder downloads;
        const RunningAria2 aria2({downloads.path(""), "right", ""});
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            field(dialog, "aria2Rpc")->setText(QString::fromStdString(aria2.rpc_url()));
            field(dialog, "aria2Secret")->setText(QStringLiteral("wrong"));
            press_send(dialog);
        });
        send_results_to_aria2(form.context, course.site);
        const Message& said = form.desktop.messages.back();
        QCOMPARE(said.icon, MessageIcon::warning);
        QVERIFY2(said.text.startsWith(QStringLiteral("aria2 没有接收任何下载!  \r\naria2（127.0.0.1:")) &&
                     said.text.contains(QStringLiteral("不接受这个密钥")),
                 qPrintable(said.text));
        QVERIFY(said.text.indexOf(QStringLiteral("wrong")) < 0);

        const tavrin::test::RefusingPort refusing;
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            field(dialog, "aria2Rpc")->setText(QString::fromStdString(refusing.url("/jsonrpc")));
            press_send(dialog);
        });
        send_results_to_aria2(form.context, course.site);
        const Message& missing = form.desktop.messages.back();
        QCOMPARE(missing.icon, MessageIcon::warning);
        QCOMPARE(missing.text, QStringLiteral("aria2 没有接收任何下载!  \r\n无法连接到 aria2（127.0.0.1:%1）"
                                              "（connection refused），请确认 aria2 已用 --enable-rpc 启动。")
                                   .arg(refusing.port()));
        QCOMPARE(files_in(downloads.path("")), Files{});
    }

    // An address off this machine without a secret is refused in the dialog,
    // which stays open and says why.
    void aRemoteAria2WithoutASecretIsRefusedInTheDialog() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        QString problem;
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            field(dialog, "aria2Rpc")->setText(QStringLiteral("http://192.0.2.1:6800/jsonrpc"));
            field(dialog, "aria2Secret")->clear();
            press_send(dialog);
            QVERIFY(dialog->isVisible());
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text().contains(QStringLiteral("不是本机地址"))) {
                    problem = label->text();
                }
            }
            dialog->reject();
        });
        const std::size_t before = form.desktop.messages.size();
        send_results_to_aria2(form.context, course.site);
        QVERIFY2(problem.startsWith(QStringLiteral("192.0.2.1:6800 不是本机地址")), qPrintable(problem));
        QCOMPARE(form.desktop.messages.size(), before);
    }

    // An aria2 that takes the request and never answers: 取消 in the progress
    // dialog ends the wait at once, instead of after the minute a request may
    // take.
    void cancelEndsASendThatWaits() {
        Course course;
        HandlerForm form;
        course.readAndResolve(form);
        tavrin::test::Route silent;
        silent.response = http_response(200, "{}");
        silent.gate = "never";
        course.server.set_route("/jsonrpc", silent);
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            field(dialog, "aria2Rpc")->setText(QString::fromStdString(course.server.url("/jsonrpc")));
            press_send(dialog);
        });
        QString label;
        tavrin::test::when_progress_dialog_shows([&](QProgressDialog* dialog) {
            label = dialog->labelText();
            // 取消, clicked through the dialog's window as the desktop delivers it.
            const QPushButton* cancel = dialog->findChild<QPushButton*>();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(dialog, cancel->rect().center()));
        });
        QElapsedTimer clock;
        clock.start();
        send_results_to_aria2(form.context, course.site);
        QVERIFY2(clock.elapsed() < 20'000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(label, QStringLiteral("正在把 4 个下载地址发送到 aria2：127.0.0.1:%1").arg(course.server.port()));
        QCOMPARE(form.desktop.messages.back().text, QStringLiteral("发送已取消!  \r\naria2 已接收 0 个下载，共 4 个。"));
    }

private:
    // Sends the result box to `aria2` through the dialog (an empty `folder`:
    // aria2's own) and waits for the
    // three lessons and the typed address to land with their names.
    void sendAndCheck(HandlerForm& form, Course& course, const RunningAria2& aria2,
                      const TemporaryFolder& downloads, const QString& secret, const QString& folder) {
        course.server.set_response("/resources/extra/%E9%99%84%E5%BD%95.mp4", http_response(200, "appendix"));
        when_aria2_dialog_shows([&](Aria2Dialog* dialog) {
            field(dialog, "aria2Rpc")->setText(QString::fromStdString(aria2.rpc_url()));
            field(dialog, "aria2Secret")->setText(secret);
            field(dialog, "aria2Dir")->setText(folder);
            dialog->findChild<QCheckBox*>()->setChecked(!secret.isEmpty());
            press_send(dialog);
        });
        send_results_to_aria2(form.context, course.site);
        const Message& said = form.desktop.messages.back();
        QCOMPARE(said.text, QStringLiteral("aria2 已接收全部 4 个下载!  "));
        QCOMPARE(said.icon, MessageIcon::information);
        Files expected = expected_downloads();
        expected["附录.mp4"] = "appendix";
        QCOMPARE(wait_for_files(downloads.path(""), expected), expected);
    }

    QTemporaryDir settingsFolder_;
};

QTEST_MAIN(ResultHandoffTest)
#include "result_handoff_test.moc"
