#include "cookies/cookie_reading.h"

#include <algorithm>

#include "cookies/browser_stores.h"
#include "cookies/cookie_domain.h"
#include "cookies/cookie_file.h"

namespace tavrin {

CookieJar read_cookies(const CookieSource& source, const std::vector<std::string>& site_hosts, KeyProvider& keys,
                       const UserFolders& folders) {
    const detail::SiteFilter site(site_hosts, detail::unix_now());
    switch (source.kind) {
        case CookieSource::Kind::none:
            return {};
        case CookieSource::Kind::file:
            return detail::read_cookie_file(source.file, site);
        case CookieSource::Kind::browser:
            break;
    }
    const StoreLocation store = cookie_store_location(source.browser, source.profile, folders);
    if (!store.error.empty()) {
        CookieJar jar;
        jar.error = store.error;
        return jar;
    }
    return source.browser == Browser::firefox
               ? detail::read_firefox_store(store.path, site)
               : detail::read_chromium_store(store.path, source.browser, site, keys);
}

std::vector<std::string> hosts_of_urls(const std::vector<std::string>& urls) {
    std::vector<std::string> hosts;
    for (const std::string& url : urls) {
        const std::optional<detail::UrlParts> parts = detail::http_url_parts(url);
        if (parts && std::find(hosts.begin(), hosts.end(), parts->host) == hosts.end()) {
            hosts.push_back(parts->host);
        }
    }
    return hosts;
}

}  // namespace tavrin
