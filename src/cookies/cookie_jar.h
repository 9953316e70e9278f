#pragma once
// The cookies read for the site's hosts, in the two forms they leave this
// room in: one Netscape line per cookie for libcurl's cookie engine
// (CURLOPT_COOKIELIST), which sends them as a browser would on every fetch,
// and the Cookie header a request to one URL carries, for a download manager
// that is handed the address. Cookie names and values are secrets of the
// user: nothing here prints, logs or writes them, and no error text holds one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct Cookie {
    std::string domain;      // lower case, without a leading dot
    bool host_only = true;   // false: also for every host below `domain`
    std::string path = "/";  // begins with "/"
    bool secure = false;     // only over https (and to this machine)
    bool http_only = false;
    std::int64_t expires = 0;  // seconds since 1970 (UTC); 0: a session cookie
    std::string name;
    std::string value;
};

struct CookieJar {
    std::vector<Cookie> cookies;
    // Values of the site's cookies that no key could decrypt: left out.
    std::size_t undecryptable = 0;
    // The site's cookies left out because a name, value or path holds what a
    // cookie line cannot carry (a control character, or ";").
    std::size_t unusable = 0;
    // When the desktop's keyring was asked for a key and gave none: why. The
    // values that needed it are among `undecryptable`.
    std::string keyring_problem;
    // When the store could not be read at all: its file and why. Empty
    // otherwise.
    std::string error;

    bool ok() const { return error.empty(); }
};

// The Netscape line of a cookie as CURLOPT_COOKIELIST takes it:
// "[#HttpOnly_]domain\tTRUE|FALSE\tpath\tTRUE|FALSE\texpires\tname\tvalue".
std::string cookie_list_line(const Cookie& cookie);
// The line of each cookie of the jar, in its order.
std::vector<std::string> cookie_list_lines(const CookieJar& jar);

// The value of the Cookie header that a request to `url` carries, as
// browsers and libcurl choose it: the cookies whose domain, path and secure
// flag fit the URL and that have not expired by `now` (seconds since 1970),
// longest path first, as "name=value; name=value". Empty when none fits or
// the URL cannot be read.
std::string cookie_header_for(const CookieJar& jar, std::string_view url, std::int64_t now);
// The same at the present time.
std::string cookie_header_for(const CookieJar& jar, std::string_view url);

}  // namespace tavrin
