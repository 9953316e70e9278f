// The bounds of a fetch against servers that never end, trickle or never
// answer: the size limit of one body, the budget that the bodies of a batch
// share, the time limit of a whole fetch, the "no answer" reason, and a body
// watch that ends a transfer early.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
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
using test::chunked_response;
using test::Delivery;
using test::http_response;
using test::LocalHttpServer;
using test::redirect_response;
using test::Route;
using test::SentAnswer;

const std::string kHeadNoLength = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

// `start`, then `repeat` for ever.
Route endless(std::string start, std::string repeat) {
    Route route;
    route.response = std::move(start);
    route.repeat = std::move(repeat);
    return route;
}

// `response`, `piece` bytes at a time, one piece every `interval`.
Route trickle(std::string response, std::size_t piece, std::chrono::milliseconds interval) {
    Route route;
    route.response = std::move(response);
    route.piece = piece;
    route.interval = interval;
    return route;
}

Route stalled_after(std::string response, std::size_t bytes) {
    Route route;
    route.response = std::move(response);
    route.delivery = Delivery::stall;
    route.cut_after = bytes;
    return route;
}

// What a batch over `urls` gives for each of them, by index.
std::map<std::size_t, FetchResult> batch_results(const std::vector<std::string>& urls,
                                                 const BatchOptions& options) {
    std::map<std::size_t, FetchResult> results;
    BatchCallbacks callbacks;
    callbacks.finished = [&](std::size_t index, FetchResult result) {
        results[index] = std::move(result);
    };
    fetch_batch(urls, options, callbacks);
    return results;
}

// The bytes of an endless body from its start: `start` then `repeat` again and again.
std::string stream_start(const std::string& start, const std::string& repeat, std::size_t size) {
    std::string stream = start;
    while (stream.size() < size) {
        stream += repeat;
    }
    return stream.substr(0, size);
}

// Every answer of the server has ended: a client that stops early closes
// the connection, and the server notices it at its next write.
std::vector<SentAnswer> ended_answers(const LocalHttpServer& server, std::size_t count) {
    EXPECT_TRUE(server.wait_for_answers(count, 30s));
    return server.answers();
}

// ---------------------------------------------------------------------------
// The size limit of one body

struct EndlessCase {
    const char* name;
    std::string head;    // the response head and, for chunked, nothing of the body
    std::string repeat;  // sent for ever after the head
    std::string body;    // the body those bytes make, repeated
};
void PrintTo(const EndlessCase& c, std::ostream* out) {
    *out << c.name;
}

std::string chunk_of(const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

const std::string kPiece = [] {
    std::string piece;
    for (int i = 0; i < 4096; ++i) {
        piece += static_cast<char>('a' + i % 26);
    }
    return piece;
}();

class EndlessBody : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessBody, EndsAtTheSizeLimitKeepingWhatArrivedAndNoMore) {
    LocalHttpServer server;
    server.set_route("/endless", endless(GetParam().head, GetParam().repeat));
    FetchOptions options;
    options.max_body_bytes = 100'000;

    const FetchResult result = fetch_page(server.url("/endless"), options);

    EXPECT_EQ(result.failure, FetchFailure::body_too_large) << result.detail;
    ASSERT_EQ(result.body.view().size(), 100'000u);
    EXPECT_TRUE(result.body.view() == stream_start("", GetParam().body, 100'000));
    // The buffer holds the limit, not a doubling beyond it or an announced length.
    EXPECT_LE(result.body.capacity(), 100'000u);
    const std::vector<SentAnswer> answers = ended_answers(server, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].end, SentAnswer::End::client_closed);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, EndlessBody,
    ::testing::Values(EndlessCase{"NoLength", kHeadNoLength, kPiece, kPiece},
                      EndlessCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                  chunk_of(kPiece), kPiece},
                      EndlessCase{"AnnouncesAPetabyte",
                                  "HTTP/1.0 200 OK\r\nContent-Length: 1000000000000000\r\n\r\n", kPiece,
                                  kPiece}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(FetchBounds, BodyBufferIsSizedFromTheAnnouncedLength) {
    LocalHttpServer server;
    const std::string body(300'000, 'x');
    server.set_response("/page", http_response(200, body));
    server.set_route("/lying", stalled_after("HTTP/1.0 200 OK\r\nContent-Length: 900000000\r\n\r\nabc",
                                             std::string::npos));
    FetchOptions options;
    options.max_body_bytes = 1'000'000;
    options.stall_timeout = 1s;

    const FetchResult sized = fetch_page(server.url("/page"), options);
    EXPECT_EQ(sized.failure, FetchFailure::none) << sized.detail;
    EXPECT_TRUE(sized.body.view() == body);
    // One buffer of the announced size, never regrown.
    EXPECT_EQ(sized.body.capacity(), body.size());

    options.time_limit = 1s;
    const FetchResult lying = fetch_page(server.url("/lying"), options);
    EXPECT_EQ(lying.body.view(), "abc");
    EXPECT_LE(lying.body.capacity(), options.max_body_bytes);
}

// ---------------------------------------------------------------------------
// The budget that the bodies of a batch share

std::size_t requests_for(const LocalHttpServer& server, const std::string& target) {
    std::size_t count = 0;
    for (const ReceivedRequest& request : server.requests()) {
        count += request.target == target ? 1 : 0;
    }
    return count;
}

TEST(FetchBatchBounds, BodiesRunningAtOnceShareOneBudgetAndAPageThatDoesNotFitWaitsItsTurn) {
    LocalHttpServer server;
    // Four pages that announce 700,000 bytes, send 600,000 and then hold the
    // connection: none can end before the time limit, so whatever each holds
    // is held at once. Asked again, each sends itself whole.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 700000\r\n\r\n";
    const std::string body(700'000, 'b');
    std::vector<std::string> urls;
    for (int i = 0; i < 4; ++i) {
        const std::string target = "/held/" + std::to_string(i);
        Route whole;
        whole.response = head + body;
        server.set_answers(target, {stalled_after(head + body, head.size() + 600'000), whole});
        urls.push_back(server.url(target));
    }
    BatchOptions options;
    options.max_parallel = 4;
    options.fetch.max_body_bytes = 1'000'000;
    options.fetch.time_limit = 3s;
    options.max_bytes_held = 1'500'000;

    std::map<std::size_t, FetchResult> results = batch_results(urls, options);

    ASSERT_EQ(results.size(), urls.size());
    std::size_t held_to_the_end = 0;
    for (const auto& [index, result] : results) {
        const std::size_t requests = requests_for(server, "/held/" + std::to_string(index));
        if (result.failure == FetchFailure::time_limit) {
            // It fitted beside the others, and held its bytes to the end.
            ++held_to_the_end;
            EXPECT_EQ(result.body.view(), body.substr(0, 600'000)) << index;
            EXPECT_EQ(requests, 1u) << index;
        } else {
            // It did not fit: dropped, and fetched again once the others had ended.
            EXPECT_EQ(result.failure, FetchFailure::none) << index << ": " << result.detail;
            EXPECT_TRUE(result.body.view() == body) << index;
            EXPECT_EQ(result.attempts, 1) << index;
            EXPECT_EQ(requests, 2u) << index;
        }
    }
    // Without the budget all four would hold 600,000 bytes at once.
    EXPECT_GE(held_to_the_end, 1u);
    EXPECT_LE(held_to_the_end, 2u);
}

TEST(FetchBatchBounds, APageThatDoesNotFitTheBudgetAloneFailsForSize) {
    LocalHttpServer server;
    server.set_response("/large", http_response(200, std::string(800'000, 'l')));
    server.set_response("/small", http_response(200, "small"));
    BatchOptions options;
    options.max_parallel = 2;
    options.fetch.max_body_bytes = 1'000'000;
    options.max_bytes_held = 500'000;

    std::map<std::size_t, FetchResult> results =
        batch_results({server.url("/large"), server.url("/small")}, options);

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].failure, FetchFailure::batch_too_large) << results[0].detail;
    EXPECT_LE(results[0].body.view().size(), 500'000u);
    EXPECT_EQ(results[1].failure, FetchFailure::none) << results[1].detail;
    EXPECT_EQ(results[1].body.view(), "small");
    // Beside the other page, then alone: no more.
    EXPECT_EQ(requests_for(server, "/large"), 2u);
}

TEST(FetchBatchBounds, AnAnnouncedLengthTakesNoMoreThanItsShare) {
    LocalHttpServer server;
    // Each page announces the whole shared limit, sends 100,000 bytes and
    // holds the connection.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n";
    std::vector<std::string> urls;
    for (int i = 0; i < 4; ++i) {
        const std::string target = "/announces/" + std::to_string(i);
        server.set_route(target, stalled_after(head + std::string(1'000'000, 'a'), head.size() + 100'000));
        urls.push_back(server.url(target));
    }
    BatchOptions options;
    options.max_parallel = 4;
    options.fetch.max_body_bytes = 1'000'000;
    options.fetch.time_limit = 3s;
    options.max_bytes_held = 1'000'000;

    std::map<std::size_t, FetchResult> results = batch_results(urls, options);

    // 400,000 bytes fit in the limit: no page is refused for what another
    // only announced.
    ASSERT_EQ(results.size(), urls.size());
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.failure, FetchFailure::time_limit) << index << ": " << result.detail;
        EXPECT_EQ(result.body.view(), std::string(100'000, 'a')) << index;
    }
}

TEST(FetchBatchBounds, AFinishedBodyGivesItsShareBack) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        const std::string target = "/page/" + std::to_string(i);
        server.set_response(target, http_response(200, std::string(600'000, static_cast<char>('0' + i))));
        urls.push_back(server.url(target));
    }
    BatchOptions options;
    options.max_parallel = 1;
    options.fetch.max_body_bytes = 1'000'000;
    options.max_bytes_held = 1'000'000;

    std::map<std::size_t, FetchResult> results = batch_results(urls, options);

    ASSERT_EQ(results.size(), urls.size());
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.failure, FetchFailure::none) << index << ": " << result.detail;
        EXPECT_EQ(result.body.view().size(), 600'000u) << index;
    }
}

// ---------------------------------------------------------------------------
// Time: the limit of a whole fetch, and a server that never answers

TEST(FetchBounds, TricklingServerEndsAtTheTimeLimitWithWhatArrived) {
    LocalHttpServer server;
    // 200 bytes a second: far above the stall rate, far below a page.
    server.set_route("/slow", trickle(http_response(200, std::string(100'000, 't')), 10, 50ms));
    FetchOptions options;
    options.time_limit = 1s;

    const FetchResult result = fetch_page(server.url("/slow"), options);

    EXPECT_EQ(result.failure, FetchFailure::time_limit) << result.detail;
    EXPECT_FALSE(result.detail.empty());
    EXPECT_LT(result.body.view().size(), 100'000u);
    EXPECT_EQ(result.body.view(), std::string(result.body.view().size(), 't'));
}

TEST(FetchBatchBounds, TimeLimitHoldsForEachTransfer) {
    LocalHttpServer server;
    server.set_route("/slow", trickle(http_response(200, std::string(100'000, 't')), 10, 50ms));
    server.set_response("/quick", http_response(200, "quick"));
    BatchOptions options;
    options.fetch.time_limit = 1s;

    std::map<std::size_t, FetchResult> results =
        batch_results({server.url("/slow"), server.url("/quick")}, options);

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].failure, FetchFailure::time_limit) << results[0].detail;
    EXPECT_EQ(results[1].failure, FetchFailure::none) << results[1].detail;
    EXPECT_EQ(results[1].body.view(), "quick");
}

struct SilenceCase {
    const char* name;
    std::string target;
    std::chrono::seconds stall_timeout;
    std::chrono::milliseconds time_limit;
    FetchFailure failure;
};
void PrintTo(const SilenceCase& c, std::ostream* out) {
    *out << c.name;
}

class Silence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(Silence, IsNamedByWhatTheServerDidBeforeIt) {
    LocalHttpServer server;
    Route silent;
    silent.delivery = Delivery::never_answer;
    server.set_route("/silent", silent);
    server.set_response("/moved", redirect_response(302, "/silent"));
    const std::string status_line = "HTTP/1.0 200 OK\r\n";
    server.set_route("/status-only",
                     stalled_after(status_line + "Content-Length: 5\r\n\r\nhello", status_line.size()));
    FetchOptions options;
    options.stall_timeout = GetParam().stall_timeout;
    options.time_limit = GetParam().time_limit;
    options.retries = 0;  // what one silence is called

    const FetchResult result = fetch_page(server.url(GetParam().target), options);

    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_EQ(result.body.view(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Silence,
    ::testing::Values(
        SilenceCase{"NeverAnswersUntilTheStall", "/silent", 1s, 60s, FetchFailure::no_answer},
        SilenceCase{"NeverAnswersUntilTheTimeLimit", "/silent", 600s, 500ms, FetchFailure::no_answer},
        SilenceCase{"RedirectsToOneThatNeverAnswers", "/moved", 1s, 60s, FetchFailure::no_answer},
        SilenceCase{"StatusLineThenSilence", "/status-only", 1s, 60s, FetchFailure::timed_out},
        SilenceCase{"StatusLineThenSilenceUntilTheTimeLimit", "/status-only", 600s, 500ms,
                    FetchFailure::time_limit}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------------------
// A body watch

// Decides at the first `mark`; counts the watches made.
BodyWatch stop_at_mark(char mark, int& calls) {
    return [mark, &calls](std::string_view body) {
        ++calls;
        const std::size_t at = body.find(mark);
        return at == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(at + 1);
    };
}

TEST(FetchBounds, WatchEndsAnEndlessBodyAsAWholeOne) {
    LocalHttpServer server;
    server.set_route("/endless", endless(kHeadNoLength + "<p>abc!def", kPiece));
    server.set_response("/whole", http_response(200, "no mark here"));
    int calls = 0;
    FetchOptions options;
    options.watch_body = [&calls] {
        return stop_at_mark('!', calls);
    };

    const FetchResult stopped = fetch_page(server.url("/endless"), options);
    EXPECT_EQ(stopped.failure, FetchFailure::none) << stopped.detail;
    EXPECT_EQ(stopped.detail, "");
    EXPECT_EQ(stopped.body.view(), "<p>abc!");
    const std::vector<SentAnswer> answers = ended_answers(server, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].end, SentAnswer::End::client_closed);

    const FetchResult whole = fetch_page(server.url("/whole"), options);
    EXPECT_EQ(whole.failure, FetchFailure::none) << whole.detail;
    EXPECT_EQ(whole.body.view(), "no mark here");
    EXPECT_GE(calls, 2);
}

TEST(FetchBatchBounds, EachTransferHasItsOwnWatch) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) {
        const std::string target = "/endless/" + std::to_string(i);
        // A mark in another place on each page, and a long way in.
        server.set_route(target, endless(kHeadNoLength + std::string(20'000 * (i + 1), 'x') + "!", kPiece));
        urls.push_back(server.url(target));
    }
    int calls = 0;
    int made = 0;
    BatchOptions options;
    options.max_parallel = 3;
    options.fetch.watch_body = [&] {
        ++made;
        return stop_at_mark('!', calls);
    };

    std::map<std::size_t, FetchResult> results = batch_results(urls, options);

    EXPECT_EQ(made, 3);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.failure, FetchFailure::none) << index << ": " << result.detail;
        EXPECT_EQ(result.body.view(), std::string(20'000 * (index + 1), 'x') + "!") << index;
    }
}

}  // namespace
}  // namespace tavrin::test
