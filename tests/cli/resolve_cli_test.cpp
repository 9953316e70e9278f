// `tavrin-links-cli resolve` against a local server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Builds the address served for a lesson and expected back from the CLI, so that lesson 3 maps to
// resource_address("3.mp4") on both sides of each comparison.
std::string address_of(int lesson) {
    return resource_address(std::to_string(lesson) + ".mp4");
}

// Lesson pages /lesson/1 .. /lesson/count, each with its own address.
void serve_lessons(LocalHttpServer& server, int count) {
    for (int i = 1; i <= count; ++i) {
        server.set_response("/lesson/" + std::to_string(i), lesson_page_response(address_of(i)));
    }
}

// Collects the path of every request the server received, in the order server.requests() gives
// them, so tests can show which pages were fetched and that refused lines sent nothing.
std::vector<std::string> requested_paths(const LocalHttpServer& server) {
    std::vector<std::string> paths;
    for (const ReceivedRequest& request : server.requests()) {
        paths.push_back(request.path());
    }
    return paths;
}

// The arguments name lesson 2 before lesson 1, so the output must follow the order of the
// arguments, not the lesson numbers.
TEST(ResolveCli, PrintsTheAddressOfEachArgumentInOrder) {
    LocalHttpServer server;
    serve_lessons(server, 2);

    const ChildResult run = run_cli({"resolve", server.url("/lesson/2"), server.url("/lesson/1")});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(2), address_of(1)));
}

// One way of laying out the same two lesson URLs on standard input; name becomes the test's name
// and is what failures print.
struct InputCase {
    const char* name;
    std::string input;  // "{1}" and "{2}" stand for the URLs of lessons 1 and 2
};

// gtest calls this to print a parameter; printing only the name keeps raw input such as full-width
// spaces and CRs out of the failure message.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveCliInput : public ::testing::TestWithParam<InputCase> {};

// Swaps each placeholder for the server URL of that lesson; the inner loop searches again from the
// start after every replacement and stops only once no mark is left, so "{1}\n{2}" becomes the URL
// of /lesson/1, a line feed, then the URL of /lesson/2.
std::string with_urls(std::string text, const LocalHttpServer& server) {
    for (const char* n : {"1", "2"}) {
        const std::string mark = std::string("{") + n + "}";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), server.url(std::string("/lesson/") + n));
        }
    }
    return text;
}

// Whatever the line endings or surrounding whitespace, exactly two addresses must come out, and
// each page must be asked for exactly once in any order, so blank or padded edges create no extra
// fetches or empty lines.
TEST_P(ResolveCliInput, ReadsOneUrlALineFromStandardInput) {
    LocalHttpServer server;
    serve_lessons(server, 2);

    const ChildResult run = run_cli({"resolve"}, {with_urls(GetParam().input, server)});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(1), address_of(2)));
    EXPECT_THAT(requested_paths(server), UnorderedElementsAre("/lesson/1", "/lesson/2"));
}

// The last argument names each instance after InputCase::name; the U+3000 case checks that
// full-width spaces are trimmed around the whole input like ASCII spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveCliInput,
    ::testing::Values(InputCase{"LineFeeds", "{1}\n{2}\n"}, InputCase{"CrLf", "{1}\r\n{2}\r\n"},
                      InputCase{"NoFinalLineBreak", "{1}\n{2}"},
                      InputCase{"SpacesAroundTheWholeInput", "  {1}\n{2}\n  "},
                      InputCase{"FullWidthSpacesAroundTheWholeInput", "\u3000{1}\r\n{2}\u3000"}),
    [](const ::testing::TestParamInfo<InputCase>& case_info) { return std::string(case_info.param.name); });

// Lesson i waits 15 * (10 - i) ms before answering, so lesson 1 answers after 135 ms and lesson 10
// at once; the output must still list lessons 1 to 10 in input order.
TEST(ResolveCli, KeepsTheOrderOfTheLinesWhenPagesAnswerOutOfOrder) {
    LocalHttpServer server;
    const int count = 10;
    std::string input;
    std::vector<std::string> expected;
    for (int i = 1; i <= count; ++i) {
        Route route;
        route.response = lesson_page_response(address_of(i));
        // The first lines answer last.
        route.delay = std::chrono::milliseconds(15 * (count - i));
        server.set_route("/lesson/" + std::to_string(i), route);
        input += server.url("/lesson/" + std::to_string(i)) + "\n";
        expected.push_back(address_of(i));
    }
    // One job fetches in order anyway; 4 lets pages overlap; 16 is more jobs than the 10 lines, so
    // every fetch can run at the same time.
    for (const char* jobs : {"1", "4", "16"}) {
        const ChildResult run = run_cli({"resolve", "--jobs", jobs}, {input});
        EXPECT_EQ(run.exit_status, 0) << "--jobs " << jobs << ": " << run.err;
        EXPECT_THAT(lines_of(run.out), ElementsAreArray(expected)) << "--jobs " << jobs;
    }
}

// Sixteen lesson pages of 7.9 MiB each, their addresses at the very end: more
// than the 48 MiB that the pages fetched at once share, whatever --jobs
// says. A page that does not fit beside the others waits for its turn and
// is fetched again alone; none fails for its size.
class LargeLessonPages : public ::testing::TestWithParam<const char*> {};

// Each page is about 7.9 MiB, so six fit in 48 MiB (47.4 MiB) and a seventh does not (55.3 MiB);
// the whole run must still succeed with nothing on standard error.
TEST_P(LargeLessonPages, EachWaitsItsTurnAndGivesItsAddress) {
    LocalHttpServer server;
    const int count = 16;
    // 7.9 * 1024 * 1024 is 8283750.4, cast down to 8283750 bytes of 'x' ahead of the address.
    const std::string filler(static_cast<std::size_t>(7.9 * 1024 * 1024), 'x');
    std::string input;
    std::vector<std::string> expected;
    for (int i = 1; i <= count; ++i) {
        const std::string target = "/lesson/" + std::to_string(i);
        // The video address comes after the filler, so only a page read to its end gives it.
        server.set_response(target, http_response(200, "<html><body><p>" + filler + "</p><video src=\"" +
                                                           address_of(i) + "\"></video></body></html>"));
        input += server.url(target) + "\n";
        expected.push_back(address_of(i));
    }

    const ChildResult run = run_cli({"resolve", "--jobs", GetParam()}, {input});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(lines_of(run.out), ElementsAreArray(expected));
    // Each page was asked for once, or once more when it waited its turn.
    const std::vector<std::string> paths = requested_paths(server);
    // A page fetched twice was turned away for lack of room the first time; more than two requests
    // for one page fails here.
    for (int i = 1; i <= count; ++i) {
        const auto asked = std::count(paths.begin(), paths.end(), "/lesson/" + std::to_string(i));
        EXPECT_GE(asked, 1) << i;
        EXPECT_LE(asked, 2) << i;
    }
}

// Six jobs fill the shared budget exactly and seven jobs overrun it by one page; 1 and 16 are the
// extremes.
INSTANTIATE_TEST_SUITE_P(Jobs, LargeLessonPages, ::testing::Values("1", "6", "7", "16"));

// Input lines are: lesson 1, a page with no address, an empty line, a refused connection, lesson
// 2; each failure leaves an empty output line, so output line n still answers input line n.
TEST(ResolveCli, PrintsAnEmptyLineAndSaysWhyForEachLineWithoutAnAddress) {
    LocalHttpServer server;
    serve_lessons(server, 2);
    server.set_response("/lesson/plain", http_response(200, "<html>本课暂无视频</html>"));
    const tavrin::test::RefusingPort refusing;
    const std::string refused = refusing.url("/lesson/3");
    const std::string input = server.url("/lesson/1") + "\n" + server.url("/lesson/plain") + "\n\n" +
                              refused + "\n" + server.url("/lesson/2") + "\n";

    // One attempt: the refusing port refuses each retry too.
    const ChildResult run = run_cli({"resolve", "--retries", "0"}, {input});

    // One failed line is enough to make the exit status 1, even though the other lines resolved.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(1), "", "", "", address_of(2)));
    EXPECT_THAT(run.err, AllOf(HasSubstr("line 2: " + server.url("/lesson/plain") +
                                         ": no download address on the page"),
                               HasSubstr("line 3: empty line, nothing fetched"),
                               HasSubstr("line 4: " + refused + ": connection refused"),
                               HasSubstr("3 of 5 lines gave no download address")));
    // Lines that resolved get no message on standard error.
    EXPECT_THAT(run.err, Not(HasSubstr("line 1:")));
    EXPECT_THAT(run.err, Not(HasSubstr("line 5:")));
}

// Lines without a scheme are "not a URL"; file: and ftp: are rejected by scheme; the server log
// must show only /lesson/1, proving none of the four was sent.
TEST(ResolveCli, RefusesLinesThatAreNotHttpOrHttpsWithoutSendingAnything) {
    LocalHttpServer server;
    serve_lessons(server, 1);
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> refused = {"127.0.0.1:" + port + "/lesson/1",
                                              "localhost:" + port + "/lesson/1", "file:///etc/hostname",
                                              "ftp://127.0.0.1:" + port + "/lesson/1"};
    std::string input = server.url("/lesson/1") + "\n";
    for (const std::string& line : refused) {
        input += line + "\n";
    }

    const ChildResult run = run_cli({"resolve"}, {input});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(1), "", "", "", ""));
    EXPECT_THAT(requested_paths(server), ElementsAre("/lesson/1"));
    EXPECT_THAT(run.err,
                AllOf(HasSubstr("line 2: " + refused[0] + ": not a URL"),
                      HasSubstr("line 3: " + refused[1] + ": not a URL"),
                      HasSubstr("line 4: " + refused[2] + ": not an http or https URL, nothing fetched"),
                      HasSubstr("line 5: " + refused[3] + ": not an http or https URL, nothing fetched")));
}

// The UTF-8 address is printed byte for byte; on the quote page the single-quoted src must stop at
// its closing quote rather than run on into the later double-quoted href.
TEST(ResolveCli, PrintsAddressesAsThePageWroteThemOneALine) {
    LocalHttpServer server;
    const std::string chinese = resource_address("微积分/第1讲.mp4");  // UTF-8 on the page
    server.set_response("/lesson/zh", lesson_page_response(chinese));
    // Between single quotes the address ends at the next single quote.
    server.set_response("/lesson/quote",
                        http_response(200, "<video src='" + resource_address("2.mp4") +
                                               "'></video><p>下一课</p><a href=\"/lesson/2\">"));
    server.set_response("/lesson/1", lesson_page_response(address_of(1)));

    const ChildResult run =
        run_cli({"resolve", server.url("/lesson/zh"), server.url("/lesson/quote"), server.url("/lesson/1")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(chinese, resource_address("2.mp4"), address_of(1)));
}

// Each 0xFF byte is invalid UTF-8 and is counted on its own, giving "2 bytes"; the address after
// them still resolves and the exit status stays 0, so this is a warning only.
TEST(ResolveCli, SaysHowManyBytesOfALessonPageShowAsReplacements) {
    LocalHttpServer server;
    server.set_response("/lesson/1",
                        http_response(200, "<p>\xFF\xFF</p><video src=\"" + address_of(1) + "\">"));

    const ChildResult run = run_cli({"resolve", server.url("/lesson/1")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(1)));
    EXPECT_THAT(run.err,
                HasSubstr("line 1: " + server.url("/lesson/1") +
                          ": 2 bytes of the lesson page could not be read as UTF-8 and show as U+FFFD"));
}

TEST(ResolveCli, AUtf8CharacterBeforeTheClosingQuoteEndsTheAddress) {
    LocalHttpServer server;
    // Cut from the raw bytes, the last byte of 课 paired with the quote and
    // the address ran on to the next quote.
    server.set_response("/lesson/zh",
                        http_response(200, "<a href=\"" + resource_address("第1课") +
                                               "\">下载</a> <a class=\"nav\" href=\"/about\">关于</a>"));
    // U+E832, a private-use code point the system's converter lacks.
    server.set_response("/lesson/pua", lesson_page_response(resource_address("课程\uE832.mp4")));

    const ChildResult run = run_cli({"resolve", server.url("/lesson/zh"), server.url("/lesson/pua")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Both addresses must come out whole: the first must stop before its closing quote, and the
    // second must keep its private-use character rather than lose or replace it.
    EXPECT_THAT(lines_of(run.out),
                ElementsAre(resource_address("第1课"), resource_address("课程\uE832.mp4")));
}

// The route is registered under the encoded path, so it answers only if the space in the link is
// sent as %20.
TEST(ResolveCli, SendsASpaceInsideALinkAsPercent20) {
    LocalHttpServer server;
    server.set_response("/lesson/a%20b", lesson_page_response(address_of(1)));

    const ChildResult run = run_cli({"resolve", server.url("/lesson/a b")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out), ElementsAre(address_of(1)));
    EXPECT_THAT(requested_paths(server), ElementsAre("/lesson/a%20b"));
}

// The address carries ESC, BEL and U+009B; each must be printed as U+FFFD, and the second line's
// URL holds an ESC, so it is refused before any request.
TEST(ResolveCli, NeverWritesAPagesControlCharactersToTheTerminal) {
    LocalHttpServer server;
    // An address that would retitle the terminal window and clear the screen.
    server.set_response("/lesson/1",
                        lesson_page_response(resource_address("\x1B]0;owned\x07\x1B[2J\u009B1.mp4")));
    // A line that would set the colour to red, in the URL an error names.
    const std::string coloured = server.url("/lesson/\x1B[31mred");

    const ChildResult run = run_cli({"resolve"}, {server.url("/lesson/1") + "\n" + coloured + "\n"});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(lines_of(run.out),
                ElementsAre(resource_address("\uFFFD]0;owned\uFFFD\uFFFD[2J\uFFFD1.mp4"), ""));
    EXPECT_THAT(run.err, HasSubstr("line 2: " + server.url("/lesson/\uFFFD[31mred") +
                                   ": a control character in the URL, nothing fetched"));
    // No raw ESC may reach standard error, including inside the URL that the error message
    // repeats.
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    EXPECT_THAT(requested_paths(server), ElementsAre("/lesson/1"));
}

// An empty input, ASCII spaces alone, or a full-width space with a space all count as no URL: exit
// status 1, nothing on standard output, and a message saying so.
TEST(ResolveCli, EmptyInputIsAFailure) {
    for (const char* input : {"", "   ", "\u3000 "}) {
        const ChildResult run = run_cli({"resolve"}, {input});
        EXPECT_EQ(run.exit_status, 1) << '"' << input << '"';
        EXPECT_THAT(run.out, IsEmpty());
        EXPECT_THAT(run.err, HasSubstr("no lesson URL to resolve"));
    }
}

// Progress lines start with a carriage return to overwrite each other; they appear only with a
// terminal on standard error, and standard output is the same either way.
TEST(ResolveCli, ShowsProgressOnlyWhenStandardErrorIsATerminal) {
    LocalHttpServer server;
    serve_lessons(server, 2);
    const std::vector<std::string> arguments = {"resolve", server.url("/lesson/1"), server.url("/lesson/2")};

    ChildOptions terminal;
    terminal.stderr_terminal = true;
    const ChildResult on_terminal = run_cli(arguments, terminal);
    const ChildResult on_pipe = run_cli(arguments);

    EXPECT_THAT(on_terminal.err, AllOf(HasSubstr("\rresolved 0/2"), HasSubstr("\rresolved 2/2")));
    EXPECT_THAT(on_pipe.err, IsEmpty());
    for (const ChildResult* run : {&on_terminal, &on_pipe}) {
        EXPECT_EQ(run->exit_status, 0);
        EXPECT_THAT(lines_of(run->out), ElementsAre(address_of(1), address_of(2)));
    }
}

}  // namespace
}  // namespace tavrin::test
