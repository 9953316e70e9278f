#include "cookies/cookie_source.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

struct BrowserCase {
    std::string value;
    Browser browser;
    std::string profile;
};

TEST(CookieSource, ReadsBrowserAndProfile) {
    const BrowserCase cases[] = {
        {"firefox", Browser::firefox, ""},
        {"chromium", Browser::chromium, ""},
        {"chrome", Browser::chrome, ""},
        {"Firefox", Browser::firefox, ""},
        {"CHROME:Profile 1", Browser::chrome, "Profile 1"},
        {"chromium:/home/user/my profile", Browser::chromium, "/home/user/my profile"},
        {"firefox:work:2", Browser::firefox, "work:2"},
    };
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE(c.value);
        const CookieSourceChoice choice = browser_cookie_source(c.value);
        ASSERT_TRUE(choice.source) << choice.error;
        EXPECT_EQ(choice.source->kind, CookieSource::Kind::browser);
        EXPECT_EQ(choice.source->browser, c.browser);
        EXPECT_EQ(choice.source->profile, c.profile);
        EXPECT_TRUE(choice.error.empty());
    }
}

TEST(CookieSource, RefusesWhatNamesNoBrowser) {
    const struct {
        std::string value;
        std::string said;
    } cases[] = {
        {"safari", "\"safari\" is not a browser whose cookies can be read; choose firefox, chromium or chrome"},
        {"firefox-esr", "\"firefox-esr\" is not a browser"},
        {"", "\"\" is not a browser"},
        {":Default", "\"\" is not a browser"},
        {"chromium:", "no profile after \"chromium:\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CookieSourceChoice choice = browser_cookie_source(c.value);
        EXPECT_FALSE(choice.source);
        EXPECT_NE(choice.error.find(c.said), std::string::npos) << choice.error;
    }
}

TEST(CookieSource, FileNeedsAName) {
    const CookieSourceChoice file = cookie_file_source("cookies.txt");
    ASSERT_TRUE(file.source);
    EXPECT_EQ(file.source->kind, CookieSource::Kind::file);
    EXPECT_EQ(file.source->file, "cookies.txt");
    EXPECT_FALSE(cookie_file_source("").source);
    EXPECT_FALSE(cookie_file_source("").error.empty());
}

TEST(CookieSource, SettingReadsBackAsItWasWritten) {
    CookieSource file;
    file.kind = CookieSource::Kind::file;
    file.file = "/home/user/cookies:old.txt";
    CookieSource chrome;
    chrome.kind = CookieSource::Kind::browser;
    chrome.browser = Browser::chrome;
    chrome.profile = "Profile 1";
    CookieSource firefox;
    firefox.kind = CookieSource::Kind::browser;
    const struct {
        CookieSource source;
        std::string setting;
    } cases[] = {
        {CookieSource{}, "none"},
        {file, "file:/home/user/cookies:old.txt"},
        {chrome, "chrome:Profile 1"},
        {firefox, "firefox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(cookie_source_setting(c.source), c.setting);
        const CookieSourceChoice back = cookie_source_from_setting(c.setting);
        ASSERT_TRUE(back.source) << back.error;
        EXPECT_EQ(*back.source, c.source);
    }
}

TEST(CookieSource, SettingThatNamesNothingKnown) {
    EXPECT_EQ(cookie_source_from_setting("").source, CookieSource{});
    for (const std::string setting : {"file:", "opera", "chromium:"}) {
        SCOPED_TRACE(setting);
        const CookieSourceChoice choice = cookie_source_from_setting(setting);
        EXPECT_FALSE(choice.source);
        EXPECT_FALSE(choice.error.empty());
    }
}

}  // namespace
}  // namespace tavrin
