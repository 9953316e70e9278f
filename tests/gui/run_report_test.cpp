/*
 * Tests RunReport, the summary shown when a resolve run ends. A report is built with the count of
 * lines the run queued and is fed one line at a time through add(), with the queued text, what was
 * found on the page and how the fetch went. It is then read through message(), details(),
 * unresolved_lines() and nothing_found(). The three helpers build the usual kinds of line: an
 * address found, a page without one, and a refused connection. The expected strings show the
 * header, the count of lines without an address, and which of those lines get named.
 */
#include "gui/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

// What a line's page gave: an address, a page without one, or a refusal.
struct Line {
    // A line counts as found when this holds an address, as in found(); a default LineAddress
    // holds none.
    LineAddress address;
    FetchResult fetched;
};

// The FetchResult is left at its default, with no failure set, so the report lists nothing for
// this line.
Line found() {
    return Line{LineAddress{"http://res.tavrin.com/resources/a.mp4"}, FetchResult{}};
}

// Neither an address nor a failure, which the report words as "页面中没有下载地址".
Line no_address() {
    return Line{};
}

// Only the failure is set, so attempts keep their default and the line's text names no attempt
// count.
Line refused() {
    Line line;
    line.fetched.failure = FetchFailure::connection_refused;
    return line;
}

// The queued text goes in as typed. An empty string is shown as （空行） rather than left blank.
void add(RunReport& report, const std::string& queued, const Line& line) {
    report.add(queued, line.address, line.fetched);
}

std::string shown(const RunReport& report) {
    return report.message().toStdString();
}

TEST(RunReport, EveryLineFoundSaysDoneAlone) {
    // The constructor takes how many lines the run queued. With every line found, the message is
    // the header alone, with no count line.
    RunReport report(2);
    add(report, "http://a/1", found());
    add(report, "http://a/2", found());
    EXPECT_EQ(shown(report), "解析完毕!  ");
}

TEST(RunReport, CountsAndNamesTheLinesWithoutAnAddress) {
    RunReport report(4);
    add(report, "http://a/1", found());
    add(report, "http://a/2", no_address());
    add(report, "", refused());
    add(report, "http://a/4", refused());
    EXPECT_EQ(shown(report),
              "解析完毕!  \r\n其中 3 条未找到下载地址。"
              "\r\nhttp://a/2：页面中没有下载地址"
              "\r\n（空行）：无法读取页面：服务器拒绝连接"
              "\r\nhttp://a/4：无法读取页面：服务器拒绝连接");
}

// A page tried several times names its attempts; one tried once does not.
TEST(RunReport, NamesTheAttemptsTheStatusAndATooLongAddress) {
    Line broken;
    broken.fetched.failure = FetchFailure::broken_read;
    broken.fetched.attempts = 3;
    Line busy;
    busy.fetched.failure = FetchFailure::server_unavailable;
    busy.fetched.status = 503;
    busy.fetched.attempts = 3;
    Line limited;
    limited.fetched.failure = FetchFailure::server_unavailable;
    limited.fetched.status = 429;
    Line too_long;
    too_long.address.too_long = true;
    too_long.fetched.failure = FetchFailure::broken_read;  // after the address: it does not matter
    too_long.fetched.attempts = 2;

    // Four lines and no address among them, so the header switches to the "没有找到任何下载地址" form.
    RunReport report(4);
    add(report, "http://a/1", broken);
    add(report, "http://a/2", busy);
    add(report, "http://a/3", limited);
    add(report, "http://a/4", too_long);
    // None of them gave an address, and the first line says so.
    EXPECT_EQ(shown(report),
              "解析完毕，但没有找到任何下载地址!  \r\n其中 4 条未找到下载地址。"
              "\r\nhttp://a/1：无法读取页面：连接中断，页面不完整，已尝试 3 次"
              "\r\nhttp://a/2：无法读取页面：服务器暂时无法响应（HTTP 503），已尝试 3 次"
              "\r\nhttp://a/3：无法读取页面：服务器暂时无法响应（HTTP 429）"
              "\r\nhttp://a/4：下载地址过长（超过 16 KiB）");
}

// A server that asked for more time than the page had left was asked once.
TEST(RunReport, SaysWhenTheServerAskedToWaitTooLong) {
    Line later;
    later.fetched.failure = FetchFailure::server_unavailable;
    later.fetched.status = 503;
    // This adds its clause after the status. In the next line it comes before "已尝试 2 次", as the
    // expected text below shows.
    later.fetched.server_wait_too_long = true;
    Line broken_then_later;
    broken_then_later.fetched.failure = FetchFailure::broken_read;
    broken_then_later.fetched.attempts = 2;
    broken_then_later.fetched.server_wait_too_long = true;

    RunReport report(2);
    add(report, "http://a/1", later);
    add(report, "http://a/2", broken_then_later);

    EXPECT_EQ(shown(report),
              "解析完毕，但没有找到任何下载地址!  \r\n其中 2 条未找到下载地址。"
              "\r\nhttp://a/1：无法读取页面：服务器暂时无法响应（HTTP "
              "503），服务器要求等待的时间超过了剩余的时间限制"
              "\r\nhttp://a/"
              "2：无法读取页面：连接中断，页面不完整，服务器要求等待的时间超过了剩余的时间限制，已尝试 2 次");
}

TEST(RunReport, NamesAtMostTenLines) {
    // Twelve failures against a limit of ten named lines, so the tail reads 12 − 10 = 2.
    RunReport report(12);
    for (int i = 1; i <= 12; ++i) {
        add(report, "http://a/" + std::to_string(i), no_address());
    }
    const std::string message = shown(report);
    EXPECT_NE(message.find("其中 12 条未找到下载地址。"), std::string::npos);
    EXPECT_NE(message.find("http://a/10："), std::string::npos);
    EXPECT_EQ(message.find("http://a/11："), std::string::npos);
    EXPECT_NE(message.find("……另有 2 条未列出。"), std::string::npos);
}

TEST(RunReport, CancelledRunSaysHowManyLinesWereResolved) {
    RunReport report(5);
    add(report, "http://a/1", found());
    add(report, "http://a/2", no_address());
    // Two of five lines were added before the cancel, so the count line reads "已解析 2 条，共 5 条".
    report.mark_cancelled();
    EXPECT_EQ(shown(report),
              "解析已取消!  \r\n已解析 2 条，共 5 条。\r\n其中 1 "
              "条未找到下载地址。\r\nhttp://a/2：页面中没有下载地址");
}

// The details name every line without an address, the message ten; the
// lines to try again leave blank lines out.
TEST(RunReport, DetailsNameEveryFailureAndTheLinesToTryAgain) {
    // 14 = one found + one blank + twelve refused. That makes 13 failures: details() lists all 13,
    // and the message names ten, leaving "另有 3 条".
    RunReport report(14);
    add(report, "http://a/found", found());
    add(report, "", no_address());
    std::string details = "（空行）：页面中没有下载地址\r\n";
    std::vector<std::string> again;
    for (int n = 0; n < 12; ++n) {
        const std::string line = "http://a/" + std::to_string(n);
        add(report, line, refused());
        details += line + "：无法读取页面：服务器拒绝连接\r\n";
        again.push_back(line);
    }
    EXPECT_EQ(report.details().toStdString(), details);
    // The blank queued line is left out, so only the twelve refused addresses are offered again.
    EXPECT_EQ(report.unresolved_lines(), again);
    EXPECT_FALSE(report.nothing_found());
    EXPECT_NE(shown(report).find("……另有 3 条未列出。"), std::string::npos);
}

TEST(RunReport, NoAddressAtAllSaysSoFirst) {
    RunReport report(2);
    add(report, "http://a/1", no_address());
    add(report, "http://a/2", refused());
    EXPECT_TRUE(report.nothing_found());
    EXPECT_EQ(shown(report),
              "解析完毕，但没有找到任何下载地址!  \r\n其中 2 条未找到下载地址。"
              "\r\nhttp://a/1：页面中没有下载地址"
              "\r\nhttp://a/2：无法读取页面：服务器拒绝连接");
    // Nothing resolved is not "nothing found".
    EXPECT_FALSE(RunReport(0).nothing_found());
    // With nothing added, details() is empty rather than a lone line end.
    EXPECT_EQ(RunReport(0).details().toStdString(), "");
}

}  // namespace
}  // namespace tavrin::test
