#pragma once
// `--cookies FILE` and `--cookies-from-browser BROWSER[:PROFILE]`, which each
// fetching command takes, and the reading of the cookies they name into the
// lines every fetch of the run hands to libcurl's cookie engine. Nothing of a
// cookie (name or value) is ever written out: standard error hears only how
// many could not be used, and why a store could not be read.

#include <cstdio>
#include <string>
#include <vector>

#include "cookies/browser_profiles.h"
#include "cookies/cookie_jar.h"
#include "cookies/cookie_source.h"
#include "cookies/key_provider.h"
#include "listing/site.h"
#include "runs/run_cookies.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavrin {

class CookieOptions {
public:
    // Declares both options on `command`; they exclude each other.
    void add_to(CLI::App* command);
    // The source the command line names; `Kind::none` when neither was given.
    CookieSource source() const;

private:
    std::string file_;
    std::string browser_;
    const CLI::Option* file_option_ = nullptr;
    const CLI::Option* browser_option_ = nullptr;
};

// Reads from `source` the cookies of the site's hosts and of the hosts of
// `urls` (the pages the run fetches, and so their parent domains too), as
// the window reads them (read_site_cookies). Says
// on `err`, one line each, how many values could not be decrypted (and why
// the keyring gave no key), how many cookies could not be sent as they stand,
// and when the source holds none for these hosts. `keys` is asked only when a
// value needs the keyring's key.
RunCookies read_run_cookies(const CookieSource& source, const Site& site,
                            const std::vector<std::string>& urls, KeyProvider& keys, std::FILE* err,
                            const UserFolders& folders = UserFolders::of_this_user());

// The same with the desktop's keyring as the key provider.
RunCookies read_run_cookies(const CookieSource& source, const Site& site,
                            const std::vector<std::string>& urls, std::FILE* err);

}  // namespace tavrin
