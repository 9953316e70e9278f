/*
 * Runs resolve_lines against a local HTTP server, with each lesson page one route. Results reach
 * the resolved callback in line order even when pages answer in reverse. Each line reports its
 * outcome and fetch failure. Downloading a page stops once its address is decided, an endless page
 * with no address ends at the lesson page limit, and cancelling from the callback stops both
 * delivery and further requests.
 */
#include "resolve/resolve_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "resolve/download_address.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using test::http_response;
using test::LocalHttpServer;
using test::Route;

const std::string kPrefix = "http://res.tavrin.com/resources/";

std::string lesson_page(int n) {
    // A 200 answer whose body holds one address, with the lesson number as its file name.
    return http_response(200, "<a href=\"" + kPrefix + std::to_string(n) + ".mp4\">");
}

// delay holds the answer back for a time; a named gate holds it until open_gate is called with
// that name.
Route lesson_route(int n, milliseconds delay = milliseconds(0), std::string gate = {}) {
    Route route;
    route.response = lesson_page(n);
    route.delay = delay;
    route.gate = std::move(gate);
    return route;
}

TEST(ResolveLines, DeliversInQueueOrderWhenPagesAnswerInReverse) {
    LocalHttpServer server;
    std::vector<Text> lines;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        // The first line answers last.
        server.set_route("/lesson/" + std::to_string(i), lesson_route(i, milliseconds(20 * (count - i))));
        lines.push_back(server.url("/lesson/" + std::to_string(i)));
    }
    std::vector<std::size_t> order;
    std::vector<Text> addresses;
    ResolveCallbacks callbacks;
    callbacks.resolved = [&](std::size_t index, LineResolution resolution) {
        order.push_back(index);
        addresses.push_back(resolution.address);
    };
    // The checks below rely on every line having been delivered by the time resolve_lines returns.
    resolve_lines(lines, kPrefix, ResolveOptions{}, callbacks);

    ASSERT_EQ(order.size(), lines.size());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(order[i], static_cast<std::size_t>(i));
        EXPECT_EQ(addresses[i], kPrefix + std::to_string(i) + ".mp4");
    }
}

TEST(ResolveLines, TellsWhyALineGaveNoAddress) {
    LocalHttpServer server;
    server.set_response("/lesson/found", lesson_page(1));
    server.set_response("/lesson/plain", http_response(200, "no address here"));
    const test::RefusingPort refusing;
    const std::string refused = refusing.url("/lesson/x");
    // One line for each reason: found, an empty URL, a page with no address, a refused port, and
    // an unsupported scheme.
    const std::vector<Text> lines = {server.url("/lesson/found"), "", server.url("/lesson/plain"), refused,
                                     "ftp://127.0.0.1/x"};
    std::vector<LineResolution> got;
    ResolveCallbacks callbacks;
    callbacks.resolved = [&](std::size_t, LineResolution resolution) {
        got.push_back(std::move(resolution));
    };
    resolve_lines(lines, kPrefix, ResolveOptions{}, callbacks);

    ASSERT_EQ(got.size(), lines.size());
    EXPECT_EQ(got[0].outcome, LineOutcome::address_found);
    EXPECT_EQ(got[1].outcome, LineOutcome::fetch_failed);
    EXPECT_EQ(got[1].fetch.failure, FetchFailure::empty_url);
    EXPECT_EQ(got[2].outcome, LineOutcome::no_address_on_page);
    EXPECT_EQ(got[3].outcome, LineOutcome::fetch_failed);
    EXPECT_EQ(got[3].fetch.failure, FetchFailure::connection_refused);
    EXPECT_EQ(got[4].fetch.failure, FetchFailure::unsupported_scheme);
    // Once a line is delivered the page's body is not kept in its result.
    EXPECT_TRUE(got[2].fetch.body.empty());  // pages are not kept
}

// What a line gives, the line alone.
LineResolution resolve_one(const Text& line) {
    LineResolution got;
    ResolveCallbacks callbacks;
    callbacks.resolved = [&](std::size_t, LineResolution resolution) {
        got = std::move(resolution);
    };
    // A single line runs alone, so its result is the only one delivered.
    resolve_lines({line}, kPrefix, ResolveOptions{}, callbacks);
    return got;
}

TEST(ResolveLines, StopsDownloadingAPageOnceItsAddressIsDecided) {
    LocalHttpServer server;
    // Far more than the connection's buffers can hold, after the address.
    const std::string page = "<html><title>\xE8\xAF\xBE</title><video src=\"" + kPrefix + "v.mp4\">" +
                             std::string(std::size_t{16} << 20, 'x') + "</html>";
    // Over 16 MiB (16 << 20 bytes) of padding follows the address, far more than the page needs
    // once the address is read.
    const std::string response = http_response(200, page);
    server.set_response("/lesson/long", response);
    Route endless;
    // An HTTP/1.0 answer with no length; its repeat is sent again and again, so the page never
    // ends on its own.
    endless.response = "HTTP/1.0 200 OK\r\n\r\n<video src=\"" + kPrefix + "e.mp4\">";
    endless.repeat = std::string(4096, 'y');
    server.set_route("/lesson/endless", endless);

    const LineResolution long_page = resolve_one(server.url("/lesson/long"));
    const LineResolution endless_page = resolve_one(server.url("/lesson/endless"));

    // The address the whole page gives, and as a whole page.
    EXPECT_EQ(long_page.address, cut_download_address(page, kPrefix));
    // The address is the one the cut takes from the whole page, so stopping early changes nothing.
    EXPECT_EQ(long_page.address, kPrefix + "v.mp4");
    EXPECT_EQ(long_page.outcome, LineOutcome::address_found);
    EXPECT_EQ(long_page.fetch.failure, FetchFailure::none) << long_page.fetch.detail;
    EXPECT_EQ(endless_page.address, kPrefix + "e.mp4");
    EXPECT_EQ(endless_page.fetch.failure, FetchFailure::none) << endless_page.fetch.detail;
    // The server saw the client go before the page was sent.
    ASSERT_TRUE(server.wait_for_answers(2, std::chrono::seconds(30)));
    // Both answers must have ended with the client closing first, and the long one before all its
    // bytes were sent.
    const std::vector<test::SentAnswer> answers = server.answers();
    ASSERT_EQ(answers.size(), 2u);
    for (const test::SentAnswer& answer : answers) {
        EXPECT_EQ(answer.end, test::SentAnswer::End::client_closed) << answer.target;
        if (answer.target == "/lesson/long") {
            EXPECT_LT(answer.bytes_sent, response.size());
        }
    }
}

TEST(ResolveLines, AnEndlessPageWithoutAnAddressEndsAtTheLimitOfALessonPage) {
    LocalHttpServer server;
    Route endless;
    endless.response = "HTTP/1.0 200 OK\r\n\r\n<html>";
    endless.repeat = std::string(4096, 'y');
    server.set_route("/lesson/endless", endless);

    // No address ever appears, so the reading goes on until the lesson page size limit ends it as
    // a failure.
    const LineResolution got = resolve_one(server.url("/lesson/endless"));

    EXPECT_EQ(got.outcome, LineOutcome::fetch_failed);
    EXPECT_EQ(got.fetch.failure, FetchFailure::body_too_large) << got.fetch.detail;
    EXPECT_TRUE(got.fetch.body.empty());
}

TEST(ResolveLines, CancelStopsDeliveryAndFetching) {
    LocalHttpServer server;
    std::vector<Text> lines;
    for (int i = 0; i < 20; ++i) {
        // Every page after the first two is held until the test ends.
        server.set_route("/lesson/" + std::to_string(i),
                         lesson_route(i, milliseconds(0), i >= 2 ? "later" : ""));
        lines.push_back(server.url("/lesson/" + std::to_string(i)));
    }
    FetchCancellation cancellation;
    std::vector<std::size_t> delivered;
    ResolveCallbacks callbacks;
    callbacks.resolved = [&](std::size_t index, LineResolution) {
        delivered.push_back(index);
        if (delivered.size() == 2) {
            // Cancelling from inside the callback, right after the second delivery.
            cancellation.cancel();
        }
    };
    ResolveOptions options;
    options.max_parallel = 3;
    resolve_lines(lines, kPrefix, options, callbacks, &cancellation);
    // resolve_lines has already returned with the gated pages still pending; opening the gate lets
    // the server finish them.
    server.open_gate("later");

    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1}));
    // Only the pages of the first transfers were ever asked for.
    EXPECT_LE(server.request_count(), 5u);
}

}  // namespace
}  // namespace tavrin
