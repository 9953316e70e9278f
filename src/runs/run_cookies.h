#pragma once
// The cookies a run sends, read once before its first fetch: those of the
// site's hosts and of the hosts of the pages the run fetches (and so of
// their parent domains). Both front ends read them here and keep only their
// own words for what went wrong.

#include <string>
#include <vector>

#include "cookies/browser_profiles.h"
#include "cookies/cookie_jar.h"
#include "cookies/cookie_source.h"
#include "cookies/key_provider.h"
#include "listing/site.h"

namespace tavrin {

// The cookies of one run, as the Netscape lines FetchOptions carries.
struct RunCookies {
    std::vector<std::string> lines;
    // The same cookies, for a download manager they are passed on to, and
    // with the counts of those left out.
    CookieJar jar;
    // Why the source could not be read at all (its file or store, and the
    // reason); empty otherwise. Never holds a cookie.
    std::string error;
};

// Reads from `source` the cookies of the site's hosts and of the hosts of
// `urls`. No source gives no cookies and no error. `keys` is asked only when
// a value needs the keyring's key.
RunCookies read_site_cookies(const CookieSource& source, const Site& site,
                             const std::vector<std::string>& urls, KeyProvider& keys,
                             const UserFolders& folders = UserFolders::of_this_user());

}  // namespace tavrin
