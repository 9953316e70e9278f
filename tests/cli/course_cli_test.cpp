// `tavrin-links-cli course` against a local server that also stands in for the
// website (see `proxy_through`).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A course of five lessons with Chinese titles: one title across a line
// break, one lesson page without an address, one lesson page that breaks off
// before its address, and characters no file name may hold.
class SmallCourse : public ::testing::Test {
protected:
    // Lessons are entered in page order, and every expected output below keeps that order. Lesson
    // 2's title holds a "\r\n" pair. Lesson 5's title holds '<', '>', '/' and '?'.
    void SetUp() override {
        std::string entries;
        entries += lesson_entry("第1课", "/lesson/101", "函数与极限");
        // kTsv, kAria2 and kM3u expect this title as "导数 的应用", with one space for the whole "\r\n"
        // pair. kJson keeps it escaped as "\r\n".
        entries += lesson_entry("第2课", "/lesson/102", "导数\r\n的应用");
        entries += lesson_entry("第3课", "/lesson/103", "变量与类型");
        entries += lesson_entry("第4课", "/lesson/104", "不定积分");
        // In aria2 out= names and m3u titles, each of '<', '>', '/' and '?' becomes '_', while '&'
        // and spaces stay: "<b>总结</b> & 复习?" gives "_b_总结__b_ & 复习_".
        entries += lesson_entry("第5课", "/lesson/105", "<b>总结</b> & 复习?");
        // The course page is keyed by its bare path. Lesson pages are keyed by site_url because
        // the program reaches them through this server as a proxy, so their request targets are
        // full site addresses.
        server.set_response("/course", http_response(200, course_page(entries)));

        // The address has a non-ASCII folder and file name, which every format prints unchanged.
        server.set_response(site_url("/lesson/101"),
                            lesson_page_response(resource_address("微积分/第1讲.mp4")));
        // The query string stays in the address. The aria2 out= name still ends in ".mp4", so the
        // extension is taken from the path before '?'.
        server.set_response(site_url("/lesson/102"),
                            lesson_page_response(resource_address("2.mp4?token=a.b")));
        // The page is complete but holds no address, which is reported as "no download address on
        // the page".
        server.set_response(site_url("/lesson/103"), http_response(200, "<html>本课暂无视频</html>"));
        // The full response, including headers, is built first so that the cut point can be found
        // in it.
        const std::string broken_page = lesson_page_response(resource_address("4.mp4"));
        Route broken;
        broken.response = broken_page;
        broken.delivery = Delivery::cut;
        // The connection is closed just before the video tag, so the address never arrives and the
        // lesson fails as "connection broken, page incomplete".
        broken.cut_after = broken_page.find("<video");
        server.set_route(site_url("/lesson/104"), broken);
        // The ".flv" extension carries over to the aria2 out= name and is the only extension not
        // shown by kM3u.
        server.set_response(site_url("/lesson/105"), lesson_page_response(resource_address("5.flv")));
    }

    // One attempt at each page: lesson 4 would break off in the same place
    // again (retry_cli_test.cpp tries pages again).
    ChildResult run_course(std::vector<std::string> options, ChildOptions child = {}) {
        // "--retries 0" is placed first and the caller's options follow it.
        std::vector<std::string> arguments = {"course", server.url("/course"), "--retries", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        child.environment.push_back(proxy_through(server));
        return run_cli(arguments, child);
    }

    LocalHttpServer server;
};

// What every format writes on standard error for this course.
const std::string kCourseErrors =
    "tavrin-links-cli: lesson 3: http://www.tavrin.com/lesson/103: no download address on the page\n"
    "tavrin-links-cli: lesson 4: http://www.tavrin.com/lesson/104: connection broken, page incomplete\n"
    "tavrin-links-cli: 2 of 5 lessons gave no download address\n";

// Each lesson gets one row with four tab-separated fields: number, title, lesson link and address.
// Lessons 3 and 4 still get a row, with an empty last field.
const std::string kTsv =
    "第1课\t函数与极限\thttp://www.tavrin.com/lesson/101\thttp://res.tavrin.com/resources/微积分/第1讲.mp4\n"
    "第2课\t导数 的应用\thttp://www.tavrin.com/lesson/102\thttp://res.tavrin.com/resources/2.mp4?token=a.b\n"
    "第3课\t变量与类型\thttp://www.tavrin.com/lesson/103\t\n"
    "第4课\t不定积分\thttp://www.tavrin.com/lesson/104\t\n"
    "第5课\t<b>总结</b> & 复习?\thttp://www.tavrin.com/lesson/105\thttp://res.tavrin.com/resources/5.flv\n";

// Each line holds one JSON object. A failed lesson has an empty "address" plus an "error" holding
// the same reason that standard error gives.
const std::string kJson =
    R"({"number":"第1课","title":"函数与极限","link":"http://www.tavrin.com/lesson/101",)"
    R"("address":"http://res.tavrin.com/resources/微积分/第1讲.mp4"})"
    "\n"
    R"({"number":"第2课","title":"导数\r\n的应用","link":"http://www.tavrin.com/lesson/102",)"
    R"("address":"http://res.tavrin.com/resources/2.mp4?token=a.b"})"
    "\n"
    R"({"number":"第3课","title":"变量与类型","link":"http://www.tavrin.com/lesson/103","address":"",)"
    R"("error":"no download address on the page"})"
    "\n"
    R"({"number":"第4课","title":"不定积分","link":"http://www.tavrin.com/lesson/104","address":"",)"
    R"("error":"connection broken, page incomplete"})"
    "\n"
    R"({"number":"第5课","title":"<b>总结</b> & 复习?","link":"http://www.tavrin.com/lesson/105",)"
    R"("address":"http://res.tavrin.com/resources/5.flv"})"
    "\n";

// Only lessons with an address appear here. The out= name starts with the two-digit page position
// (01, 02, 05), so the numbering keeps gaps where lessons 3 and 4 were skipped.
const std::string kAria2 =
    "http://res.tavrin.com/resources/微积分/第1讲.mp4\n"
    "  out=01 第1课 函数与极限.mp4\n"
    "  follow-metalink=false\n"
    "  follow-torrent=false\n"
    "http://res.tavrin.com/resources/2.mp4?token=a.b\n"
    "  out=02 第2课 导数 的应用.mp4\n"
    "  follow-metalink=false\n"
    "  follow-torrent=false\n"
    "http://res.tavrin.com/resources/5.flv\n"
    "  out=05 第5课 _b_总结__b_ & 复习_.flv\n"
    "  follow-metalink=false\n"
    "  follow-torrent=false\n";

// Titles cleaned as file names are, each on one line.
const std::string kM3u =
    "#EXTM3U\n"
    "#EXTINF:-1,01 第1课 函数与极限\n"
    "http://res.tavrin.com/resources/微积分/第1讲.mp4\n"
    "#EXTINF:-1,02 第2课 导数 的应用\n"
    "http://res.tavrin.com/resources/2.mp4?token=a.b\n"
    "#EXTINF:-1,05 第5课 _b_总结__b_ & 复习_\n"
    "http://res.tavrin.com/resources/5.flv\n";

// One format under test: the CLI options that choose it, and a pointer to its expected output,
// which both parameterised tests compare against.
struct FormatCase {
    const char* name;
    std::vector<std::string> options;
    const std::string* output;
};

// This makes googletest print the case name in failure messages instead of the raw bytes of the
// struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class CourseFormats : public SmallCourse, public ::testing::WithParamInterface<FormatCase> {};

// The exit status is 1 because two of the five lessons failed, even though the other three were
// printed. The exact match on standard error also shows that no progress text appears when it is
// not a terminal.
TEST_P(CourseFormats, PrintsOneRecordPerLessonInPageOrderAndSaysWhatFailed) {
    const ChildResult run = run_course(GetParam().options);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, *GetParam().output);
    EXPECT_EQ(run.err, kCourseErrors);
}

// With --output, the same records go to the file and nothing goes to standard output.
TEST_P(CourseFormats, WritesTheSameRecordsToTheOutputFile) {
    TemporaryFolder folder;
    std::vector<std::string> options = GetParam().options;
    // The output path goes after the format options, so the file sits inside the test's own
    // folder.
    options.insert(options.end(), {"--output", folder.path("course.txt")});

    const ChildResult run = run_course(options);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_EQ(run.err, kCourseErrors);
    EXPECT_EQ(folder.read("course.txt"), *GetParam().output);
    // The folder must hold only the finished file, with no temporary file left next to it.
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

// The default case passes no options and must give the same records as an explicit "--format tsv".
INSTANTIATE_TEST_SUITE_P(Cases, CourseFormats,
                         ::testing::Values(FormatCase{"TsvByDefault", {}, &kTsv},
                                           FormatCase{"Tsv", {"--format", "tsv"}, &kTsv},
                                           FormatCase{"Json", {"--format", "json"}, &kJson},
                                           FormatCase{"Aria2", {"-f", "aria2"}, &kAria2},
                                           FormatCase{"M3u", {"--format", "m3u"}, &kM3u}),
                         [](const ::testing::TestParamInfo<FormatCase>& case_info) {
                             // googletest appends this name to the test name, so it must be a
                             // valid identifier: letters and digits only.
                             return std::string(case_info.param.name);
                         });

// The course page has to be fetched before anything else. The lesson pages may come in any order,
// but each must be requested exactly once.
TEST_F(SmallCourse, FetchesTheCoursePageOnceAndEveryLessonPageOnce) {
    run_course({});

    std::vector<std::string> targets;
    for (const ReceivedRequest& request : server.requests()) {
        targets.push_back(request.target);
    }
    // ASSERT ends the test here, so targets[0] is never read from an empty list.
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets[0], "/course");
    EXPECT_THAT(std::vector<std::string>(targets.begin() + 1, targets.end()),
                ::testing::UnorderedElementsAre(site_url("/lesson/101"), site_url("/lesson/102"),
                                                site_url("/lesson/103"), site_url("/lesson/104"),
                                                site_url("/lesson/105")));
}

// On a terminal, progress is redrawn in place with "\r", from 0/5 up to 5/5. Lesson errors still
// appear among the progress text, and standard output is the same as without a terminal.
TEST_F(SmallCourse, ShowsProgressOnlyWhenStandardErrorIsATerminal) {
    ChildOptions terminal;
    terminal.stderr_terminal = true;
    const ChildResult on_terminal = run_course({}, terminal);

    EXPECT_THAT(on_terminal.err, AllOf(HasSubstr("\rresolved 0/5"), HasSubstr("\rresolved 5/5"),
                                       HasSubstr("lesson 3: http://www.tavrin.com/lesson/103")));
    EXPECT_EQ(on_terminal.out, kTsv);
}

// When every lesson resolves, standard error stays empty and the exit status is 0. This test uses
// the default number of retries.
TEST(CourseCli, ExitsWithZeroWhenEveryLessonGaveAnAddress) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--format", "aria2"}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.err, IsEmpty());
    // One lesson page gives exactly one four-line aria2 record.
    EXPECT_EQ(run.out, resource_address("1.mp4") +
                           "\n  out=01 第1课 引言.mp4\n  follow-metalink=false\n  follow-torrent=false\n");
}

// A course of `count` lessons whose pages each answer after a while, so that
// the pages fetched at a time are all open at once.
void serve_slow_course(LocalHttpServer& server, int count) {
    // Each lesson is titled "课" and gives the address "<i>.mp4".
    std::string entries;
    for (int i = 1; i <= count; ++i) {
        const std::string path = "/lesson/" + std::to_string(i);
        entries += lesson_entry(std::to_string(i), path, "课");
        Route slow;
        slow.response = lesson_page_response(resource_address(std::to_string(i) + ".mp4"));
        // The 300 ms delay keeps each connection open long enough for the fetches to overlap, so
        // the highest number of connections open at once shows the job limit.
        slow.delay = std::chrono::milliseconds(300);
        server.set_route(site_url(path), slow);
    }
    server.set_response("/course", http_response(200, course_page(entries)));
}

// With 8 lessons, more pages wait than either limit allows, so the limit is reached: 3 with
// "--jobs 3" and 6 when no option is given.
TEST(CourseCli, FetchesAsManyLessonPagesAtATimeAsJobsSays) {
    const int count = 8;
    const std::vector<std::pair<std::vector<std::string>, std::size_t>> cases = {{{"--jobs", "3"}, 3},
                                                                                 {{}, 6}};
    for (const auto& [options, jobs] : cases) {
        // A fresh server for each case keeps max_open_connections from carrying over from the
        // previous case.
        LocalHttpServer server;
        serve_slow_course(server, count);
        std::vector<std::string> arguments = {"course", server.url("/course")};
        arguments.insert(arguments.end(), options.begin(), options.end());

        const ChildResult run = run_cli(arguments, proxied_by(server));

        EXPECT_EQ(run.exit_status, 0) << run.err;
        // Every lesson still gives one line even when the pages are spread across jobs.
        EXPECT_EQ(lines_of(run.out).size(), static_cast<std::size_t>(count));
        EXPECT_EQ(server.max_open_connections(), jobs) << jobs << " jobs";
    }
}

// One way for the course page to fail: how /course answers, how many records standard output
// should hold, and the reason that follows the course URL on standard error.
struct UnreadCourseCase {
    const char* name;
    Route course;  // how /course answers
    std::size_t records;
    const char* reason;
};

void PrintTo(const UnreadCourseCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadCourse : public ::testing::TestWithParam<UnreadCourseCase> {};

// Each case runs twice, once to standard output and once to an existing file that must keep its
// old content.
TEST_P(UnreadCourse, SaysWhyAndLeavesTheOutputFileAsItWas) {
    LocalHttpServer server;
    server.set_route("/course", GetParam().course);
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    TemporaryFolder folder;
    // The old content is what the file must still hold after the run fails.
    folder.write("course.txt", "earlier list\n");

    // One attempt: a course page cut short is cut short again.
    const ChildResult to_output =
        run_cli({"course", server.url("/course"), "--retries", "0"}, proxied_by(server));
    // Only the file output differs from the run above.
    const ChildResult to_file =
        run_cli({"course", server.url("/course"), "--retries", "0", "--output", folder.path("course.txt")},
                proxied_by(server));

    EXPECT_EQ(to_output.exit_status, 1);
    EXPECT_EQ(lines_of(to_output.out).size(), GetParam().records);
    // The reason follows the course URL and ": ".
    EXPECT_THAT(to_output.err, HasSubstr(server.url("/course") + ": " + GetParam().reason));
    EXPECT_EQ(to_file.exit_status, 1);
    // A failed run to a file also says that the file was left unchanged.
    EXPECT_THAT(to_file.err, AllOf(HasSubstr(GetParam().reason), HasSubstr("course.txt left as it was")));
    EXPECT_EQ(folder.read("course.txt"), "earlier list\n");
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
    // No lesson of it was resolved.
    for (const ReceivedRequest& request : server.requests()) {
        EXPECT_EQ(request.target, "/course");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadCourse,
    ::testing::Values(
        UnreadCourseCase{"NoLessons", answer(http_response(200, course_page("<li>即将开课</li>\n"))), 0,
                         "no lessons on the course page"},
        UnreadCourseCase{"EmptyPage", answer(http_response(200, "")), 0, "the course page is empty"},
        // The lessons before the break would pass for the whole course: none
        // of them is resolved or printed.
        UnreadCourseCase{"CutShort", cut_after_first_lesson(), 0,
                         "the course page arrived incomplete (connection broken, page incomplete), so no "
                         "lesson is resolved"}),
    [](const ::testing::TestParamInfo<UnreadCourseCase>& case_info) {
        // The case name becomes part of the test name, as in CourseFormats.
        return std::string(case_info.param.name);
    });

// Even in TSV, where failed lessons would still print rows, an output file is not replaced when
// not one lesson gave an address.
TEST(CourseCli, AnOutputFileIsKeptWhenNoLessonGaveAnAddress) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言") +
                                                       lesson_entry("第2课", "/lesson/2", "函数"))));
    // The lesson pages' server is down.
    Route down;
    // The route has no response and is cut, so each lesson connection breaks before any page
    // arrives.
    down.delivery = Delivery::cut;
    server.set_route(site_url("/lesson/1"), down);
    server.set_route(site_url("/lesson/2"), down);
    TemporaryFolder folder;
    // The old content is what the file must still hold.
    folder.write("course.txt", "yesterday's list\n");

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--retries", "0", "--output", folder.path("course.txt")},
                proxied_by(server));

    // Every lesson failing gives exit status 1, the same as a partial failure.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("lesson 1: " + site_url("/lesson/1") + ": connection broken"),
                               HasSubstr("2 of 2 lessons gave no download address"),
                               HasSubstr("course.txt left as it was")));
    EXPECT_EQ(folder.read("course.txt"), "yesterday's list\n");
    EXPECT_THAT(folder.names(), ElementsAre("course.txt"));
}

// Nothing listens on this port and no proxy is set, so the first connection is refused.
TEST(CourseCli, CoursePageThatCannotBeFetchedGivesNoRecords) {
    const RefusingPort refusing;

    const ChildResult run =
        run_cli({"course", refusing.url("/course"), "--format", "json", "--retries", "0"});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err,
                HasSubstr(refusing.url("/course") + ": could not fetch the course page: connection refused"));
}

// A bad --output path is a usage error, exit status 2, found before any network request.
TEST(CourseCli, AnOutputFileThatCannotBeMadeStopsTheRunBeforeAnyFetch) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    TemporaryFolder folder;
    // "taken" is a plain file, so "taken/course.txt" cannot be created, the same as under the
    // missing folder.
    folder.write("taken", "");
    // folder.path("") names the test folder itself, which is a folder, not a file.
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {folder.path("missing/course.txt"), "cannot create a file in its folder"},
        {folder.path("taken/course.txt"), "cannot create a file in its folder"},
        {folder.path(""), "a folder, not a file"},
    };

    for (const auto& [output, reason] : outputs) {
        const ChildResult run =
            run_cli({"course", server.url("/course"), "--output", output}, proxied_by(server));
        // A usage error gives exit status 2.
        EXPECT_EQ(run.exit_status, 2) << output;  // a usage error
        EXPECT_THAT(run.err, HasSubstr(output + ": " + reason));
    }
    // No request is made in any of the three runs.
    EXPECT_EQ(server.request_count(), 0u);
    // No file appears in the folder, not even a partial one.
    EXPECT_THAT(folder.names(), ElementsAre("taken"));
}

// What the running program `pid` has written so far to a file it holds open
// in `folder` (its temporary file, which may have no name), or nothing.
std::optional<std::string> open_file_in(pid_t pid, const std::string& folder) {
    // The error_code overloads turn a process that has already ended, or a descriptor that has
    // closed, into a skipped entry or an empty loop instead of an exception.
    std::error_code error;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    // Each entry in /proc/<pid>/fd is a symlink to whatever that descriptor holds open. This is
    // Linux only.
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // rfind at position 0 is a prefix test. Opening the /proc entry itself reaches the file
        // even when it has no name left in the folder. The first file found is returned.
        if (!error && target.rfind(folder, 0) == 0) {
            std::ifstream file(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return std::nullopt;
}

// The signals that end a run by default: those the program catches to clean
// up after itself, one it does not (SIGUSR1) and one nothing can catch.
TEST(CourseCli, ARunEndedBySignalLeavesTheOutputFileAsItWasAndNoTemporaryFile) {
    // SIGINT, SIGTERM and SIGHUP can be caught for clean-up, SIGUSR1 is not caught, and SIGKILL
    // cannot be caught. All of them must leave the same result.
    for (const int ending : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGKILL}) {
        LocalHttpServer server;
        server.set_response("/course",
                            http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言") +
                                                           lesson_entry("第2课", "/lesson/2", "函数"))));
        server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
        Route held;
        held.response = lesson_page_response(resource_address("2.mp4"));
        // Lesson 2's page is never answered, so the run stays stopped after writing lesson 1's
        // record.
        held.gate = "never";
        server.set_route(site_url("/lesson/2"), held);
        TemporaryFolder folder;
        folder.write("course.txt", "earlier list\n");

        std::thread stopper;
        std::string half_file;  // what the temporary file held before the signal
        ChildOptions options = proxied_by(server);
        // This callback gets the child's pid once it starts. The polling thread must run while
        // run_cli waits on the child.
        options.on_started = [&](pid_t pid) {
            // The thread captures half_file, folder and ending by reference. This is only safe
            // because of the join below, which happens before these go out of scope.
            stopper = std::thread([&, pid] {
                // The first record is written, the second lesson page is held.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // Four lines make a record; a read may come between two writes.
                while (std::count(half_file.begin(), half_file.end(), '\n') < 4 &&
                       std::chrono::steady_clock::now() < deadline) {
                    // Read the file every 20 ms until it holds the whole first record or 20
                    // seconds have passed.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // Before the temporary file is open, an empty string stands in, so the line
                    // count stays below four.
                    half_file = open_file_in(pid, folder.path("")).value_or("");
                }
                // The signal is sent even when the deadline passes. The half_file check below then
                // reports what was actually seen.
                kill(pid, ending);
            });
        };

        const ChildResult run = run_cli(
            {"course", server.url("/course"), "--format", "aria2", "--output", folder.path("course.txt")},
            options);
        // join must come before half_file is read, and before the locals the thread refers to are
        // destroyed.
        stopper.join();

        // Each of the five signals must give the same exit status, -1.
        EXPECT_EQ(run.exit_status, -1) << "signal " << ending;
        // Before the signal, the temporary file held exactly the first aria2 record.
        EXPECT_EQ(half_file,
                  resource_address("1.mp4") +
                      "\n  out=01 第1课 引言.mp4\n  follow-metalink=false\n  follow-torrent=false\n")
            << "signal " << ending;
        EXPECT_EQ(folder.read("course.txt"), "earlier list\n") << "signal " << ending;
        // After each signal, no temporary file is left beside the output file.
        EXPECT_THAT(folder.names(), ElementsAre("course.txt")) << "signal " << ending;
    }
}

// With umask 027, a newly created file gets 0666 & ~027 = 0640: owner read and write, group read.
// The finished output must have this mode and no other.
TEST(CourseCli, AFinishedOutputFileGetsThePermissionsOfANewFile) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    TemporaryFolder folder;

    // The shell sets the umask and then execs the CLI, with $0, $1 and $2 bound to the CLI path,
    // the URL and the output file. The exit status is therefore the CLI's.
    const ChildResult run = run_child("/bin/sh",
                                      {"-c", "umask 027 && exec \"$0\" course \"$1\" --output \"$2\"",
                                       TAVRIN_CLI_PATH, server.url("/course"), folder.path("course.txt")},
                                      proxied_by(server));

    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The mode is checked on the final file name, after the run has finished.
    const auto permissions = std::filesystem::status(folder.path("course.txt")).permissions();
    EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                               std::filesystem::perms::group_read);
}

// A course whose cells take more than the block `course` keeps of them in
// memory: 40 lessons titled with 10 KB of text each, the 20th with 300 KB,
// each lesson page with an address of its own.
class LargeCourse : public ::testing::Test {
protected:
    // 40 lessons, numbered from 1.
    static constexpr int kLessons = 40;

    void SetUp() override {
        std::string entries;
        for (int number = 1; number <= kLessons; ++number) {
            Lesson lesson;
            lesson.number = "第" + std::to_string(number) + "课";
            lesson.path = "/lesson/" + std::to_string(number);
            const std::string sentence = "第" + std::to_string(number) + "课的内容与练习。";
            // Only lesson 20 needs at least 300,000 bytes. The others need at least 10,000.
            const std::size_t title_bytes = number == 20 ? 300'000 : 10'000;
            // Whole sentences are appended until the size is reached, so a title can run a little
            // past its minimum. It never ends inside a multi-byte character.
            while (lesson.title.size() < title_bytes) {
                lesson.title += sentence;
            }
            lesson.address = resource_address(std::to_string(number) + ".mp4");
            entries += lesson_entry(lesson.number, lesson.path, lesson.title);
            // Each lesson page answers at once with its own address "<number>.mp4".
            server.set_response(site_url(lesson.path), lesson_page_response(lesson.address));
            lessons.push_back(std::move(lesson));
        }
        server.set_response("/course", http_response(200, course_page(entries)));
    }

    // TMPDIR points the program's temporary files at a folder the test controls, so their clean-up
    // can be checked.
    ChildResult run_course(std::vector<std::string> options, const std::string& temporary_folder) {
        std::vector<std::string> arguments = {"course", server.url("/course")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ChildOptions child = proxied_by(server);
        child.environment.push_back("TMPDIR=" + temporary_folder);
        return run_cli(arguments, child);
    }

    struct Lesson {
        std::string number;
        std::string title;
        std::string path;
        std::string address;
    };

    // The lessons are kept in page order, so lesson n is at index n-1.
    LocalHttpServer server;
    std::vector<Lesson> lessons;
};

TEST_F(LargeCourse, GivesEveryTitleByteForByteAndLeavesNoFileBehind) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // An empty list stands for every lesson, 1 to 40.
        std::vector<int> positions;  // empty: every lesson
        bool json;
    };
    // "--items 2,20,39-" selects lessons 2 and 20, plus 39 through the last lesson, so 39 and 40.
    // The 300 KB title is among them.
    const Case cases[] = {
        {"tsv", {}, {}, false},
        {"tsv, some lessons", {"--items", "2,20,39-"}, {2, 20, 39, 40}, false},
        {"json", {"--format", "json"}, {}, true},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        // This "tmp" folder inside the test folder becomes TMPDIR and must be empty after the run.
        std::filesystem::create_directory(folder.path("tmp"));
        std::vector<int> positions = c.positions;
        if (positions.empty()) {
            for (int number = 1; number <= kLessons; ++number) {
                positions.push_back(number);
            }
        }
        std::string expected;
        for (const int position : positions) {
            // Positions count from 1, and the vector from 0.
            const Lesson& lesson = lessons[static_cast<std::size_t>(position - 1)];
            if (c.json) {
                // The titles hold only digits, Chinese text and "。", so no JSON escaping is
                // expected.
                expected += R"({"number":")" + lesson.number + R"(","title":")" + lesson.title +
                            R"(","link":")" + site_url(lesson.path) + R"(","address":")" + lesson.address +
                            "\"}\n";
            } else {
                expected += lesson.number + "\t" + lesson.title + "\t" + site_url(lesson.path) + "\t" +
                            lesson.address + "\n";
            }
        }

        const ChildResult run = run_course(c.options, folder.path("tmp"));

        EXPECT_EQ(run.exit_status, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        // EXPECT_TRUE keeps a failure message from printing megabytes of both strings.
        EXPECT_TRUE(run.out == expected) << c.name << ": the records differ from the lessons on the page";
        // No temporary file may be left behind in TMPDIR.
        EXPECT_THAT(TemporaryFolder::names_in(folder.path("tmp")), IsEmpty()) << c.name;
    }
}

// The large course needs a temporary file. When TMPDIR does not exist, the run stops after the
// course page with exit status 1, not 2, before any lesson page is requested.
TEST_F(LargeCourse, ATemporaryFolderWhereNoFileCanBeMadeStopsTheRunBeforeAnyLessonPage) {
    // The folder is absolute and expected not to exist.
    const std::string nowhere = "/nonexistent-tavrin-folder";
    struct Case {
        const char* name;
        bool to_file;
    };
    for (const Case& c : {Case{"to standard output", false}, Case{"to an output file", true}}) {
        TemporaryFolder folder;
        folder.write("course.txt", "earlier list\n");
        std::vector<std::string> options;
        if (c.to_file) {
            options = {"--output", folder.path("course.txt")};
        }
        // The server belongs to the fixture and is shared by both cases, so requests are counted
        // from this point.
        const std::size_t requests_before = server.requests().size();

        const ChildResult run = run_course(options, nowhere);

        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_THAT(run.out, IsEmpty()) << c.name;
        // The system's error text follows the folder name. The reason ends with the fact that no
        // lesson is resolved.
        std::string expected_err = "tavrin-links-cli: " + server.url("/course") +
                                   ": could not make a temporary file in " + nowhere +
                                   ": No such file or directory, so no lesson is resolved\n";
        // Only a run to a file adds the line saying the file was left unchanged.
        if (c.to_file) {
            expected_err += "tavrin-links-cli: " + folder.path("course.txt") + " left as it was\n";
        }
        EXPECT_EQ(run.err, expected_err) << c.name;
        EXPECT_EQ(folder.read("course.txt"), "earlier list\n") << c.name;
        // ASSERT stops this case before back() is read when the count is wrong.
        ASSERT_EQ(server.requests().size(), requests_before + 1) << c.name << ": the course page alone";
        EXPECT_EQ(server.requests().back().target, "/course") << c.name;
    }
}

// A one-lesson course stays in memory, so a missing TMPDIR neither stops nor disturbs the run.
TEST(CourseCli, ACourseThatFitsInMemoryNeedsNoTemporaryFolder) {
    LocalHttpServer server;
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", "引言"))));
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    ChildOptions child = proxied_by(server);
    // This is the same missing folder that stops the large course.
    child.environment.push_back("TMPDIR=/nonexistent-tavrin-folder");

    const ChildResult run = run_cli({"course", server.url("/course")}, child);

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.err, IsEmpty());
    // The output is one TSV row, the same as for a course of any size.
    EXPECT_EQ(run.out, "第1课\t引言\t" + site_url("/lesson/1") + "\t" + resource_address("1.mp4") + "\n");
}

}  // namespace
}  // namespace tavrin::test
