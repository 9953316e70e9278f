// Every command fetches a page again after a passing failure, names the
// attempts of a page that still failed, and `--retries N` sets how often.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Wraps a finished HTTP response in a Route and leaves every other field at its default; busy
// builds its answers on it.
Route whole(std::string response) {
    Route route;
    route.response = std::move(response);
    return route;
}

// "Not now", with the wait the server asks for.
Route busy(int status, const std::string& retry_after = "0") {
    // A Retry-After of "0" by default keeps a server-asked pause out of the test's running time;
    // the lasting cases pass "3600", an HTTP date and "30" to ask for more than the page's time
    // allows.
    ResponseShape shape;
    shape.headers.push_back({"Retry-After", retry_after});
    return whole(http_response(status, "<h1>busy</h1>", shape));
}

// The connection closes before any answer.
Route dropped() {
    // A cut delivery with cut_after 0 closes the connection before any byte is sent, so the
    // response is left empty.
    Route route;
    route.delivery = Delivery::cut;
    route.cut_after = 0;
    return route;
}

// Counts only the requests whose target equals `target` exactly, so a test can check one page's
// attempts while other pages are served alongside. Proxied runs register and count lesson pages
// under their site_url, so the same form is passed here.
std::size_t requests_for(const LocalHttpServer& server, const std::string& target) {
    std::size_t count = 0;
    for (const ReceivedRequest& request : server.requests()) {
        count += request.target == target ? 1 : 0;
    }
    return count;
}

// Two lessons, so the lessons command is expected to print two lines, and the course command is
// expected to print them in this order.
const std::string kCourse =
    course_page(lesson_entry("第1课", "/lesson/1", "引言") + lesson_entry("第2课", "/lesson/2", "函数"));

// Two busy answers and then the page: with no --retries given, the expected 3 requests are 1
// attempt plus the default 2 retries, which the help test below expects as "=2".
TEST(RetryCli, LessonsFetchesTheCoursePageAgain) {
    LocalHttpServer server;
    // set_answers hands out its routes in turn, one per request, so the third request is the first
    // that gets the page.
    server.set_answers("/course", {busy(503), busy(502), whole(http_response(200, kCourse))});

    const ChildResult run = run_cli({"lessons", server.url("/course")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Failures that a later attempt overcomes leave standard error empty.
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(lines_of(run.out).size(), 2u);
    EXPECT_EQ(server.request_count(), 3u);
}

// Lesson 1 succeeds on its 2nd attempt, lesson 2 on its 1st and lesson 3 on its 3rd, which uses up
// the default retries. The output must still follow the order of the arguments.
TEST(RetryCli, ResolveFetchesEachLessonPageAgainAndKeepsTheOrder) {
    LocalHttpServer server;
    server.set_answers("/lesson/1", {busy(429), whole(lesson_page_response(resource_address("1.mp4")))});
    server.set_response("/lesson/2", lesson_page_response(resource_address("2.mp4")));
    server.set_answers("/lesson/3",
                       {busy(503), busy(504), whole(lesson_page_response(resource_address("3.mp4")))});

    const ChildResult run =
        run_cli({"resolve", server.url("/lesson/1"), server.url("/lesson/2"), server.url("/lesson/3")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out),
                ElementsAre(resource_address("1.mp4"), resource_address("2.mp4"), resource_address("3.mp4")));
    EXPECT_EQ(requests_for(server, "/lesson/1"), 2u);
    EXPECT_EQ(requests_for(server, "/lesson/2"), 1u);
    EXPECT_EQ(requests_for(server, "/lesson/3"), 3u);
}

TEST(RetryCli, CourseFetchesTheCoursePageAndItsLessonPagesAgain) {
    LocalHttpServer server;
    // The course page breaks off after its first lesson once: the retry, a
    // second later, brings the whole page, and both lessons are resolved.
    const Route cut = cut_after_first_lesson();
    // With --retries 1 each page gets one retry, so the course page and lesson 1 each take 2
    // requests, while lesson 2 answers at once.
    server.set_answers("/course", {cut, whole(http_response(200, kCourse))});
    server.set_answers(site_url("/lesson/1"),
                       {busy(500), whole(lesson_page_response(resource_address("1.mp4")))});
    server.set_response(site_url("/lesson/2"), lesson_page_response(resource_address("2.mp4")));

    // proxied_by(server) lets the lesson links, which point at the site, reach this local server.
    const ChildResult run = run_cli({"course", server.url("/course"), "--retries", "1"}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out),
                ElementsAre("第1课\t引言\t" + site_url("/lesson/1") + "\t" + resource_address("1.mp4"),
                            "第2课\t函数\t" + site_url("/lesson/2") + "\t" + resource_address("2.mp4")));
    EXPECT_EQ(requests_for(server, "/course"), 2u);
    EXPECT_EQ(requests_for(server, site_url("/lesson/1")), 2u);
}

// A page that fails the same way on every request. `requests` is the expected number of attempts,
// and `reason` is the text expected after the page's URL in the message.
struct LastingCase {
    const char* name;
    Route lesson;                      // how /lesson/1 answers, every time
    std::vector<std::string> options;  // after "resolve"
    std::size_t requests;              // for /lesson/1
    const char* reason;
};

void PrintTo(const LastingCase& c, std::ostream* os) {
    *os << c.name;
}

class LastingFailure : public ::testing::TestWithParam<LastingCase> {};

TEST_P(LastingFailure, NamesTheAttemptsInItsReason) {
    LocalHttpServer server;
    // set_route, unlike set_answers, gives the same route to every request.
    server.set_route("/lesson/1", GetParam().lesson);
    server.set_response("/lesson/2", lesson_page_response(resource_address("2.mp4")));
    // The options go between the command and the URLs.
    std::vector<std::string> arguments = {"resolve"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back(server.url("/lesson/1"));
    arguments.push_back(server.url("/lesson/2"));

    const ChildResult run = run_cli(arguments);

    // One failed page makes the exit status 1, but lesson 2 is still resolved. The empty first
    // line keeps each output line at the position of its input line.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(lines_of(run.out), ElementsAre("", resource_address("2.mp4")));
    EXPECT_THAT(run.err, HasSubstr("line 1: " + server.url("/lesson/1") + ": " + GetParam().reason + "\n"));
    EXPECT_EQ(requests_for(server, "/lesson/1"), GetParam().requests);
    EXPECT_EQ(requests_for(server, "/lesson/2"), 1u);
}

// Default: 3 attempts. --retries 4: 5 attempts. --retries 0: 1 attempt, and the reason gives no
// count. A Retry-After beyond the time left stops after 1 attempt, whatever --retries says. A
// dropped connection with --retries 1 takes 2 attempts. A 404, a page without an address and an
// address of 16 KiB of 'a' plus ".mp4" are each fetched once; the 404 gets the same reason as a
// page without an address.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastingFailure,
    ::testing::Values(
        LastingCase{"ServiceUnavailable",
                    busy(503),
                    {},
                    3,
                    "the server answered 503 Service Unavailable, 3 attempts"},
        LastingCase{"TooManyRequests",
                    busy(429),
                    {"--retries", "4"},
                    5,
                    "the server answered 429 Too Many Requests, 5 attempts"},
        LastingCase{
            "NoRetries", busy(503), {"--retries", "0"}, 1, "the server answered 503 Service Unavailable"},
        // A wait beyond the page's time limit is not waited for, and not
        // mistaken for a page that was never tried again.
        LastingCase{"AskedToWaitAnHour",
                    busy(429, "3600"),
                    {},
                    1,
                    "the server answered 429 Too Many Requests and asked to wait longer than the time left "
                    "for the page (see --timeout)"},
        LastingCase{"AskedToWaitUntilTheYear2500",
                    busy(503, "Fri, 01 Jan 2500 00:00:00 GMT"),
                    {"--retries", "10"},
                    1,
                    "the server answered 503 Service Unavailable and asked to wait longer than the time left "
                    "for the page (see --timeout)"},
        LastingCase{"AskedToWaitBeyondTheTimeout",
                    busy(503, "30"),
                    {"--timeout", "20"},
                    1,
                    "the server answered 503 Service Unavailable and asked to wait longer than the time left "
                    "for the page (see --timeout)"},
        // The real first pause: a second.
        LastingCase{
            "Dropped", dropped(), {"--retries", "1"}, 2, "connection broken, page incomplete, 2 attempts"},
        // Never fetched again.
        LastingCase{"NotFound",
                    whole(http_response(404, "<h1>missing</h1>")),
                    {},
                    1,
                    "no download address on the page"},
        LastingCase{"NoAddress",
                    whole(http_response(200, "<p>本课暂无视频</p>")),
                    {},
                    1,
                    "no download address on the page"},
        LastingCase{"AddressTooLong",
                    whole(lesson_page_response(resource_address(std::string(16 * 1024, 'a') + ".mp4"))),
                    {},
                    1,
                    "address too long (over 16 KiB)"}),
    [](const ::testing::TestParamInfo<LastingCase>& case_info) { return std::string(case_info.param.name); });

// The padding is 5000 spaces and the cut falls 100 bytes before the end. The closing tags take 14
// bytes, so the cut lands inside the spaces, after the whole address. The page therefore counts as
// resolved, with exit 0 and a single request.
TEST(RetryCli, ALessonPageWhoseAddressArrivedIsNotFetchedAgain) {
    LocalHttpServer server;
    // An address of Chinese characters keeps the page downloading past it
    // (its end could change how the page reads); the connection then breaks.
    const std::string response =
        http_response(200, "<html><body><video src=\"" + resource_address("第1课.mp4") + "\"></video>" +
                               std::string(5000, ' ') + "</body></html>");
    Route broken = whole(response);
    broken.delivery = Delivery::cut;
    // response.size() - 100 stops the send after the address but before the page ends.
    broken.cut_after = response.size() - 100;
    server.set_route("/lesson/1", broken);

    const ChildResult run = run_cli({"resolve", server.url("/lesson/1")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(resource_address("第1课.mp4")));
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(RetryCli, ACoursePageThatStillFailsNamesItsAttempts) {
    LocalHttpServer server;
    // The course page answers 503 to every request.
    server.set_route("/course", busy(503));
    TemporaryFolder folder;
    // Content written in advance shows whether a failed course run touches its output file.
    folder.write("course.txt", "earlier list\n");

    const ChildResult lessons = run_cli({"lessons", server.url("/course")});
    const ChildResult course =
        run_cli({"course", server.url("/course"), "--output", folder.path("course.txt")});

    EXPECT_EQ(lessons.exit_status, 1);
    EXPECT_THAT(lessons.err, HasSubstr(server.url("/course") +
                                       ": could not fetch the course page: the server answered 503 Service "
                                       "Unavailable, 3 attempts\n"));
    EXPECT_EQ(course.exit_status, 1);
    EXPECT_THAT(course.err,
                AllOf(HasSubstr("could not fetch the course page: the server answered 503 Service "
                                "Unavailable, 3 attempts, so no lesson is resolved"),
                      HasSubstr("course.txt left as it was")));
    EXPECT_EQ(folder.read("course.txt"), "earlier list\n");
    // Each of the two commands makes its default 3 attempts, so 6 requests in all.
    EXPECT_EQ(server.request_count(), 6u);
}

TEST(RetryCli, EveryCommandTakesRetriesAndItsHelpSaysWhatIsRetried) {
    // Each command's help must name --retries N, its default of 2, the statuses it retries and
    // what 0 means.
    for (const char* command : {"lessons", "resolve", "course"}) {
        const ChildResult help = run_cli({command, "--help"});
        EXPECT_THAT(help.out, AllOf(HasSubstr("--retries N"), HasSubstr("=2"),
                                    HasSubstr("429, 500, 502, 503"), HasSubstr("0: never")))
            << command;
    }
    // The main help explains Retry-After and how --retries 0 turns retrying off.
    const ChildResult main_help = run_cli({"--help"});
    EXPECT_THAT(main_help.out, AllOf(HasSubstr("Retry-After"), HasSubstr("--retries 0 turns this off")));
}

}  // namespace
}  // namespace tavrin::test
