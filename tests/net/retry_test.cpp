// Fetching again: which failures are tried again and how often, how long each
// wait is (Retry-After, or a growing pause), the time limit across attempts,
// a cancellation during a wait, and how a batch keeps its limits while pages
// wait to be tried again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "net/detail/request_url.h"
#include "net/detail/retry_decision.h"
#include "net/fetch_batch.h"
#include "net/fetch_page.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The connection closes after `bytes` of the response (0: no answer at all).
Route cut(std::string response, std::size_t bytes) {
    // Cut at 0 bytes, the server sends nothing before closing. At kHead.size() + 10, the
    // connection breaks ten bytes into the body of kPageResponse.
    return partly(std::move(response), Delivery::cut, bytes);
}

// Same prefix rule as cut, but the Delivery::reset value is passed to partly, so only the way the
// connection ends differs. ResetThenAnswered uses 0 bytes, so no response byte arrives before it.
Route reset(std::string response, std::size_t bytes) {
    return partly(std::move(response), Delivery::reset, bytes);
}

// A "not now" answer, with a Retry-After when `retry_after` is not empty.
Route not_now(int status, std::string body = "busy", std::string retry_after = {}) {
    // A default shape carries no extra header line, so with an empty retry_after the answer has no
    // Retry-After at all. ServiceUnavailableWithoutRetryAfterEveryTime and BusyPause's
    // NoRetryAfter rely on that.
    ResponseShape shape;
    // Because empty means "none", this helper cannot build a Retry-After line whose value is
    // empty.
    if (!retry_after.empty()) {
        shape.headers.push_back({"Retry-After", retry_after});
    }
    // whole sends the full response. Whether the fetcher counts it as a passing failure then rests
    // on the status alone: 429, 500, 502, 503 and 504, as PassingFailuresAreTheOnesTriedAgain
    // lists.
    return whole(http_response(status, body, shape));
}

// An answer with one more header line, and a body that is not the page.
Route with_header(int status, std::string name, std::string value) {
    // Used for answers that must end the fetch on their headers: ACompressedPage, AHeaderTooLarge
    // and ACompressedNotNow.
    ResponseShape shape;
    shape.headers.push_back({std::move(name), std::move(value)});
    // The body is never kPage, so a case that wrongly accepted the answer would show a body other
    // than the expected one.
    return whole(http_response(status, "\x1F\x8B not the page", shape));
}

// The body that every passing case in retry_cases expects once the page finally arrives.
const std::string kPage = "<html><body>the page</body></html>";
// A complete 200 answer carrying kPage. Routes cut or reset it to make the failing attempts.
const std::string kPageResponse = http_response(200, kPage);

// Retries that wait milliseconds, not seconds.
FetchOptions quick_retries() {
    // Starts from the defaults, so time_limit and retries keep their default values unless a test
    // sets them.
    FetchOptions options;
    // retry_pause is the base of the growing pause. Per the RetryDecision cases, the attempt
    // numbered n that failed is followed by retry_pause × 2^(n−1) plus jitter: here 10 ms, then 20
    // ms.
    options.retry_pause = 10ms;
    // least_busy_pause is the floor after a 429 or 503. It is lowered so that "Retry-After: 0"
    // waits 10 ms here, not a second (TheLeastPauseIsTheQuickPolicys).
    options.least_busy_pause = 10ms;
    return options;
}

// ---------------------------------------------------------------------------
// Passing and lasting failures

struct RetryCase {
    // Used as the gtest parameter name and by PrintTo, so each name must be unique and made only
    // of letters, digits or underscores.
    const char* name;
    std::vector<Route> answers;  // the server's answers, in turn; the last one repeats
    // Copied into options.retries. For the lasting cases, requests is retries + 1, e.g. 2 retries
    // give 3 requests.
    int retries;
    // Also the expected result.attempts, so a request the server saw must count as exactly one
    // attempt.
    std::size_t requests;  // how many the server sees
    // FetchFailure::none also covers a non-passing status such as 404, which is a delivered answer
    // rather than a failure.
    FetchFailure failure;
    // For lasting cases, this is the body of the last attempt, e.g. "still busy". For a cut before
    // any byte, it is empty.
    std::string body;
    int status;  // of server_unavailable
};
// Lets gtest print a failing case by its name rather than by its raw contents.
void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.name;
}

// Used only for its length. kHead.size() is where the body of kPageResponse is taken to start, so
// a cut at kHead.size() + 10 breaks ten bytes into the page.
const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kPage.size()) + "\r\n\r\n";

// Returns a fresh vector on each call. BatchRetry.GivesTheResultsOfFetchPage walks it twice and
// pairs results by position, so the order of the cases matters to that test.
std::vector<RetryCase> retry_cases() {
    // EachServerErrorThenAnswered allows three retries: 500, 502 and 504 each fail and the page
    // comes fourth, so four requests. NoRetries stops after the first 503 even though the page
    // would follow. NotFound expects status 0, since result.status is checked as nonzero only for
    // server_unavailable.
    return {
        // Passing: the page arrives on a later attempt.
        {"DroppedThenAnswered",
         {cut(kPageResponse, 0), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"BrokenInTheBodyThenAnswered",
         {cut(kPageResponse, kHead.size() + 10), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"ResetThenAnswered",
         {reset(kPageResponse, 0), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"ServiceUnavailableWithRetryAfterThenAnswered",
         {not_now(503, "busy", "0"), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"ServiceUnavailableThenAnswered",
         {not_now(503), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"TooManyRequestsThenAnswered",
         {not_now(429, "slow down", "0"), whole(kPageResponse)},
         2,
         2,
         FetchFailure::none,
         kPage,
         0},
        {"EachServerErrorThenAnswered",
         {not_now(500), not_now(502), not_now(504), whole(kPageResponse)},
         3,
         4,
         FetchFailure::none,
         kPage,
         0},
        // Lasting: every attempt fails; the last one is what comes back.
        {"DroppedEveryTime", {cut(kPageResponse, 0)}, 2, 3, FetchFailure::broken_read, "", 0},
        {"ServiceUnavailableEveryTime",
         {not_now(503, "still busy", "0")},
         2,
         3,
         FetchFailure::server_unavailable,
         "still busy",
         503},
        {"ServiceUnavailableWithoutRetryAfterEveryTime",
         {not_now(503, "busy")},
         2,
         3,
         FetchFailure::server_unavailable,
         "busy",
         503},
        {"TooManyRequestsEveryTime",
         {not_now(429, "slow down")},
         2,
         3,
         FetchFailure::server_unavailable,
         "slow down",
         429},
        {"NoRetries",
         {not_now(503), whole(kPageResponse)},
         0,
         1,
         FetchFailure::server_unavailable,
         "busy",
         503},
        // Not passing: never tried again.
        {"NotFound",
         {whole(http_response(404, "missing")), whole(kPageResponse)},
         2,
         1,
         FetchFailure::none,
         "missing",
         0},
        {"ForbiddenAndOtherStatuses",
         {whole(http_response(403, "no")), whole(kPageResponse)},
         2,
         1,
         FetchFailure::none,
         "no",
         0},
        {"APageWithoutAnythingWanted",
         {whole(http_response(200, "<p>no address</p>")), whole(kPageResponse)},
         2,
         1,
         FetchFailure::none,
         "<p>no address</p>",
         0},
        {"ACompressedPage",
         {with_header(200, "Content-Encoding", "gzip"), whole(kPageResponse)},
         2,
         1,
         FetchFailure::unrequested_encoding,
         "",
         0},
        {"AHeaderTooLarge",
         {with_header(200, "X-Padding", std::string(200 * 1024, 'x')), whole(kPageResponse)},
         2,
         1,
         FetchFailure::header_too_large,
         "",
         0},
        // "Not now" is the server's answer, whatever coding its body came in.
        {"ACompressedNotNow",
         {with_header(503, "Content-Encoding", "gzip")},
         2,
         3,
         FetchFailure::server_unavailable,
         "",
         503},
    };
}

// An empty fixture, needed only so that TEST_P can take RetryCase parameters.
class RetryTable : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryTable, FetchesAgainOnlyAfterAPassingFailure) {
    // Each case gets its own server, so request_count counts this case's requests alone.
    LocalHttpServer server;
    // The answers are served in turn, and the last one repeats. DroppedEveryTime therefore gets
    // the same cut on all three requests from a single entry.
    server.set_answers("/page", GetParam().answers);
    FetchOptions options = quick_retries();
    // Overrides the default retries that quick_retries left in place, so each case sets its own
    // count.
    options.retries = GetParam().retries;

    // No cancellation and no notices, so the whole retry loop runs inside this call.
    const FetchResult result = fetch_page(server.url("/page"), options);

    // The server's count and result.attempts must agree. An attempt never sent, or a request not
    // counted as an attempt, breaks one of the two checks.
    EXPECT_EQ(server.request_count(), GetParam().requests);
    EXPECT_EQ(result.attempts, static_cast<int>(GetParam().requests));
    // result.detail is printed on a mismatch to show why the fetch ended.
    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_EQ(result.body.view(), GetParam().body);
    // Nonzero only where the case's failure is server_unavailable. Everywhere else the expected
    // status is 0.
    EXPECT_EQ(result.status, GetParam().status);
    // For a lasting "not now", the detail names the status of the last answer through
    // passing_status_text, e.g. 503 or 429.
    if (GetParam().failure == FetchFailure::server_unavailable) {
        EXPECT_EQ(result.detail, "the server answered " + passing_status_text(GetParam().status));
    }
}

// The lambda turns each case's name into its test name, so results read as
// Answers/RetryTable.DroppedEveryTime and so on.
INSTANTIATE_TEST_SUITE_P(Answers, RetryTable, ::testing::ValuesIn(retry_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The ftp scheme is refused before any connection, which makes for zero attempts and nothing to
// try again.
TEST(Retry, ARefusedUrlIsNeitherSentNorTriedAgain) {
    LocalHttpServer server;
    // Points at the live server's port, so any connection opened despite the refusal would show in
    // connection_count.
    const FetchResult result = fetch_page("ftp://127.0.0.1:" + std::to_string(server.port()) + "/page");
    EXPECT_EQ(result.failure, FetchFailure::unsupported_scheme);
    // A refused URL counts as no attempt at all, unlike a failure after sending.
    EXPECT_EQ(result.attempts, 0);
    // Stopping first means the count below is read once the server accepts no more connections.
    server.stop();
    EXPECT_EQ(server.connection_count(), 0u);
}

TEST(Retry, PassingFailuresAreTheOnesTriedAgain) {
    // Only connection_refused, timed_out, no_answer, broken_read and server_unavailable are
    // passing here. time_limit is not, so a page that ran out of time is never tried again.
    const std::vector<std::pair<FetchFailure, bool>> failures = {
        {FetchFailure::none, false},
        {FetchFailure::empty_url, false},
        {FetchFailure::malformed_url, false},
        {FetchFailure::unsupported_scheme, false},
        {FetchFailure::control_character, false},
        {FetchFailure::host_not_found, false},
        {FetchFailure::connection_refused, true},
        {FetchFailure::timed_out, true},
        {FetchFailure::no_answer, true},
        {FetchFailure::time_limit, false},
        {FetchFailure::tls_failure, false},
        {FetchFailure::redirect_refused, false},
        {FetchFailure::broken_read, true},
        {FetchFailure::body_too_large, false},
        {FetchFailure::batch_too_large, false},
        {FetchFailure::server_unavailable, true},
        {FetchFailure::other, false},
    };
    // The failure is printed as its integer value, since FetchFailure has no printer here.
    for (const auto& [failure, passing] : failures) {
        EXPECT_EQ(is_passing_failure(failure), passing) << static_cast<int>(failure);
    }
    // Every status from 100 to 599 is checked, so a newly passing status must be added to this
    // condition as well.
    for (int status = 100; status < 600; ++status) {
        const bool passing =
            status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
        EXPECT_EQ(detail::is_passing_status(status), passing) << status;
    }
}

// The redirect and the 503 behind it make one attempt. The retry decision looks at /page's status,
// not at the 302.
TEST(Retry, AStatusAfterARedirectIsTheOneLookedAt) {
    LocalHttpServer server;
    // /moved always answers with a 302 to /page.
    server.set_response("/moved", redirect_response(302, "/page"));
    // /page first says "not now", then gives the page.
    server.set_answers("/page", {not_now(503), whole(kPageResponse)});

    // The expected two attempts show that following the redirect is part of an attempt, not an
    // attempt of its own.
    const FetchResult result = fetch_page(server.url("/moved"), quick_retries());

    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
    EXPECT_EQ(result.body.view(), kPage);
    EXPECT_EQ(result.attempts, 2);
}

// ---------------------------------------------------------------------------
// The waits

TEST(RetryAfterWait, ReadsSecondsAndTheThreeDateForms) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const auto wall = std::chrono::system_clock::from_time_t(784111777);
    // Wraps a wait in the optional that retry_after_wait returns, so EXPECT_EQ compares like with
    // like.
    const auto in = [](std::chrono::milliseconds wait) {
        return std::optional<std::chrono::milliseconds>(wait);
    };

    // Whole seconds. 120 becomes 120 s, with no date parsing involved.
    EXPECT_EQ(detail::retry_after_wait("120", wall), in(120s));
    // Spaces and tabs around the number are accepted.
    EXPECT_EQ(detail::retry_after_wait(" 3\t", wall), in(3s));
    EXPECT_EQ(detail::retry_after_wait("0", wall), in(0s));
    // The IMF date form. 08:49:47 minus the wall time of 08:49:37 gives 10 s.
    EXPECT_EQ(detail::retry_after_wait("Sun, 06 Nov 1994 08:49:47 GMT", wall), in(10s));
    // The obsolete form, with a full weekday and a two-digit year, reaches the same 10 s.
    EXPECT_EQ(detail::retry_after_wait("Sunday, 06-Nov-94 08:49:47 GMT", wall), in(10s));
    // The asctime form, where the day is padded with a space, gives 10 s too.
    EXPECT_EQ(detail::retry_after_wait("Sun Nov  6 08:49:47 1994", wall), in(10s));
    // Counted from the moment the answer came, within its second.
    EXPECT_EQ(detail::retry_after_wait("Sun, 06 Nov 1994 08:49:47 GMT", wall + 250ms), in(9750ms));
    // A date gone by: at once. A wait beyond a day: a day.
    EXPECT_EQ(detail::retry_after_wait("Sun, 06 Nov 1994 08:00:00 GMT", wall), in(0s));
    // A number beyond any integer is clamped to a day, not rejected.
    EXPECT_EQ(detail::retry_after_wait("99999999999999999999999", wall), in(24h));
    // 86401 is one second over a day, so it is clamped to 86400 s.
    EXPECT_EQ(detail::retry_after_wait("86401", wall), in(24h));
    // A date a century ahead is clamped to the same day.
    EXPECT_EQ(detail::retry_after_wait("Sun, 06 Nov 2094 08:49:37 GMT", wall), in(24h));
    // Beyond what a clock of nanoseconds can count (the year 2262).
    EXPECT_EQ(detail::retry_after_wait("Sat, 01 Jan 2263 00:00:00 GMT", wall), in(24h));
    // Far beyond the nanosecond range, still a day rather than an overflow.
    EXPECT_EQ(detail::retry_after_wait("Fri, 01 Jan 2500 00:00:00 GMT", wall), in(24h));
    // The latest date the format can write is clamped to a day as well.
    EXPECT_EQ(detail::retry_after_wait("Fri, 31 Dec 9999 23:59:59 GMT", wall), in(24h));
    // Not a time: the server named no wait.
    EXPECT_EQ(detail::retry_after_wait("", wall), std::nullopt);
    // Text that is neither a number nor a date gives nullopt, the same as the empty value.
    EXPECT_EQ(detail::retry_after_wait("soon", wall), std::nullopt);
}

// The decision alone: what an attempt came to, which attempt it was and the
// time left give the wait before the next one, or none.
struct RetryDecisionCase {
    const char* name;
    // The failure, the HTTP status, and the wait the server named, if any. The server's wait
    // counts only when the failure is server_unavailable (AServerWaitOnlyCountsForNotNow).
    detail::AttemptOutcome outcome;
    // The number of the attempt that just failed, from 1. With two retries, attempt 3 is the last
    // one (RetriesUsedUp).
    int attempt;
    // Time left in the page's limit. A wait must be strictly shorter: 2999 ms of 3000 ms passes,
    // 3000 ms does not.
    std::chrono::milliseconds time_left;
    // {retries, retry_pause, least_busy_pause}, in that order, as kQuickPauses and
    // ShortPauseWithoutRetryAfterOn429WaitsASecond show.
    detail::RetryPolicy policy;
    // From 0 to 1, it adds up to a fifth of the growing pause. 1.0 on 2000 ms gives 2400 ms, and
    // 0.5 on 1000 ms gives 1100 ms. It does not touch a wait the server named
    // (ServerNamesItsWait).
    double jitter;
    detail::NextAttempt next;
};

// Prints the case name in gtest messages.
void PrintTo(const RetryDecisionCase& c, std::ostream* os) {
    *os << c.name;
}

// The next attempt follows after `wait`.
detail::NextAttempt after(std::chrono::milliseconds wait) {
    // A wait that follows from the fetcher's own rules, so server_wait_too_long is false.
    return detail::NextAttempt{wait, false};
}
// No attempt follows.
const detail::NextAttempt kNoneFollows{std::nullopt, false};
// No attempt follows, since the server asked for more time than is left.
const detail::NextAttempt kServerWaitTooLong{std::nullopt, true};

// Renders a NextAttempt for failure messages, e.g. "after 2000 ms" or "none, the server's wait too
// long".
std::string shown(const detail::NextAttempt& next) {
    return (next.wait ? "after " + std::to_string(next.wait->count()) + " ms" : std::string("none")) +
           (next.server_wait_too_long ? ", the server's wait too long" : "");
}

// An empty fixture for the RetryDecisionCase parameter.
class RetryDecision : public ::testing::TestWithParam<RetryDecisionCase> {};

TEST_P(RetryDecision, GivesTheWaitOrGivesUp) {
    const RetryDecisionCase& c = GetParam();
    // retry_wait takes no clock and draws no random number, since jitter is passed in, so every
    // expected wait can be exact.
    const detail::NextAttempt next =
        detail::retry_wait(c.outcome, c.attempt, c.time_left, c.policy, c.jitter);
    EXPECT_EQ(next, c.next) << shown(next) << " instead of " << shown(c.next);
}

// Two retries, a 1 s base pause, and a 1 s floor after 429 or 503.
constexpr detail::RetryPolicy kTwoRetries{2, 1000ms, 1000ms};
// Pauses of milliseconds, as the tests against a server shorten them.
constexpr detail::RetryPolicy kQuickPauses{2, 10ms, 10ms};
// Five minutes, well above every wait in these cases except those meant to reach the limit.
constexpr std::chrono::milliseconds kMinutes = 5min;

// PauseBeyondTheLimit: attempt 2 gives 2000 ms against 1500 ms left, so none follows.
// TheLeastPauseReachingTheLimit: "0" on 429 is raised to the 1000 ms floor, beyond 800 ms left,
// yet this yields kNoneFollows, not kServerWaitTooLong, because the floor is the fetcher's own.
// PauseCappedAtADay: attempt 30 would be 1000 ms × 2^29, far beyond a day, so it is cut to 24 h.
// ALongWaitAfterTheLastRetryIsNotWhyItEnds: running out of retries is reported before a too-long
// server wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryDecision,
    ::testing::Values(
        RetryDecisionCase{"BrokenFirstAttempt",
                          {FetchFailure::broken_read, 0, {}},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"PauseDoublesEachAttempt",
                          {FetchFailure::connection_refused, 0, {}},
                          2,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(2000ms)},
        RetryDecisionCase{"JitterAddsUpToAFifth",
                          {FetchFailure::timed_out, 0, {}},
                          2,
                          kMinutes,
                          kTwoRetries,
                          1.0,
                          after(2400ms)},
        RetryDecisionCase{
            "JitterHalfway", {FetchFailure::no_answer, 0, {}}, 1, kMinutes, kTwoRetries, 0.5, after(1100ms)},
        RetryDecisionCase{
            "RetriesUsedUp", {FetchFailure::broken_read, 0, {}}, 3, kMinutes, kTwoRetries, 0.0, kNoneFollows},
        RetryDecisionCase{"RetriesOff",
                          {FetchFailure::broken_read, 0, {}},
                          1,
                          kMinutes,
                          {0, 1000ms, 1000ms},
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"NegativeRetriesCountAsNone",
                          {FetchFailure::broken_read, 0, {}},
                          1,
                          kMinutes,
                          {-3, 1000ms, 1000ms},
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"NotFoundIsNotPassing",
                          {FetchFailure::none, 404, {}},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"HostNotFoundIsNotPassing",
                          {FetchFailure::host_not_found, 0, {}},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"TooLargeIsNotPassing",
                          {FetchFailure::body_too_large, 200, {}},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"ServerNamesItsWait",
                          {FetchFailure::server_unavailable, 503, 7000ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          1.0,
                          after(7000ms)},
        // After 429 or 503, never at once, whatever Retry-After says.
        RetryDecisionCase{"ServerWaitGoneByOn429StillWaitsASecond",
                          {FetchFailure::server_unavailable, 429, -20ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"RetryAfterZeroOn429WaitsASecond",
                          {FetchFailure::server_unavailable, 429, 0ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"RetryAfterZeroOn503WaitsASecond",
                          {FetchFailure::server_unavailable, 503, 0ms},
                          3,
                          kMinutes,
                          {5, 1000ms, 1000ms},
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"ShortRetryAfterOn503WaitsASecond",
                          {FetchFailure::server_unavailable, 503, 300ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"ShortPauseWithoutRetryAfterOn429WaitsASecond",
                          {FetchFailure::server_unavailable, 429, {}},
                          1,
                          kMinutes,
                          {2, 10ms, 1000ms},
                          1.0,
                          after(1000ms)},
        RetryDecisionCase{"TheLeastPauseIsTheQuickPolicys",
                          {FetchFailure::server_unavailable, 429, 0ms},
                          1,
                          kMinutes,
                          kQuickPauses,
                          0.0,
                          after(10ms)},
        // The other "not now" statuses are waited for as they ask.
        RetryDecisionCase{"RetryAfterZeroOn500IsAsked",
                          {FetchFailure::server_unavailable, 500, 0ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(0ms)},
        RetryDecisionCase{"ServerWithoutAWaitGetsThePause",
                          {FetchFailure::server_unavailable, 502, {}},
                          2,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(2000ms)},
        RetryDecisionCase{"AServerWaitOnlyCountsForNotNow",
                          {FetchFailure::broken_read, 200, 9000ms},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        RetryDecisionCase{"AServerWaitBeyondTheLimitOnlyCountsForNotNow",
                          {FetchFailure::broken_read, 200, 24h},
                          1,
                          kMinutes,
                          kTwoRetries,
                          0.0,
                          after(1000ms)},
        // A server that asks for more than the time left is not asked again,
        // and the result says why.
        RetryDecisionCase{"WaitReachingTheLimit",
                          {FetchFailure::server_unavailable, 503, 3000ms},
                          1,
                          3000ms,
                          kTwoRetries,
                          0.0,
                          kServerWaitTooLong},
        RetryDecisionCase{"WaitJustWithinTheLimit",
                          {FetchFailure::server_unavailable, 503, 2999ms},
                          1,
                          3000ms,
                          kTwoRetries,
                          0.0,
                          after(2999ms)},
        RetryDecisionCase{"AnHourWithTwoMinutesLeft",
                          {FetchFailure::server_unavailable, 429, 1h},
                          1,
                          2min,
                          kTwoRetries,
                          0.0,
                          kServerWaitTooLong},
        RetryDecisionCase{"ADayOn500WithTwoMinutesLeft",
                          {FetchFailure::server_unavailable, 500, 24h},
                          2,
                          2min,
                          kTwoRetries,
                          0.0,
                          kServerWaitTooLong},
        RetryDecisionCase{"ALongWaitAfterTheLastRetryIsNotWhyItEnds",
                          {FetchFailure::server_unavailable, 503, 1h},
                          3,
                          2min,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"ALongWaitWithRetriesOff",
                          {FetchFailure::server_unavailable, 503, 1h},
                          1,
                          2min,
                          {0, 1000ms, 1000ms},
                          0.0,
                          kNoneFollows},
        // A page without time left is not the server's doing.
        RetryDecisionCase{"NoTimeLeft",
                          {FetchFailure::server_unavailable, 503, 0ms},
                          1,
                          0ms,
                          kQuickPauses,
                          0.0,
                          kNoneFollows},
        // Our own least pause reaching the limit is no wait of the server's.
        RetryDecisionCase{"TheLeastPauseReachingTheLimit",
                          {FetchFailure::server_unavailable, 429, 0ms},
                          1,
                          800ms,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"PauseBeyondTheLimit",
                          {FetchFailure::timed_out, 0, {}},
                          2,
                          1500ms,
                          kTwoRetries,
                          0.0,
                          kNoneFollows},
        RetryDecisionCase{"PauseCappedAtADay",
                          {FetchFailure::timed_out, 0, {}},
                          30,
                          48h,
                          {40, 1000ms, 1000ms},
                          0.0,
                          after(24h)}),
    [](const ::testing::TestParamInfo<RetryDecisionCase>& case_info) {
        // Names each instance after its case, so failures show as
        // Cases/RetryDecision.RetriesUsedUp.
        return std::string(case_info.param.name);
    });

// What a Retry-After value leads to, from the header to the decision, a
// minute into a page's two minutes: a date however far away is a day at most
// (no clock of nanoseconds overflows, up to the year 9999), and a wait
// beyond the time left means no retry, for a reason of its own.
struct RetryAfterCase {
    const char* name;
    // The raw header value, parsed by retry_after_wait inside the test.
    const char* value;
    // 429 and 503 get the one-second floor. 500 waits as asked.
    int status;
    // What retry_wait must return with attempt 1, a minute left, kTwoRetries and no jitter.
    detail::NextAttempt next;
};

// Prints the case name in gtest messages.
void PrintTo(const RetryAfterCase& c, std::ostream* os) {
    *os << c.name;
}

// An empty fixture for the RetryAfterCase parameter.
class RetryAfterDecision : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterDecision, GivesTheWaitOrGivesUp) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const auto wall = std::chrono::system_clock::from_time_t(784111777);
    // The outcome is built from the parsed header, so the parse and the decision are checked
    // together, from text to NextAttempt.
    const detail::AttemptOutcome outcome{FetchFailure::server_unavailable, GetParam().status,
                                         detail::retry_after_wait(GetParam().value, wall)};
    // One minute left. A wait of 60 s reaches it and gives up, while 59 s is waited.
    const detail::NextAttempt next = detail::retry_wait(outcome, 1, 1min, kTwoRetries, 0.0);
    EXPECT_EQ(next, GetParam().next) << shown(next) << " instead of " << shown(GetParam().next);
}

// "Zero", "ADateGoneBy", "ADateLongGoneBy" and "NotATime" all come out at one second. The first
// three name a wait of zero, which the 429/503 floor raises. "soon" names none, so the 1000 ms
// base pause applies, also one second. Every far date is clamped to a day and then exceeds the
// minute left.
INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterDecision,
    ::testing::Values(
        RetryAfterCase{"InTheYear2263", "Sat, 01 Jan 2263 00:00:00 GMT", 503, kServerWaitTooLong},
        RetryAfterCase{"InTheYear2500", "Fri, 01 Jan 2500 00:00:00 GMT", 429, kServerWaitTooLong},
        RetryAfterCase{"InTheYear9999", "Fri, 31 Dec 9999 23:59:59 GMT", 503, kServerWaitTooLong},
        RetryAfterCase{"InTheYear9999AsAsctime", "Fri Dec 31 23:59:59 9999", 500, kServerWaitTooLong},
        RetryAfterCase{"MoreSecondsThanAnyClockHolds", "99999999999999999999999", 429, kServerWaitTooLong},
        RetryAfterCase{"AnHour", "3600", 503, kServerWaitTooLong},
        RetryAfterCase{"TheMinuteLeft", "60", 503, kServerWaitTooLong},
        RetryAfterCase{"WithinTheMinute", "59", 503, after(59s)},
        RetryAfterCase{"TenSecondsAsADate", "Sun, 06 Nov 1994 08:49:47 GMT", 429, after(10s)},
        RetryAfterCase{"Zero", "0", 429, after(1s)},
        RetryAfterCase{"ADateGoneBy", "Sun, 06 Nov 1994 08:00:00 GMT", 503, after(1s)},
        RetryAfterCase{"ADateLongGoneBy", "Thu, 01 Jan 1970 00:00:00 GMT", 429, after(1s)},
        RetryAfterCase{"NotATime", "soon", 503, after(1s)}),
    [](const ::testing::TestParamInfo<RetryAfterCase>& case_info) {
        // Names each instance after its case.
        return std::string(case_info.param.name);
    });

// The waits a batch of one announced, then a cancellation from the first
// wait longer than `cancel_after`, so that the test need not sit them out.
struct Waits {
    // Every RetryWait the waiting notice received, in order.
    std::vector<RetryWait> seen;
    // The attempt numbers passed to the retrying notice, e.g. {2, 3, 4} for three retries.
    std::vector<int> retried;
};

// Runs fetch_page on this thread, so the lambdas' references to the locals below stay valid for
// the whole fetch.
Waits waits_of(const std::string& url, const FetchOptions& options, std::chrono::milliseconds cancel_after,
               FetchResult* result = nullptr) {
    Waits waits;
    // Cancelling from inside the notice stops the announced wait before the next request, so a
    // test with cancel_after of 0 ms ends after one wait.
    FetchCancellation cancellation;
    RetryNotices notices;
    // Called when a wait is announced, before it is waited out, which is what lets the cancel
    // below cut it short.
    notices.waiting = [&](const RetryWait& wait) {
        waits.seen.push_back(wait);
        // Strictly greater, so cancel_after of 0 ms cancels on any positive pause, while 10 s
        // never cancels the short pauses tested here.
        if (wait.pause > cancel_after) {
            cancellation.cancel();
        }
    };
    // Receives the number of the attempt about to start, so the first retry reports 2.
    notices.retrying = [&](int attempt) {
        waits.retried.push_back(attempt);
    };
    FetchResult fetched = fetch_page(url, options, &cancellation, notices);
    // The result is optional. Callers that check only the waits pass nullptr.
    if (result) {
        *result = std::move(fetched);
    }
    return waits;
}

// One route names its wait in seconds, the other as a date a minute ahead.
TEST(RetryWaits, FollowRetryAfterInSecondsOrAsADate) {
    LocalHttpServer server;
    server.set_route("/seconds", not_now(503, "busy", "7"));
    char date[64];
    // time() counts whole seconds, so the date may lie up to a second less than 60 s ahead. Hence
    // the lower bound of 58 s below.
    const std::time_t in_a_minute = std::time(nullptr) + 60;
    std::tm gmt{};
    // gmtime_r gives UTC fields, which the GMT date form needs.
    gmtime_r(&in_a_minute, &gmt);
    // Writes the IMF date form, e.g. "Sun, 06 Nov 1994 08:49:47 GMT" in shape.
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
    server.set_route("/date", not_now(429, "busy", date));

    // A cancel_after of 0 ms cancels on the first wait, so neither fetch sits out 7 s or a minute.
    const Waits seconds = waits_of(server.url("/seconds"), quick_retries(), 0ms);
    const Waits dated = waits_of(server.url("/date"), quick_retries(), 0ms);

    ASSERT_EQ(seconds.seen.size(), 1u);
    EXPECT_EQ(seconds.seen[0].attempt, 1);
    EXPECT_EQ(seconds.seen[0].failure, FetchFailure::server_unavailable);
    EXPECT_EQ(seconds.seen[0].status, 503);
    // The announced pause can fall somewhat under the 7 s asked, but not by as much as a second.
    EXPECT_GT(seconds.seen[0].pause, 6000ms);
    EXPECT_LE(seconds.seen[0].pause, 7000ms);
    ASSERT_EQ(dated.seen.size(), 1u);
    EXPECT_EQ(dated.seen[0].status, 429);
    EXPECT_GT(dated.seen[0].pause, 58s);
    EXPECT_LE(dated.seen[0].pause, 60s);
    // Cancelled in the wait: no second request.
    EXPECT_EQ(server.request_count(), 2u);
}

TEST(RetryWaits, WithoutRetryAfterTheyDoubleWithALittleJitter) {
    LocalHttpServer server;
    server.set_route("/dropped", cut(kPageResponse, 0));
    server.set_route("/busy", not_now(502));  // a "not now" without Retry-After waits the same way
    FetchOptions options;
    // With a 40 ms base, the waits are 40, 80 and 160 ms, plus at most a fifth each.
    options.retry_pause = 40ms;
    // Three retries give three waits and four attempts for each route.
    options.retries = 3;

    for (const char* target : {"/dropped", "/busy"}) {
        FetchResult result;
        // A cancel_after of 10 s cancels none of these short waits, so all four attempts run.
        const Waits waits = waits_of(server.url(target), options, 10s, &result);
        ASSERT_EQ(waits.seen.size(), 3u) << target;
        for (std::size_t i = 0; i < waits.seen.size(); ++i) {
            // 40 × 2^i for i = 0, 1, 2.
            const auto base = options.retry_pause * (1 << i);
            EXPECT_EQ(waits.seen[i].attempt, static_cast<int>(i + 1)) << target;
            // A millisecond under the base is tolerated.
            EXPECT_GE(waits.seen[i].pause, base - 1ms) << target << " " << i;
            // The base plus the most jitter can add: 48, 96 and 192 ms.
            EXPECT_LE(waits.seen[i].pause, base + base / 5) << target << " " << i;
        }
        // The retrying notice numbers the attempts after the first: 2, 3, 4.
        EXPECT_EQ(waits.retried, (std::vector<int>{2, 3, 4})) << target;
        EXPECT_EQ(result.attempts, 4) << target;
    }
    // Four attempts for each of the two routes.
    EXPECT_EQ(server.request_count(), 8u);
}

TEST(RetryWaits, NoneReachesThePagesTimeLimit) {
    LocalHttpServer server;
    // The server asks for more time than the page has left: not waited for.
    server.set_route("/later", not_now(503, "busy", "3600"));
    // The second wait (at least 600 ms) would reach the limit of 500 ms.
    server.set_route("/dropped", cut(kPageResponse, 0));
    FetchOptions options;
    // Half a second for all attempts of a page together.
    options.time_limit = 500ms;
    // The first pause, 300 to 360 ms, fits. The second, 600 to 720 ms, would reach the limit.
    options.retry_pause = 300ms;

    // 3600 s asked with under 500 ms left, so the page is not asked again and server_wait_too_long
    // is set.
    const FetchResult later = fetch_page(server.url("/later"), options);
    const FetchResult dropped = fetch_page(server.url("/dropped"), options);

    EXPECT_EQ(later.failure, FetchFailure::server_unavailable);
    EXPECT_EQ(later.attempts, 1);
    EXPECT_TRUE(later.server_wait_too_long);
    EXPECT_EQ(dropped.failure, FetchFailure::broken_read);
    // The third attempt is not started because its pause reaches the limit. That is the fetcher's
    // own pause, so server_wait_too_long stays false.
    EXPECT_EQ(dropped.attempts, 2);
    EXPECT_FALSE(dropped.server_wait_too_long);
    // One request for /later and two for /dropped.
    EXPECT_EQ(server.request_count(), 3u);
}

// A server that asks for a wait beyond the page's time limit, however far
// away: asked once, and the result says why it was not asked again.
class FarRetryAfter : public ::testing::TestWithParam<const char*> {};

TEST_P(FarRetryAfter, IsOneAttemptThatSaysTheServerAskedTooMuch) {
    LocalHttpServer server;
    // The page behind the "not now" is never reached, since the retry is never made.
    server.set_answers("/page", {not_now(429, "come back later", GetParam()), whole(kPageResponse)});
    FetchOptions options = quick_retries();
    // Two minutes. "120" is exactly that, and a wait equal to the time left already counts as too
    // long.
    options.time_limit = 2min;

    const FetchResult result = fetch_page(server.url("/page"), options);

    EXPECT_EQ(result.failure, FetchFailure::server_unavailable);
    EXPECT_EQ(result.status, 429);
    EXPECT_EQ(result.body.view(), "come back later");
    EXPECT_EQ(result.attempts, 1);
    // Set because the server's own wait reached the limit, not because the retries ran out.
    EXPECT_TRUE(result.server_wait_too_long);
    EXPECT_EQ(server.request_count(), 1u);
}

// Covers dates beyond any nanosecond clock, an oversized number, and waits that only reach the
// limit.
INSTANTIATE_TEST_SUITE_P(Values, FarRetryAfter,
                         ::testing::Values("Sat, 01 Jan 2263 00:00:00 GMT", "Fri, 01 Jan 2500 00:00:00 GMT",
                                           "Fri, 31 Dec 9999 23:59:59 GMT", "Fri Dec 31 23:59:59 9999",
                                           "99999999999999999999", "3600", "120"));

// After 429 or 503 the fetcher waits at least a second, whatever Retry-After
// says; the wait it announces is looked at and cut short, not sat out.
struct BusyPauseCase {
    const char* name;
    // 429 or 503, the statuses that get the least pause.
    int status;
    const char* retry_after;  // empty: none
};

void PrintTo(const BusyPauseCase& c, std::ostream* os) {
    *os << c.name;
}

class BusyPause : public ::testing::TestWithParam<BusyPauseCase> {};

// least_busy_pause is left at its default. The bounds below require the announced wait to fall
// between 500 ms and 1 s.
TEST_P(BusyPause, IsASecondAtLeast) {
    LocalHttpServer server;
    server.set_route("/busy", not_now(GetParam().status, "busy", GetParam().retry_after));
    FetchOptions options;
    options.retry_pause = 10ms;  // the server's status alone holds the fetcher back

    FetchResult result;
    // A cancel_after of 0 ms cancels on the first wait, so the second request never happens.
    const Waits waits = waits_of(server.url("/busy"), options, 0ms, &result);

    ASSERT_EQ(waits.seen.size(), 1u);
    EXPECT_EQ(waits.seen[0].status, GetParam().status);
    // Even "0" or a date long past yields more than half a second, never an immediate retry.
    EXPECT_GT(waits.seen[0].pause, 500ms);
    EXPECT_LE(waits.seen[0].pause, 1000ms);
    EXPECT_FALSE(result.server_wait_too_long);
    // Cancelled in the wait: never asked again at once.
    EXPECT_EQ(server.request_count(), 1u);
}

// ADateGoneBy uses the same 1994 instant as the other tests, long past on any real clock.
INSTANTIATE_TEST_SUITE_P(Cases, BusyPause,
                         ::testing::Values(BusyPauseCase{"TooManyRequestsRetryAfterZero", 429, "0"},
                                           BusyPauseCase{"ServiceUnavailableRetryAfterZero", 503, "0"},
                                           BusyPauseCase{"ADateGoneBy", 429, "Sun, 06 Nov 1994 08:49:37 GMT"},
                                           BusyPauseCase{"NoRetryAfter", 503, ""}),
                         [](const ::testing::TestParamInfo<BusyPauseCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(RetryWaits, TheTimeLimitCoversEveryAttempt) {
    LocalHttpServer server;
    // The first attempt is cut; the second trickles past what is left.
    Route trickle = whole(http_response(200, std::string(100'000, 't')));
    // Ten bytes at a time, every 50 ms. 100,000 bytes would take 500 s, so the second attempt can
    // only end at the limit.
    trickle.piece = 10;
    trickle.interval = 50ms;
    server.set_answers("/page", {cut(kPageResponse, 0), trickle});
    FetchOptions options;
    // One second for both attempts and the pause between them.
    options.time_limit = 1s;
    options.retry_pause = 700ms;  // the retry begins after 700 to 840 ms

    const Clock::time_point began = Clock::now();
    const FetchResult result = fetch_page(server.url("/page"), options);
    const auto took = Clock::now() - began;

    // time_limit, not broken_read: the second attempt ran out of the page's time rather than being
    // cut.
    EXPECT_EQ(result.failure, FetchFailure::time_limit) << result.detail;
    EXPECT_EQ(result.attempts, 2);
    // What was left of the page's second, not a fresh one for the retry
    // (which would end after 1.7 s at the earliest).
    EXPECT_LT(took, 1400ms);
}

// The 60 s Retry-After must be a wait the default options accept, or no notice comes and the loop
// below never ends.
TEST(RetryWaits, CancellingDuringAWaitEndsTheFetchAtOnce) {
    LocalHttpServer server;
    server.set_route("/busy", not_now(503, "busy", "60"));
    FetchCancellation cancellation;
    // Atomic because the fetching thread sets it while this thread polls it.
    std::atomic<bool> waiting{false};
    RetryNotices notices;
    notices.waiting = [&](const RetryWait&) {
        waiting = true;
    };
    FetchResult result;
    Clock::time_point ended;
    // The fetch runs on its own thread so that this one can cancel it while it waits.
    std::thread fetching([&] {
        result = fetch_page(server.url("/busy"), FetchOptions{}, &cancellation, notices);
        ended = Clock::now();
    });
    // Polls until the wait has been announced, so the cancel lands inside it.
    while (!waiting) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(100ms);  // well inside the wait
    const Clock::time_point cancelled = Clock::now();
    // Cancels from a thread other than the one that is waiting.
    cancellation.cancel();
    // Joining first makes result and ended safe to read here.
    fetching.join();

    // Not a minute later: the wait itself was cut short.
    EXPECT_LT(ended - cancelled, 2s);
    // The cancelled fetch is expected to return no body, not the "busy" of the 503.
    EXPECT_EQ(result.body.view(), "");
    // Only the first request was made. The cancel came before any retry.
    EXPECT_EQ(server.request_count(), 1u);
}

// ---------------------------------------------------------------------------
// What an attempt that is tried again leaves

TEST(RetryKeeps, TheAttemptThatGotFurthest) {
    LocalHttpServer server;
    // A page long enough to cut at 200 and 600 bytes of its body.
    const std::string long_page = std::string(1000, 'p');
    const std::string response = http_response(200, long_page);
    // The length of the response head, so head + 600 cuts 600 bytes into the body.
    const std::size_t head = response.size() - long_page.size();
    // The retry gets less than the first attempt, so the 600-byte body is kept.
    server.set_answers("/shorter", {cut(response, head + 600), cut(response, head + 200)});
    server.set_answers("/whole", {cut(response, head + 600), whole(response)});
    // The 503 body is 800 bytes, longer than 600, but it is not the page and must not replace it.
    server.set_answers("/busy", {cut(response, head + 600), not_now(503, std::string(800, 'b'))});
    FetchOptions options = quick_retries();
    // One retry, so each page gets two attempts.
    options.retries = 1;

    const FetchResult shorter = fetch_page(server.url("/shorter"), options);
    const FetchResult whole_page = fetch_page(server.url("/whole"), options);
    const FetchResult busy = fetch_page(server.url("/busy"), options);

    EXPECT_EQ(shorter.failure, FetchFailure::broken_read);
    // The first attempt's 600 bytes win over the second attempt's 200.
    EXPECT_EQ(shorter.body.view(), long_page.substr(0, 600));
    EXPECT_EQ(shorter.attempts, 2);
    EXPECT_EQ(whole_page.failure, FetchFailure::none);
    EXPECT_EQ(whole_page.body.view(), long_page);
    // The body of a "not now" answer is not more of the page.
    EXPECT_EQ(busy.failure, FetchFailure::broken_read);
    EXPECT_EQ(busy.body.view(), long_page.substr(0, 600));
    EXPECT_EQ(busy.attempts, 2);
}

TEST(RetryKeeps, NothingWhenTheCallerHasWhatItNeeds) {
    LocalHttpServer server;
    // "wanted" sits early, followed by a long tail that the cuts below never reach.
    const std::string page = "<p>head</p><a href=\"wanted\">" + std::string(1000, 'x');
    const std::string response = http_response(200, page);
    // Cut ten bytes past the start of "wanted", so the word arrives whole.
    server.set_route("/has", cut(response, response.find("wanted") + 10));
    // Cut five bytes before "wanted", so it never arrives.
    server.set_route("/lacks", cut(response, response.find("wanted") - 5));
    FetchOptions options = quick_retries();
    // Given the failed result. Returning true ends the fetch with that result instead of retrying.
    options.good_enough = [](const FetchResult& failed) {
        return failed.body.view().find("wanted") != std::string_view::npos;
    };

    const FetchResult has = fetch_page(server.url("/has"), options);
    const FetchResult lacks = fetch_page(server.url("/lacks"), options);

    EXPECT_EQ(has.failure, FetchFailure::broken_read);
    // good_enough held on the first attempt, so there was no retry.
    EXPECT_EQ(has.attempts, 1);
    EXPECT_NE(has.body.view().find("wanted"), std::string_view::npos);
    EXPECT_EQ(lacks.failure, FetchFailure::broken_read);
    // Three attempts: the default retries allowed two here, since quick_retries leaves retries
    // unset.
    EXPECT_EQ(lacks.attempts, 3);
    const std::vector<ReceivedRequest> requests = server.requests();
    // One request for /has plus three for /lacks.
    EXPECT_EQ(requests.size(), 4u);
}

// ---------------------------------------------------------------------------
// A batch while pages wait

// The callbacks of a batch as one line of events each.
struct Events {
    // add takes this mutex, so callbacks arriving from more than one thread append their lines one
    // at a time.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Indexed by page. finished writes only its own element.
    std::vector<std::string> bodies;

    BatchCallbacks callbacks(std::size_t count) {
        // Sized before the batch starts. "(none)" marks a page whose finished callback never came.
        bodies.assign(count, "(none)");
        BatchCallbacks callbacks;
        // Each callback records one line, such as "started 2" or "retrying 0 2", for the ordering
        // checks.
        callbacks.started = [this](std::size_t index) {
            add("started " + std::to_string(index));
        };
        callbacks.waiting = [this](std::size_t index, const RetryWait&) {
            add("waiting " + std::to_string(index));
        };
        callbacks.retrying = [this](std::size_t index, int attempt) {
            add("retrying " + std::to_string(index) + " " + std::to_string(attempt));
        };
        // The body is copied out because result is consumed here.
        callbacks.finished = [this](std::size_t index, FetchResult result) {
            add("finished " + std::to_string(index));
            bodies[index] = std::string(result.body.view());
        };
        return callbacks;
    }
    void add(std::string line) {
        const std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    // Gives the position of the first matching line, or -1 if it is absent. It is read after
    // fetch_batch returns.
    std::ptrdiff_t at(const std::string& line) const {
        const auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end() ? -1 : found - lines.begin();
    }
};

// A 200 answer sent after delay, which keeps a connection busy while other pages wait or retry.
Route slow(std::string body, std::chrono::milliseconds delay) {
    Route route = whole(http_response(200, body));
    route.delay = delay;
    return route;
}

TEST(BatchRetry, AWaitingPageHoldsNoConnectionAndItsRetryGoesBeforeNewPages) {
    LocalHttpServer server;
    // Page 0 says "not now" first, so it must wait and then retry.
    server.set_answers("/page/0", {not_now(503), whole(http_response(200, "page 0"))});
    std::vector<std::string> urls = {server.url("/page/0")};
    for (int i = 1; i < 5; ++i) {
        const std::string target = "/page/" + std::to_string(i);
        // Pages 1 to 4 each answer after 150 ms, long enough for page 0's 50 ms wait to end while
        // they are still open.
        server.set_route(target, slow("page " + std::to_string(i), 150ms));
        urls.push_back(server.url(target));
    }
    BatchOptions options;
    // Two connections at most, so the order in which pages start is visible.
    options.max_parallel = 2;
    // Short pauses, so page 0's wait ends while page 2 is still being served.
    options.fetch.retry_pause = 50ms;
    options.fetch.least_busy_pause = 50ms;
    Events events;

    // Returns after every page has finished, so the events and bodies are complete below.
    fetch_batch(urls, options, events.callbacks(urls.size()));

    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(events.bodies[i], "page " + std::to_string(i)) << i;
    }
    // While page 0 waited, page 2 took its place; once its wait was over,
    // page 0 went again before page 3.
    EXPECT_LT(events.at("waiting 0"), events.at("started 2"));
    EXPECT_LT(events.at("started 2"), events.at("retrying 0 2"));
    EXPECT_LT(events.at("retrying 0 2"), events.at("started 3"));
    // The waiting page held no connection, so no more than two were ever open.
    EXPECT_EQ(server.max_open_connections(), 2u);
    // Five pages plus page 0's single retry.
    EXPECT_EQ(server.request_count(), 6u);
}

TEST(BatchRetry, GivesTheResultsOfFetchPage) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (const RetryCase& c : retry_cases()) {
        // The batch uses quick_retries() with retries unset, so only the cases written for two
        // retries are expected to match.
        if (c.retries != 2) {
            continue;
        }
        // A path per case, so each case keeps its own answers and repeat rule.
        server.set_answers(std::string("/batch/") + c.name, c.answers);
        urls.push_back(server.url(std::string("/batch/") + c.name));
    }
    BatchOptions options;
    options.fetch = quick_retries();
    std::vector<FetchResult> results(urls.size());
    BatchCallbacks callbacks;
    // Each result lands in its own slot, whatever order the pages finish in.
    callbacks.finished = [&](std::size_t index, FetchResult result) {
        results[index] = std::move(result);
    };

    fetch_batch(urls, options, callbacks);

    // Walks the filtered cases in the same order that built urls, so results[index] belongs to c.
    std::size_t index = 0;
    for (const RetryCase& c : retry_cases()) {
        if (c.retries != 2) {
            continue;
        }
        EXPECT_EQ(results[index].failure, c.failure) << c.name;
        EXPECT_EQ(results[index].body.view(), c.body) << c.name;
        EXPECT_EQ(results[index].attempts, static_cast<int>(c.requests)) << c.name;
        ++index;
    }
    // No more than six connections were open at once, even with every page retrying.
    EXPECT_LE(server.max_open_connections(), 6u);
}

TEST(BatchRetry, ResultsHeldByTheCallerStopNewPagesUntilTheFirstArrives) {
    LocalHttpServer server;
    Route first = whole(http_response(200, "first"));
    // Page 0 is held open until open_gate("first") releases it.
    first.gate = "first";
    server.set_route("/page/0", first);
    std::vector<std::string> urls = {server.url("/page/0")};
    for (int i = 1; i < 8; ++i) {
        const std::string target = "/page/" + std::to_string(i);
        server.set_response(target, http_response(200, target));
        urls.push_back(server.url(target));
    }
    // A budget of 1,000 bytes, 500 a transfer; each result held takes 400.
    BatchOptions options;
    options.max_parallel = 2;
    options.max_bytes_held = 1000;
    // Atomic because the batch reads it through results_held while finished writes it.
    std::atomic<std::size_t> held{0};
    // The batch asks this for the bytes the caller still holds before starting more pages.
    options.results_held = [&held] {
        return held.load();
    };
    std::vector<std::size_t> finished;
    BatchCallbacks callbacks;
    callbacks.finished = [&](std::size_t index, FetchResult) {
        finished.push_back(index);
        // Page 0's arrival frees everything held. Every other page adds 400 bytes.
        held = index == 0 ? 0 : held + 400;  // held until the first has come
    };
    std::size_t requests_while_held = 0;
    std::thread opener([&] {
        // Waits for pages 0, 1 and 2 to be requested.
        server.wait_for_requests(3, 10s);
        std::this_thread::sleep_for(300ms);  // time to start more, had there been room
        requests_while_held = server.request_count();
        // Lets page 0 finish, which drops held to 0 and frees the budget for the rest.
        server.open_gate("first");
    });

    // Blocks until all eight pages finish. Page 0 can finish only once the opener thread opens its
    // gate.
    fetch_batch(urls, options, callbacks);
    opener.join();

    // Page 1 held 400 (room for one more share), pages 1 and 2 held 800 (none).
    EXPECT_EQ(requests_while_held, 3u);
    EXPECT_EQ(finished.size(), urls.size());
    // Pages 1 and 2 finished before the gate opened, so page 0 came third.
    EXPECT_EQ(finished[2], 0u);
}

}  // namespace
}  // namespace tavrin::test
