// A body handed to the caller piece by piece (FetchOptions::receive_body):
// whole and in order, with the Content-Type of its response; within the size
// limit; one receiver for each attempt, each from the body's beginning, and
// the attempt that got furthest standing; a "not now" answer kept, never
// handed over.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_batch.h"
#include "net/fetch_page.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;

// What the receivers of one fetch were given: one entry for each receiver
// made, in the order made.
struct Received {
    // The record of one receiver: the Content-Type it was made with, every piece appended in
    // arrival order, and how many calls and empty calls there were, so a test can check both the
    // bytes and how they came.
    struct Body {
        std::string content_type;
        std::string bytes;  // the pieces, joined
        std::size_t pieces = 0;
        std::size_t empty_pieces = 0;
    };
    // Shared pointers, because each receiver keeps its own pointer to its record; the record stays
    // readable here after the fetch has dropped the receiver. Order of entries is the order the
    // factory was called.
    std::vector<std::shared_ptr<Body>> bodies;

    // Captures `this`, so this Received must outlive every fetch whose options hold the factory.
    // Each call is one receiver made: it opens a new record before any piece arrives, so a
    // receiver that gets no piece still shows up as an entry.
    std::function<BodyReceiver(std::string_view)> factory() {
        return [this](std::string_view content_type) -> BodyReceiver {
            auto body = std::make_shared<Body>();
            body->content_type = std::string(content_type);
            bodies.push_back(body);
            return [body](std::string_view piece) {
                body->bytes.append(piece);
                ++body->pieces;
                // Empty pieces are counted on their own so that the whole-body test can require
                // that none was handed over.
                body->empty_pieces += piece.empty() ? 1 : 0;
            };
        };
    }
};

// Bytes that differ along the whole body, so that a piece lost, repeated or
// put in another place shows.
std::string varied_body(std::size_t size) {
    std::string body;
    body.reserve(size);
    // A linear congruential step: the multiply and add wrap modulo 2^32 in the unsigned type, and
    // only the top byte is used. Starting from the same seed, a shorter body is always a prefix of
    // a longer one, which the limit and retry tests rely on when they compare against `substr(0,
    // n)`.
    std::uint32_t state = 12345;
    while (body.size() < size) {
        state = state * 1'103'515'245u + 12'345u;
        body += static_cast<char>(state >> 24);
    }
    return body;
}

// The connection closes after `bytes` of the response (0: no answer at all).
Route cut(std::string response, std::size_t bytes) {
    // `bytes` counts from the start of the response, head included. Callers add kHeadSize to cut
    // inside the body.
    return partly(std::move(response), Delivery::cut, bytes);
}

// An empty `content_type` leaves the header out entirely; the "/untyped" case relies on this to
// expect an empty type.
std::string response_with_type(int status, std::string_view body, std::string content_type) {
    ResponseShape shape;
    if (!content_type.empty()) {
        shape.headers.push_back({"Content-Type", std::move(content_type)});
    }
    return http_response(status, body, shape);
}

// Both pauses shortened so that tests which retry do not wait. The number of retries is left as
// FetchOptions sets it unless a test overrides it.
FetchOptions quick_retries() {
    FetchOptions options;
    options.retry_pause = 10ms;
    options.least_busy_pause = 10ms;
    return options;
}

// ---------------------------------------------------------------------------
// A whole body, piece by piece

// Far more than one piece. Made once, when first asked for, and never copied
// at start-up: a test of this program looks at how the heap was left.
const std::string& large_body() {
    // 3 << 20 is 3,145,728 bytes, built by the function-local static on the first call only.
    static const std::string body = varied_body(std::size_t{3} << 20);
    return body;
}

const std::string kMissingBody = "<p>no such course</p>";

// One framing of the response: the path asked for, the type the receiver and the result must
// report, and which body is expected.
struct WholeCase {
    const char* name;
    std::string target;        // asked for
    std::string content_type;  // what the receiver is to be told
    bool large;                // what it is to get: large_body(), or kMissingBody
};
void PrintTo(const WholeCase& c, std::ostream* out) {
    *out << c.name;
}

// The same large body is served four ways: with a length, until the connection closes, chunked,
// and without a type. Cut in 100,000-byte chunks, 3,145,728 bytes give 31 full chunks and a last
// one of 45,728.
void serve_whole_bodies(LocalHttpServer& server) {
    const std::string& body = large_body();
    server.set_response("/length", response_with_type(200, body, "text/html; charset=GBK"));
    ResponseShape no_length;
    no_length.content_length = false;
    no_length.headers.push_back({"Content-Type", "text/html"});
    server.set_response("/until-close", http_response(200, body, no_length));
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < body.size(); at += 100'000) {
        chunks.push_back(body.substr(at, 100'000));
    }
    server.set_response("/chunked",
                        chunked_response(200, chunks, {{"Content-Type", "text/html; charset=utf-8"}}));
    server.set_response("/untyped", response_with_type(200, body, ""));
    // The redirect's own type and body are not the page's.
    ResponseShape moved;
    moved.headers.push_back({"Location", "/length"});
    moved.headers.push_back({"Content-Type", "text/plain"});
    server.set_response("/moved", http_response(302, "moved elsewhere", moved));
    // Not "not now": its body is what the server gave for the page.
    server.set_response("/missing", response_with_type(404, kMissingBody, "text/html"));
}

class WholeBody : public ::testing::TestWithParam<WholeCase> {};

// With a receiver set, the result keeps no body. Only the count handed over shows how much
// arrived, and the reported type is the final response's, not the redirect's text/plain.
TEST_P(WholeBody, ArrivesWholeAndInOrderAndIsNotKept) {
    LocalHttpServer server;
    serve_whole_bodies(server);
    Received received;
    FetchOptions options;
    options.receive_body = received.factory();

    const std::string& expected = GetParam().large ? large_body() : kMissingBody;

    const FetchResult result = fetch_page(server.url(GetParam().target), options);

    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.handed_over, expected.size());
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(result.content_type, GetParam().content_type);
    ASSERT_EQ(received.bodies.size(), 1u);
    const Received::Body& body = *received.bodies[0];
    EXPECT_EQ(body.content_type, GetParam().content_type);
    EXPECT_EQ(body.empty_pieces, 0u);
    ASSERT_EQ(body.bytes.size(), expected.size());
    EXPECT_TRUE(body.bytes == expected);  // no dump of megabytes on a failure
    // More than 10 pieces for 3 MiB shows the body was passed on as it arrived rather than
    // gathered and handed over in one call.
    if (GetParam().large) {
        EXPECT_GT(body.pieces, 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Responses, WholeBody,
    ::testing::Values(WholeCase{"ContentLength", "/length", "text/html; charset=GBK", true},
                      WholeCase{"UntilTheConnectionCloses", "/until-close", "text/html", true},
                      WholeCase{"Chunked", "/chunked", "text/html; charset=utf-8", true},
                      WholeCase{"NoContentType", "/untyped", "", true},
                      WholeCase{"AfterARedirect", "/moved", "text/html; charset=GBK", true},
                      WholeCase{"NotFound", "/missing", "text/html", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Both fetches share one Received. The final check covers both an empty 200 body and a gzip body
// refused as unrequested_encoding: neither caused the factory to be called.
TEST(BodyReceiver, NoReceiverIsMadeForAnEmptyBodyOrOneInACodingNotAskedFor) {
    LocalHttpServer server;
    server.set_response("/empty", response_with_type(200, "", "text/html"));
    ResponseShape gzip;
    gzip.headers.push_back({"Content-Encoding", "gzip"});
    server.set_response("/gzip", http_response(200, "\x1F\x8B not the page", gzip));
    Received received;
    FetchOptions options;
    options.receive_body = received.factory();

    const FetchResult empty = fetch_page(server.url("/empty"), options);
    EXPECT_EQ(empty.failure, FetchFailure::none) << empty.detail;
    EXPECT_TRUE(empty.body.empty());
    EXPECT_EQ(empty.handed_over, 0u);

    const FetchResult coded = fetch_page(server.url("/gzip"), options);
    EXPECT_EQ(coded.failure, FetchFailure::unrequested_encoding) << coded.detail;
    EXPECT_TRUE(coded.body.empty());
    EXPECT_EQ(coded.handed_over, 0u);

    EXPECT_TRUE(received.bodies.empty());
}

// Three pages with distinct types and sizes (400,000, 401,000 and 402,000 bytes). Each record is
// matched to its page by type, whatever order the parallel transfers made their receivers in.
TEST(BodyReceiver, EachTransferOfABatchHasItsOwnReceiver) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    std::map<std::string, std::string> body_of_type;
    for (int i = 0; i < 3; ++i) {
        const std::string type = "text/html; page=" + std::to_string(i);
        const std::string body = varied_body(400'000 + static_cast<std::size_t>(i) * 1000);
        server.set_response("/page/" + std::to_string(i), response_with_type(200, body, type));
        urls.push_back(server.url("/page/" + std::to_string(i)));
        body_of_type[type] = body;
    }
    Received received;
    BatchOptions options;
    options.max_parallel = 3;
    options.fetch.receive_body = received.factory();
    std::map<std::size_t, FetchResult> results;
    BatchCallbacks callbacks;
    // Stored by index in a map, so the order in which transfers finish does not matter. The three
    // sizes in the map also show that each finished once.
    callbacks.finished = [&](std::size_t index, FetchResult result) {
        results[index] = std::move(result);
    };

    fetch_batch(urls, options, callbacks);

    ASSERT_EQ(results.size(), 3u);
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.failure, FetchFailure::none) << index << ": " << result.detail;
        EXPECT_TRUE(result.body.empty()) << index;
        EXPECT_EQ(result.handed_over, body_of_type.at(result.content_type).size()) << index;
    }
    ASSERT_EQ(received.bodies.size(), 3u);
    for (const auto& body : received.bodies) {
        ASSERT_EQ(body_of_type.count(body->content_type), 1u) << body->content_type;
        EXPECT_TRUE(body->bytes == body_of_type.at(body->content_type)) << body->content_type;
    }
}

// ---------------------------------------------------------------------------
// The size limit

struct LimitCase {
    // `handed_over` is what both the result and the single receiver must show, always a prefix of
    // the sent body.
    const char* name;
    std::size_t body_size;  // the body the server sends
    FetchFailure failure;
    std::size_t handed_over;
};
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::size_t kLimit = 100'000;

class ReceivedWithinLimit : public ::testing::TestWithParam<LimitCase> {};

// Hitting the limit is final rather than retried. The receiver holds exactly the first
// `handed_over` bytes, not the bytes that went past the limit.
TEST_P(ReceivedWithinLimit, HandsOverNoMoreThanTheLimit) {
    LocalHttpServer server;
    const std::string body = varied_body(GetParam().body_size);
    server.set_response("/page", response_with_type(200, body, "text/html"));
    Received received;
    FetchOptions options = quick_retries();
    options.max_body_bytes = kLimit;
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/page"), options);

    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.handed_over, GetParam().handed_over);
    // A body over its limit is no passing failure: one attempt, one receiver.
    EXPECT_EQ(result.attempts, 1);
    ASSERT_EQ(received.bodies.size(), 1u);
    ASSERT_EQ(received.bodies[0]->bytes.size(), GetParam().handed_over);
    EXPECT_TRUE(received.bodies[0]->bytes == body.substr(0, GetParam().handed_over));
}

// Worked: a body of 100,001 bytes hands over 100,000 and fails with body_too_large. A body of
// exactly 100,000 succeeds, so the limit is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ReceivedWithinLimit,
    ::testing::Values(LimitCase{"BelowTheLimit", kLimit - 1, FetchFailure::none, kLimit - 1},
                      LimitCase{"ExactlyTheLimit", kLimit, FetchFailure::none, kLimit},
                      LimitCase{"OneByteOver", kLimit + 1, FetchFailure::body_too_large, kLimit},
                      LimitCase{"FarOver", 20 * kLimit, FetchFailure::body_too_large, kLimit}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(BodyReceiver, AnEndlessBodyStopsAtTheLimit) {
    LocalHttpServer server;
    Route endless;
    // HTTP/1.0 with no Content-Length, so the body has no end of its own. The route's `repeat`
    // bytes are what the test expects to arrive over and over.
    endless.response = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    endless.repeat = varied_body(4096);
    server.set_route("/endless", endless);
    Received received;
    FetchOptions options;
    options.max_body_bytes = kLimit;
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/endless"), options);

    EXPECT_EQ(result.failure, FetchFailure::body_too_large) << result.detail;
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.handed_over, kLimit);
    ASSERT_EQ(received.bodies.size(), 1u);
    std::string expected;
    // 100,000 / 4096 needs 25 repeats (102,400 bytes), then it is cut back to exactly the limit.
    while (expected.size() < kLimit) {
        expected += endless.repeat;
    }
    expected.resize(kLimit);
    EXPECT_TRUE(received.bodies[0]->bytes == expected);
}

// ---------------------------------------------------------------------------
// Attempts

const std::string kBody = varied_body(200'000);
const std::string kResponse = response_with_type(200, kBody, "text/html; charset=utf-8");
// Everything before the body: status line, headers and blank line. `cut(kResponse, kHeadSize + n)`
// therefore delivers exactly n body bytes.
const std::size_t kHeadSize = kResponse.size() - kBody.size();

// An answer whole, or cut after `body_bytes` of its body.
struct Attempt {
    // `body_bytes` matters only for `cut`; a whole answer delivers all of kBody.
    enum class End { whole, cut } end;
    std::size_t body_bytes;
};

// `retries` bounds the attempts, while `attempts` lists the answers actually used. A case that
// ends in a whole answer may use fewer than retries + 1.
struct AttemptsCase {
    const char* name;
    std::vector<Attempt> attempts;  // the server's answers, in turn
    int retries;
    FetchFailure failure;
    std::size_t handed_over;  // the attempt that got furthest
};
void PrintTo(const AttemptsCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceivedAgain : public ::testing::TestWithParam<AttemptsCase> {};

// The server gives the listed answers in turn, one per request. Each attempt gets a fresh receiver
// whose bytes must start at offset 0, so a retry restarts the body rather than resuming it.
TEST_P(ReceivedAgain, EachAttemptHasANewReceiverFromTheBodysBeginning) {
    LocalHttpServer server;
    std::vector<Route> answers;
    for (const Attempt& attempt : GetParam().attempts) {
        switch (attempt.end) {
            case Attempt::End::whole:
                answers.push_back(whole(kResponse));
                break;
            case Attempt::End::cut:
                answers.push_back(cut(kResponse, kHeadSize + attempt.body_bytes));
                break;
        }
    }
    server.set_answers("/page", answers);
    Received received;
    FetchOptions options = quick_retries();
    options.retries = GetParam().retries;
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/page"), options);

    const std::size_t attempts = GetParam().attempts.size();
    EXPECT_EQ(server.request_count(), attempts);
    EXPECT_EQ(result.attempts, static_cast<int>(attempts));
    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_EQ(result.handed_over, GetParam().handed_over);
    EXPECT_TRUE(result.body.empty());
    ASSERT_EQ(received.bodies.size(), attempts);
    for (std::size_t index = 0; index < attempts; ++index) {
        const Attempt& attempt = GetParam().attempts[index];
        const std::size_t size = attempt.end == Attempt::End::whole ? kBody.size() : attempt.body_bytes;
        const Received::Body& body = *received.bodies[index];
        EXPECT_EQ(body.content_type, "text/html; charset=utf-8") << index;
        ASSERT_EQ(body.bytes.size(), size) << index;
        EXPECT_TRUE(body.bytes == kBody.substr(0, size)) << index;
    }
}

// The middle case has retries 2, giving three cut attempts of 10,000, 150,000 and 60,000 bytes.
// The failure is broken_read, and handed_over is the largest, 150,000, not the last attempt's
// 60,000.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReceivedAgain,
    ::testing::Values(
        AttemptsCase{"CutThenWhole",
                     {{Attempt::End::cut, 50'000}, {Attempt::End::whole, 0}},
                     2,
                     FetchFailure::none,
                     kBody.size()},
        AttemptsCase{"CutTwiceThenWhole",
                     {{Attempt::End::cut, 120'000}, {Attempt::End::cut, 30'000}, {Attempt::End::whole, 0}},
                     2,
                     FetchFailure::none,
                     kBody.size()},
        // The second attempt got furthest: its result stands, not the last one's.
        AttemptsCase{"CutEveryTimeTheMiddleFurthest",
                     {{Attempt::End::cut, 10'000}, {Attempt::End::cut, 150'000}, {Attempt::End::cut, 60'000}},
                     2,
                     FetchFailure::broken_read,
                     150'000},
        AttemptsCase{"CutEveryTimeTheFirstFurthest",
                     {{Attempt::End::cut, 150'000}, {Attempt::End::cut, 20'000}},
                     1,
                     FetchFailure::broken_read,
                     150'000},
        AttemptsCase{"CutEveryTimeTheLastFurthest",
                     {{Attempt::End::cut, 10'000}, {Attempt::End::cut, 90'000}},
                     1,
                     FetchFailure::broken_read,
                     90'000}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------------------
// "Not now" answers

TEST(BodyReceiver, ANotNowAnswerIsNotHandedOverAndTheNextAnswerIs) {
    // The 503 and the 429 are both retried without a receiver being made. Only the third answer,
    // the 200, reaches the factory, so one record holds all of kBody.
    LocalHttpServer server;
    server.set_answers("/page",
                       {whole(response_with_type(503, "busy, come back later", "text/plain")),
                        whole(response_with_type(429, "slow down", "text/plain")), whole(kResponse)});
    Received received;
    FetchOptions options = quick_retries();
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/page"), options);

    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
    EXPECT_EQ(result.attempts, 3);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.handed_over, kBody.size());
    ASSERT_EQ(received.bodies.size(), 1u);
    EXPECT_EQ(received.bodies[0]->content_type, "text/html; charset=utf-8");
    EXPECT_TRUE(received.bodies[0]->bytes == kBody);
}

// When every attempt ends "not now", nothing was handed over. The busy text stays in `result.body`
// along with status 503 and server_unavailable.
TEST(BodyReceiver, TheBodyOfTheLastNotNowAnswerIsKeptInTheResult) {
    LocalHttpServer server;
    server.set_answers("/page", {whole(response_with_type(503, "busy, come back later", "text/plain"))});
    Received received;
    FetchOptions options = quick_retries();
    options.retries = 1;
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/page"), options);

    EXPECT_EQ(result.failure, FetchFailure::server_unavailable) << result.detail;
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(result.body.view(), "busy, come back later");
    EXPECT_EQ(result.handed_over, 0u);
    EXPECT_TRUE(received.bodies.empty());
}

// The earlier partial page wins over the later 503. The failure is broken_read with 70,000 bytes
// handed over, and the 503's body is not kept in the result, unlike when only "not now" answers
// came.
TEST(BodyReceiver, APageCutAfterPartOfItsBodyStandsOverALaterNotNowAnswer) {
    LocalHttpServer server;
    server.set_answers("/page", {cut(kResponse, kHeadSize + 70'000),
                                 whole(response_with_type(503, "busy, come back later", "text/plain"))});
    Received received;
    FetchOptions options = quick_retries();
    options.retries = 1;
    options.receive_body = received.factory();

    const FetchResult result = fetch_page(server.url("/page"), options);

    EXPECT_EQ(result.failure, FetchFailure::broken_read) << result.detail;
    EXPECT_EQ(result.attempts, 2);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.handed_over, 70'000u);
    ASSERT_EQ(received.bodies.size(), 1u);
    EXPECT_TRUE(received.bodies[0]->bytes == kBody.substr(0, 70'000));
}

}  // namespace
}  // namespace tavrin::test
