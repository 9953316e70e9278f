// The cookies of a real Chromium: headless Chromium visits a local server
// that sets two cookies, and the room reads them back from the profile it
// wrote. Chromium encrypts them in the v10 form (--password-store=basic)
// with the host digest of its database version 24 and later.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli/temporary_folder.h"
#include "cookie_stores.h"
#include "cookies/cookie_domain.h"
#include "cookies/cookie_reading.h"
#include "support/local_http_server.h"

extern char** environ;

namespace tavrin {
namespace {

using test::TemporaryFolder;

// Runs Chromium until it exits, at most `limit`; its standard error goes to
// `log`. The exit status, or -1 when it had to be killed.
int run_chromium(const std::vector<std::string>& arguments, const std::string& home, const std::string& log,
                 std::chrono::seconds limit) {
    std::vector<std::string> environment{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                         "XDG_CACHE_HOME=" + home + "/.cache", "LANG=C.UTF-8"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.starts_with("PATH=") || text.starts_with("no_proxy=") || text.starts_with("NO_PROXY=")) {
            environment.push_back(text);
        }
    }
    std::vector<char*> argv{const_cast<char*>(TAVRIN_CHROMIUM)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, TAVRIN_CHROMIUM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string tail_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

TEST(RealChromium, ItsCookiesReadBack) {
    if (access(TAVRIN_CHROMIUM, X_OK) != 0) {
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh test installs it)";
    }
    // Values of this run, so that nothing left from another can pass.
    const std::string member = "m" + std::to_string(getpid()) + "-" +
                               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string lesson = "l" + std::to_string(getpid());

    test::LocalHttpServer server;
    test::ResponseShape shape;
    shape.headers = {{"Content-Type", "text/html"},
                     {"Set-Cookie", "member=" + member + "; Max-Age=3600; Path=/; HttpOnly"},
                     {"Set-Cookie", "lesson=" + lesson + "; Max-Age=7200; Path=/lesson"}};
    server.set_response("/set-cookie", test::http_response(200, "<html><body>set</body></html>", shape));

    TemporaryFolder folder;
    const std::string profile = folder.path("profile");
    const int status = run_chromium({"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                     "--password-store=basic", "--user-data-dir=" + profile, "--dump-dom",
                                     server.url("/set-cookie")},
                                    folder.path(""), folder.path("chromium.log"), std::chrono::seconds(120));
    ASSERT_EQ(status, 0) << "chromium did not end well; its log ends with:\n" << tail_of(folder.path("chromium.log"));
    ASSERT_GE(server.request_count(), 1U);

    // What Chromium wrote, seen directly: the form under test.
    const std::string store = profile + "/Default/Cookies";
    {
        test::TestDatabase db(store);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(),
                                     "SELECT (SELECT value FROM meta WHERE key = 'version'), "
                                     "substr(encrypted_value, 1, 3), value FROM cookies WHERE name = 'member'",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << "Chromium saved no cookie; its log ends with:\n"
                                                       << tail_of(folder.path("chromium.log"));
        const int version = sqlite3_column_int(statement, 0);
        const std::string mark(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        const std::string plain(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
        sqlite3_finalize(statement);
        EXPECT_EQ(mark, "v10");
        EXPECT_EQ(plain, "");
        EXPECT_GE(version, 24) << "the host digest is not in use";
        RecordProperty("chromium_cookie_database_version", version);
    }

    const std::string before = test::file_state(store);
    CookieSource source;
    source.kind = CookieSource::Kind::browser;
    source.browser = Browser::chromium;
    source.profile = profile;
    FixedKeyProvider no_keyring({std::nullopt, "not asked"});
    const CookieJar jar = read_cookies(source, {"127.0.0.1"}, no_keyring);
    ASSERT_TRUE(jar.ok()) << jar.error;
    EXPECT_EQ(jar.undecryptable, 0U);
    ASSERT_EQ(jar.cookies.size(), 2U);
    const std::int64_t now = detail::unix_now();
    for (const Cookie& cookie : jar.cookies) {
        EXPECT_EQ(cookie.domain, "127.0.0.1");
        EXPECT_TRUE(cookie.host_only);
        if (cookie.name == "member") {
            EXPECT_EQ(cookie.value, member);
            EXPECT_EQ(cookie.path, "/");
            EXPECT_TRUE(cookie.http_only);
            EXPECT_NEAR(static_cast<double>(cookie.expires), static_cast<double>(now + 3600), 300.0);
        } else {
            EXPECT_EQ(cookie.name, "lesson");
            EXPECT_EQ(cookie.value, lesson);
            EXPECT_EQ(cookie.path, "/lesson");
            EXPECT_FALSE(cookie.http_only);
            EXPECT_NEAR(static_cast<double>(cookie.expires), static_cast<double>(now + 7200), 300.0);
        }
    }
    EXPECT_EQ(cookie_header_for(jar, server.url("/lesson/900")), "lesson=" + lesson + "; member=" + member);
    EXPECT_EQ(cookie_header_for(jar, server.url("/")), "member=" + member);
    EXPECT_EQ(test::file_state(store), before);
}

}  // namespace
}  // namespace tavrin
