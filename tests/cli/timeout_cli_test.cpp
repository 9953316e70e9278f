// `--timeout SECONDS` of every command, and the reason each gives when a page
// runs out of time or its server never answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A page that arrives 10 bytes every 50 ms: never stalled, never whole in a second.
Route trickling(std::string response) {
    // At 10 bytes per 50 ms a page arrives at 200 bytes a second, so 10,000 spaces of padding
    // alone take 50 s, far beyond a --timeout of 1.
    Route route;
    route.response = std::move(response);
    route.piece = 10;
    route.interval = std::chrono::milliseconds(50);
    return route;
}

// never_answer leaves the request without any answer, which is what the "no answer from the
// server" cases rely on.
Route silent() {
    Route route;
    route.delivery = Delivery::never_answer;
    return route;
}

void serve_slow_and_silent_pages(LocalHttpServer& server) {
    // The address only at the end, so that no early end of the lesson page helps.
    server.set_route("/lesson/slow", trickling(lesson_page_response(std::string(10'000, ' ') +
                                                                    resource_address("slow.mp4"))));
    server.set_route("/lesson/silent", silent());
    // The lesson entry follows the padding, so no lesson can be listed before the time runs out.
    server.set_route("/course/slow",
                     trickling(http_response(200, course_page(std::string(10'000, ' ') +
                                                              lesson_entry("第1课", "/lesson/1", "极限")))));
    server.set_route("/course/silent", silent());
}

// `reason` is the text expected somewhere in standard error.
struct TimeoutCase {
    const char* name;
    std::vector<std::string> arguments;  // "{origin}" stands for the test server's origin
    const char* reason;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class CliTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(CliTimeout, NamesTheLimitOrTheSilenceAndExitsWithStatusOne) {
    LocalHttpServer server;
    serve_slow_and_silent_pages(server);
    std::vector<std::string> arguments = GetParam().arguments;
    // Only the first "{origin}" in each argument is replaced; 8 is its length.
    for (std::string& argument : arguments) {
        if (const std::size_t at = argument.find("{origin}"); at != std::string::npos) {
            argument.replace(at, 8, server.origin());
        }
    }

    const ChildResult run = run_cli(arguments);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr(GetParam().reason));
}

// A trickling page and a silent server give different reasons. The lessons command reports a
// trickling course page as incomplete, with the time-limit reason in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliTimeout,
    ::testing::Values(TimeoutCase{"ResolveTricklingPage",
                                  {"resolve", "--timeout", "1", "{origin}/lesson/slow"},
                                  "gave up after the time limit, see --timeout"},
                      TimeoutCase{"ResolveSilentServer",
                                  {"resolve", "--timeout", "1", "{origin}/lesson/silent"},
                                  "no answer from the server"},
                      TimeoutCase{
                          "LessonsTricklingPage",
                          {"lessons", "--timeout", "1", "{origin}/course/slow"},
                          "the course page arrived incomplete (gave up after the time limit, see --timeout)"},
                      TimeoutCase{"LessonsSilentServer",
                                  {"lessons", "--timeout", "1", "{origin}/course/silent"},
                                  "could not fetch the course page: no answer from the server"}),
    [](const ::testing::TestParamInfo<TimeoutCase>& case_info) { return std::string(case_info.param.name); });

TEST(CliTimeout, AWholePageWithinTheLimitIsUnaffected) {
    LocalHttpServer server;
    server.set_response("/lesson/1", lesson_page_response(resource_address("1.mp4")));
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "极限"))));

    const ChildResult resolve = run_cli({"resolve", "--timeout", "5", server.url("/lesson/1")});
    // A limit of 86400 seconds is accepted and still returns as soon as the page is whole.
    const ChildResult lessons = run_cli({"lessons", "--timeout", "86400", server.url("/course")});

    EXPECT_EQ(resolve.exit_status, 0) << resolve.err;
    EXPECT_THAT(lines_of(resolve.out), ElementsAre(resource_address("1.mp4")));
    EXPECT_EQ(lessons.exit_status, 0) << lessons.err;
    EXPECT_THAT(lines_of(lessons.out), ElementsAre("第1课\t极限\t" + kTavrinSite.origin + "/lesson/1"));
}

// With --timeout 1, lesson 1 arrives and lesson 2 trickles. Lesson 2's failure makes the exit
// status 1, but the output still holds two lines, and lesson 1's line has its address. The limit
// therefore applies to each lesson page on its own.
TEST(CliTimeout, CourseGivesEachPageTheLimit) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "极限") +
                                                       lesson_entry("第2课", "/lesson/2", "导数"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    server.set_route(site_url("/lesson/2"),
                     trickling(lesson_page_response(std::string(10'000, ' ') + resource_address("2.mp4"))));

    const ChildResult run = run_cli({"course", "--timeout", "1", server.url("/course")}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(resource_address("1.mp4")));
    EXPECT_THAT(run.err, HasSubstr("lesson 2: " + site_url("/lesson/2") +
                                   ": gave up after the time limit, see --timeout"));
}

// The expected defaults are 300 s for lessons, 120 s for resolve, and for course 300 s for the
// course page and 120 s for each lesson page.
TEST(CliTimeout, HelpOfEachCommandNamesTheOptionAndItsDefault) {
    const ChildResult lessons = run_cli({"lessons", "--help"});
    const ChildResult resolve = run_cli({"resolve", "--help"});
    const ChildResult course = run_cli({"course", "--help"});

    EXPECT_THAT(lessons.out, AllOf(HasSubstr("--timeout SECONDS"), HasSubstr("=300")));
    EXPECT_THAT(resolve.out, AllOf(HasSubstr("--timeout SECONDS"), HasSubstr("=120")));
    EXPECT_THAT(course.out, AllOf(HasSubstr("--timeout SECONDS"), HasSubstr("300 for the course page"),
                                  HasSubstr("120 for each lesson page")));
}

}  // namespace
}  // namespace tavrin::test
