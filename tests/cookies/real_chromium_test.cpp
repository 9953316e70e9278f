// The cookies of a real Chromium: headless Chromium visits a local server
// that sets cookies, and the room reads them back from the profile it wrote.
// With --password-store=basic Chromium encrypts them in the v10 form; with
// the desktop's keyring (a GNOME Keyring on a session bus of the test's own)
// in the v11 form, under a password it keeps there. Its database version 24
// and later put the host digest before each value.

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <filesystem>
#include <thread>
#include <vector>

#include "cli/temporary_folder.h"
#include "cookie_stores.h"
#include "cookies/cookie_domain.h"
#include "cookies/cookie_reading.h"
#include "cookies/keyring_key_provider.h"
#include "support/local_http_server.h"
#include "test_processes.h"

namespace tavrin {
namespace {

using test::TemporaryFolder;

// A server that sets two cookies of values of this run, so that nothing
// left from another run can pass.
class CookieServer {
public:
    CookieServer()
        : member_("m" + std::to_string(getpid()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
          lesson_("l" + std::to_string(getpid())) {
        test::ResponseShape shape;
        shape.headers = {{"Content-Type", "text/html"},
                         {"Set-Cookie", "member=" + member_ + "; Max-Age=3600; Path=/; HttpOnly"},
                         {"Set-Cookie", "lesson=" + lesson_ + "; Max-Age=7200; Path=/lesson"}};
        server_.set_response("/set-cookie", test::http_response(200, "<html><body>set</body></html>", shape));
    }

    std::string url(std::string_view target) const { return server_.url(target); }
    std::size_t request_count() const { return server_.request_count(); }

    // The jar holds the two cookies as the server set them, for its host.
    void expect_read_back(const CookieJar& jar) const {
        ASSERT_TRUE(jar.ok()) << jar.error;
        EXPECT_EQ(jar.undecryptable, 0U) << jar.keyring_problem;
        ASSERT_EQ(jar.cookies.size(), 2U);
        const std::int64_t now = detail::unix_now();
        for (const Cookie& cookie : jar.cookies) {
            EXPECT_EQ(cookie.domain, "127.0.0.1");
            EXPECT_TRUE(cookie.host_only);
            EXPECT_FALSE(cookie.secure);
            if (cookie.name == "member") {
                EXPECT_EQ(cookie.value, member_);
                EXPECT_EQ(cookie.path, "/");
                EXPECT_TRUE(cookie.http_only);
                EXPECT_NEAR(static_cast<double>(cookie.expires), static_cast<double>(now + 3600), 300.0);
            } else {
                EXPECT_EQ(cookie.name, "lesson");
                EXPECT_EQ(cookie.value, lesson_);
                EXPECT_EQ(cookie.path, "/lesson");
                EXPECT_FALSE(cookie.http_only);
                EXPECT_NEAR(static_cast<double>(cookie.expires), static_cast<double>(now + 7200), 300.0);
            }
        }
        EXPECT_EQ(cookie_header_for(jar, url("/lesson/900")), "lesson=" + lesson_ + "; member=" + member_);
        EXPECT_EQ(cookie_header_for(jar, url("/")), "member=" + member_);
    }

private:
    test::LocalHttpServer server_;
    std::string member_;
    std::string lesson_;
};

// Runs headless Chromium on `url` with the profile folder `user_data` until
// it exits; it writes its cookies to disk as it ends.
void visit(const std::string& url, const std::string& user_data, const std::string& password_store,
           const std::vector<std::string>& environment, const std::string& log) {
    const pid_t chromium = test::start_program(
        {TAVRIN_CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--password-store=" + password_store, "--user-data-dir=" + user_data, "--dump-dom", url},
        environment, log);
    ASSERT_GT(chromium, 0) << "cannot start " << TAVRIN_CHROMIUM;
    ASSERT_EQ(test::wait_for_program(chromium, std::chrono::seconds(120)), 0)
        << "chromium did not end well; its log ends with:\n"
        << test::log_tail(log);
}

// The database version and the mark of the "member" cookie's value, as
// Chromium wrote them.
struct StoredForm {
    int version = 0;
    std::string mark;
    std::string plain;
};
StoredForm stored_form(const std::string& store) {
    test::TestDatabase db(store);
    sqlite3_stmt* statement = nullptr;
    StoredForm form;
    if (sqlite3_prepare_v2(db.get(),
                           "SELECT (SELECT value FROM meta WHERE key = 'version'), substr(encrypted_value, 1, 3), "
                           "value FROM cookies WHERE name = 'member'",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        form.version = sqlite3_column_int(statement, 0);
        form.mark = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        form.plain = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
    }
    sqlite3_finalize(statement);
    return form;
}

// Stores a password in the default keyring under the schema that Chromium
// used before "chrome_libsecret_os_crypt_password_v2".
void store_older_password(const char* password) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << error->message;
    // The test's bus goes away at its end; the test stays.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    SecretSchema older{};
    older.name = "chrome_libsecret_os_crypt_password";
    older.flags = SECRET_SCHEMA_NONE;
    const gboolean stored = secret_password_store_sync(&older, SECRET_COLLECTION_DEFAULT, "Chrome Safe Storage",
                                                       password, nullptr, &error, nullptr);
    const std::string problem = error != nullptr ? error->message : "";
    g_clear_error(&error);
    secret_service_disconnect();
    g_object_unref(bus);
    ASSERT_TRUE(stored) << problem;
}

CookieSource chromium_profile(const std::string& path) {
    CookieSource source;
    source.kind = CookieSource::Kind::browser;
    source.browser = Browser::chromium;
    source.profile = path;
    return source;
}

TEST(RealChromium, ItsV10CookiesReadBack) {
    if (access(TAVRIN_CHROMIUM, X_OK) != 0) {
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh test installs it)";
    }
    const CookieServer server;
    TemporaryFolder folder;
    const std::string home = folder.path("home");
    const std::string user_data = folder.path("profile");
    visit(server.url("/set-cookie"), user_data, "basic",
          test::child_environment({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                   "XDG_CACHE_HOME=" + home + "/.cache", "LANG=C.UTF-8"}),
          folder.path("chromium.log"));
    ASSERT_GE(server.request_count(), 1U);

    const std::string store = user_data + "/Default/Cookies";
    const StoredForm form = stored_form(store);
    EXPECT_EQ(form.mark, "v10") << "chromium's log ends with:\n" << test::log_tail(folder.path("chromium.log"));
    EXPECT_EQ(form.plain, "");
    EXPECT_GE(form.version, 24) << "the host digest is not in use";
    RecordProperty("chromium_cookie_database_version", form.version);

    const std::string before = test::file_state(store);
    FixedKeyProvider no_keyring({std::nullopt, "not asked"});
    server.expect_read_back(read_cookies(chromium_profile(user_data), {"127.0.0.1"}, no_keyring));
    EXPECT_EQ(test::file_state(store), before);
}

TEST(RealChromium, ItsV11CookiesReadBackWithTheKeyFromTheKeyring) {
    if (access(TAVRIN_CHROMIUM, X_OK) != 0 || access(TAVRIN_DBUS_DAEMON, X_OK) != 0 ||
        access(TAVRIN_KEYRING_DAEMON, X_OK) != 0) {
        GTEST_SKIP() << "chromium, dbus-daemon or gnome-keyring is not installed (scripts/install-deps.sh test "
                        "installs them)";
    }
    const CookieServer server;
    TemporaryFolder folder;
    const std::string home = folder.path("home");
    const std::string runtime = folder.path("run");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    const test::PrivateSessionBus bus(folder.path("bus"));
    ASSERT_TRUE(bus.running()) << test::log_tail(bus.log());
    const std::vector<std::string> desktop = test::child_environment(
        {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
         "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + runtime,
         "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "LANG=C.UTF-8"});

    // The keyring's login password on standard input: a new login keyring,
    // unlocked, as after a desktop login.
    folder.write("login-password", "login password of the test");
    const pid_t keyring_daemon =
        test::start_program({TAVRIN_KEYRING_DAEMON, "--foreground", "--unlock", "--components=secrets"}, desktop,
                            folder.path("keyring.log"), folder.path("login-password"));
    ASSERT_GT(keyring_daemon, 0);
    const test::BusAddress address(bus.address().c_str());
    KeyringKeyProvider keyring(std::chrono::seconds(20));
    // It is ready once it answers that it holds no password yet.
    KeyringAnswer before_chromium;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        before_chromium = keyring.safe_storage_password(Browser::chromium);
    } while (before_chromium.problem != "the desktop's keyring holds no \"Chromium Safe Storage\" password" &&
             std::chrono::steady_clock::now() < deadline &&
             (std::this_thread::sleep_for(std::chrono::milliseconds(100)), true));
    ASSERT_EQ(before_chromium.problem, "the desktop's keyring holds no \"Chromium Safe Storage\" password")
        << test::log_tail(folder.path("keyring.log"));

    const std::string user_data = folder.path("profile");
    visit(server.url("/set-cookie"), user_data, "gnome-libsecret", desktop, folder.path("chromium.log"));
    const std::string store = user_data + "/Default/Cookies";
    const StoredForm form = stored_form(store);
    EXPECT_EQ(form.mark, "v11") << "chromium's log ends with:\n" << test::log_tail(folder.path("chromium.log"));
    EXPECT_GE(form.version, 24);

    EXPECT_EQ(keyring.safe_storage_password(Browser::chrome).problem,
              "the desktop's keyring holds no \"Chrome Safe Storage\" password")
        << "Chromium's password is not Chrome's";
    server.expect_read_back(read_cookies(chromium_profile(user_data), {"127.0.0.1"}, keyring));

    // A password of the older schema, which names no browser, is taken when
    // the current one holds none for the browser.
    store_older_password("older password");
    EXPECT_EQ(keyring.safe_storage_password(Browser::chrome).password, "older password");
    EXPECT_NE(keyring.safe_storage_password(Browser::chromium).password, "older password");

    // Without the keyring the same store gives its values up as undecryptable.
    FixedKeyProvider no_keyring({std::nullopt, "no keyring"});
    const CookieJar without = read_cookies(chromium_profile(user_data), {"127.0.0.1"}, no_keyring);
    EXPECT_TRUE(without.cookies.empty());
    EXPECT_EQ(without.undecryptable, 2U);
    EXPECT_EQ(without.keyring_problem, "no keyring");
    test::stop_program(keyring_daemon);
}

}  // namespace
}  // namespace tavrin
