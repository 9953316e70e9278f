#include "runs/run_cookies.h"

#include <utility>

#include "cookies/cookie_reading.h"

namespace tavrin {

RunCookies read_site_cookies(const CookieSource& source, const Site& site,
                             const std::vector<std::string>& urls, KeyProvider& keys,
                             const UserFolders& folders) {
    RunCookies cookies;
    if (source.kind == CookieSource::Kind::none) {
        return cookies;
    }
    std::vector<std::string> page_urls{site.origin, site.resource_prefix};
    page_urls.insert(page_urls.end(), urls.begin(), urls.end());
    CookieJar jar = read_cookies(source, hosts_of_urls(page_urls), keys, folders);
    if (!jar.ok()) {
        cookies.error = jar.error;
        return cookies;
    }
    cookies.lines = cookie_list_lines(jar);
    cookies.jar = std::move(jar);
    return cookies;
}

}  // namespace tavrin
