// A course page read as it arrives over real transfers from the local server:
// a page fetched again after a broken attempt gives each lesson once, a "not
// now" answer is no page, and the attempt that got furthest gives its lessons.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runs/course_page_fetch.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;

std::string entry(int number) {
    return R"(<li><span class="kc_ls">)" + std::to_string(number) +
           R"(</span><a target="_blank" href="/lesson/)" + std::to_string(10 + number) +
           R"(" class="f_l thumbnail">Lesson )" + std::to_string(number) + "<span>9 min</span></a></li>\n";
}

// Five lessons, each followed by `padding` bytes of text.
std::string course_page(std::size_t padding) {
    std::string page = "<html><body><ul>\n";
    for (int number = 1; number <= 5; ++number) {
        page += entry(number) + "<p>" + std::string(padding, 'x') + "</p>\n";
    }
    return page + "</ul></body></html>\n";
}

const std::string kType = "text/html; charset=utf-8";

std::string page_response(const std::string& page) {
    ResponseShape shape;
    shape.headers.push_back({"Content-Type", kType});
    return http_response(200, page, shape);
}

// The response cut right after lesson `number`'s entry, or inside it.
Route cut_at_lesson(const std::string& page, int number, bool inside) {
    const std::string response = page_response(page);
    const std::size_t start = response.find(R"(<span class="kc_ls">)" + std::to_string(number) + "<");
    Route route;
    route.response = response;
    route.delivery = Delivery::cut;
    route.cut_after = inside ? start + 30 : response.find("</li>", start) + 5;
    return route;
}

Route whole(std::string response) {
    Route route;
    route.response = std::move(response);
    return route;
}

struct Reading {
    std::vector<std::string> numbers;
    CoursePageFetch page;
};

Reading read_course(const LocalHttpServer& server, int retries) {
    FetchOptions options;
    options.retries = retries;
    options.retry_pause = 10ms;
    options.least_busy_pause = 10ms;
    Reading reading;
    reading.page = fetch_course_page(
        fetch_page, server.url("/course"), options,
        CoursePageLessonTaking{[&](const LessonCells& cells) { reading.numbers.emplace_back(cells.number); },
                               {}});
    return reading;
}

const std::vector<std::string> kFive{"1", "2", "3", "4", "5"};

TEST(CoursePageTransfer, APageFetchedAgainGivesEachLessonOnce) {
    LocalHttpServer server;
    const std::string page = course_page(40 * 1024);
    server.set_answers("/course", {cut_at_lesson(page, 3, true), whole(page_response(page))});

    const Reading reading = read_course(server, 2);

    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_EQ(reading.numbers, kFive);
    EXPECT_EQ(reading.page.read.lessons, 5u);
    EXPECT_EQ(reading.page.read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(reading.page.fetched.failure, FetchFailure::none) << reading.page.fetched.detail;
    EXPECT_EQ(reading.page.fetched.handed_over, page.size());
}

TEST(CoursePageTransfer, ANotNowAnswerIsNotReadAsThePage) {
    LocalHttpServer server;
    const std::string page = course_page(100);
    // The busy answer holds a lesson of its own, which is no lesson of the page.
    server.set_answers("/course", {whole(http_response(503, "<html>busy " + entry(9) + "</html>")),
                                   whole(page_response(page))});

    const Reading reading = read_course(server, 2);

    EXPECT_EQ(reading.numbers, kFive);
    EXPECT_EQ(reading.page.read.lessons, 5u);
    EXPECT_EQ(reading.page.fetched.failure, FetchFailure::none) << reading.page.fetched.detail;
    EXPECT_EQ(reading.page.fetched.attempts, 2);
}

TEST(CoursePageTransfer, AServerThatStaysBusyGivesNoLessons) {
    LocalHttpServer server;
    server.set_answers("/course", {whole(http_response(503, "<html>busy</html>"))});

    const Reading reading = read_course(server, 1);

    EXPECT_TRUE(reading.numbers.empty());
    EXPECT_EQ(reading.page.read.lessons, 0u);
    EXPECT_NE(reading.page.read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(reading.page.fetched.failure, FetchFailure::server_unavailable);
    EXPECT_EQ(reading.page.fetched.status, 503);
}

// The first attempt brought four lessons and the second fewer: the first
// stands, and its lessons are the read's.
TEST(CoursePageTransfer, TheAttemptThatGotFurthestGivesItsLessons) {
    LocalHttpServer server;
    const std::string page = course_page(100);
    server.set_answers("/course", {cut_at_lesson(page, 4, false), cut_at_lesson(page, 2, true)});

    const Reading reading = read_course(server, 1);

    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_EQ(reading.page.fetched.failure, FetchFailure::broken_read) << reading.page.fetched.detail;
    EXPECT_EQ(reading.page.fetched.handed_over,
              cut_at_lesson(page, 4, false).cut_after - (page_response(page).size() - page.size()));
    EXPECT_EQ(reading.numbers, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(reading.page.read.lessons, 4u);
}

}  // namespace
}  // namespace tavrin::test
