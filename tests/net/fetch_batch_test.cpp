// The batch fetcher against the local server: every index gets its result,
// results come in completion order, the parallel limit holds, cancellation
// stops it, and each request has the shape of fetch_page's.

#include "net/fetch_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;
using test::Delivery;
using test::http_response;
using test::LocalHttpServer;
using test::ReceivedRequest;
using test::Route;

// What the callbacks saw, in order.
struct Recorder {
    // Indexes in the order the started callback fired. The started callback checks it to flag a
    // second start of one index, and the finished callback checks it to flag a finish that had no
    // start.
    std::vector<std::size_t> started;
    std::vector<std::size_t> finished;
    // Keyed by index, so the finished callback can tell a second finish for an index by its count
    // before emplace. Without that check, emplace would keep the first result and drop the second
    // without a sign.
    std::map<std::size_t, FetchResult> results;
    // Rises on each start and falls on each finish. most_running keeps its peak; for example, 12
    // slow pages with max_parallel 3 should push it to 3 and no higher.
    std::size_t running = 0;
    std::size_t most_running = 0;
    // Faults are gathered here rather than asserted inside the callbacks, and each test checks the
    // list once fetch_batch has returned.
    std::vector<std::string> problems;

    // The lambdas capture this, so the Recorder must stay alive and in place until fetch_batch has
    // returned.
    BatchCallbacks callbacks() {
        BatchCallbacks callbacks;
        callbacks.started = [this](std::size_t index) {
            if (std::count(started.begin(), started.end(), index) != 0) {
                problems.push_back("started twice");
            }
            started.push_back(index);
            // The increment comes before the comparison, so the peak includes the transfer that
            // has just started.
            most_running = std::max(most_running, ++running);
        };
        callbacks.finished = [this](std::size_t index, FetchResult result) {
            if (std::count(started.begin(), started.end(), index) == 0) {
                problems.push_back("finished before started");
            }
            if (results.count(index) != 0) {
                problems.push_back("finished twice");
            }
            --running;
            finished.push_back(index);
            results.emplace(index, std::move(result));
        };
        return callbacks;
    }
};

// A route that sends its answer only after the delay. Slow pages like this make transfers overlap,
// so the parallel limit and the finish order can be observed.
Route delayed(std::string response, std::chrono::milliseconds delay) {
    Route route;
    route.response = std::move(response);
    route.delay = delay;
    return route;
}

// A long queue need not hold every URL: each is made as its transfer
// starts, and fetched as a URL from a list would be.
TEST(FetchBatch, MakesEachUrlAsItsTransferStarts) {
    LocalHttpServer server;
    for (int i = 0; i < 8; ++i) {
        server.set_response("/lesson/" + std::to_string(i),
                            http_response(200, "<p>lesson " + std::to_string(i) + "</p>"));
    }
    Recorder recorder;
    // Records, for each index as it is made, how many starts the recorder had seen. A value of i
    // at index i means it was made after index i-1 started and before its own start.
    std::vector<std::size_t> started_when_made;  // by index made
    // Nine URLs are made on demand. Index 8 is made empty and should come back as empty_url
    // without any request being sent.
    const BatchUrls urls(9, [&](std::size_t index) {
        started_when_made.push_back(recorder.started.size());
        return index == 8 ? std::string() : server.url("/lesson/" + std::to_string(index));
    });
    BatchOptions options;
    // With two slots, later URLs are made only as earlier transfers finish and free a slot.
    options.max_parallel = 2;

    fetch_batch_urls(urls, options, recorder.callbacks());

    // gtest evaluates the streamed message only when the check fails, so front() is read only when
    // problems is non-empty.
    EXPECT_TRUE(recorder.problems.empty()) << recorder.problems.front();
    // The assertion stops the test here, so the map lookups below never insert default results for
    // indexes that are missing.
    ASSERT_EQ(recorder.results.size(), 9u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), "<p>lesson " + std::to_string(i) + "</p>") << i;
    }
    EXPECT_EQ(recorder.results[8].failure, FetchFailure::empty_url);
    // Made once each, in order, each just before it starts.
    EXPECT_EQ(started_when_made, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(FetchBatch, GivesEveryIndexItsResult) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) {
        const std::string body = "<p>lesson " + std::to_string(i) + "</p>";
        server.set_response("/lesson/" + std::to_string(i), http_response(200, body));
        urls.push_back(server.url("/lesson/" + std::to_string(i)));
        expected.push_back(body);
    }
    urls.push_back(server.url("/missing"));                                      // 9: the server's 404 page
    urls.push_back("");                                                          // 10: refused
    urls.push_back("127.0.0.1:" + std::to_string(server.port()) + "/lesson/1");  // 11: refused, no scheme
    urls.push_back("ftp://127.0.0.1:" + std::to_string(server.port()) + "/x");   // 12: refused, other scheme

    Recorder recorder;
    BatchOptions options;
    options.max_parallel = 3;
    fetch_batch(urls, options, recorder.callbacks());

    EXPECT_TRUE(recorder.problems.empty()) << recorder.problems.front();
    ASSERT_EQ(recorder.results.size(), urls.size());
    EXPECT_EQ(recorder.started.size(), urls.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), expected[i]) << i;
        EXPECT_EQ(recorder.results[i].failure, FetchFailure::none) << i;
    }
    // Only the body is checked for this index: the server's own 404 page contains "404".
    EXPECT_NE(recorder.results[9].body.view().find("404"), std::string::npos);
    EXPECT_EQ(recorder.results[10].failure, FetchFailure::empty_url);
    EXPECT_EQ(recorder.results[11].failure, FetchFailure::malformed_url);
    EXPECT_EQ(recorder.results[12].failure, FetchFailure::unsupported_scheme);
    for (std::size_t i = 10; i < 13; ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), "") << i;
    }

    server.stop();
    // The refused URLs sent nothing.
    EXPECT_EQ(server.connection_count(), 10u);
    EXPECT_EQ(server.request_count(), 10u);
}

TEST(FetchBatch, ResultsAreTheSameAsFetchPagesForEveryKindOfAnswer) {
    LocalHttpServer server;
    // The head promises 100 body bytes, but the cut falls 40 bytes into the body. The client
    // therefore gets 40 'b's and then a closed connection, which is expected to give broken_read
    // with those 40 bytes kept.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n";
    Route cut;
    cut.response = head + std::string(100, 'b');
    cut.delivery = Delivery::cut;
    cut.cut_after = head.size() + 40;
    server.set_route("/cut", cut);
    test::ResponseShape typed;
    // A charset in the content type. The /redirect case expects this value to be reported from the
    // answer it was redirected to.
    typed.headers = {{"Content-Type", "text/html; charset=gb2312"}};
    server.set_response("/err", http_response(500, "oops", typed));
    // A 5000-byte body against the 1000-byte limit: the result is body_too_large with exactly the
    // first 1000 bytes kept.
    server.set_response("/big", http_response(200, std::string(5000, 'x')));
    server.set_response("/redirect", test::redirect_response(302, "/err"));
    Route silent;
    // Never answers. With stall_timeout at 1s this ends as no_answer.
    silent.delivery = Delivery::never_answer;
    server.set_route("/silent", silent);

    std::vector<std::string> urls = {server.url("/cut"), server.url("/err"), server.url("/big"),
                                     server.url("/redirect"), server.url("/silent")};
    BatchOptions options;
    options.fetch.max_body_bytes = 1000;
    options.fetch.stall_timeout = 1s;
    options.fetch.retries = 0;  // the same answers with retries: RetryTable
    Recorder recorder;
    fetch_batch(urls, options, recorder.callbacks());

    ASSERT_EQ(recorder.results.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        // Each URL is fetched again on its own with the same options, so the batch and fetch_page
        // must agree on failure, body and content type for each kind of answer.
        const FetchResult alone = fetch_page(urls[i], options.fetch);
        EXPECT_EQ(recorder.results[i].failure, alone.failure) << urls[i];
        EXPECT_EQ(recorder.results[i].body.view(), alone.body.view()) << urls[i];
        EXPECT_EQ(recorder.results[i].content_type, alone.content_type) << urls[i];
    }
    EXPECT_EQ(recorder.results[0].body.view(), std::string(40, 'b'));
    EXPECT_EQ(recorder.results[0].failure, FetchFailure::broken_read);
    EXPECT_EQ(recorder.results[1].body.view(), "oops");
    // A 500 keeps its body "oops" but is reported as server_unavailable.
    EXPECT_EQ(recorder.results[1].failure, FetchFailure::server_unavailable);
    EXPECT_EQ(recorder.results[2].failure, FetchFailure::body_too_large);
    EXPECT_EQ(recorder.results[2].body.view(), std::string(1000, 'x'));
    EXPECT_EQ(recorder.results[3].body.view(), "oops");
    EXPECT_EQ(recorder.results[3].content_type, "text/html; charset=gb2312");
    EXPECT_EQ(recorder.results[4].failure, FetchFailure::no_answer);
}

TEST(FetchBatch, FinishedComeInCompletionOrder) {
    LocalHttpServer server;
    // The first page is the slowest, the last the fastest.
    const std::vector<std::chrono::milliseconds> delays = {900ms, 600ms, 300ms, 0ms};
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        const std::string target = "/page/" + std::to_string(i);
        server.set_route(target, delayed(http_response(200, "page " + std::to_string(i)), delays[i]));
        urls.push_back(server.url(target));
    }
    Recorder recorder;
    BatchOptions options;
    // The limit equals the number of pages, so all four start at once and only the delays decide
    // the finish order: page 3 at 0ms first, page 0 at 900ms last.
    options.max_parallel = 4;
    fetch_batch(urls, options, recorder.callbacks());

    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(recorder.finished, (std::vector<std::size_t>{3, 2, 1, 0}));
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), "page " + std::to_string(i));
    }
}

// The same order, decided by the test instead of by the clock: each page is
// held until the test lets it go, and the test lets the next one go from the
// finished callback of the one before.
TEST(FetchBatch, FinishedFollowTheAnswersNotTheUrls) {
    LocalHttpServer server;
    const std::size_t count = 5;
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < count; ++i) {
        Route route;
        route.response = http_response(200, "held " + std::to_string(i));
        // The route holds its answer until open_gate is called with this name.
        route.gate = "gate" + std::to_string(i);
        server.set_route("/held/" + std::to_string(i), route);
        urls.push_back(server.url("/held/" + std::to_string(i)));
    }
    // Release order: 2, 4, 0, 3, 1.
    const std::vector<std::size_t> order = {2, 4, 0, 3, 1};
    // Waits until all five requests have arrived, so every transfer is in flight before the first
    // gate opens.
    std::thread opener([&] {
        if (server.wait_for_requests(count, 30s)) {
            server.open_gate("gate" + std::to_string(order[0]));
        }
    });
    Recorder recorder;
    BatchCallbacks callbacks = recorder.callbacks();
    // Keeps the recorder's own finished callback so the wrapper can record first and then open the
    // next gate.
    const auto record = callbacks.finished;
    callbacks.finished = [&](std::size_t index, FetchResult result) {
        record(index, std::move(result));
        // After k finishes, order[k] is released. For example, once index 2 finishes,
        // finished.size() is 1 and gate4 opens. After the fifth finish there is nothing left to
        // open.
        if (recorder.finished.size() < order.size()) {
            server.open_gate("gate" + std::to_string(order[recorder.finished.size()]));
        }
    };
    BatchOptions options;
    // max_parallel is an int, hence the cast; with all five allowed at once, only the gates decide
    // the order.
    options.max_parallel = static_cast<int>(count);
    fetch_batch(urls, options, callbacks);
    opener.join();

    EXPECT_EQ(recorder.finished, order);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), "held " + std::to_string(i));
    }
}

TEST(FetchBatch, NeverRunsMoreThanMaxParallelAtOnce) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 12; ++i) {
        const std::string target = "/slow/" + std::to_string(i);
        // 150ms keeps three transfers open together, so the limit is actually reached while 12
        // pages pass through 3 slots.
        server.set_route(target, delayed(http_response(200, target), 150ms));
        urls.push_back(server.url(target));
    }
    Recorder recorder;
    BatchOptions options;
    options.max_parallel = 3;
    fetch_batch(urls, options, recorder.callbacks());

    ASSERT_EQ(recorder.results.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(recorder.results[i].body.view(), "/slow/" + std::to_string(i));
    }
    EXPECT_EQ(recorder.most_running, 3u);
    // The server sees the same limit on its side, and 12 connections means one connection per
    // page.
    EXPECT_EQ(server.max_open_connections(), 3u);
    EXPECT_EQ(server.connection_count(), 12u);
}

TEST(FetchBatch, MaxParallelBelowOneRunsOneAtATime) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 4; ++i) {
        server.set_route("/p" + std::to_string(i), delayed(http_response(200, "p"), 50ms));
        urls.push_back(server.url("/p" + std::to_string(i)));
    }
    Recorder recorder;
    BatchOptions options;
    // Zero is expected to behave as one. With a single transfer at a time, pages also finish in
    // list order.
    options.max_parallel = 0;
    fetch_batch(urls, options, recorder.callbacks());
    EXPECT_EQ(recorder.results.size(), 4u);
    EXPECT_EQ(recorder.most_running, 1u);
    EXPECT_EQ(server.max_open_connections(), 1u);
    EXPECT_EQ(recorder.finished, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(FetchBatch, CancelFromAnotherThreadStopsAtOnce) {
    LocalHttpServer server;
    Route silent;
    silent.delivery = Delivery::never_answer;
    std::vector<std::string> urls;
    for (int i = 0; i < 20; ++i) {
        server.set_route("/silent/" + std::to_string(i), silent);
        urls.push_back(server.url("/silent/" + std::to_string(i)));
    }
    FetchCancellation cancellation;
    // Cancels from a second thread once both first requests have arrived, while fetch_batch is
    // waiting on two silent transfers.
    std::thread canceller([&] {
        server.wait_for_requests(2, 30s);
        cancellation.cancel();
    });
    Recorder recorder;
    BatchOptions options;
    options.max_parallel = 2;
    options.fetch.stall_timeout = 600s;  // only the cancellation can end these transfers
    fetch_batch(urls, options, recorder.callbacks(), &cancellation);
    canceller.join();

    EXPECT_TRUE(cancellation.cancelled());
    // Only the first two ever started, and neither reports finished: cancelled transfers get no
    // finished callback here.
    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(recorder.finished.empty());
    // The dropped transfers closed their connections, and nothing new came.
    server.stop();
    // Two requests on two connections: none of the other 18 URLs reached the server.
    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.connection_count(), 2u);
}

TEST(FetchBatch, CancelFromACallbackStartsNothingMore) {
    LocalHttpServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i) {
        server.set_response("/p" + std::to_string(i), http_response(200, "p"));
        urls.push_back(server.url("/p" + std::to_string(i)));
    }
    FetchCancellation cancellation;
    Recorder recorder;
    BatchCallbacks callbacks = recorder.callbacks();
    const auto record = callbacks.finished;
    // Cancels from inside the third finished callback. With max_parallel 1, index 3 has not
    // started by then, so it never starts.
    callbacks.finished = [&](std::size_t index, FetchResult result) {
        record(index, std::move(result));
        if (recorder.finished.size() == 3) {
            cancellation.cancel();
        }
    };
    BatchOptions options;
    options.max_parallel = 1;
    fetch_batch(urls, options, callbacks, &cancellation);
    EXPECT_EQ(recorder.finished, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1, 2}));
    server.stop();
    EXPECT_EQ(server.request_count(), 3u);
}

TEST(FetchBatch, AlreadyCancelledSendsNothing) {
    LocalHttpServer server;
    FetchCancellation cancellation;
    // Cancelled before the call, so the batch should open no connection at all.
    cancellation.cancel();
    Recorder recorder;
    fetch_batch({server.url("/a"), server.url("/b")}, BatchOptions{}, recorder.callbacks(), &cancellation);
    EXPECT_TRUE(recorder.started.empty());
    EXPECT_TRUE(recorder.finished.empty());
    server.stop();
    // Zero connections, not just zero requests.
    EXPECT_EQ(server.connection_count(), 0u);
}

TEST(FetchBatch, SendsTheRequestOfFetchPage) {
    LocalHttpServer server;
    server.set_response("/shape", http_response(200, "s"));
    // User info, dot segments, a query and a fragment. The expected target /shape?q=1 shows the
    // dot segments removed and the fragment dropped, and the user info is expected to be sent as
    // an Authorization header.
    const std::string url =
        "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/./a/../shape?q=1#frag";

    ASSERT_EQ(fetch_page(url).body.view(), "s");
    Recorder recorder;
    fetch_batch({url}, BatchOptions{}, recorder.callbacks());
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].body.view(), "s");

    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // requests[0] came from fetch_page because it ran first. Equal raw bytes mean the batch sends
    // exactly the same request.
    EXPECT_EQ(requests[1].raw, requests[0].raw);
    EXPECT_EQ(requests[1].target, "/shape?q=1");
    // Both requests use HTTP/1.0.
    EXPECT_EQ(requests[1].version, "HTTP/1.0");
    EXPECT_EQ(requests[1].header_count("Accept"), 1u);
    EXPECT_EQ(requests[1].header("User-Agent"), kAgentString);
    EXPECT_EQ(requests[1].header_count("Authorization"), 1u);
}

// No URLs: neither callback runs, and no server is needed.
TEST(FetchBatch, EmptyListCallsNothing) {
    Recorder recorder;
    fetch_batch({}, BatchOptions{}, recorder.callbacks());
    EXPECT_TRUE(recorder.started.empty());
    EXPECT_TRUE(recorder.finished.empty());
}

// BatchCallbacks with no functions set still runs the batch. The empty URL is refused without a
// request, which leaves one request in all.
TEST(FetchBatch, EmptyCallbacksAreAllowed) {
    LocalHttpServer server;
    server.set_response("/a", http_response(200, "a"));
    fetch_batch({server.url("/a"), ""}, BatchOptions{}, BatchCallbacks{});
    EXPECT_EQ(server.request_count(), 1u);
}

}  // namespace
}  // namespace tavrin::test
