// The page fetcher against the local server: what goes on the wire, what
// comes back for each kind of answer, and what is refused before anything is
// sent.

#include "net/fetch_page.h"

#include "net/detail/request_url.h"
#include "net/detail/retry_decision.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/refusing_port.h"

namespace tavrin::test {
namespace {

// The body alone, as a text to compare.
std::string body_of(std::string_view url) {
    return std::string(fetch_page(url).body.view());
}

// The URL as it goes out, or empty with the reason.
std::string prepare_request_url(std::string_view url, FetchFailure* why) {
    detail::PreparedUrl prepared = detail::prepare_url(url);
    *why = prepared.refusal;
    return prepared.url;
}

using namespace std::chrono_literals;
using test::chunked_response;
using test::Delivery;
using test::http_response;
using test::LocalHttpServer;
using test::ReceivedRequest;
using test::redirect_response;
using test::ResponseShape;
using test::Route;

// Short time-outs, handed in through the options, and one attempt: these
// tests are about what one answer gives (retries have tests of their own).
FetchOptions quick_options() {
    FetchOptions options;
    options.connect_timeout = 2s;
    options.stall_timeout = 1s;
    options.retries = 0;
    return options;
}

// A body with every byte value, zero bytes included.
std::string binary_body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return body;
}

// ---------------------------------------------------------------------------
// The request

TEST(FetcherRequest, HasTheProgramsOneShape) {
    LocalHttpServer server;
    server.set_response("/page", http_response(200, "hello"));

    const FetchResult result = fetch_page(server.url("/page"));
    EXPECT_EQ(result.body.view(), "hello");
    EXPECT_EQ(result.failure, FetchFailure::none);

    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/page");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.header_count("User-Agent"), 1u);
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(request.header_count("Accept"), 1u);
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header_count("Host"), 1u);
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    // Nothing else: no cache, cookie, conditional, referrer, coding or
    // authorisation line of our own.
    for (const test::Header& header : request.headers) {
        EXPECT_TRUE(header.name == "Host" || header.name == "User-Agent" || header.name == "Accept")
            << "unexpected header line: " << header.name << ": " << header.value;
    }
    EXPECT_EQ(request.raw, "GET /page HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                               "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                               "Accept: */*\r\n\r\n");
}

struct TargetCase {
    const char* name;
    std::string url_tail;  // after the origin
    std::string target;    // as the server must see it
};
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class FetcherTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FetcherTarget, GoesOutInCanonicalForm) {
    LocalHttpServer server;
    const FetchResult result = fetch_page(server.url(GetParam().url_tail));
    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;  // the 404 page is a body like any other
    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FetcherTarget,
    ::testing::Values(TargetCase{"FragmentCut", "/lesson/5#part2", "/lesson/5"},
                      TargetCase{"FragmentCutQueryKept", "/a?x=1&y=%20z#frag", "/a?x=1&y=%20z"},
                      TargetCase{"QueryKept", "/view?id=12&k=a%2Fb", "/view?id=12&k=a%2Fb"},
                      TargetCase{"DotSegmentsResolved", "/a/./b/../c/page", "/a/c/page"},
                      TargetCase{"DotsAboveTheRoot", "/../../x", "/x"},
                      TargetCase{"EmptyPathIsTheRoot", "", "/"},
                      TargetCase{"TrailingSpacesRemoved", "/t  \t ", "/t"},
                      TargetCase{"TrailingLineBreakRemoved", "/t\r\n", "/t"},
                      TargetCase{"InnerSpacesSentAsPercent20", "/lesson/a b  c?q=x y#f g",
                                 "/lesson/a%20b%20%20c?q=x%20y"},
                      TargetCase{"InnerSpaceBeforeTrailingOnes", "/a b \t ", "/a%20b"}),
    [](const auto& case_info) { return case_info.param.name; });

TEST(FetcherRequest, SendsUserNameAndPasswordOfTheUrl) {
    LocalHttpServer server;
    server.set_response("/secret", http_response(200, "in"));
    const std::string url =
        "http://tavrin:open%20sesame@127.0.0.1:" + std::to_string(server.port()) + "/secret";

    EXPECT_EQ(body_of(url), "in");
    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header_count("Authorization"), 1u);
    // base64("tavrin:open sesame")
    EXPECT_EQ(requests[0].header("Authorization"), "Basic dGF2cmluOm9wZW4gc2VzYW1l");
}

TEST(FetcherRequest, EachFetchMakesItsOwnConnection) {
    LocalHttpServer server;
    server.set_response("/p", http_response(200, "x"));
    EXPECT_EQ(body_of(server.url("/p")), "x");
    EXPECT_EQ(body_of(server.url("/p")), "x");
    EXPECT_EQ(server.connection_count(), 2u);
}

// ---------------------------------------------------------------------------
// What comes back

struct AnswerCase {
    const char* name;
    Route route;
    std::string body;  // expected
    FetchFailure failure;
};
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kBig = binary_body(300'000);
const std::string kHtml = "<html><body>\xE8\xAF\xBE\xE7\xA8\x8B</body></html>";
ResponseShape no_length() {
    ResponseShape shape;
    shape.content_length = false;
    return shape;
}
const std::string kCutHead = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";

// A response head of `lines` header lines of `length` bytes each.
std::string many_header_lines(int lines, std::size_t length) {
    std::string head = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < lines; ++i) {
        head += "X-Header-" + std::to_string(i) + ": " + std::string(length, 'b') + "\r\n";
    }
    return head + "\r\n";
}
const std::string kCutResponse = kCutHead + std::string(1000, 'c');

std::vector<AnswerCase> answer_cases() {
    return {
        {"WithContentLength", whole(http_response(200, kHtml)), kHtml, FetchFailure::none},
        {"ContentLength500", whole(http_response(200, std::string(500, 'z'))), std::string(500, 'z'),
         FetchFailure::none},
        {"NoContentLengthClosedByServer", whole(http_response(200, kHtml, no_length())), kHtml,
         FetchFailure::none},
        {"Chunked", whole(chunked_response(200, {"<html>", std::string(20000, 'k'), "</html>"})),
         "<html>" + std::string(20000, 'k') + "</html>", FetchFailure::none},
        {"LargerThan102400", whole(http_response(200, kBig)), kBig, FetchFailure::none},
        {"LargerThan102400NoLength", whole(http_response(200, kBig, no_length())), kBig, FetchFailure::none},
        {"NotFoundWithBody", whole(http_response(404, "<h1>missing</h1>")), "<h1>missing</h1>",
         FetchFailure::none},
        // The one status looked at: "not now", its body kept.
        {"ServerErrorWithBody", whole(http_response(500, "<h1>broken</h1>")), "<h1>broken</h1>",
         FetchFailure::server_unavailable},
        {"EmptyBody", whole(http_response(200, "")), "", FetchFailure::none},
        {"EmptyBodyNoLength", whole(http_response(200, "", no_length())), "", FetchFailure::none},
        {"NoContent204", whole("HTTP/1.0 204 No Content\r\n\r\n"), "", FetchFailure::none},
        {"BodyCutInTheMiddle", partly(kCutResponse, Delivery::cut, kCutHead.size() + 400),
         std::string(400, 'c'), FetchFailure::broken_read},
        {"ChunkedCutInTheMiddle",
         partly(chunked_response(200, {"first", "second"}), Delivery::cut,
                chunked_response(200, {"first"}).size() - 5),  // stops before the last chunk
         "first", FetchFailure::broken_read},
        {"BodyStalledInTheMiddle", partly(kCutResponse, Delivery::stall, kCutHead.size() + 300),
         std::string(300, 'c'), FetchFailure::timed_out},
        {"HeadersCut", partly(kCutResponse, Delivery::cut, 20), "", FetchFailure::broken_read},
        {"ClosedWithoutAnswer", partly(kCutResponse, Delivery::cut, 0), "", FetchFailure::broken_read},
        {"AcceptsAndNeverAnswers", partly("", Delivery::never_answer, 0), "", FetchFailure::no_answer},
        // No content coding is asked for; one that comes anyway is named,
        // not read as the page. "identity" is no coding.
        {"GzipNotAskedFor", whole("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1F\x8B\x08\x00zz"), "",
         FetchFailure::unrequested_encoding},
        {"IdentityCoding", whole("HTTP/1.0 200 OK\r\ncontent-encoding: identity\r\n\r\nplain"), "plain",
         FetchFailure::none},
        // curl reads at most 100 KiB of one header line, 300 KiB of a header.
        {"OneHeaderLineTooLarge",
         whole("HTTP/1.0 200 OK\r\nX-Big: " + std::string(300'000, 'a') + "\r\n\r\nbody"), "",
         FetchFailure::header_too_large},
        {"HeaderTooLargeInAll", whole(many_header_lines(400, 1000) + "body"), "",
         FetchFailure::header_too_large},
    };
}

class FetcherAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FetcherAnswer, GivesTheBodyAsItArrived) {
    LocalHttpServer server;
    server.set_route("/page", GetParam().route);
    const FetchResult result = fetch_page(server.url("/page"), quick_options());
    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_EQ(result.body.view().size(), GetParam().body.size());
    EXPECT_TRUE(result.body.view() == GetParam().body);
    EXPECT_EQ(result.detail.empty(), GetParam().failure == FetchFailure::none) << result.detail;
    EXPECT_EQ(server.request_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, FetcherAnswer, ::testing::ValuesIn(answer_cases()),
                         [](const auto& case_info) { return case_info.param.name; });

TEST(FetcherAnswer, FetchUrlGivesTheBodyAlone) {
    LocalHttpServer server;
    server.set_response("/p", http_response(404, "<p>no</p>"));
    server.set_route("/cut", partly(kCutResponse, Delivery::cut, kCutHead.size() + 10));
    EXPECT_EQ(body_of(server.url("/p")), "<p>no</p>");
    EXPECT_EQ(fetch_page(server.url("/cut"), quick_options()).body.view(), std::string(10, 'c'));
}

TEST(FetcherAnswer, NamesTheCodingOnlyOfTheResponseTheBodyCameWith) {
    LocalHttpServer server;
    server.set_response("/moved", "HTTP/1.0 302 Found\r\nContent-Encoding: gzip\r\nLocation: /plain\r\n\r\n");
    server.set_response("/plain", http_response(200, "plain"));
    server.set_response("/br", "HTTP/1.0 200 OK\r\nContent-Encoding: br\r\n\r\n\x0B\x02");
    const FetchResult moved = fetch_page(server.url("/moved"));
    EXPECT_EQ(moved.failure, FetchFailure::none) << moved.detail;
    EXPECT_EQ(moved.body.view(), "plain");
    const FetchResult br = fetch_page(server.url("/br"));
    EXPECT_EQ(br.failure, FetchFailure::unrequested_encoding);
    EXPECT_EQ(br.detail, "br");
}

TEST(FetcherAnswer, GivesTheContentTypeOfTheResponseTheBodyCameWith) {
    LocalHttpServer server;
    ResponseShape gbk;
    gbk.headers = {{"Content-Type", "text/html; charset=GBK"}};
    server.set_response("/typed", http_response(200, "<p>", gbk));
    server.set_response("/untyped", http_response(200, "<p>"));
    ResponseShape plain;
    plain.headers = {{"Location", "/typed"}, {"Content-Type", "text/plain"}};
    server.set_response("/moved", http_response(302, "moved", plain));
    const std::string cut_response = http_response(200, std::string(100, 'c'), gbk);
    server.set_route("/cut", partly(cut_response, Delivery::cut, cut_response.size() - 50));

    EXPECT_EQ(fetch_page(server.url("/typed")).content_type, "text/html; charset=GBK");
    EXPECT_EQ(fetch_page(server.url("/untyped")).content_type, "");
    EXPECT_EQ(fetch_page(server.url("/moved")).content_type, "text/html; charset=GBK");
    const FetchResult cut = fetch_page(server.url("/cut"), quick_options());
    EXPECT_EQ(cut.failure, FetchFailure::broken_read);
    EXPECT_EQ(cut.content_type, "text/html; charset=GBK");
}

TEST(FetcherAnswer, ResetInTheMiddleKeepsWhatArrived) {
    LocalHttpServer server;
    server.set_route("/page", partly(kCutResponse, Delivery::reset, kCutHead.size() + 500));
    const FetchResult result = fetch_page(server.url("/page"), quick_options());
    EXPECT_EQ(result.failure, FetchFailure::broken_read) << result.detail;
    // A reset may overtake bytes still in flight: what came back is a
    // beginning of what was sent, never anything else.
    EXPECT_LE(result.body.view().size(), 500u);
    EXPECT_EQ(result.body.view(), std::string(result.body.view().size(), 'c'));
}

struct LimitCase {
    const char* name;
    std::size_t limit;
    std::string response;
    std::string body;
    FetchFailure failure;
};
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class FetcherBodyLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FetcherBodyLimit, StopsThereAndKeepsWhatArrived) {
    LocalHttpServer server;
    server.set_response("/big", GetParam().response);
    FetchOptions options = quick_options();
    options.max_body_bytes = GetParam().limit;
    const FetchResult result = fetch_page(server.url("/big"), options);
    EXPECT_EQ(result.failure, GetParam().failure) << result.detail;
    EXPECT_TRUE(result.body.view() == GetParam().body) << result.body.view().size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FetcherBodyLimit,
    ::testing::Values(LimitCase{"Over", 1000, http_response(200, kBig), kBig.substr(0, 1000),
                                FetchFailure::body_too_large},
                      LimitCase{"OverNoLength", 70'000, http_response(200, kBig, no_length()),
                                kBig.substr(0, 70'000), FetchFailure::body_too_large},
                      LimitCase{"OverChunked", 7, chunked_response(200, {"abcde", "fghij"}), "abcdefg",
                                FetchFailure::body_too_large},
                      LimitCase{"Exactly", 5000, http_response(200, kBig.substr(0, 5000)),
                                kBig.substr(0, 5000), FetchFailure::none},
                      LimitCase{"Under", 5000, http_response(200, "small"), "small", FetchFailure::none}),
    [](const auto& case_info) { return case_info.param.name; });

// ---------------------------------------------------------------------------
// Redirects

TEST(FetcherRedirect, GivesTheBodyOfThePageRedirectedTo) {
    LocalHttpServer server;
    server.set_response("/old", redirect_response(302, "/new?x=1"));
    server.set_response("/new", http_response(200, "the new page"));
    const FetchResult result = fetch_page(server.url("/old"));
    EXPECT_EQ(result.failure, FetchFailure::none) << result.detail;
    EXPECT_EQ(result.body.view(), "the new page");
    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/new?x=1");
    // The followed request has the same shape.
    EXPECT_EQ(requests[1].version, "HTTP/1.0");
    EXPECT_EQ(requests[1].header_count("Accept"), 1u);
    EXPECT_EQ(requests[1].header("User-Agent"), kAgentString);
}

TEST(FetcherRedirect, FollowsToAnotherServer) {
    LocalHttpServer first;
    LocalHttpServer second;
    first.set_response("/go", redirect_response(301, second.url("/there")));
    second.set_response("/there", http_response(200, "arrived"));
    EXPECT_EQ(body_of(first.url("/go")), "arrived");
    EXPECT_EQ(second.request_count(), 1u);
}

TEST(FetcherRedirect, StopsAfterTheBoundedNumber) {
    LocalHttpServer server;
    server.set_response("/loop", redirect_response(302, "/loop"));
    FetchOptions options = quick_options();
    options.max_redirects = 3;
    const FetchResult result = fetch_page(server.url("/loop"), options);
    EXPECT_EQ(result.failure, FetchFailure::redirect_refused) << result.detail;
    EXPECT_EQ(result.body.view(), "");
    EXPECT_EQ(server.request_count(), 4u);  // the first request and three redirects
}

TEST(FetcherRedirect, NeverFollowsToAFile) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tavrin-fetcher-secret-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << "SECRET FILE CONTENTS";
    }
    LocalHttpServer server;
    server.set_response("/steal", redirect_response(302, "file://" + file.string()));

    const FetchResult result = fetch_page(server.url("/steal"));
    std::filesystem::remove(file);
    EXPECT_EQ(result.failure, FetchFailure::redirect_refused) << result.detail;
    EXPECT_EQ(result.body.view(), "");
    EXPECT_EQ(result.body.view().find("SECRET"), std::string::npos);
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(FetcherRedirect, NeverFollowsToAnotherScheme) {
    LocalHttpServer server;
    server.set_response("/ftp",
                        redirect_response(302, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"));
    const FetchResult result = fetch_page(server.url("/ftp"));
    EXPECT_EQ(result.failure, FetchFailure::redirect_refused) << result.detail;
    EXPECT_EQ(result.body.view(), "");
    EXPECT_EQ(server.connection_count(), 1u);
}

// ---------------------------------------------------------------------------
// Refused before anything is sent

struct RefusedCase {
    const char* name;
    std::string url;  // "{port}" stands for the server's port
    FetchFailure failure;
};
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class FetcherRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FetcherRefuses, SendsNothing) {
    LocalHttpServer server;
    std::string url = GetParam().url;
    if (const std::size_t at = url.find("{port}"); at != std::string::npos) {
        url.replace(at, 6, std::to_string(server.port()));
    }
    FetchFailure why = FetchFailure::none;
    EXPECT_EQ(prepare_request_url(url, &why), "");
    EXPECT_EQ(why, GetParam().failure);

    const FetchResult result = fetch_page(url);
    EXPECT_EQ(result.body.view(), "");
    EXPECT_EQ(result.failure, GetParam().failure);
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(body_of(url), "");

    server.stop();  // every connection that was made has been logged by now
    EXPECT_EQ(server.connection_count(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, FetcherRefuses,
    ::testing::Values(
        RefusedCase{"Empty", "", FetchFailure::empty_url},
        RefusedCase{"Spaces", "    ", FetchFailure::empty_url},
        RefusedCase{"WhiteSpace", " \t\r\n", FetchFailure::empty_url},
        RefusedCase{"HostWithoutScheme", "www.example.com/x", FetchFailure::malformed_url},
        RefusedCase{"AddressWithoutScheme", "127.0.0.1:{port}/p", FetchFailure::malformed_url},
        RefusedCase{"LocalhostWithoutScheme", "localhost:{port}/p", FetchFailure::malformed_url},
        RefusedCase{"LeadingSpace", " http://127.0.0.1:{port}/p", FetchFailure::malformed_url},
        RefusedCase{"SpaceInTheHost", "http://127.0.0.1 :{port}/a", FetchFailure::malformed_url},
        RefusedCase{"TabInside", "http://127.0.0.1:{port}/a\tb", FetchFailure::control_character},
        RefusedCase{"LineBreakInside", "http://127.0.0.1:{port}/a\r\nX-Injected: 1",
                    FetchFailure::control_character},
        RefusedCase{"Escape", "http://127.0.0.1:{port}/\x1B[2J", FetchFailure::control_character},
        RefusedCase{"Delete", "http://127.0.0.1:{port}/a\x7F", FetchFailure::control_character},
        RefusedCase{"ZeroByte", std::string("http://127.0.0.1:{port}/a\0b", 27),
                    FetchFailure::control_character},
        RefusedCase{"LeadingTab", "\thttp://127.0.0.1:{port}/p", FetchFailure::control_character},
        RefusedCase{"BadPort", "http://127.0.0.1:99999/p", FetchFailure::malformed_url},
        RefusedCase{"NoHost", "http://", FetchFailure::malformed_url},
        RefusedCase{"Ftp", "ftp://127.0.0.1:{port}/p", FetchFailure::unsupported_scheme},
        RefusedCase{"File", "file:///etc/hostname", FetchFailure::unsupported_scheme},
        RefusedCase{"Gopher", "gopher://127.0.0.1:{port}/p", FetchFailure::unsupported_scheme},
        RefusedCase{"UnknownScheme", "tavrin://127.0.0.1:{port}/p", FetchFailure::malformed_url},
        RefusedCase{"TooLong", "http://127.0.0.1:{port}/p?" + std::string(kMaxUrlBytes, 'q'),
                    FetchFailure::url_too_long}),
    [](const auto& case_info) { return case_info.param.name; });

struct PrepareCase {
    const char* name;
    std::string url;
    std::string prepared;
};
void PrintTo(const PrepareCase& c, std::ostream* out) {
    *out << c.name;
}

class FetcherPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(FetcherPrepare, MakesTheUrlThatGoesOut) {
    FetchFailure why = FetchFailure::other;
    EXPECT_EQ(prepare_request_url(GetParam().url, &why), GetParam().prepared);
    EXPECT_EQ(why, FetchFailure::none);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, FetcherPrepare,
    ::testing::Values(
        PrepareCase{"Plain", "http://www.tavrin.com/lesson/897", "http://www.tavrin.com/lesson/897"},
        PrepareCase{"Fragment", "http://h/p?q=1#f", "http://h/p?q=1"},
        PrepareCase{"Dots", "https://h/a/./b/../c", "https://h/a/c"},
        PrepareCase{"Trailing", "http://h/p \t\r\n", "http://h/p"},
        PrepareCase{"UpperCaseScheme", "HTTP://h/p", "http://h/p"},
        PrepareCase{"Credentials", "http://u:p@h:8080/x", "http://u:p@h:8080/x"},
        PrepareCase{"EmptyPath", "https://h", "https://h/"},
        // Characters go out in the desktop's encoding, GB18030.
        PrepareCase{"Chinese", "http://h/\xE8\xAF\xBE?q=\xE6\x96\x87", "http://h/\xBF\xCE?q=\xCE\xC4"},
        PrepareCase{"InnerSpace", "http://h/a b.mp4 ", "http://h/a%20b.mp4"},
        PrepareCase{"EncodedSpaceKept", "http://h/a%20b", "http://h/a%20b"}),
    [](const auto& case_info) { return case_info.param.name; });

// ---------------------------------------------------------------------------
// No answer at all

TEST(FetcherConnection, RefusedGivesTheEmptyByteSet) {
    const test::RefusingPort refusing;
    const FetchResult result = fetch_page(refusing.url("/p"), quick_options());
    EXPECT_EQ(result.failure, FetchFailure::connection_refused) << result.detail;
    EXPECT_EQ(result.body.view(), "");
    EXPECT_FALSE(result.detail.empty());
}

// A listening socket whose accept queue is full drops every further
// connection attempt, so the attempt neither succeeds nor is refused.
TEST(FetcherConnection, AttemptThatNeverCompletesTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    FetchOptions options = quick_options();
    options.connect_timeout = 300ms;
    options.stall_timeout = 600s;  // only the connection time-out can end it
    const FetchResult result =
        fetch_page("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/p", options);
    for (int fd : fillers) {
        ::close(fd);
    }
    ::close(listener);
    EXPECT_EQ(result.failure, FetchFailure::timed_out) << result.detail;
    EXPECT_EQ(result.body.view(), "");
}

// The connection time-out also covers the TLS handshake: a plain server
// takes the client's hello for the start of a request and waits for more.
TEST(FetcherConnection, HandshakeThatNeverEndsTimesOut) {
    LocalHttpServer plain;
    FetchOptions options = quick_options();
    options.connect_timeout = 300ms;
    options.stall_timeout = 600s;
    const FetchResult result =
        fetch_page("https://127.0.0.1:" + std::to_string(plain.port()) + "/p", options);
    EXPECT_EQ(result.failure, FetchFailure::timed_out) << result.detail;
    EXPECT_EQ(result.body.view(), "");
}

TEST(FetcherConnection, SelfSignedCertificateIsRejected) {
    LocalHttpServer server(LocalHttpServer::Options{.tls = true});
    server.set_response("/page", http_response(200, "secret page"));
    ASSERT_EQ(server.origin().rfind("https://", 0), 0u);

    const FetchResult result = fetch_page(server.url("/page"), quick_options());
    EXPECT_EQ(result.failure, FetchFailure::tls_failure) << result.detail;
    EXPECT_EQ(result.body.view(), "");
    EXPECT_NE(result.detail.find("certificate"), std::string::npos) << result.detail;
    server.stop();
    EXPECT_TRUE(server.requests().empty());
}

// Proves that the TLS server itself works, so the rejection above is the
// certificate's: a client that trusts this certificate gets the page.
TEST(FetcherConnection, TlsServerAnswersAClientThatTrustsItsCertificate) {
    LocalHttpServer server(LocalHttpServer::Options{.tls = true});
    server.set_response("/page", http_response(200, "secret page"));
    ASSERT_FALSE(server.certificate_pem().empty());

    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    std::string body;
    curl_blob trust{const_cast<char*>(server.certificate_pem().data()), server.certificate_pem().size(),
                    CURL_BLOB_COPY};
    const std::string url = server.url("/page");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &trust);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
    EXPECT_EQ(body, "secret page");
}

}  // namespace
}  // namespace tavrin::test
