#pragma once
// Where the cookies of a run come from: a Netscape cookie file the user names
// (`--cookies FILE`) or the store of a browser on this machine
// (`--cookies-from-browser BROWSER[:PROFILE]`), and the text the window keeps
// the choice as (settings key "cookies/source"). Cookies let a run see the
// lessons that the site lists only to its members; they are read, never
// written back, and never shown (see cookie_reading.h).

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

enum class Browser { firefox, chromium, chrome };

// "firefox", "chromium", "chrome": the word the options and settings use.
std::string_view browser_name(Browser browser);

struct CookieSource {
    enum class Kind { none, file, browser };
    Kind kind = Kind::none;
    std::string file;                    // for a file: its path
    Browser browser = Browser::firefox;  // for a browser
    // For a browser: a profile's name, or its folder when it holds a slash;
    // empty for the browser's default profile.
    std::string profile;

    friend bool operator==(const CookieSource&, const CookieSource&) = default;
};

// A source, or why the text names none (a usage error, in words).
struct CookieSourceChoice {
    std::optional<CookieSource> source;
    std::string error;
};

// The value of `--cookies FILE`.
CookieSourceChoice cookie_file_source(std::string_view file);
// The value of `--cookies-from-browser BROWSER[:PROFILE]`; BROWSER in any
// case of letters.
CookieSourceChoice browser_cookie_source(std::string_view value);

// The window's settings key for the source.
inline constexpr std::string_view kCookieSourceSetting = "cookies/source";

// The settings form: "none", "file:PATH", "BROWSER" or "BROWSER:PROFILE".
std::string cookie_source_setting(const CookieSource& source);
// Reads the settings form back; an empty setting is "none".
CookieSourceChoice cookie_source_from_setting(std::string_view setting);

}  // namespace tavrin
