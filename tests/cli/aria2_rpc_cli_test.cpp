// `course --aria2-rpc URL` with the real aria2c, started by each test with its
// RPC interface on 127.0.0.1 and stopped at the end of it: a course goes from
// its page into the running aria2 with one command and lands with the
// lessons' names; what aria2 or its absence refuses is named and adds nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/running_aria2.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// This secret is given to aria2 and to the CLI. Tests check that it never appears in the CLI's
// output.
const std::string kSecret = "c0urse-s3cret";

// How long aria2c may take to download a few small files from the local server.
constexpr auto kDownloadLimit = std::chrono::seconds(30);

// A file as it should arrive: its name and its bytes.
using Files = std::map<std::string, std::string>;

// The files of `folder`, with their bytes.
Files files_in(const TemporaryFolder& folder, const std::string& sub = "") {
    Files files;
    // The error code makes a folder that does not exist yet, such as a --dir subfolder, yield an
    // empty map instead of throwing.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(sub), missing)) {
        const std::string name = entry.path().filename().string();
        files[name] = folder.read(sub.empty() ? name : sub + "/" + name);
    }
    return files;
}

// Waits, within kDownloadLimit, until `folder` holds `expected` and nothing
// else (aria2c's .aria2 control files are gone once a file is complete).
Files wait_for_files(const TemporaryFolder& folder, const Files& expected, const std::string& sub = "") {
    // Polls every 100 ms until the deadline and returns the last state seen, so the caller's
    // comparison shows what did arrive when time runs out.
    const auto deadline = std::chrono::steady_clock::now() + kDownloadLimit;
    Files found = files_in(folder, sub);
    while (found != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = files_in(folder, sub);
    }
    return found;
}

void show(const std::string& what, const Files& files) {
    std::cout << what << ":\n";
    for (const auto& [name, bytes] : files) {
        std::cout << "  " << bytes.size() << " bytes  " << name << "\n";
    }
}

// A lesson of the course: its number and title on the course page, and its
// resource (after the resource prefix) with the bytes it holds; no resource
// for a lesson page without an address.
struct Lesson {
    std::string number;
    std::string title;
    std::string file;
    std::string bytes;
};

// The website and its resource host in one local server (see proxy_through),
// serving `lessons` as one course at /course.
void serve_course(LocalHttpServer& server, const std::vector<Lesson>& lessons) {
    std::string entries;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const std::string path = "/lesson/" + std::to_string(i + 1);
        entries += lesson_entry(lessons[i].number, path, lessons[i].title);
        // An empty file means the lesson page carries no address. It is still listed on the course
        // page and keeps its number.
        if (lessons[i].file.empty()) {
            server.set_response(site_url(path), http_response(200, "<html>本课暂无视频</html>"));
            continue;
        }
        const std::string address = resource_address(lessons[i].file);
        server.set_response(site_url(path), lesson_page_response(address));
        // The resource is answered in the form aria2c requests it, because aria2 fetches it
        // through this server.
        server.set_response(as_aria2c_sends(address), http_response(200, lessons[i].bytes));
    }
    server.set_response("/course", http_response(200, course_page(entries)));
}

// What aria2 holds: active, waiting and ended downloads together.
int downloads_held(const RunningAria2& aria2) {
    // The global stat answer is searched as text for the three counters, and their values are
    // summed.
    const std::string answer = aria2.call("aria2.getGlobalStat");
    int held = 0;
    // Each key includes the opening quote of the value, so stoi starts on the digits and stops at
    // the closing quote. For example, "numActive":"0", "numWaiting":"0" and "numStoppedTotal":"0"
    // give 0.
    for (const char* key : {"\"numActive\":\"", "\"numWaiting\":\"", "\"numStoppedTotal\":\""}) {
        const std::size_t at = answer.find(key);
        // If any counter is missing, the function returns -1, so a checked count of 0 fails on an
        // unexpected answer instead of adding up only part of it.
        if (at == std::string::npos) {
            return -1;
        }
        held += std::stoi(answer.substr(at + std::string(key).size()));
    }
    return held;
}

TEST(Aria2RpcCli, ACourseGoesIntoTheRunningAria2AndLandsWithTheLessonsNames) {
    LocalHttpServer server;
    serve_course(server,
                 {{"第1课", "函数与极限", "微积分/第1讲.mp4", std::string("\x00\x01video one\xff", 13)},
                  {"第2课", "导数\r\n的应用", "2.mp4?token=a.b", "video two, a little longer than the first"},
                  {"第3课", "习题：积分/微分?", "notes.pdf", "%PDF-1.4 notes"}});
    TemporaryFolder downloads;
    // This aria2 is started with the download folder, the secret and the local server's origin,
    // and stopped when the test ends.
    const RunningAria2 aria2({downloads.path(""), kSecret, server.origin()});
    TemporaryFolder work;
    // The secret file ends with a line break and is accepted. The BadSecretFile cases show which
    // contents are refused.
    work.write("secret.txt", kSecret + "\n");

    const ChildResult run = run_cli({"course", server.url("/course"), "--aria2-rpc", aria2.rpc_url(),
                                     "--aria2-secret-file", work.path("secret.txt")},
                                    proxied_by(server));

    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Nothing goes to standard output. Each lesson gets its own line on standard error with a
    // 16-digit hex GID, followed by a summary naming the RPC port.
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(
        lines_of(run.err),
        ElementsAre(
            ContainsRegex("^tavrin-links-cli: lesson 1: 01 第1课 函数与极限\\.mp4: added to "
                          "aria2, GID [0-9a-f]{16}$"),
            ContainsRegex("^tavrin-links-cli: lesson 2: 02 第2课 导数 的应用\\.mp4: added to "
                          "aria2, GID [0-9a-f]{16}$"),
            ContainsRegex("^tavrin-links-cli: lesson 3: 03 第3课 习题：积分_微分_\\.pdf: added to "
                          "aria2, GID [0-9a-f]{16}$"),
            "tavrin-links-cli: 3 lessons added to aria2 at 127.0.0.1:" + std::to_string(aria2.port())));
    // Adding only queues the downloads in aria2, so the files are waited for. The names show the
    // same cleaning as the list file: line break to space, / and ? to _.
    const Files arrived =
        wait_for_files(downloads, {{"01 第1课 函数与极限.mp4", std::string("\x00\x01video one\xff", 13)},
                                   {"02 第2课 导数 的应用.mp4", "video two, a little longer than the first"},
                                   {"03 第3课 习题：积分_微分_.pdf", "%PDF-1.4 notes"}});
    show("The folder of the running aria2", arrived);
    EXPECT_EQ(arrived, (Files{{"01 第1课 函数与极限.mp4", std::string("\x00\x01video one\xff", 13)},
                              {"02 第2课 导数 的应用.mp4", "video two, a little longer than the first"},
                              {"03 第3课 习题：积分_微分_.pdf", "%PDF-1.4 notes"}}));
}

TEST(Aria2RpcCli, ChosenLessonsLandInTheGivenFolderNumberedAsInTheWholeCourse) {
    // Twelve lessons; the tenth gives no address.
    std::vector<Lesson> lessons;
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        // The tenth lesson has an empty file, so its page carries no download address.
        lessons.push_back({"第" + n + "课", "课题" + n, i == 10 ? "" : n + ".mp4", "video " + n});
    }
    LocalHttpServer server;
    serve_course(server, lessons);
    TemporaryFolder aria2_own;
    const RunningAria2 aria2({aria2_own.path(""), kSecret, server.origin()});
    TemporaryFolder work;
    ChildOptions options = proxied_by(server);
    // This time the secret comes from the environment instead of a file.
    options.environment.push_back("TAVRIN_ARIA2_SECRET=" + kSecret);
    options.working_directory = work.path("");

    // A relative --dir is the command's own folder, not aria2's.
    const ChildResult run = run_cli({"course", server.url("/course"), "--aria2-rpc", aria2.rpc_url(),
                                     "--items", "7,10-", "--dir", "videos"},
                                    options);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(
        run.err,
        AllOf(HasSubstr("lesson 10: " + site_url("/lesson/10") + ": no download address on the page\n"),
              HasSubstr("lesson 7: 07 第7课 课题7.mp4: added to aria2, GID "),
              HasSubstr("lesson 11: 11 第11课 课题11.mp4: added to aria2, GID "),
              HasSubstr("lesson 12: 12 第12课 课题12.mp4: added to aria2, GID "),
              HasSubstr("3 lessons added to aria2"), HasSubstr("1 of 4 lessons gave no download address")));
    const Files expected = {{"07 第7课 课题7.mp4", "video 7"},
                            {"11 第11课 课题11.mp4", "video 11"},
                            {"12 第12课 课题12.mp4", "video 12"}};
    const Files arrived = wait_for_files(work, expected, "videos");
    show("The folder given with --dir", arrived);
    EXPECT_EQ(arrived, expected);
    // aria2's own folder stays empty, which shows the relative --dir was resolved against the
    // command's working folder.
    EXPECT_THAT(aria2_own.names(), IsEmpty());
}

TEST(Aria2RpcCli, ACoursePageThatArrivedIncompleteSendsNothing) {
    LocalHttpServer server;
    // The course page is served cut off after its first lesson.
    server.set_route("/course", cut_after_first_lesson());
    server.set_response(site_url("/lesson/1"), lesson_page_response(resource_address("1.mp4")));
    TemporaryFolder downloads;
    const RunningAria2 aria2({downloads.path(""), "", server.origin()});

    // --retries 0 stops the cut-off page from being fetched again, which is why exactly one
    // request is expected.
    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", aria2.rpc_url(), "--retries", "0"},
                proxied_by(server));

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err,
                AllOf(HasSubstr("the course page arrived incomplete"), HasSubstr("no lesson is resolved"),
                      HasSubstr("nothing sent to aria2"), Not(HasSubstr("added to aria2"))));
    EXPECT_EQ(downloads_held(aria2), 0);
    EXPECT_EQ(server.request_count(), 1u);  // the course page alone
}

struct RefusedCase {
    const char* name;
    std::string secret;    // in the command's environment; empty: none
    bool aria2_listening;  // otherwise the URL's port refuses connections
    std::string reason;    // "{where}" stands for 127.0.0.1:PORT
};

// Names the case in gtest output instead of printing its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class Aria2Refuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Aria2Refuses, TheReasonNamesAria2AndNothingIsFetchedOrAdded) {
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video"}});
    TemporaryFolder downloads;
    const RunningAria2 aria2({downloads.path(""), kSecret, server.origin()});
    const RefusingPort refusing;
    // In the NotRunning case the URL points at a port that refuses connections, and the running
    // aria2 is only checked for having received nothing.
    const std::string url = GetParam().aria2_listening ? aria2.rpc_url() : refusing.url("/jsonrpc");
    const std::uint16_t port = GetParam().aria2_listening ? aria2.port() : refusing.port();
    ChildOptions options = proxied_by(server);
    if (!GetParam().secret.empty()) {
        options.environment.push_back("TAVRIN_ARIA2_SECRET=" + GetParam().secret);
    }

    const ChildResult run = run_cli({"course", server.url("/course"), "--aria2-rpc", url}, options);

    std::string reason = GetParam().reason;
    // Each reason holds {where} once, and 7 is its length. It is replaced with the port that was
    // actually used.
    reason.replace(reason.find("{where}"), 7, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, IsEmpty());
    // The whole of standard error is a single line, and the course server gets no request, because
    // aria2 is checked before the course page is fetched.
    EXPECT_EQ(run.err, "tavrin-links-cli: " + reason + "; nothing fetched, nothing added\n");
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_EQ(downloads_held(aria2), 0);
}

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Aria2Refuses,
    ::testing::Values(
        RefusedCase{"WrongSecret", "not-" + kSecret, true,
                    "aria2 at {where} refused the secret of TAVRIN_ARIA2_SECRET (Unauthorized)"},
        RefusedCase{"NoSecret", "", true,
                    "aria2 at {where} wants its secret (it runs with --rpc-secret): give it with "
                    "--aria2-secret-file FILE or the environment variable TAVRIN_ARIA2_SECRET"},
        RefusedCase{
            "NotRunning", kSecret, false,
            "could not reach aria2 at {where}: connection refused (is aria2c running with --enable-rpc?)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& case_info) { return std::string(case_info.param.name); });

TEST(Aria2RpcCli, AHostThatIsNotALoopbackAddressIsRefusedWithoutASecret) {
    // This aria2 has no secret, and a connection to 0.0.0.0 reaches it: were
    // the URL not refused, the course would be added.
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video"}});
    TemporaryFolder downloads;
    const RunningAria2 aria2({downloads.path(""), "", server.origin()});
    // This URL reaches the secretless aria2, but the host is not loopback.
    const std::string url = "http://0.0.0.0:" + std::to_string(aria2.port()) + "/jsonrpc";

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", url}, proxied_by(server));

    // Exit status 2 is a usage error. No fetch is made and aria2 receives nothing.
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_THAT(
        run.err,
        HasSubstr("tavrin-links-cli: --aria2-rpc: 0.0.0.0 is not a loopback address; an aria2 that others "
                  "can reach over the network is sent nothing without its secret (aria2c --rpc-secret): "
                  "give it with --aria2-secret-file FILE or the environment variable TAVRIN_ARIA2_SECRET\n"));
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_EQ(downloads_held(aria2), 0);
}

// An endpoint that quotes the request back, token and all: the secret went
// out with each request, and no message shows it.
struct QuotingCase {
    const char* name;
    // The answers are given in order: the first to aria2.getVersion, the second to the multicall.
    std::vector<Route> answers;  // to aria2.getVersion, then to the multicall
    int exit_status;
    std::string shown;  // part of standard error; "{where}" stands for 127.0.0.1:PORT
};

void PrintTo(const QuotingCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a route whose answer is a 200 with the JSON-RPC content type and the given body.
Route json_rpc(const std::string& body) {
    ResponseShape shape;
    shape.headers = {{"Content-Type", "application/json-rpc"}};
    Route route;
    route.response = http_response(200, body, shape);
    return route;
}

// A successful answer to aria2.getVersion, which lets a case go on to the multicall.
const std::string kVersion =
    R"({"id":"tavrin-links","jsonrpc":"2.0","result":{"enabledFeatures":[],"version":"1.36.0"}})";
// The request as an endpoint would quote it, inside a JSON string.
const std::string kQuotedRequest = R"({\"params\":[\"token:)" + kSecret + R"(\",[\"http://)";

class Aria2QuotesTheRequest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(Aria2QuotesTheRequest, AndTheSecretIsMasked) {
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video"}});
    // A second local server answers at /jsonrpc with the case's answers, one per request.
    LocalHttpServer aria2;
    aria2.set_answers("/jsonrpc", GetParam().answers);
    ChildOptions options = proxied_by(server);
    options.environment.push_back(std::string("TAVRIN_ARIA2_SECRET=") + kSecret);

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", aria2.url("/jsonrpc")}, options);

    std::string shown = GetParam().shown;
    // Only some expected texts hold {where}. OneDownloadRefused names the lesson instead.
    if (const std::size_t where = shown.find("{where}"); where != std::string::npos) {
        shown.replace(where, 7, "127.0.0.1:" + std::to_string(aria2.port()));
    }
    EXPECT_EQ(run.exit_status, GetParam().exit_status);
    EXPECT_THAT(run.err, HasSubstr(shown));
    // The secret may appear in neither output. The expected texts show it masked as ***.
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(kSecret)));
    // Every request carried the secret.
    const std::vector<ReceivedRequest> requests = aria2.requests();
    // At least one request must have arrived, so the loop below cannot pass with nothing to check.
    ASSERT_FALSE(requests.empty());
    for (const ReceivedRequest& request : requests) {
        EXPECT_THAT(request.body, HasSubstr("\"token:" + kSecret + "\""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Aria2QuotesTheRequest,
    ::testing::Values(
        QuotingCase{
            "VersionRefused",
            {json_rpc(R"({"id":"tavrin-links","jsonrpc":"2.0","error":{"code":400,"message":"cannot )"
                      R"(read )" +
                      kQuotedRequest + R"("}})")},
            1,
            "aria2 at {where} refused the request: cannot read {\"params\":[\"token:***\",[\"http://; "
            "nothing fetched, nothing added"},
        QuotingCase{
            "VersionAnsweredWithTheRequest",
            {json_rpc("token:" + kSecret + " is what came")},
            1,
            "what answers at {where} is not aria2's RPC interface: not a JSON-RPC answer (HTTP status "
            "200, answer begins \"token:*** is what came\")"},
        QuotingCase{"MulticallRefused",
                    {json_rpc(kVersion),
                     json_rpc(R"({"id":"tavrin-links","jsonrpc":"2.0","error":{"code":1,"message":"no: )" +
                              kQuotedRequest + R"("}})")},
                    1,
                    "aria2 at {where} refused the request: no: {\"params\":[\"token:***\",[\"http://"},
        QuotingCase{"OneDownloadRefused",
                    {json_rpc(kVersion),
                     json_rpc(R"({"id":"tavrin-links","jsonrpc":"2.0","result":[{"code":1,"message":"bad )"
                              R"(params )" +
                              kQuotedRequest + R"("}]})")},
                    1,
                    "lesson 1: 01 第1课 引言.mp4: aria2 did not add it: bad params "
                    "{\"params\":[\"token:***\",[\"http://\n"}),
    [](const ::testing::TestParamInfo<QuotingCase>& case_info) { return std::string(case_info.param.name); });

TEST(Aria2RpcCli, ARequestAboveAria2sMaxRequestSizeSaysNothingWasAdded) {
    // aria2 drops the connection on a request above its limit; the version
    // asked first fits, the lessons do not.
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video one"},
                          {"第2课", "函数", "2.mp4", "video two"},
                          {"第3课", "极限", "3.mp4", "video three"}});
    TemporaryFolder downloads;
    // With a 400-byte limit, the getVersion request fits but the multicall for three lessons does
    // not, and aria2 drops the connection.
    const RunningAria2 aria2({downloads.path(""), "", server.origin()}, {"--rpc-max-request-size=400"});

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", aria2.rpc_url()}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 1);
    // Each lesson is reported as not added, and the summary must be definite: "nothing was added",
    // never "may have added".
    EXPECT_THAT(
        run.err,
        AllOf(HasSubstr("lesson 1: 01 第1课 引言.mp4: not added to aria2\n"),
              HasSubstr("lesson 3: 03 第3课 极限.mp4: not added to aria2\n"),
              HasSubstr("the connection to aria2 at 127.0.0.1:" + std::to_string(aria2.port()) + " failed: "),
              HasSubstr("nothing was added"), HasSubstr("3 of 3 lessons not added to aria2"),
              Not(HasSubstr("may have added"))));
    EXPECT_EQ(downloads_held(aria2), 0);
}

TEST(Aria2RpcCli, AServerErrorToTheLessonsIsNamedWithItsStatusAndAria2IsAskedWhatItHolds) {
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video one"}});
    LocalHttpServer fake_aria2;
    Route version;
    // The version answer lets the CLI go on to send the lessons.
    version.response = http_response(
        200, R"({"id":"tavrin-links","jsonrpc":"2.0","result":{"enabledFeatures":[],"version":"1.36.0"}})");
    Route server_error;
    server_error.response = http_response(500, "<html>Internal Server Error</html>");
    Route holds_none;
    // This answers the follow-up question with three empty results, which the CLI reports as aria2
    // holding none of the lessons.
    holds_none.response =
        http_response(200, R"({"id":"tavrin-links","jsonrpc":"2.0","result":[[[]],[[]],[[]]]})");
    fake_aria2.set_answers("/jsonrpc", {version, server_error, holds_none});

    const ChildResult run = run_cli(
        {"course", server.url("/course"), "--aria2-rpc", fake_aria2.url("/jsonrpc")}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("lesson 1: 01 第1课 引言.mp4: not added to aria2\n"),
                               HasSubstr("(HTTP status 500, answer begins \"<html>Internal Server Error"),
                               HasSubstr("asked afterwards, aria2 holds none of them, so nothing was added"),
                               Not(HasSubstr("HTTP status 200"))));
    // Exactly three requests reach the fake aria2: the version, the lessons and the follow-up
    // question.
    EXPECT_EQ(fake_aria2.request_count(), 3u);  // the version, the lessons, the question
}

class LookedUpLoopbackName : public ::testing::TestWithParam<const char*> {};

TEST_P(LookedUpLoopbackName, NeedsTheSecretAndNothingIsSent) {
    // A name with a trailing dot goes to the resolver, which may answer with
    // any address: it is refused before any lookup, any fetch, any request.
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video"}});
    LocalHttpServer fake_aria2;
    fake_aria2.set_response(
        "/jsonrpc",
        http_response(200, R"({"id":"tavrin-links","jsonrpc":"2.0","result":{"version":"1.36.0"}})"));
    const std::string url =
        "http://" + std::string(GetParam()) + ":" + std::to_string(fake_aria2.port()) + "/jsonrpc";

    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", url}, proxied_by(server));

    EXPECT_EQ(run.exit_status, 2);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr("tavrin-links-cli: --aria2-rpc: " + std::string(GetParam()) +
                                   " is not a loopback address; an aria2 that others can reach over the "
                                   "network is sent nothing without its secret"));
    EXPECT_EQ(server.request_count(), 0u);
    // Not even a connection reaches the fake aria2, so the name was refused before any lookup or
    // connect.
    EXPECT_EQ(fake_aria2.connection_count(), 0u);
}

// Each value is a loopback form with a trailing dot, including an upper-case name and another 127
// address, and each is refused with exit status 2.
INSTANTIATE_TEST_SUITE_P(Cases, LookedUpLoopbackName,
                         ::testing::Values("localhost.", "LOCALHOST.", "127.0.0.1.", "127.0.0.2."));

struct SecretFileCase {
    const char* name;
    std::string content;
    std::string reason;
};

void PrintTo(const SecretFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadSecretFile : public ::testing::TestWithParam<SecretFileCase> {};

TEST_P(BadSecretFile, IsAUsageErrorBeforeAnyFetch) {
    LocalHttpServer server;
    serve_course(server, {{"第1课", "引言", "1.mp4", "video"}});
    TemporaryFolder work;
    work.write("secret.txt", GetParam().content);

    // The file is refused before anything is sent, so nothing needs to listen at this URL.
    const ChildResult run =
        run_cli({"course", server.url("/course"), "--aria2-rpc", "http://127.0.0.1:6800/jsonrpc",
                 "--aria2-secret-file", work.path("secret.txt")},
                proxied_by(server));

    // A bad secret file is a usage error, exit status 2, raised before the course page is fetched.
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_THAT(run.err,
                HasSubstr("--aria2-secret-file " + work.path("secret.txt") + ": " + GetParam().reason));
    EXPECT_EQ(server.request_count(), 0u);
}

// The cases are an empty file, a line break alone (nothing is left once it is removed), two lines,
// and 5000 bytes, which is over the 4096-byte limit.
INSTANTIATE_TEST_SUITE_P(Cases, BadSecretFile,
                         ::testing::Values(SecretFileCase{"Empty", "", "empty, no secret in it"},
                                           SecretFileCase{"OnlyALineBreak", "\r\n", "empty, no secret in it"},
                                           SecretFileCase{"TwoLines", "one\ntwo\n", "more than one line"},
                                           SecretFileCase{"NotASecret", std::string(5000, 'x'),
                                                          "more than 4096 bytes"}),
                         [](const ::testing::TestParamInfo<SecretFileCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
}  // namespace tavrin::test
