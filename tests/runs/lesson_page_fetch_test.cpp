// A run of lesson pages on real transfers: a lesson page stops downloading as
// soon as its address is decided, and one without an address ends at the
// bounds of a lesson page.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/page_bounds.h"
#include "resolve/download_address.h"
#include "runs/lesson_page_run.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

const std::string kPrefix = "http://res.tavrin.com/resources/";

struct Fetched {
    std::string address;
    FetchResult fetched;
};

// The page at `url` alone, resolved as every run resolves its pages.
Fetched fetch_lesson_page(const std::string& url) {
    const std::vector<std::string> urls{url};
    Fetched result;
    int resolved = 0;
    run_lesson_pages(LessonPageRun{urls,
                                   lesson_pages_batch_options(),
                                   kPrefix,
                                   {},
                                   [&](std::size_t, const LessonPage& page, const FetchResult& fetched) {
                                       ++resolved;
                                       result.address = page.line.address;
                                       result.fetched = fetched;
                                   }});
    EXPECT_EQ(resolved, 1);
    return result;
}

TEST(LessonPageFetch, StopsDownloadingAPageOnceItsAddressIsDecided) {
    LocalHttpServer server;
    // Far more than the connection's buffers can hold, after the address.
    const std::string page = "<html><title>\xE8\xAF\xBE</title><video src=\"" + kPrefix + "v.mp4\">" +
                             std::string(std::size_t{16} << 20, 'x') + "</html>";
    const std::string response = http_response(200, page);
    server.set_response("/lesson/long", response);
    Route endless;
    endless.response = "HTTP/1.0 200 OK\r\n\r\n<video src=\"" + kPrefix + "e.mp4\">";
    endless.repeat = std::string(4096, 'y');
    server.set_route("/lesson/endless", endless);

    const Fetched long_page = fetch_lesson_page(server.url("/lesson/long"));
    const Fetched endless_page = fetch_lesson_page(server.url("/lesson/endless"));

    // The address the whole page gives, and as a whole page.
    EXPECT_EQ(long_page.address, cut_download_address(page, kPrefix));
    EXPECT_EQ(long_page.address, kPrefix + "v.mp4");
    EXPECT_EQ(long_page.fetched.failure, FetchFailure::none) << long_page.fetched.detail;
    EXPECT_EQ(endless_page.address, kPrefix + "e.mp4");
    EXPECT_EQ(endless_page.fetched.failure, FetchFailure::none) << endless_page.fetched.detail;
    // The server saw the client go before the page was sent.
    ASSERT_TRUE(server.wait_for_answers(2, std::chrono::seconds(30)));
    const std::vector<SentAnswer> answers = server.answers();
    ASSERT_EQ(answers.size(), 2u);
    for (const SentAnswer& answer : answers) {
        EXPECT_EQ(answer.end, SentAnswer::End::client_closed) << answer.target;
        if (answer.target == "/lesson/long") {
            EXPECT_LT(answer.bytes_sent, response.size());
        }
    }
}

TEST(LessonPageFetch, AnEndlessPageWithoutAnAddressEndsAtTheLimitOfALessonPage) {
    LocalHttpServer server;
    Route endless;
    endless.response = "HTTP/1.0 200 OK\r\n\r\n<html>";
    endless.repeat = std::string(4096, 'y');
    server.set_route("/lesson/endless", endless);

    const Fetched got = fetch_lesson_page(server.url("/lesson/endless"));

    EXPECT_EQ(got.address, "");
    EXPECT_EQ(line_outcome(LineAddress{got.address}, got.fetched.failure != FetchFailure::none),
              LineOutcome::fetch_failed);
    EXPECT_EQ(got.fetched.failure, FetchFailure::body_too_large) << got.fetched.detail;
}

}  // namespace
}  // namespace tavrin::test
