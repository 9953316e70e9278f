// The user's cookies on the wire: libcurl's cookie engine, fed the Netscape
// lines of FetchOptions, sends each where a browser would (its host, its
// path, not once expired), on every request of a fetch: redirects within the
// host, retries, every page of a batch; and never to another host.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/fetch_batch.h"
#include "net/fetch_page.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;

// Host-only cookies of 127.0.0.1: one for the whole host, one for /members
// only, and one that expired in 2001.
const std::vector<std::string> kCookieLines = {
    "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tmember-1",
    "127.0.0.1\tFALSE\t/members\tFALSE\t0\tdeep\tpath-2",
    "127.0.0.1\tFALSE\t/\tFALSE\t1000000000\told\texpired-3",
};

FetchOptions cookie_options(std::vector<std::string> lines = kCookieLines) {
    FetchOptions options;
    options.connect_timeout = 2s;
    options.stall_timeout = 2s;
    options.retries = 1;
    options.retry_pause = 1ms;
    options.cookie_lines = std::move(lines);
    return options;
}

// The Cookie line of each request, in order: nullopt where none was sent.
std::vector<std::optional<std::string>> cookie_headers(const LocalHttpServer& server) {
    std::vector<std::optional<std::string>> headers;
    for (const ReceivedRequest& request : server.requests()) {
        EXPECT_LE(request.header_count("Cookie"), 1u) << request.raw;
        headers.push_back(request.header("Cookie"));
    }
    return headers;
}

struct CookieCase {
    const char* name;
    const char* target;                                // what is fetched
    std::vector<std::optional<std::string>> expected;  // the Cookie line of each request
};

std::ostream& operator<<(std::ostream& out, const CookieCase& c) {
    return out << c.name;
}

class CookiesOnTheWire : public testing::TestWithParam<CookieCase> {};

TEST_P(CookiesOnTheWire, EachRequestCarriesTheCookiesABrowserWouldSend) {
    LocalHttpServer server;
    server.set_response("/members/course", http_response(200, "course"));
    server.set_response("/other", http_response(200, "other"));
    server.set_response("/go", redirect_response(302, "/members/course"));
    // The same server under another host name: a cookie of 127.0.0.1 must not
    // follow the redirect there.
    server.set_response(
        "/away", redirect_response(302, "http://localhost:" + std::to_string(server.port()) + "/landing"));
    server.set_response("/landing", http_response(200, "landing"));
    Route not_now;
    not_now.response = http_response(503, "not now");
    Route now;
    now.response = http_response(200, "now");
    server.set_answers("/flaky", {not_now, now});

    const FetchResult result = fetch_page(server.url(GetParam().target), cookie_options());

    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
    EXPECT_EQ(cookie_headers(server), GetParam().expected);
}

const std::optional<std::string> kWholeHost = "sid=member-1";
const std::optional<std::string> kMembers = "deep=path-2; sid=member-1";  // longest path first
const std::optional<std::string> kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Fetch, CookiesOnTheWire,
    testing::Values(CookieCase{"path_cookie_on_its_path", "/members/course", {kMembers}},
                    CookieCase{"path_cookie_not_elsewhere", "/other", {kWholeHost}},
                    CookieCase{"redirect_within_the_host", "/go", {kWholeHost, kMembers}},
                    CookieCase{"redirect_to_another_host", "/away", {kWholeHost, kNone}},
                    CookieCase{"every_retry", "/flaky", {kWholeHost, kWholeHost}}),
    [](const testing::TestParamInfo<CookieCase>& case_info) { return std::string(case_info.param.name); });

TEST(CookiesOnTheWire, NoLinesNoCookieEvenWhenThePageSetsOne) {
    LocalHttpServer server;
    ResponseShape sets;
    sets.headers = {{"Set-Cookie", "made=by-server; Path=/"}, {"Location", "/next"}};
    server.set_response("/set", http_response(302, "", sets));
    server.set_response("/next", http_response(200, "next"));

    fetch_page(server.url("/set"), cookie_options({}));

    EXPECT_EQ(cookie_headers(server), (std::vector<std::optional<std::string>>{kNone, kNone}));
}

TEST(CookiesOnTheWire, EveryPageOfABatchCarriesThem) {
    LocalHttpServer server;
    server.set_response("/members/a", http_response(200, "a"));
    server.set_response("/members/b", http_response(200, "b"));
    server.set_response("/c", http_response(200, "c"));
    BatchOptions options;
    options.max_parallel = 2;
    options.fetch = cookie_options();
    std::size_t finished = 0;
    BatchCallbacks callbacks;
    callbacks.finished = [&](std::size_t, FetchResult result) {
        EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
        ++finished;
    };

    fetch_batch({server.url("/members/a"), server.url("/members/b"), server.url("/c")}, options, callbacks);

    EXPECT_EQ(finished, 3u);
    for (const ReceivedRequest& request : server.requests()) {
        const bool members = request.path().rfind("/members/", 0) == 0;
        EXPECT_EQ(request.header("Cookie"), members ? kMembers : kWholeHost) << request.target;
    }
    EXPECT_EQ(server.request_count(), 3u);
}

}  // namespace
}  // namespace tavrin::test
