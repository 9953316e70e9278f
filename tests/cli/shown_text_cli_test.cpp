// What the command line shows of a page and of a URL, end to end: no
// invisible character reorders or breaks what it writes, and no URL's
// password is shown.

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
using ::testing::HasSubstr;
using ::testing::Not;

// U+FFFD, the character each invisible one is expected to become in TSV lines and in messages.
const std::string kFffd = "\uFFFD";

struct Invisible {
    const char* utf8;
    const char* json;  // as a JSON record escapes it
};

// Every character that reorders a line or breaks it.
const std::vector<Invisible> kInvisibles = {
    {"\u202A", "\\u202a"}, {"\u202B", "\\u202b"}, {"\u202C", "\\u202c"}, {"\u202D", "\\u202d"},
    {"\u202E", "\\u202e"}, {"\u2066", "\\u2066"}, {"\u2067", "\\u2067"}, {"\u2068", "\\u2068"},
    {"\u2069", "\\u2069"}, {"\u200E", "\\u200e"}, {"\u200F", "\\u200f"}, {"\u061C", "\\u061c"},
    {"\u2028", "\\u2028"}, {"\u2029", "\\u2029"},
};

// A course with two lessons for each character: the first titled
// "第N课 a<c>txt.exe" with the address ".../N<c>.mp4", the second with the
// character in its link and a page without an address, which a message names.
class InvisibleCharacters : public ::testing::Test {
protected:
    // For each character the loop adds two entries; n counts from 1. For i = 0 these are
    // "/lesson/1" and "/lesson/x1" followed by the character. Only the first link gets a response,
    // so the second lesson fails and a message names its link.
    void SetUp() override {
        std::string entries;
        for (std::size_t i = 0; i < kInvisibles.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string c = kInvisibles[i].utf8;
            entries += lesson_entry("第" + n + "课", "/lesson/" + n, "a" + c + "txt.exe");
            entries += lesson_entry("无", "/lesson/x" + n + c, "b");
            // Lesson pages are registered under site_url because run_course reaches them through
            // the proxy.
            server.set_response(site_url("/lesson/" + n),
                                lesson_page_response(resource_address(n + c + ".mp4")));
        }
        // The course page itself is fetched from the local origin, so its plain path is
        // registered.
        server.set_response("/course", http_response(200, course_page(entries)));
    }

    // Both tests run the same course and differ only in --format.
    ChildResult run_course(const std::string& format) {
        return run_cli({"course", server.url("/course"), "--format", format}, proxied_by(server));
    }

    LocalHttpServer server;
};

TEST_F(InvisibleCharacters, BecomeReplacementsInTsvAndMessagesAndEscapesInJson) {
    const ChildResult tsv = run_course("tsv");
    const ChildResult json = run_course("json");
    const std::vector<std::string> tsv_lines = lines_of(tsv.out);
    const std::vector<std::string> json_lines = lines_of(json.out);
    // 14 characters with two lessons each give 28 lines per format. ASSERT stops the test before
    // the indexed loop could read past the end.
    ASSERT_EQ(tsv_lines.size(), 2 * kInvisibles.size());
    ASSERT_EQ(json_lines.size(), 2 * kInvisibles.size());

    for (std::size_t i = 0; i < kInvisibles.size(); ++i) {
        SCOPED_TRACE("character " + std::to_string(i + 1) + " " + kInvisibles[i].json);
        const std::string n = std::to_string(i + 1);
        // In TSV the character becomes U+FFFD in the title and in the address.
        EXPECT_EQ(tsv_lines[2 * i], "第" + n + "课\ta" + kFffd + "txt.exe\t" + site_url("/lesson/" + n) +
                                        "\t" + resource_address(n + kFffd + ".mp4"));
        // The failed lesson's line ends with a tab and an empty address column.
        EXPECT_EQ(tsv_lines[2 * i + 1], "无\tb\t" + site_url("/lesson/x" + n + kFffd) + "\t");
        // JSON keeps each character, written as its escape, in the title, the address and the
        // failed lesson's link.
        EXPECT_THAT(
            json_lines[2 * i],
            AllOf(HasSubstr(std::string("\"title\":\"a") + kInvisibles[i].json + "txt.exe\""),
                  HasSubstr("\"address\":\"" + resource_address(n + kInvisibles[i].json + ".mp4") + "\"")));
        EXPECT_THAT(json_lines[2 * i + 1],
                    HasSubstr("\"link\":\"" + site_url("/lesson/x" + n + kInvisibles[i].json) + "\""));
        // The message names the second lesson of each pair, numbered 2i + 2 (i = 0 gives "lesson
        // 2"), and in both formats it shows its link with U+FFFD.
        for (const ChildResult* run : {&tsv, &json}) {
            EXPECT_THAT(run->err, HasSubstr("lesson " + std::to_string(2 * i + 2) + ": " +
                                            site_url("/lesson/x" + n + kFffd) + ": "));
        }
    }
    // No raw invisible character may appear in either stream of either run.
    for (const ChildResult* run : {&tsv, &json}) {
        for (const Invisible& invisible : kInvisibles) {
            EXPECT_THAT(run->out + run->err, Not(HasSubstr(invisible.utf8))) << invisible.json;
        }
    }
}

// The aria2 format is expected to give four lines per character: the first holds the address and
// the second the out= file name.
TEST_F(InvisibleCharacters, BecomeSpacesInFileNames) {
    const ChildResult aria2 = run_course("aria2");
    const std::vector<std::string> lines = lines_of(aria2.out);
    ASSERT_EQ(lines.size(), 4 * kInvisibles.size());

    for (std::size_t i = 0; i < kInvisibles.size(); ++i) {
        SCOPED_TRACE("character " + std::to_string(i + 1) + " " + kInvisibles[i].json);
        const std::string n = std::to_string(i + 1);
        // Positions count the lessons from 1 and are padded to two digits: i = 0 gives "01", i = 4
        // gives "09", i = 5 gives "11".
        const std::string position = (2 * i + 1 < 10 ? "0" : "") + std::to_string(2 * i + 1);
        EXPECT_EQ(lines[4 * i], resource_address(n + kFffd + ".mp4"));
        // Read as written: no override turns ".exe.mp4" into ".4pm.exe".
        EXPECT_EQ(lines[4 * i + 1], "  out=" + position + " 第" + n + "课 a txt.exe.mp4");
    }
    for (const Invisible& invisible : kInvisibles) {
        EXPECT_THAT(aria2.out + aria2.err, Not(HasSubstr(invisible.utf8))) << invisible.json;
    }
}

// A URL given with a user name and password: the password is sent, never shown.
struct CredentialsCase {
    const char* name;
    std::vector<std::string> arguments;  // "AUTHORITY" stands for "alice:s3cret@127.0.0.1:PORT"
    std::string input;                   // standard input
    std::string err;                     // what standard error holds, "SHOWN" for "alice:***@127.0.0.1:PORT"
    bool fetched;                        // whether the server was asked, with the password
};

void PrintTo(const CredentialsCase& c, std::ostream* os) {
    *os << c.name;
}

class Credentials : public ::testing::TestWithParam<CredentialsCase> {};

std::string with_authority(std::string text, const std::string& authority) {
    for (std::size_t at = text.find("AUTHORITY"); at != std::string::npos; at = text.find("AUTHORITY", at)) {
        text.replace(at, 9, authority);
    }
    for (std::size_t at = text.find("SHOWN"); at != std::string::npos; at = text.find("SHOWN", at)) {
        text.replace(at, 5, "alice:***@" + authority.substr(authority.find('@') + 1));
    }
    return text;
}

TEST_P(Credentials, ThePasswordIsSentButNeverShown) {
    LocalHttpServer server;
    // These pages have no lessons and no address; /stray holds one byte that is not UTF-8; /busy
    // answers 503 but carries a lesson entry, so its lessons come with that answer.
    server.set_response("/course", http_response(200, "<p>即将开课</p>"));
    server.set_response("/lesson/1", http_response(200, "<p>本课暂无视频</p>"));
    server.set_response("/stray", http_response(200, "<p>\xFF</p>"));
    server.set_response("/busy", http_response(503, R"(<span class="kc_ls">1</span><a target="_blank" )"
                                                    R"(href="/lesson/1" class="f_l thumbnail">a<span>)"));
    const std::string authority = "alice:s3cret@" + server.origin().substr(7);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(with_authority(argument, authority));
    }
    ChildOptions options;
    // Only the byte-order-mark case feeds a URL through standard input.
    options.input = with_authority(GetParam().input, authority);
    options.stderr_terminal = true;  // with the progress line

    const ChildResult run = run_cli(arguments, options);

    // The message must show the masked authority, and the password must appear nowhere in either
    // stream.
    EXPECT_THAT(run.err, HasSubstr(with_authority(GetParam().err, authority)));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("s3cret")));
    // A fetched case makes exactly one request carrying Basic credentials. A refused case must be
    // rejected before any request is made.
    if (GetParam().fetched) {
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(server.requests()[0].header("Authorization"), "Basic YWxpY2U6czNjcmV0");  // alice:s3cret
    } else {
        EXPECT_EQ(server.request_count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Credentials,
    ::testing::Values(
        CredentialsCase{"ResolveArgument",
                        {"resolve", "http://AUTHORITY/lesson/1"},
                        "",
                        "line 1: http://SHOWN/lesson/1: no download address on the page",
                        true},
        CredentialsCase{"ResolveInputAfterAByteOrderMark",
                        {"resolve"},
                        "\xEF\xBB\xBFhttp://AUTHORITY/lesson/1\r\n",
                        "line 1: http://SHOWN/lesson/1: no download address on the page",
                        true},
        CredentialsCase{"ResolveWithoutScheme",
                        {"resolve", "AUTHORITY/lesson/1"},
                        "",
                        "line 1: SHOWN/lesson/1: ",  // refused, with its reason
                        false},
        CredentialsCase{"Lessons",
                        {"lessons", "http://AUTHORITY/course"},
                        "",
                        "http://SHOWN/course: no lessons on the course page",
                        true},
        CredentialsCase{"Course",
                        {"course", "http://AUTHORITY/course", "-f", "json", "-o", "-"},
                        "",
                        "http://SHOWN/course: no lessons on the course page",
                        true},
        CredentialsCase{"UnreadableBytes",
                        {"lessons", "http://AUTHORITY/stray"},
                        "",
                        "http://SHOWN/stray: 1 byte of the course page could not be read as UTF-8",
                        true},
        CredentialsCase{"LessonsThatCameWithNotNow",
                        {"lessons", "--retries", "0", "http://AUTHORITY/busy"},
                        "",
                        "http://SHOWN/busy: the server answered 503 Service Unavailable; the "
                        "lessons listed came with that answer",
                        true},
        // The URL of aria2, where the command line refuses it.
        CredentialsCase{"Aria2RpcNotHttp",
                        {"course", "http://AUTHORITY/course", "--aria2-rpc", "ws://AUTHORITY/jsonrpc"},
                        "",
                        "--aria2-rpc ws://SHOWN/jsonrpc: not the RPC URL of aria2",
                        false},
        CredentialsCase{"Aria2RpcUnreadable",
                        {"course", "http://AUTHORITY/course", "--aria2-rpc", "http://AUTHORITY/json rpc"},
                        "",
                        "--aria2-rpc http://SHOWN/json rpc: not the RPC URL of aria2",
                        false},
        CredentialsCase{"MistypedCommand",
                        {"http://AUTHORITY/course"},
                        "",
                        "unknown command: http://SHOWN/course",
                        false}),
    [](const ::testing::TestParamInfo<CredentialsCase>& case_info) {
        return std::string(case_info.param.name);
    });

}  // namespace
}  // namespace tavrin::test
