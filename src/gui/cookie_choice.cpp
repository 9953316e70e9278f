#include "gui/cookie_choice.h"

#include <QFileInfo>

#include "cookies/keyring_key_provider.h"
#include "gui/desktop.h"
#include "gui/program_settings.h"
#include "gui/services.h"

namespace tavrin {

namespace {

const QString kCookieSourceKey = qt_text(kCookieSourceSetting);

}  // namespace

CookieSource chosen_cookie_source() {
    ProgramSettings settings;
    const std::string kept = program_text(settings.value(kCookieSourceKey).toString());
    // A setting edited by hand into something unreadable sends nothing.
    return cookie_source_from_setting(kept).source.value_or(CookieSource{});
}

void keep_cookie_source(const CookieSource& source) {
    ProgramSettings settings;
    settings.setValue(kCookieSourceKey, qt_text(cookie_source_setting(source)));
}

QString cookie_source_words(const CookieSource& source) {
    switch (source.kind) {
        case CookieSource::Kind::none:
            return QStringLiteral("不使用");
        case CookieSource::Kind::file:
            return QStringLiteral("Cookie 文件 %1").arg(qt_text(source.file));
        case CookieSource::Kind::browser:
            break;
    }
    switch (source.browser) {
        case Browser::firefox:
            return QStringLiteral("Firefox");
        case Browser::chromium:
            return QStringLiteral("Chromium");
        case Browser::chrome:
            return QStringLiteral("Chrome");
    }
    return {};
}

bool choose_cookie_file(Desktop& desktop) {
    const CookieSource kept = chosen_cookie_source();
    OpenFileRequest request;
    request.caption = QStringLiteral("选择 Cookie 文件");
    if (kept.kind == CookieSource::Kind::file) {
        request.folder = QFileInfo(qt_text(kept.file)).absolutePath();
    }
    request.filters = QStringLiteral("Cookie 文件 (*.txt);;所有文件 (*)");
    const QString chosen = desktop.chooseOpenFile(request);
    if (chosen.isEmpty()) {
        return false;
    }
    const CookieSourceChoice source = cookie_file_source(program_text(chosen));
    if (!source.source) {
        show_message(desktop, QStringLiteral("无法使用这个 Cookie 文件：%1!  ").arg(qt_text(source.error)));
        return false;
    }
    keep_cookie_source(*source.source);
    return true;
}

RunCookies read_window_cookies(const CookieSource& source, const Site& site,
                               const std::vector<std::string>& urls) {
    KeyringKeyProvider keys;
    return read_site_cookies(source, site, urls, keys);
}

QString cookies_unreadable_message(const CookieSource& source, const RunCookies& cookies) {
    return QStringLiteral(
               "无法读取登录状态（%1）：%2\r\n没有读取任何页面。请在网址框的右键菜单“登录状态”中另选，"
               "或选“不使用”!  ")
        .arg(cookie_source_words(source), qt_text(cookies.error));
}

QString sign_in_again_hint(const CookieSource& source) {
    if (source.kind == CookieSource::Kind::file) {
        return QStringLiteral(
                   "\r\n读取时使用了%1，其中的登录可能已经过期：请在浏览器中重新登录该网站，"
                   "再导出 Cookie 文件后重试。")
            .arg(cookie_source_words(source));
    }
    return QStringLiteral(
               "\r\n读取时使用了 %1 的登录状态，该登录可能已经过期：请在 %1 中重新登录该网站后重试。")
        .arg(cookie_source_words(source));
}

}  // namespace tavrin
