// Chromium's Cookies database, read from a copy: plain values, values of the
// v10 form (the fixed key) and of the v11 form (the keyring's key), with and
// without the host digest, and the values that no key opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/temporary_folder.h"
#include "cookie_stores.h"
#include "cookies/cookie_reading.h"

namespace tavrin {
namespace {

using test::chromium_encrypt;
using test::chromium_time;
using test::ChromiumCookie;
using test::describe;
using test::kFuture;
using test::kPast;
using test::TemporaryFolder;
using test::TestDatabase;

const std::vector<std::string> kSiteHosts{"www.tavrin.com", "res.tavrin.com"};
constexpr std::string_view kKeyringPassword = "k3yr1ng-pa55word";

// A keyring that counts how often it was asked.
class CountingKeyring final : public KeyProvider {
public:
    explicit CountingKeyring(KeyringAnswer answer) : answer_(std::move(answer)) {}
    KeyringAnswer safe_storage_password(Browser browser) override {
        ++asked;
        last_browser = browser;
        return answer_;
    }
    int asked = 0;
    Browser last_browser = Browser::firefox;

private:
    KeyringAnswer answer_;
};

ChromiumCookie encrypted(std::string host_key, std::string name, std::string_view mark, std::string_view password,
                         std::string_view value, bool digest) {
    ChromiumCookie cookie;
    cookie.host_key = std::move(host_key);
    cookie.name = std::move(name);
    cookie.encrypted_value = chromium_encrypt(mark, password, value, cookie.host_key, digest);
    cookie.expires_utc = chromium_time(kFuture);
    return cookie;
}

// A cookie whose value is not encrypted: in the plain column, or in the
// encrypted one without a version mark.
ChromiumCookie unencrypted(std::string name, std::string value, bool in_encrypted_column) {
    ChromiumCookie cookie;
    cookie.host_key = "www.tavrin.com";
    cookie.name = std::move(name);
    (in_encrypted_column ? cookie.encrypted_value : cookie.value) = std::move(value);
    cookie.expires_utc = chromium_time(kFuture);
    return cookie;
}

CookieJar read_profile(const std::string& profile, KeyProvider& keys, Browser browser = Browser::chromium) {
    CookieSource source;
    source.kind = CookieSource::Kind::browser;
    source.browser = browser;
    source.profile = profile;
    return read_cookies(source, kSiteHosts, keys);
}

// Every value holds "secret" so that a test can see that none leaks.
void add_all_forms(TestDatabase& db, bool digest) {
    add_chromium_cookie(db, unencrypted("plain", "secret-plain", false));
    add_chromium_cookie(db, encrypted(".tavrin.com", "fixed", "v10", "peanuts", "secret-fixed", digest));
    ChromiumCookie keyring = encrypted("res.tavrin.com", "keyring", "v11", kKeyringPassword, "secret-keyring", digest);
    keyring.path = "/resources";
    keyring.secure = true;
    keyring.http_only = true;
    add_chromium_cookie(db, keyring);
    // Some versions wrote values with the key of an empty password.
    add_chromium_cookie(db, encrypted("www.tavrin.com", "empty", "v10", "", "secret-empty", digest));
    ChromiumCookie session = encrypted("www.tavrin.com", "session", "v10", "peanuts", "secret-session", digest);
    session.expires_utc = 0;
    session.has_expires = false;
    add_chromium_cookie(db, session);
    add_chromium_cookie(db, unencrypted("unmarked", "secret-unmarked", true));
}

const std::vector<std::string> kAllFormsRead{
    "#HttpOnly_res.tavrin.com /resources secure 4102444800 keyring=secret-keyring",
    ".tavrin.com / 4102444800 fixed=secret-fixed",
    "www.tavrin.com / 0 session=secret-session",
    "www.tavrin.com / 4102444800 empty=secret-empty",
    "www.tavrin.com / 4102444800 plain=secret-plain",
    "www.tavrin.com / 4102444800 unmarked=secret-unmarked",
};

TEST(ChromiumStore, OpensEveryFormWithAndWithoutTheHostDigest) {
    for (const int version : {23, 24}) {
        SCOPED_TRACE(version);
        TemporaryFolder folder;
        {
            TestDatabase db(folder.path("Cookies"));
            test::make_chromium_store(db, version);
            add_all_forms(db, version >= 24);
        }
        CountingKeyring keys({std::string(kKeyringPassword), {}});
        const CookieJar jar = read_profile(folder.path("Cookies"), keys);
        EXPECT_TRUE(jar.ok()) << jar.error;
        EXPECT_EQ(describe(jar), kAllFormsRead);
        EXPECT_EQ(jar.undecryptable, 0U);
        EXPECT_EQ(keys.asked, 1);
        EXPECT_EQ(keys.last_browser, Browser::chromium);
        EXPECT_TRUE(jar.keyring_problem.empty());
    }
}

TEST(ChromiumStore, CountsAndSkipsTheValuesNoKeyOpens) {
    TemporaryFolder folder;
    {
        TestDatabase db(folder.path("Cookies"));
        test::make_chromium_store(db, 24);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "good", "v10", "peanuts", "secret-good", true));
        ChromiumCookie cut = encrypted("www.tavrin.com", "cut", "v10", "peanuts", "secret-cut", true);
        cut.encrypted_value.resize(cut.encrypted_value.size() - 5);
        add_chromium_cookie(db, cut);
        ChromiumCookie flipped = encrypted("www.tavrin.com", "flipped", "v10", "peanuts", "secret-flipped", true);
        flipped.encrypted_value.back() = static_cast<char>(flipped.encrypted_value.back() ^ 0x55);
        add_chromium_cookie(db, flipped);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "wrongkey", "v11", "another password", "secret-wk", true));
        add_chromium_cookie(db, encrypted("www.tavrin.com", "nodigest", "v10", "peanuts", "secret-nodigest", false));
        // The digest of another host: a value moved from another cookie.
        ChromiumCookie moved = encrypted("www.tavrin.com", "moved", "v10", "peanuts", "secret-moved", true);
        moved.encrypted_value = chromium_encrypt("v10", "peanuts", "secret-moved", "evil.example", true);
        add_chromium_cookie(db, moved);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "future", "v12", "peanuts", "secret-future", true));
        add_chromium_cookie(db, encrypted("www.tavrin.com", "control", "v10", "peanuts", "secret\x01", true));
        add_chromium_cookie(db, encrypted("www.tavrin.com", "latin1", "v10", "peanuts", "secret-\xE9t\xE9", true));
        // Not the site's: not counted.
        ChromiumCookie other = encrypted(".example.com", "other", "v10", "peanuts", "secret-other", true);
        other.encrypted_value = "v10 garbage";
        add_chromium_cookie(db, other);
        ChromiumCookie old = encrypted("www.tavrin.com", "old", "v10", "peanuts", "secret-old", true);
        old.encrypted_value = "v10 garbage";
        old.expires_utc = chromium_time(kPast);
        add_chromium_cookie(db, old);
    }
    CountingKeyring keys({std::string(kKeyringPassword), {}});
    const CookieJar jar = read_profile(folder.path("Cookies"), keys);
    EXPECT_TRUE(jar.ok()) << jar.error;
    // The digest proves the key, so a value that holds a control character
    // was opened but cannot be sent, and one that is not UTF-8 is sent.
    EXPECT_EQ(describe(jar), (std::vector<std::string>{"www.tavrin.com / 4102444800 good=secret-good",
                                                       "www.tavrin.com / 4102444800 latin1=secret-\xE9t\xE9"}));
    EXPECT_EQ(jar.undecryptable, 6U);
    EXPECT_EQ(jar.unusable, 1U);
}

// Without a digest, a wrong key shows only in what it gives.
TEST(ChromiumStore, WithoutTheDigestTellsAWrongKeyByTheText) {
    TemporaryFolder folder;
    {
        TestDatabase db(folder.path("Cookies"));
        test::make_chromium_store(db, 23);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "good", "v11", kKeyringPassword, "secret-good", false));
        for (int i = 0; i < 20; ++i) {
            add_chromium_cookie(db, encrypted("www.tavrin.com", "wrongkey" + std::to_string(i), "v11",
                                              "another password " + std::to_string(i), "secret-wk", false));
        }
        add_chromium_cookie(db, encrypted("www.tavrin.com", "control", "v10", "peanuts", "secret\x01", false));
    }
    CountingKeyring keys({std::string(kKeyringPassword), {}});
    const CookieJar jar = read_profile(folder.path("Cookies"), keys);
    EXPECT_EQ(describe(jar), std::vector<std::string>{"www.tavrin.com / 4102444800 good=secret-good"});
    EXPECT_EQ(jar.undecryptable, 21U);
}

TEST(ChromiumStore, WithoutAKeyringOnlyTheV11ValuesAreLost) {
    TemporaryFolder folder;
    {
        TestDatabase db(folder.path("Cookies"));
        test::make_chromium_store(db, 24);
        add_all_forms(db, true);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "keyring2", "v11", kKeyringPassword, "secret-k2", true));
    }
    CountingKeyring keys({std::nullopt, "no D-Bus session bus"});
    const CookieJar jar = read_profile(folder.path("Cookies"), keys, Browser::chrome);
    EXPECT_TRUE(jar.ok()) << jar.error;
    std::vector<std::string> expected = kAllFormsRead;
    expected.erase(expected.begin());
    EXPECT_EQ(describe(jar), expected);
    EXPECT_EQ(jar.undecryptable, 2U);
    EXPECT_EQ(jar.keyring_problem, "no D-Bus session bus");
    EXPECT_EQ(keys.asked, 1);
    EXPECT_EQ(keys.last_browser, Browser::chrome);
}

TEST(ChromiumStore, AsksTheKeyringOnlyForTheSitesV11Values) {
    TemporaryFolder folder;
    {
        TestDatabase db(folder.path("Cookies"));
        test::make_chromium_store(db, 24);
        add_chromium_cookie(db, encrypted("www.tavrin.com", "fixed", "v10", "peanuts", "secret-fixed", true));
        add_chromium_cookie(db, encrypted(".example.com", "other", "v11", kKeyringPassword, "secret-other", true));
    }
    CountingKeyring keys({std::nullopt, "must not be asked"});
    const CookieJar jar = read_profile(folder.path("Cookies"), keys);
    EXPECT_EQ(describe(jar), std::vector<std::string>{"www.tavrin.com / 4102444800 fixed=secret-fixed"});
    EXPECT_EQ(keys.asked, 0);
    EXPECT_TRUE(jar.keyring_problem.empty());
}

TEST(ChromiumStore, TakesPartitionedCookiesOnlyUnderTheSite) {
    TemporaryFolder folder;
    {
        TestDatabase db(folder.path("Cookies"));
        test::make_chromium_store(db, 24);
        ChromiumCookie own = encrypted("www.tavrin.com", "own", "v10", "peanuts", "secret-own", true);
        own.top_frame_site_key = "https://tavrin.com";
        add_chromium_cookie(db, own);
        ChromiumCookie embedded = encrypted("www.tavrin.com", "embedded", "v10", "peanuts", "secret-emb", true);
        embedded.top_frame_site_key = "https://example.com";
        add_chromium_cookie(db, embedded);
    }
    FixedKeyProvider keys({std::nullopt, "not asked"});
    EXPECT_EQ(describe(read_profile(folder.path("Cookies"), keys)),
              std::vector<std::string>{"www.tavrin.com / 4102444800 own=secret-own"});
}

TEST(ChromiumStore, LeavesTheStoreAsItWas) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path("Default/Network"));
    const std::string store = folder.path("Default/Network/Cookies");
    {
        TestDatabase db(store);
        test::make_chromium_store(db, 24);
        add_all_forms(db, true);
    }
    // Chromium keeps an empty journal beside its store.
    folder.write("Default/Network/Cookies-journal", "");
    const std::string before = test::file_state(store);
    const std::string journal_before = test::file_state(store + "-journal");
    const std::vector<std::string> names_before = TemporaryFolder::names_in(folder.path("Default/Network"));

    CountingKeyring keys({std::string(kKeyringPassword), {}});
    EXPECT_EQ(describe(read_profile(folder.path("Default"), keys)), kAllFormsRead);

    EXPECT_EQ(test::file_state(store), before);
    EXPECT_EQ(test::file_state(store + "-journal"), journal_before);
    EXPECT_EQ(TemporaryFolder::names_in(folder.path("Default/Network")), names_before);
}

TEST(ChromiumStore, AStoreThatCannotBeReadIsNamedWithTheReason) {
    TemporaryFolder folder;
    folder.write("garbage", std::string(8192, '\x07'));
    {
        TestDatabase db(folder.path("firefox"));
        test::make_firefox_store(db);
        add_firefox_cookie(db, {"www.tavrin.com", "sid", "secret-sid"});
    }
    const struct {
        std::string store;
        std::string error;
    } cases[] = {
        {folder.path("garbage"), folder.path("garbage") + ": file is not a database"},
        {folder.path("firefox"), folder.path("firefox") + ": not a Chromium cookie store (no table cookies)"},
        {folder.path("missing/Cookies"), folder.path("missing/Cookies") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        FixedKeyProvider keys({std::nullopt, "not asked"});
        const CookieJar jar = read_profile(c.store, keys);
        EXPECT_EQ(jar.error, c.error);
        EXPECT_TRUE(jar.cookies.empty());
        EXPECT_EQ(jar.error.find("secret"), std::string::npos);
    }
}

}  // namespace
}  // namespace tavrin
