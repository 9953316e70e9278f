// Where each browser's cookie store is found: Firefox's profiles.ini,
// Chromium's and Chrome's profile folders, and a profile given as a path.

#include "cookies/browser_profiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "cli/temporary_folder.h"

namespace tavrin {
namespace {

using test::TemporaryFolder;

// A home folder with the given files (empty ones unless said otherwise).
class Home {
public:
    UserFolders folders() const { return {folder_.path("home"), folder_.path("home/.config")}; }
    std::string path(const std::string& name) const { return folder_.path("home/" + name); }
    void file(const std::string& name, const std::string& bytes = "") const {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        folder_.write("home/" + name, bytes);
    }
    void folder(const std::string& name) const { std::filesystem::create_directories(path(name)); }
    std::string outside(const std::string& name) const { return folder_.path(name); }

private:
    TemporaryFolder folder_;
};

// As Firefox 153 writes it: the profile it uses is named by the
// installation's section, and an unused one carries Default=1.
constexpr std::string_view kInstallIni =
    "[Profile1]\n"
    "Name=default\n"
    "IsRelative=1\n"
    "Path=qv45o77o.default\n"
    "Default=1\n"
    "\n"
    "[Profile0]\n"
    "Name=default-esr\n"
    "IsRelative=1\n"
    "Path=r7g1y6ce.default-esr\n"
    "\n"
    "[General]\n"
    "StartWithLastProfile=1\n"
    "Version=2\n"
    "\n"
    "[Install3B6073811A6ABF12]\n"
    "Default=r7g1y6ce.default-esr\n"
    "Locked=1\n";

void firefox_profiles(const Home& home, const std::string& root, std::string_view ini) {
    home.file(root + "/profiles.ini", std::string(ini));
    for (const std::string name : {"qv45o77o.default", "r7g1y6ce.default-esr", "work.folder"}) {
        home.file(root + "/" + name + "/cookies.sqlite");
    }
}

TEST(FirefoxProfiles, ChoosesTheProfileAsFirefoxDoes) {
    const struct {
        std::string title;
        std::string ini;
        std::string profile;
        std::string store;  // under the home folder
    } cases[] = {
        {"the installation's default", std::string(kInstallIni), "",
         ".mozilla/firefox/r7g1y6ce.default-esr/cookies.sqlite"},
        {"Default=1 without an installation",
         "[Profile0]\r\nName=a\r\nIsRelative=1\r\nPath=r7g1y6ce.default-esr\r\n\r\n"
         "[Profile1]\r\nName=b\r\nIsRelative=1\r\nPath=qv45o77o.default\r\nDefault=1\r\n",
         "", ".mozilla/firefox/qv45o77o.default/cookies.sqlite"},
        {"the only profile", "[General]\nVersion=2\n[Profile0]\nName=only\nIsRelative=1\nPath=work.folder\n", "",
         ".mozilla/firefox/work.folder/cookies.sqlite"},
        {"a profile by its name", std::string(kInstallIni), "default",
         ".mozilla/firefox/qv45o77o.default/cookies.sqlite"},
        {"a profile by its folder's name", std::string(kInstallIni), "qv45o77o.default",
         ".mozilla/firefox/qv45o77o.default/cookies.sqlite"},
        {"comments and blanks",
         "; profiles\n# of this user\n[Profile0]\n  Name = spaced  \nIsRelative=1\nPath=work.folder\n", "spaced",
         ".mozilla/firefox/work.folder/cookies.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Home home;
        firefox_profiles(home, ".mozilla/firefox", c.ini);
        const StoreLocation store = cookie_store_location(Browser::firefox, c.profile, home.folders());
        EXPECT_EQ(store.error, "");
        EXPECT_EQ(store.path, home.path(c.store));
    }
}

TEST(FirefoxProfiles, AnAbsoluteProfilePath) {
    Home home;
    home.file("elsewhere/abs.profile/cookies.sqlite");
    home.file(".mozilla/firefox/profiles.ini",
              "[Profile0]\nName=abs\nIsRelative=0\nPath=" + home.path("elsewhere/abs.profile") + "\nDefault=1\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).path,
              home.path("elsewhere/abs.profile/cookies.sqlite"));
    // The installation's default names the same absolute path.
    home.file(".mozilla/firefox/profiles.ini",
              "[Install1]\nDefault=" + home.path("elsewhere/abs.profile") + "\n[Profile0]\nName=abs\nIsRelative=0\nPath=" +
                  home.path("elsewhere/abs.profile") + "\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).path,
              home.path("elsewhere/abs.profile/cookies.sqlite"));
}

TEST(FirefoxProfiles, TheOlderFolderComesBeforeTheNewer) {
    Home home;
    firefox_profiles(home, ".config/mozilla/firefox", kInstallIni);
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).path,
              home.path(".config/mozilla/firefox/r7g1y6ce.default-esr/cookies.sqlite"));
    firefox_profiles(home, ".mozilla/firefox", kInstallIni);
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).path,
              home.path(".mozilla/firefox/r7g1y6ce.default-esr/cookies.sqlite"));
}

TEST(FirefoxProfiles, SaysWhyNoStoreIsFound) {
    Home home;
    const std::string ini = home.path(".mozilla/firefox/profiles.ini");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error,
              "no Firefox profiles: no profiles.ini in " + home.path(".mozilla/firefox") + ", " +
                  home.path(".config/mozilla/firefox") + ", " + home.path("snap/firefox/common/.mozilla/firefox") +
                  ", " + home.path(".var/app/org.mozilla.firefox/.mozilla/firefox"));

    firefox_profiles(home, ".mozilla/firefox", kInstallIni);
    EXPECT_EQ(cookie_store_location(Browser::firefox, "nightly", home.folders()).error,
              "no Firefox profile named \"nightly\" in " + ini + " (it lists default, default-esr)");

    home.file(".mozilla/firefox/profiles.ini",
              "[Profile0]\nName=a\nPath=qv45o77o.default\n[Profile1]\nName=b\nPath=work.folder\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error,
              ini + " names no default profile; name one as firefox:PROFILE");

    home.file(".mozilla/firefox/profiles.ini", "[Profile0]\nName=x\nPath=work.folder\n" + std::string(1024 * 1024, ';'));
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error,
              ini + ": larger than 1 MiB, not a list of profiles");

    home.file(".mozilla/firefox/profiles.ini", "[General]\nVersion=2\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error, ini + " lists no profile");

    home.file(".mozilla/firefox/profiles.ini", "[Profile0]\nName=gone\nIsRelative=1\nPath=gone.profile\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error,
              "the Firefox profile folder " + home.path(".mozilla/firefox/gone.profile") + " does not exist");

    home.folder(".mozilla/firefox/empty.profile");
    home.file(".mozilla/firefox/profiles.ini", "[Profile0]\nName=empty\nIsRelative=1\nPath=empty.profile\n");
    EXPECT_EQ(cookie_store_location(Browser::firefox, "", home.folders()).error,
              "no cookie store in " + home.path(".mozilla/firefox/empty.profile") + " (looked for cookies.sqlite)");
}

TEST(ChromiumProfiles, FindsTheStoreOfEachLayout) {
    Home home;
    home.file(".config/chromium/Default/Network/Cookies");
    home.file(".config/chromium/Default/Cookies");
    home.file(".config/chromium/Profile 1/Cookies");
    home.file(".config/google-chrome/Default/Network/Cookies");
    home.file("my profiles/chromium/Network/Cookies");
    home.file("user data/Default/Cookies");
    const struct {
        Browser browser;
        std::string profile;
        std::string store;
    } cases[] = {
        {Browser::chromium, "", ".config/chromium/Default/Network/Cookies"},
        {Browser::chromium, "Profile 1", ".config/chromium/Profile 1/Cookies"},
        {Browser::chrome, "", ".config/google-chrome/Default/Network/Cookies"},
        {Browser::chromium, home.path("my profiles/chromium"), "my profiles/chromium/Network/Cookies"},
        {Browser::chromium, home.path(".config/chromium/Default/Cookies"), ".config/chromium/Default/Cookies"},
        {Browser::chrome, home.path("user data"), "user data/Default/Cookies"},
        {Browser::chromium, home.path(".config/chromium"), ".config/chromium/Default/Network/Cookies"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const StoreLocation store = cookie_store_location(c.browser, c.profile, home.folders());
        EXPECT_EQ(store.error, "");
        EXPECT_EQ(store.path, home.path(c.store));
    }
}

TEST(ChromiumProfiles, SaysWhyNoStoreIsFound) {
    Home home;
    home.folder(".config/chromium/Empty");
    EXPECT_EQ(cookie_store_location(Browser::chromium, "", home.folders()).error,
              "no Chromium profile \"Default\": " + home.path(".config/chromium/Default") + " does not exist");
    EXPECT_EQ(cookie_store_location(Browser::chrome, "Work", home.folders()).error,
              "no Chrome profile \"Work\": " + home.path(".config/google-chrome/Work") + " does not exist");
    EXPECT_EQ(cookie_store_location(Browser::chromium, "Empty", home.folders()).error,
              "no cookie store in " + home.path(".config/chromium/Empty") + " (looked for Network/Cookies and Cookies)");
    EXPECT_EQ(cookie_store_location(Browser::chromium, home.path("nowhere/"), home.folders()).error,
              home.path("nowhere/") + ": No such file or directory");
    EXPECT_EQ(cookie_store_location(Browser::chromium, home.path(".config/chromium/Empty"), home.folders()).error,
              "no cookie store in " + home.path(".config/chromium/Empty") +
                  " (looked for Network/Cookies, Cookies, Default/Network/Cookies and Default/Cookies)");
}

TEST(UserFolders, FollowTheEnvironment) {
    const std::string saved_home = getenv("HOME") != nullptr ? getenv("HOME") : "";
    const char* saved_config = getenv("XDG_CONFIG_HOME");
    const std::string saved_config_text = saved_config != nullptr ? saved_config : "";

    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(UserFolders::of_this_user().home, "/home/someone");
    EXPECT_EQ(UserFolders::of_this_user().config_home, "/elsewhere/config");
    // A relative XDG_CONFIG_HOME is not valid, and is passed over.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(UserFolders::of_this_user().config_home, "/home/someone/.config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserFolders::of_this_user().config_home, "/home/someone/.config");

    setenv("HOME", saved_home.c_str(), 1);
    if (saved_config != nullptr) {
        setenv("XDG_CONFIG_HOME", saved_config_text.c_str(), 1);
    }
}

}  // namespace
}  // namespace tavrin
