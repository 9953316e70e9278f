#pragma once
// 登录状态: whose cookies 读取 and 解析 send, as the user chose it in the URL
// box's menu. The choice is kept in the window's settings (key
// "cookies/source"); the cookies themselves are read afresh for each run and
// never kept.

#include <QString>

#include "cookies/cookie_source.h"
#include "runs/run_cookies.h"

namespace tavrin {

class Desktop;

// The kept choice; none when nothing, or nothing readable, is kept.
CookieSource chosen_cookie_source();
void keep_cookie_source(const CookieSource& source);

// The source in the words of a message: "Firefox", "Chrome", "Cookie 文件".
QString cookie_source_words(const CookieSource& source);

// Asks for a cookie file through the desktop's open dialog and keeps it as
// the choice; keeps nothing when the dialog is cancelled. True when a file
// was kept.
bool choose_cookie_file(Desktop& desktop);

// The cookies of the kept choice for a run that fetches `urls` of `site`,
// with the desktop's keyring for Chromium's key. Reads files and stores: call
// it off the window's thread.
RunCookies read_window_cookies(const CookieSource& source, const Site& site,
                               const std::vector<std::string>& urls);

// What a run says when the cookies could not be read: the source and why.
// The run is not made: without the cookies it would show only what the site
// shows to everyone, which the user would take for the whole course.
QString cookies_unreadable_message(const CookieSource& source, const RunCookies& cookies);

// The words added to "no lessons" when the read sent cookies: the site may
// no longer take the sign-in they carry.
QString sign_in_again_hint(const CookieSource& source);

}  // namespace tavrin
