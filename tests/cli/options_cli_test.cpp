// The options of tavrin-links-cli: help, version, the number of jobs, the
// format, and what a mistyped command line gives (a bad time limit included).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::IsEmpty;

// One command line the program must refuse. The name labels the case. The message only has to
// appear somewhere in standard error, so a case can pin a whole reason or just the offending word,
// such as "many" or "-5".
struct UsageErrorCase {
    const char* name;
    std::vector<std::string> arguments;  // "{url}" stands for a lesson page of the test's server
    const char* message;
};

// Lets gtest print a failing parameter by its name instead of a dump of the struct's bytes.
void PrintTo(const UsageErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty fixture: each instance reads its UsageErrorCase through GetParam().
class UsageError : public ::testing::TestWithParam<UsageErrorCase> {};

// A usage error must be caught while the command line is read. That means status 2, nothing on
// standard output, the reason plus a pointer to --help on standard error, and no request to the
// server.
TEST_P(UsageError, ExitsWithStatusTwoAndSaysWhatIsWrongWithoutFetching) {
    // The server answers /lesson/1 with a valid lesson page. A case that slipped past the parser
    // would then fetch and succeed, and the request count below would show it.
    LocalHttpServer server;
    server.set_response("/lesson/1", lesson_page_response(resource_address("1.mp4")));
    // A copy, because GetParam() is const and the placeholders are replaced in place. A case may
    // hold {url} twice, as TwoCourseUrls does, and both get the server's address.
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "{url}") {
            argument = server.url("/lesson/1");
        }
    }

    const ChildResult run = run_cli(arguments);

    // Status 2 keeps usage errors apart from status 1, which the other command tests expect when a
    // fetch or a write fails.
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, AllOf(HasSubstr(GetParam().message), HasSubstr("--help")));
    // Zero requests shows the refusal came before any network access, for the aria2 cases too.
    EXPECT_EQ(server.request_count(), 0u);
}

// The limits are tested at their edges: --jobs from 1 to 16, --timeout from 1 to 86400 seconds,
// and --retries from 0 to 10. The values just outside (0 and 17, 0 and 86401, -1 and 11) must
// fail, as must non-integers such as 1.5. --format takes a name from the list, so -f 1 is not read
// as an index. --format and --output exclude --aria2-rpc, while --dir and --aria2-secret-file need
// it. A secret given on the command line is refused, and a folder name may hold no control
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageErrorCase{"UnknownOption", {"resolve", "--bogus", "{url}"}, "not expected: --bogus"},
        UsageErrorCase{
            "UnknownOptionBeforeTheCommand", {"--bogus", "resolve", "{url}"}, "not expected: --bogus"},
        UsageErrorCase{"UnknownOptionAlone", {"--bogus"}, "unknown option: --bogus"},
        UsageErrorCase{"UnknownCommand", {"frobnicate"}, "unknown command: frobnicate"},
        UsageErrorCase{"NoCommand", {}, "A subcommand is required"},
        UsageErrorCase{"NoJobs", {"resolve", "--jobs", "0", "{url}"}, "Value 0 not in range 1 to 16"},
        UsageErrorCase{"TooManyJobs", {"resolve", "--jobs", "17", "{url}"}, "Value 17 not in range 1 to 16"},
        UsageErrorCase{"JobsNotANumber", {"resolve", "-j", "many", "{url}"}, "many"},
        UsageErrorCase{"JobsWithoutValue", {"resolve", "{url}", "--jobs"}, "--jobs"},
        UsageErrorCase{"TwoCourseUrls", {"lessons", "{url}", "{url}"}, "not expected"},
        UsageErrorCase{
            "UnknownFormat", {"course", "--format", "xml", "{url}"}, "xml not in {tsv,json,aria2,m3u}"},
        UsageErrorCase{"FormatByNumber", {"course", "-f", "1", "{url}"}, "1 not in {tsv,json,aria2,m3u}"},
        UsageErrorCase{
            "CourseWithoutJobs", {"course", "--jobs", "0", "{url}"}, "Value 0 not in range 1 to 16"},
        UsageErrorCase{"OutputWithoutFile", {"course", "{url}", "--output"}, "--output"},
        UsageErrorCase{"OutputEmpty", {"course", "{url}", "--output", ""}, "an empty file name"},
        UsageErrorCase{"TwoCourseUrlsForCourse", {"course", "{url}", "{url}"}, "not expected"},
        UsageErrorCase{
            "TimeoutZero", {"resolve", "--timeout", "0", "{url}"}, "Value 0 not in range 1 to 86400"},
        UsageErrorCase{"TimeoutNegative", {"lessons", "--timeout", "-5", "{url}"}, "-5"},
        UsageErrorCase{"TimeoutMoreThanADay",
                       {"lessons", "--timeout", "86401", "{url}"},
                       "Value 86401 not in range 1 to 86400"},
        UsageErrorCase{"TimeoutNotANumber", {"resolve", "--timeout", "soon", "{url}"}, "soon"},
        UsageErrorCase{"TimeoutFraction", {"resolve", "--timeout", "1.5", "{url}"}, "1.5"},
        UsageErrorCase{
            "CourseTimeoutZero", {"course", "--timeout", "0", "{url}"}, "Value 0 not in range 1 to 86400"},
        UsageErrorCase{"ItemsOnResolve", {"resolve", "--items", "1", "{url}"}, "--items"},
        UsageErrorCase{"Aria2RpcWithFormat",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "-f", "json"},
                       "--format excludes --aria2-rpc"},
        UsageErrorCase{"Aria2RpcWithOutput",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "-o", "x.txt"},
                       "--output excludes --aria2-rpc"},
        UsageErrorCase{
            "DirWithoutAria2Rpc", {"course", "{url}", "--dir", "videos"}, "--dir requires --aria2-rpc"},
        UsageErrorCase{"SecretFileWithoutAria2Rpc",
                       {"course", "{url}", "--aria2-secret-file", "secret.txt"},
                       "--aria2-secret-file requires --aria2-rpc"},
        UsageErrorCase{"Aria2RpcWithoutUrl", {"course", "{url}", "--aria2-rpc"}, "--aria2-rpc"},
        UsageErrorCase{"Aria2RpcNotHttp",
                       {"course", "{url}", "--aria2-rpc", "ws://127.0.0.1:6800/jsonrpc"},
                       "--aria2-rpc ws://127.0.0.1:6800/jsonrpc: not the RPC URL of aria2"},
        UsageErrorCase{"Aria2RpcWithoutScheme",
                       {"course", "{url}", "--aria2-rpc", "127.0.0.1:6800/jsonrpc"},
                       "not the RPC URL of aria2, such as http://127.0.0.1:6800/jsonrpc"},
        UsageErrorCase{
            "Aria2SecretOnTheCommandLine",
            {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--aria2-secret", "s"},
            "--aria2-secret"},
        UsageErrorCase{"Aria2SecretFileMissing",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc",
                        "--aria2-secret-file", "/nonexistent/secret.txt"},
                       "--aria2-secret-file /nonexistent/secret.txt: No such file or directory"},
        UsageErrorCase{
            "Aria2SecretFileEmptyName",
            {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--aria2-secret-file", ""},
            "an empty file name"},
        UsageErrorCase{"Aria2DirEmpty",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir", ""},
                       "an empty folder name"},
        // aria2 keeps its options one a line: a line break would add one.
        UsageErrorCase{"Aria2DirWithALineBreak",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir",
                        "x\n  on-download-complete=/tmp/run.sh"},
                       "--dir: a control character (a line break, a tab ...) in the folder name"},
        UsageErrorCase{
            "Aria2DirWithACarriageReturn",
            {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir", "videos\r"},
            "--dir: a control character (a line break, a tab ...) in the folder name"},
        UsageErrorCase{"Aria2DirWithATab",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir", "a\tb"},
                       "--dir: a control character (a line break, a tab ...) in the folder name"},
        UsageErrorCase{"Aria2DirWithAnEscape",
                       {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir",
                        "\x1b]0;title\x07videos"},
                       "--dir: a control character (a line break, a tab ...) in the folder name"},
        UsageErrorCase{
            "Aria2DirWithANextLine",
            {"course", "{url}", "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc", "--dir", "\xC2\x85videos"},
            "--dir: a control character (a line break, a tab ...) in the folder name"},
        UsageErrorCase{"RetriesNegative", {"resolve", "--retries", "-1", "{url}"}, "-1"},
        UsageErrorCase{
            "TooManyRetries", {"lessons", "--retries", "11", "{url}"}, "Value 11 not in range 0 to 10"},
        UsageErrorCase{"RetriesNotANumber", {"course", "--retries", "often", "{url}"}, "often"}),
    [](const ::testing::TestParamInfo<UsageErrorCase>& case_info) {
        // The case name becomes the parameter part of each test name, which gtest requires to hold
        // only letters, digits and underscores; every name here does.
        return std::string(case_info.param.name);
    });

// The two ends of the --jobs range, 1 and 16, must resolve normally; the UsageError cases cover 0
// and 17, just outside.
TEST(CliOptions, AcceptsTheFirstAndLastNumberOfJobs) {
    LocalHttpServer server;
    server.set_response("/lesson/1", lesson_page_response(resource_address("1.mp4")));
    // One server serves both runs, and each run must print the lesson's single resource address.
    for (const char* jobs : {"1", "16"}) {
        const ChildResult run = run_cli({"resolve", "--jobs", jobs, server.url("/lesson/1")});
        EXPECT_EQ(run.exit_status, 0) << jobs << ": " << run.err;
        EXPECT_THAT(lines_of(run.out), ElementsAre(resource_address("1.mp4"))) << jobs;
    }
}

// Help for the program and for each of its three commands must exit with 0 and write nothing to
// standard error.
TEST(CliOptions, HelpDescribesTheCommandsAndTheLessonFormat) {
    const ChildResult main_help = run_cli({"--help"});
    const ChildResult lessons_help = run_cli({"lessons", "--help"});
    const ChildResult resolve_help = run_cli({"resolve", "--help"});
    const ChildResult course_help = run_cli({"course", "--help"});

    for (const ChildResult* run : {&main_help, &lessons_help, &resolve_help, &course_help}) {
        EXPECT_EQ(run->exit_status, 0);
        EXPECT_THAT(run->err, IsEmpty());
    }
    // The main help must show the commands, a cut -f3 use of the tab-separated lesson lines and a
    // course-to-aria2c pipeline. Only substrings are matched, so the wording around them can
    // change.
    EXPECT_THAT(main_help.out,
                AllOf(HasSubstr("lessons"), HasSubstr("resolve"), HasSubstr("cut -f3"),
                      HasSubstr("course COURSE_URL --format aria2 --output course.txt && aria2c "
                                "-i course.txt")));
    EXPECT_THAT(lessons_help.out,
                AllOf(HasSubstr("separated by tabs"), HasSubstr("(CR LF, CR or LF) or a tab"),
                      HasSubstr(kTavrinSite.origin + "/lesson/897")));
    // "[1 - 16]=6" is how the resolve help states the --jobs range together with its default of 6.
    EXPECT_THAT(resolve_help.out,
                AllOf(HasSubstr("--jobs"), HasSubstr("[1 - 16]=6"), HasSubstr("standard input")));
    // The course help must name the four formats with tsv as the default, and show an example file
    // name built from a lesson's number, lesson label and title.
    EXPECT_THAT(course_help.out, AllOf(HasSubstr("{tsv,json,aria2,m3u}=tsv"), HasSubstr("[1 - 16]=6"),
                                       HasSubstr("--output FILE"), HasSubstr("03 第3课 变量与类型.mp4")));
    // The course help must also cover the --items selection syntax, the aria2 RPC options with the
    // TAVRIN_ARIA2_SECRET variable, and the m3u entry line.
    EXPECT_THAT(course_help.out,
                AllOf(HasSubstr("--items LIST"), HasSubstr("1-3,7,10-"), HasSubstr("--aria2-rpc URL"),
                      HasSubstr("--aria2-secret-file FILE"), HasSubstr("TAVRIN_ARIA2_SECRET"),
                      HasSubstr("--dir DIR"), HasSubstr("#EXTINF:-1,")));
    EXPECT_THAT(lessons_help.out, HasSubstr("--items LIST"));
}

// The whole of standard output is compared: the program name, a space, the string of the
// TAVRIN_VERSION macro and one newline.
TEST(CliOptions, VersionIsTheProjectVersion) {
    const ChildResult run = run_cli({"--version"});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, std::string("tavrin-links-cli ") + TAVRIN_VERSION + "\n");
}

}  // namespace
}  // namespace tavrin::test
