// `tavrin-links-cli lessons` against a local server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/value_model/display_encoding.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kOrigin = kTavrinSite.origin;

// A cell as the page writes it and as the command prints it.
struct CellCase {
    std::string on_page;
    std::string printed;
};

const std::vector<CellCase> kTitleCases = {
    {"函数与极限", "函数与极限"},
    {"导数\r\n的应用", "导数 的应用"},                                 // CR LF is one break
    {"不定\r积分", "不定 积分"},                                       // a lone CR
    {"定积分\n及其应用", "定积分 及其应用"},                           // a lone LF
    {"微分\r\n\r\n方程", "微分  方程"},                                // two breaks, two spaces
    {"向量\t代数", "向量 代数"},                                       // a tab would add a column
    {"\n\r多元", "  多元"},                                            // LF then CR: two breaks
    {"<b>重积分</b> &amp; 曲线积分", "<b>重积分</b> &amp; 曲线积分"},  // markup and entities as written
};

TEST(LessonsCli, PrintsEveryLessonOneALineInUtf8) {
    LocalHttpServer server;
    std::string entries;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kTitleCases.size(); ++i) {
        const std::string path = "/lesson/" + std::to_string(900 + i);
        entries += lesson_entry("第" + std::to_string(i + 1) + "课", path, kTitleCases[i].on_page);
        expected.push_back("第" + std::to_string(i + 1) + "课\t" + kTitleCases[i].printed + "\t" + kOrigin +
                           path);
    }
    // A number over a line break, and an empty number.
    entries += lesson_entry("第\r\n9课", "/lesson/a", "标题");
    expected.push_back("第 9课\t标题\t" + kOrigin + "/lesson/a");
    entries += lesson_entry("", "/lesson/b", "无编号");
    expected.push_back("\t无编号\t" + kOrigin + "/lesson/b");
    server.set_response("/course", http_response(200, course_page(entries)));

    const ChildResult run = run_cli({"lessons", server.url("/course")});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(lines_of(run.out), ElementsAreArray(expected));
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].path(), "/course");
}

TEST(LessonsCli, ReadsAnOlderPageServedInGbk) {
    LocalHttpServer server;
    std::string page = course_page(lesson_entry("第1课", "/lesson/1", "函数与极限"));
    page.replace(page.find("utf-8"), 5, "gbk");
    server.set_response("/course", http_response(200, utf8_to_gb18030(page)));

    const ChildResult run = run_cli({"lessons", server.url("/course")});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(lines_of(run.out), ElementsAreArray({"第1课\t函数与极限\t" + kOrigin + "/lesson/1"}));
}

// A page is read as it declares, and a byte that cannot be read costs a
// character, not the course; standard error says how many bytes showed as
// U+FFFD, and the exit status is what it would be without them.
TEST(LessonsCli, ABrokenByteCostsACharacterAndIsCounted) {
    struct Case {
        const char* name;
        std::string response;
        ::testing::Matcher<std::string> line;
        std::string said;  // on standard error; empty: nothing
    };
    const std::string entry = lesson_entry("第1课", "/lesson/1", "函数与极限");
    const std::vector<Case> cases = {
        // 第 (B5 DA) and 课 (BF CE) begin no UTF-8 character: four U+FFFD.
        {"GbkPageThatDeclaresUtf8", http_response(200, utf8_to_gb18030(course_page(entry))),
         ::testing::StartsWith("\uFFFD\uFFFD1\uFFFD\uFFFD\t"),
         "bytes of the course page could not be read as UTF-8 and show as U+FFFD"},
        {"StrayByteInAUtf8Footer", http_response(200, course_page(entry) + "<footer>\xFF</footer>"),
         "第1课\t函数与极限\t" + kOrigin + "/lesson/1",
         ": 1 byte of the course page could not be read as UTF-8 and show as U+FFFD"},
        {"EuroSignInAGbkTitle",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n" +
             utf8_to_gb18030(lesson_entry("1", "/lesson/1", "价格")) +
             "\x80"
             "5",
         "1\t价格\t" + kOrigin + "/lesson/1", ""},
        {"ZeroByteInATitle",
         http_response(200, course_page(lesson_entry("1", "/lesson/1", std::string("a\0b", 3)))),
         "1\ta\uFFFDb\t" + kOrigin + "/lesson/1", ""},
    };
    for (const Case& c : cases) {
        LocalHttpServer server;
        server.set_response("/course", c.response);

        const ChildResult run = run_cli({"lessons", server.url("/course")});

        EXPECT_EQ(run.exit_status, 0) << c.name << ": " << run.err;
        EXPECT_THAT(lines_of(run.out),
                    ElementsAre(::testing::AllOf(c.line, ::testing::EndsWith("/lesson/1"))))
            << c.name;
        if (c.said.empty()) {
            EXPECT_THAT(run.err, IsEmpty()) << c.name;
        } else {
            EXPECT_THAT(run.err, HasSubstr(c.said)) << c.name;
        }
    }
}

TEST(LessonsCli, ListsTheLessonsOnBothSidesOfAZeroByte) {
    LocalHttpServer server;
    server.set_response(
        "/course", http_response(200, course_page(lesson_entry("1", "/lesson/1", "a") + std::string(1, '\0') +
                                                  lesson_entry("2", "/lesson/2", "b"))));

    const ChildResult run = run_cli({"lessons", server.url("/course")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out),
                ElementsAre("1\ta\t" + kOrigin + "/lesson/1", "2\tb\t" + kOrigin + "/lesson/2"));
}

TEST(LessonsCli, ListsWhatArrivedOfAPageCutInsideACharacter) {
    LocalHttpServer server;
    const std::string page = course_page(lesson_entry("第1课", "/lesson/1", "函数与极限") +
                                         lesson_entry("第2课", "/lesson/2", "导数的应用"));
    Route route;
    route.response = http_response(200, page);
    route.delivery = Delivery::cut;
    route.cut_after = route.response.find("第2课") + 1;  // one byte of three
    server.set_route("/course", route);

    // One attempt: each retry would break off in the same place.
    const ChildResult run = run_cli({"lessons", "--retries", "0", server.url("/course")});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(lines_of(run.out), ElementsAreArray({"第1课\t函数与极限\t" + kOrigin + "/lesson/1"}));
    EXPECT_THAT(run.err, HasSubstr("arrived incomplete (connection broken"));
    EXPECT_THAT(run.err, HasSubstr("lessons after the break are missing"));
}

TEST(LessonsCli, NeverWritesAPagesControlCharactersToTheTerminal) {
    LocalHttpServer server;
    // A title that rings the bell, retitles the window and, through U+009B
    // (a one-byte CSI), clears the screen; the line break is a cell's own.
    const std::string title = "\a\x1B]0;owned\x07\u009B2J\x7F函数\r\n与极限";
    server.set_response("/course",
                        http_response(200, course_page(lesson_entry("第1课", "/lesson/1", title))));

    const ChildResult run = run_cli({"lessons", server.url("/course")});

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out),
                ElementsAreArray({"第1课\t\uFFFD\uFFFD]0;owned\uFFFD\uFFFD2J\uFFFD函数 与极限\t" + kOrigin +
                                  "/lesson/1"}));
}

struct FailureCase {
    const char* name;
    Route route;                // how /course answers; unused for a closed port
    bool closed_port;           // the URL names a port that refuses connections
    std::size_t lines_printed;  // lessons before the failure
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonsCliFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LessonsCliFailure, SaysWhyOnStandardErrorWithStatusOne) {
    const FailureCase& failure = GetParam();
    std::string url;
    LocalHttpServer server;
    const tavrin::test::RefusingPort refusing;
    if (failure.closed_port) {
        url = refusing.url("/course");
    } else {
        server.set_route("/course", failure.route);
        url = server.url("/course");
    }

    // One attempt: a retry would fail the same way (retry_cli_test.cpp has those).
    const ChildResult run = run_cli({"lessons", "--retries", "0", url});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(lines_of(run.out).size(), failure.lines_printed);
    EXPECT_THAT(run.err, HasSubstr(url));
    EXPECT_THAT(run.err, HasSubstr(failure.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LessonsCliFailure,
    ::testing::Values(
        FailureCase{"NobodyListens", {}, true, 0, "could not fetch the course page: connection refused"},
        FailureCase{
            "CompressedThoughNotAskedFor",
            answer("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1F\x8B\x08\x00zz"), false, 0,
            "could not fetch the course page: the server sent the page compressed (gzip), which was not "
            "asked for"},
        FailureCase{"HeaderTooLarge",
                    answer("HTTP/1.0 200 OK\r\nX-Big: " + std::string(300'000, 'a') + "\r\n\r\n" +
                           course_page(lesson_entry("1", "/lesson/1", "t"))),
                    false, 0, "could not fetch the course page: the server's response header is too large"},
        FailureCase{"BrokenBytesAndNoLessons", answer(http_response(200, "<html>\xff\xfe\xff</html>")), false,
                    0, "no lessons on the course page"},
        FailureCase{
            "NoLessons", answer(http_response(200, course_page("<li>即将开课</li>\n"))), false, 0,
            "no lessons on the course page; if the course needs signing in, try --cookies-from-browser "
            "firefox (or chromium, chrome)"},
        FailureCase{"EmptyPage", answer(http_response(200, "")), false, 0, "the course page is empty"},
        FailureCase{"CutShort", cut_after_first_lesson(), false, 1, "arrived incomplete (connection broken"}),
    [](const ::testing::TestParamInfo<FailureCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
