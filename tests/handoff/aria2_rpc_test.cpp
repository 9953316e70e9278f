// The client of a running aria2: which hosts it speaks to, the requests it
// builds, how it reads aria2's answers, how it fails against servers that are
// not aria2 or do not answer, and what the real aria2c makes of its requests.
// tests/cli holds the whole road from a course page into aria2c.

#include "handoff/aria2_rpc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/running_aria2.h"

namespace tavrin::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using Json = nlohmann::json;
using Outcome = Aria2Added::Outcome;

// ---------------------------------------------------------------------------
// Which aria2 is spoken to.

struct HostCase {
    const char* host;
    bool loopback;
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << '"' << c.host << '"';
}

class LoopbackHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(LoopbackHost, OnlyAddressesOfThisMachineAreLoopback) {
    EXPECT_EQ(is_loopback_host(GetParam().host), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackHost,
    ::testing::Values(HostCase{"localhost", true}, HostCase{"LocalHost", true},
                      // Names a resolver is asked about, whatever they look like.
                      HostCase{"localhost.", false}, HostCase{"LOCALHOST.", false},
                      HostCase{"127.0.0.1.", false}, HostCase{"[::1].", false},
                      HostCase{"localhost..", false}, HostCase{"sub.localhost", false},
                      HostCase{"127.0.0.1", true}, HostCase{"127.255.255.254", true}, HostCase{"[::1]", true},
                      HostCase{"[0:0:0:0:0:0:0:1]", true}, HostCase{"[::1%25lo]", true},
                      HostCase{"[::ffff:127.0.0.1]", true}, HostCase{"128.0.0.1", false},
                      HostCase{"0.0.0.0", false}, HostCase{"192.168.1.20", false},
                      HostCase{"10.0.0.1", false}, HostCase{"[::]", false}, HostCase{"[fe80::1]", false},
                      HostCase{"[::ffff:10.0.0.1]", false}, HostCase{"nas.example", false},
                      HostCase{"localhost.example.com", false}, HostCase{"127.0.0.1.example.com", false},
                      HostCase{"", false}, HostCase{"::1", false}));

struct AddressCase {
    const char* address;
    bool loopback;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.address << '"';
}

class ConnectedAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ConnectedAddress, OnlyLoopbackAddressesAreTakenWithoutASecret) {
    EXPECT_EQ(is_loopback_address(GetParam().address), GetParam().loopback);
}

// As curl names the address it connected to: no brackets, no names.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectedAddress,
                         ::testing::Values(AddressCase{"127.0.0.1", true}, AddressCase{"127.1.2.3", true},
                                           AddressCase{"::1", true}, AddressCase{"::ffff:127.0.0.1", true},
                                           AddressCase{"10.77.0.1", false}, AddressCase{"0.0.0.0", false},
                                           AddressCase{"128.0.0.1", false}, AddressCase{"::", false},
                                           AddressCase{"fe80::1", false},
                                           AddressCase{"::ffff:10.77.0.1", false},
                                           AddressCase{"[::1]", false}, AddressCase{"localhost", false},
                                           AddressCase{"127.0.0.1.", false}, AddressCase{"", false}));

struct EndpointCase {
    const char* name;
    std::string url;
    std::string secret;
    Aria2Failure failure;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name;
}

class EndpointCheck : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointCheck, RefusesWhatIsNotAnAria2ItMaySpeakTo) {
    Aria2Endpoint endpoint;
    endpoint.url = GetParam().url;
    endpoint.secret = GetParam().secret;

    EXPECT_EQ(check_aria2_endpoint(endpoint).failure, GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointCheck,
    ::testing::Values(
        EndpointCase{"Loopback", "http://127.0.0.1:6800/jsonrpc", "", Aria2Failure::none},
        EndpointCase{"LocalhostWithoutPath", "http://localhost:6800", "", Aria2Failure::none},
        EndpointCase{"Ipv6Loopback", "http://[::1]:6800/jsonrpc", "", Aria2Failure::none},
        EndpointCase{"Https", "https://127.0.0.1:6800/jsonrpc", "", Aria2Failure::none},
        EndpointCase{"OtherHostWithoutSecret", "http://192.168.1.20:6800/jsonrpc", "",
                     Aria2Failure::secret_needed},
        EndpointCase{"OtherHostWithSecret", "http://192.168.1.20:6800/jsonrpc", "s", Aria2Failure::none},
        EndpointCase{"NameWithoutSecret", "http://nas.example:6800/jsonrpc", "", Aria2Failure::secret_needed},
        EndpointCase{"LoopbackLookalike", "http://127.0.0.1.example.com/jsonrpc", "",
                     Aria2Failure::secret_needed},
        EndpointCase{"AnyAddress", "http://0.0.0.0:6800/jsonrpc", "", Aria2Failure::secret_needed},
        // A trailing dot makes a name that is looked up.
        EndpointCase{"LocalhostWithTrailingDot", "http://localhost.:6800/jsonrpc", "",
                     Aria2Failure::secret_needed},
        EndpointCase{"LoopbackAddressWithTrailingDot", "http://127.0.0.1.:6800/jsonrpc", "",
                     Aria2Failure::secret_needed},
        EndpointCase{"TrailingDotWithSecret", "http://localhost.:6800/jsonrpc", "s", Aria2Failure::none},
        EndpointCase{"WebSocket", "ws://127.0.0.1:6800/jsonrpc", "", Aria2Failure::bad_url},
        EndpointCase{"Ftp", "ftp://127.0.0.1/jsonrpc", "s", Aria2Failure::bad_url},
        EndpointCase{"NoScheme", "127.0.0.1:6800/jsonrpc", "", Aria2Failure::bad_url},
        EndpointCase{"Empty", "", "", Aria2Failure::bad_url},
        EndpointCase{"Space", "http://127.0.0.1:6800/json rpc", "", Aria2Failure::bad_url},
        EndpointCase{"LineBreak", "http://127.0.0.1:6800/jsonrpc\r\nX-Injected: 1", "",
                     Aria2Failure::bad_url},
        EndpointCase{"NulByte", std::string("http://127.0.0.1:6800/jsonrpc\0http://nas.example/", 49), "",
                     Aria2Failure::bad_url}),
    [](const ::testing::TestParamInfo<EndpointCase>& case_info) {
        return std::string(case_info.param.name);
    });

Aria2Endpoint endpoint_at(std::string url, std::string secret = {}) {
    Aria2Endpoint endpoint;
    endpoint.url = std::move(url);
    endpoint.secret = std::move(secret);
    return endpoint;
}

TEST(Aria2Where, NamesHostAndPortWithoutUserPasswordOrPath) {
    EXPECT_EQ(aria2_where(endpoint_at("http://user:password@127.0.0.1:6800/jsonrpc")), "127.0.0.1:6800");
    EXPECT_EQ(aria2_where(endpoint_at("http://localhost/jsonrpc")), "localhost:80");
    EXPECT_EQ(aria2_where(endpoint_at("https://[::1]/jsonrpc")), "[::1]:443");
    EXPECT_EQ(aria2_where(endpoint_at("not a url")), "");
}

// ---------------------------------------------------------------------------
// The requests.

const std::string kAddress = "http://res.tavrin.com/resources/微积分/第1讲.mp4";

// The calls of a request body, in order.
Json calls_of(const Aria2Request& request) {
    return Json::parse(request.body).at("params").at(0);
}

TEST(Aria2Requests, AddEachDownloadWithItsNameAndWithoutFollowingMetalinkOrTorrent) {
    const std::vector<Aria2Download> downloads = {
        {kAddress, "01 第1课 函数与极限.mp4"},
        {"http://res.tavrin.com/resources/2.mp4?token=a.b", "02 \"引号\" \\ 反斜杠.mp4"},
    };

    const auto requests = aria2_multicall_requests(downloads, Aria2DownloadOptions{"/home/u/课程"}, "s3cret");

    ASSERT_THAT(requests, SizeIs(1));
    EXPECT_EQ(requests[0].downloads, 2u);
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body["jsonrpc"], "2.0");
    EXPECT_EQ(body["method"], "system.multicall");
    EXPECT_TRUE(body["id"].is_string());
    ASSERT_EQ(body["params"].size(), 1u);
    const Json& calls = body["params"][0];
    ASSERT_EQ(calls.size(), 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        Json options = {{"out", downloads[i].file_name},
                        {"dir", "/home/u/课程"},
                        {"follow-metalink", "false"},
                        {"follow-torrent", "false"}};
        Json params = Json::array({"token:s3cret", Json::array({downloads[i].address}), options});
        EXPECT_EQ(calls[i], Json({{"methodName", "aria2.addUri"}, {"params", params}})) << calls[i].dump();
    }
    // UTF-8 as it is, not escaped.
    EXPECT_THAT(requests[0].body, HasSubstr("01 第1课 函数与极限.mp4"));
}

TEST(Aria2Requests, LeaveOutTheSecretAndTheFolderWhenThereAreNone) {
    const auto requests = aria2_multicall_requests({{kAddress, "a.mp4"}}, Aria2DownloadOptions{}, "");

    ASSERT_THAT(requests, SizeIs(1));
    EXPECT_EQ(calls_of(requests[0])[0]["params"],
              Json::parse(R"([[")" + kAddress +
                          R"("], {"out": "a.mp4", "follow-metalink": "false", "follow-torrent": "false"}])"));
}

TEST(Aria2Requests, ACookieHeaderGoesAsAria2sHeaderOption) {
    Aria2Download download{kAddress, "a.mp4"};
    download.cookie_header = "sid=m1; lang=zh";
    const auto requests = aria2_multicall_requests({download}, Aria2DownloadOptions{}, "");

    ASSERT_THAT(requests, SizeIs(1));
    EXPECT_EQ(calls_of(requests[0])[0]["params"],
              Json::parse(R"([[")" + kAddress +
                          R"("], {"out": "a.mp4", "follow-metalink": "false", "follow-torrent": "false",
                                  "header": ["Cookie: sid=m1; lang=zh"]}])"));
}

TEST(Aria2Requests, BytesThatAreNotUtf8GoOutAsReplacementCharacters) {
    const auto requests =
        aria2_multicall_requests({{"http://res.tavrin.com/resources/\xff.mp4", "\xc3.mp4"}}, {}, "");

    ASSERT_THAT(requests, SizeIs(1));
    const Json params = calls_of(requests[0])[0]["params"];
    EXPECT_EQ(params[0][0], "http://res.tavrin.com/resources/\xEF\xBF\xBD.mp4");
    EXPECT_EQ(params[1]["out"], "\xEF\xBF\xBD.mp4");
}

std::vector<Aria2Download> numbered_downloads(int count) {
    std::vector<Aria2Download> downloads;
    for (int i = 1; i <= count; ++i) {
        downloads.push_back({kAddress + "?n=" + std::to_string(i), std::to_string(i) + ".mp4"});
    }
    return downloads;
}

TEST(Aria2Requests, AreSplitSoThatEachStaysWithinTheLimitAndTheOrderHolds) {
    const std::vector<Aria2Download> downloads = numbered_downloads(5);
    // Room for two downloads a request, not three.
    const std::size_t two =
        aria2_multicall_requests({downloads[0], downloads[1]}, {}, "s3cret", 1 << 20).at(0).body.size();

    const auto requests = aria2_multicall_requests(downloads, {}, "s3cret", two);

    ASSERT_THAT(requests, SizeIs(3));
    std::vector<std::string> names;
    for (const Aria2Request& request : requests) {
        EXPECT_LE(request.body.size(), two);
        const Json calls = calls_of(request);
        EXPECT_EQ(calls.size(), request.downloads);
        for (const Json& call : calls) {
            names.push_back(call["params"][2]["out"]);
        }
    }
    EXPECT_EQ(requests[0].downloads, 2u);
    EXPECT_EQ(requests[1].downloads, 2u);
    EXPECT_EQ(requests[2].downloads, 1u);
    EXPECT_THAT(names, ElementsAre("1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"));
}

TEST(Aria2Requests, ADownloadLargerThanTheLimitGoesAlone) {
    std::vector<Aria2Download> downloads = numbered_downloads(3);
    downloads[1].address += std::string(3000, 'x');

    const auto requests = aria2_multicall_requests(downloads, {}, "", 1000);

    ASSERT_THAT(requests, SizeIs(3));
    for (const Aria2Request& request : requests) {
        EXPECT_EQ(request.downloads, 1u);
        EXPECT_EQ(calls_of(request).size(), 1u);
    }
}

TEST(Aria2Requests, NoDownloadsNoRequest) {
    EXPECT_THAT(aria2_multicall_requests({}, {}, "s"), IsEmpty());
}

// ---------------------------------------------------------------------------
// aria2's answers.

struct AnswerCase {
    const char* name;
    std::string answer;
    std::size_t calls;
    Aria2Failure failure;
    std::vector<Aria2Added> added;  // when the answer as a whole is one
    std::string detail = {};        // part of the status's detail
    long http_status = 200;         // of the answer
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class MulticallAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MulticallAnswer, GivesEachDownloadWhatAria2SaidOrSaysWhyItCannot) {
    std::vector<Aria2Added> added;

    const Aria2Status status =
        read_multicall_answer(GetParam().http_status, GetParam().answer, GetParam().calls, added);

    EXPECT_EQ(status.failure, GetParam().failure);
    EXPECT_THAT(status.detail, HasSubstr(GetParam().detail));
    ASSERT_EQ(added.size(), GetParam().added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(added[i].outcome, GetParam().added[i].outcome) << i;
        EXPECT_EQ(added[i].gid, GetParam().added[i].gid) << i;
        EXPECT_EQ(added[i].error, GetParam().added[i].error) << i;
    }
}

std::string answer_with(const std::string& result) {
    return R"({"id":"tavrin-links","jsonrpc":"2.0","result":)" + result + "}";
}

const std::string kNotGiven = "an answer aria2 does not give";

std::string deeply_nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MulticallAnswer,
    ::testing::Values(
        AnswerCase{"GidsAndErrors",
                   answer_with(R"([["2089b05ecca3d829"],{"code":1,"message":"No URI to download."}])"),
                   2,
                   Aria2Failure::none,
                   {{Outcome::added, "2089b05ecca3d829", ""}, {Outcome::refused, "", "No URI to download."}}},
        AnswerCase{"EachCallUnauthorized",
                   answer_with(R"([{"code":1,"message":"Unauthorized"}])"),
                   1,
                   Aria2Failure::none,
                   {{Outcome::refused, "", "Unauthorized"}}},
        AnswerCase{"ResultsOfAnotherShape",
                   answer_with(R"([[], [""], [7], ["a","b"], {"code":1}, "2089b05ecca3d829", null])"),
                   7,
                   Aria2Failure::none,
                   {{Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven},
                    {Outcome::refused, "", kNotGiven}}},
        AnswerCase{"FewerResultsThanCalls",
                   answer_with(R"([["2089b05ecca3d829"]])"),
                   2,
                   Aria2Failure::not_aria2,
                   {},
                   "one result per download"},
        AnswerCase{"MoreResultsThanCalls", answer_with(R"([["a"],["b"]])"), 1, Aria2Failure::not_aria2, {}},
        AnswerCase{"ResultNotAList", answer_with(R"({"a":1})"), 1, Aria2Failure::not_aria2, {}},
        AnswerCase{"WholeRequestUnauthorized",
                   R"({"id":"tavrin-links","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})",
                   1,
                   Aria2Failure::unauthorized,
                   {},
                   "Unauthorized"},
        AnswerCase{"WholeRequestRefused",
                   R"({"id":null,"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error."}})",
                   1,
                   Aria2Failure::refused,
                   {},
                   "Parse error."},
        AnswerCase{"ErrorWithoutMessage",
                   R"({"id":"tavrin-links","jsonrpc":"2.0","error":7})",
                   1,
                   Aria2Failure::refused,
                   {},
                   "no message"},
        AnswerCase{"AnswerToAnotherRequest",
                   R"({"id":"other","jsonrpc":"2.0","result":[["a"]]})",
                   1,
                   Aria2Failure::not_aria2,
                   {},
                   "another request"},
        AnswerCase{"NotJsonRpc", R"({"result":[["a"]]})", 1, Aria2Failure::not_aria2, {}, "not a JSON-RPC"},
        AnswerCase{"NotJson", "<html>404</html>", 1, Aria2Failure::not_aria2, {}, "<html>404</html>"},
        // The status the answer came with is named, not the one aria2 would give.
        AnswerCase{"ServerError",
                   "<html>Internal Server Error</html>",
                   1,
                   Aria2Failure::not_aria2,
                   {},
                   "HTTP status 500, answer begins \"<html>Internal",
                   500},
        AnswerCase{"Empty", "", 1, Aria2Failure::not_aria2, {}},
        AnswerCase{"CutShort",
                   answer_with(R"([["2089b05ecca3d829"])").substr(0, 50),
                   1,
                   Aria2Failure::not_aria2,
                   {}},
        AnswerCase{"DeeplyNested",
                   answer_with(deeply_nested(100000)),
                   1,
                   Aria2Failure::none,
                   {{Outcome::refused, "", kNotGiven}}}),
    [](const ::testing::TestParamInfo<AnswerCase>& case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------------------
// Servers that are not aria2, or do not answer.

const std::string kVersionAnswer =
    R"({"id":"tavrin-links","jsonrpc":"2.0","result":{"enabledFeatures":[],"version":"1.36.0"}})";

std::string json_rpc_response(int status, const std::string& body) {
    ResponseShape shape;
    shape.headers = {{"Content-Type", "application/json-rpc"}};
    return http_response(status, body, shape);
}

TEST(Aria2Client, AsksForTheVersionWithAJsonPostToTheJsonRpcPath) {
    LocalHttpServer server;
    server.set_response("/jsonrpc", json_rpc_response(200, kVersionAnswer));

    // No path: aria2's own.
    const Aria2Version version = aria2_version(endpoint_at(server.origin()));

    EXPECT_TRUE(version.status.ok()) << version.status.detail;
    EXPECT_EQ(version.version, "1.36.0");
    ASSERT_EQ(server.request_count(), 1u);
    const ReceivedRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/jsonrpc");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
}

struct FailingServerCase {
    const char* name;
    Route route;  // of /jsonrpc
    Aria2Failure failure;
    std::string detail;  // part of the status's detail
    // What became of each download: a request refused as a whole added
    // nothing; otherwise aria2 is asked, here gets the same answer again, and
    // so whether aria2 took them is not known.
    Outcome outcome = Outcome::unanswered;
};

void PrintTo(const FailingServerCase& c, std::ostream* os) {
    *os << c.name;
}

Route answering(std::string response) {
    Route route;
    route.response = std::move(response);
    return route;
}

Route never_answering() {
    Route route;
    route.delivery = Delivery::never_answer;
    return route;
}

Route endless_answer() {
    Route route = answering("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n");
    route.repeat = "[[[[[[[[[[[[[[[[";
    return route;
}

class FailingServer : public ::testing::TestWithParam<FailingServerCase> {};

TEST_P(FailingServer, IsNamedAndEveryDownloadSaysWhetherItWasSent) {
    LocalHttpServer server;
    server.set_route("/jsonrpc", GetParam().route);
    Aria2Endpoint endpoint = endpoint_at(server.url("/jsonrpc"));
    endpoint.time_limit = std::chrono::milliseconds(500);

    const Aria2Version version = aria2_version(endpoint);
    const Aria2Handoff handoff = add_to_aria2(endpoint, numbered_downloads(2), {});

    EXPECT_EQ(version.status.failure, GetParam().failure);
    EXPECT_THAT(version.status.detail, HasSubstr(GetParam().detail));
    EXPECT_EQ(handoff.status.failure, GetParam().failure);
    EXPECT_THAT(handoff.status.detail, HasSubstr(GetParam().detail));
    EXPECT_EQ(handoff.requests, 1u);
    ASSERT_THAT(handoff.added, SizeIs(2));
    for (const Aria2Added& added : handoff.added) {
        EXPECT_EQ(added.outcome, GetParam().outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingServer,
    ::testing::Values(
        FailingServerCase{"NotFound", answering(http_response(404, "<html>Not Found</html>")),
                          Aria2Failure::not_aria2, "HTTP status 404"},
        FailingServerCase{"ServerError", answering(http_response(500, "<html>Internal Server Error</html>")),
                          Aria2Failure::not_aria2, "HTTP status 500"},
        FailingServerCase{"WebPage", answering(http_response(200, "<html><body>Welcome</body></html>")),
                          Aria2Failure::not_aria2, "<html><body>Welcome"},
        // The secret must not follow a redirect to wherever it points.
        FailingServerCase{"Redirect", answering(redirect_response(302, "/elsewhere")),
                          Aria2Failure::not_aria2, "HTTP status 302"},
        FailingServerCase{
            "WholeRequestUnauthorized",
            answering(json_rpc_response(
                400, R"({"id":"tavrin-links","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})")),
            Aria2Failure::unauthorized, "Unauthorized", Outcome::not_added},
        FailingServerCase{"NeverAnswers", never_answering(), Aria2Failure::timed_out, ""},
        FailingServerCase{"EndlessAnswer", endless_answer(), Aria2Failure::too_large, "bytes"}),
    [](const ::testing::TestParamInfo<FailingServerCase>& case_info) {
        return std::string(case_info.param.name);
    });

// ---------------------------------------------------------------------------
// A multicall that went out whole but got no answer that says what became of
// it: aria2 is asked what it holds, and each download is what that says.

// Closes the connection without a byte of an answer.
Route closing() {
    Route route = answering(http_response(200, "never sent"));
    route.delivery = Delivery::cut;
    route.cut_after = 0;
    return route;
}

// One download as aria2 lists it: its GID and its one file, saved at `path`
// from `uri`.
Json listed(const std::string& gid, const std::string& path, const std::string& uri) {
    return {{"gid", gid},
            {"files", Json::array({{{"index", "1"},
                                    {"path", path},
                                    {"uris", Json::array({{{"status", "waiting"}, {"uri", uri}}})}}})}};
}

// aria2's answer to the question: its active, waiting and ended downloads,
// each list as the result of one call of a multicall.
Route holding(const Json& active, const Json& waiting, const Json& stopped) {
    const Json answer = {
        {"id", "tavrin-links"},
        {"jsonrpc", "2.0"},
        {"result", Json::array({Json::array({active}), Json::array({waiting}), Json::array({stopped})})}};
    return answering(json_rpc_response(200, answer.dump()));
}

struct UnsettledCase {
    const char* name;
    std::vector<Route> answers;  // to the multicall, then to the question
    Aria2Failure failure;
    std::vector<std::string> detail;  // parts of the status's detail
    std::vector<Aria2Added> added;    // outcome and GID of each download
};

void PrintTo(const UnsettledCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsettledRequest : public ::testing::TestWithParam<UnsettledCase> {};

TEST_P(UnsettledRequest, Aria2SaysWhatItHoldsBeforeAnyDownloadIsCalledUnknown) {
    LocalHttpServer server;
    server.set_answers("/jsonrpc", GetParam().answers);
    Aria2Endpoint endpoint = endpoint_at(server.url("/jsonrpc"));
    endpoint.time_limit = std::chrono::seconds(5);

    const Aria2Handoff handoff =
        add_to_aria2(endpoint, numbered_downloads(2), Aria2DownloadOptions{"/videos"});

    EXPECT_EQ(handoff.status.failure, GetParam().failure);
    for (const std::string& part : GetParam().detail) {
        EXPECT_THAT(handoff.status.detail, HasSubstr(part));
    }
    EXPECT_EQ(handoff.requests, 1u);
    EXPECT_EQ(server.request_count(), 2u);  // the multicall and the question
    ASSERT_THAT(handoff.added, SizeIs(GetParam().added.size()));
    for (std::size_t i = 0; i < handoff.added.size(); ++i) {
        EXPECT_EQ(handoff.added[i].outcome, GetParam().added[i].outcome) << i;
        EXPECT_EQ(handoff.added[i].gid, GetParam().added[i].gid) << i;
    }
}

const std::vector<Aria2Download> kTwo = numbered_downloads(2);

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsettledRequest,
    ::testing::Values(
        UnsettledCase{
            "ClosedAndAria2HoldsNone",
            {closing(), holding(Json::array(),
                                Json::array({listed("00000000000000a1", "/videos/9.mp4", kAddress + "?n=9")}),
                                Json::array())},
            Aria2Failure::broken,
            {"aria2 holds none of them, so nothing was added"},
            {{Outcome::not_added, "", ""}, {Outcome::not_added, "", ""}}},
        // Only address and name together are the download that was sent.
        UnsettledCase{
            "ClosedAndAria2HoldsOne",
            {closing(),
             holding(Json::array({listed("00000000000000a1", "/videos/other.mp4", kTwo[0].address)}),
                     Json::array({listed("00000000000000b2", "/videos/2.mp4", kTwo[1].address)}),
                     Json::array({listed("00000000000000c3", "/videos/1.mp4", kAddress + "?n=3")}))},
            Aria2Failure::broken,
            {"aria2 holds 1 of the 2 downloads sent"},
            {{Outcome::not_added, "", ""}, {Outcome::added, "00000000000000b2", ""}}},
        // Ended downloads count: aria2 took them.
        UnsettledCase{"ServerErrorAndAria2HoldsBothEnded",
                      {answering(http_response(500, "<html>Internal Server Error</html>")),
                       holding(Json::array(), Json::array(),
                               Json::array({listed("00000000000000d4", "/videos/1.mp4", kTwo[0].address),
                                            listed("00000000000000e5", "/videos/2.mp4", kTwo[1].address)}))},
                      Aria2Failure::not_aria2,
                      {"HTTP status 500", "aria2 holds 2 of the 2 downloads sent"},
                      {{Outcome::added, "00000000000000d4", ""}, {Outcome::added, "00000000000000e5", ""}}},
        UnsettledCase{"ServerErrorAndAria2HoldsNone",
                      {answering(http_response(500, "<html>Internal Server Error</html>")),
                       holding(Json::array(), Json::array(), Json::array())},
                      Aria2Failure::not_aria2,
                      {"HTTP status 500", "nothing was added"},
                      {{Outcome::not_added, "", ""}, {Outcome::not_added, "", ""}}},
        UnsettledCase{"ClosedAndTheQuestionUnanswered",
                      {closing(), closing()},
                      Aria2Failure::broken,
                      {"aria2 could not be asked what it holds, so it may have added them"},
                      {{Outcome::unanswered, "", ""}, {Outcome::unanswered, "", ""}}},
        UnsettledCase{
            "ClosedAndTheQuestionRefused",
            {closing(),
             answering(json_rpc_response(400, R"({"id":"tavrin-links","jsonrpc":"2.0","error":{"code":1,)"
                                              R"("message":"Unauthorized"}})"))},
            Aria2Failure::broken,
            {"may have added them"},
            {{Outcome::unanswered, "", ""}, {Outcome::unanswered, "", ""}}}),
    [](const ::testing::TestParamInfo<UnsettledCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(Aria2Client, ARequestCutWhileItWasSentAddedNothingAndAria2IsNotAsked) {
    // As aria2 drops a request above its --rpc-max-request-size: the
    // connection closes after the head, long before the body went out.
    LocalHttpServer server;
    Route reset;
    reset.response = http_response(200, "never sent");
    reset.delivery = Delivery::reset;
    server.set_route("/jsonrpc", reset);
    std::vector<Aria2Download> downloads = numbered_downloads(1);
    downloads[0].address += std::string(std::size_t{32} * 1024 * 1024, 'x');

    const Aria2Handoff handoff = add_to_aria2(endpoint_at(server.url("/jsonrpc")), downloads, {});

    EXPECT_EQ(handoff.status.failure, Aria2Failure::broken);
    EXPECT_THAT(handoff.status.detail,
                AllOf(MatchesRegex("the request did not go out whole \\(.+\\), so nothing "
                                   "was added \\(aria2 closes the connection on a request larger than its "
                                   "--rpc-max-request-size\\)")));
    ASSERT_THAT(handoff.added, SizeIs(1));
    EXPECT_EQ(handoff.added[0].outcome, Outcome::not_added);
    EXPECT_EQ(server.request_count(), 1u);  // nothing asked after
}

TEST(Aria2Client, ARedirectIsNotFollowed) {
    LocalHttpServer server;
    server.set_response("/jsonrpc", redirect_response(307, "/elsewhere"));
    server.set_response("/elsewhere", json_rpc_response(200, kVersionAnswer));

    const Aria2Version version = aria2_version(endpoint_at(server.url("/jsonrpc"), "s3cret"));

    EXPECT_EQ(version.status.failure, Aria2Failure::not_aria2);
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(Aria2Client, ARefusedConnectionSendsNothing) {
    const RefusingPort refusing;
    const Aria2Endpoint endpoint = endpoint_at(refusing.url("/jsonrpc"));

    const Aria2Version version = aria2_version(endpoint);
    const Aria2Handoff handoff = add_to_aria2(endpoint, numbered_downloads(3), {});

    EXPECT_EQ(version.status.failure, Aria2Failure::cannot_connect);
    EXPECT_EQ(version.status.detail, "connection refused");
    EXPECT_EQ(handoff.status.failure, Aria2Failure::cannot_connect);
    ASSERT_THAT(handoff.added, SizeIs(3));
    for (const Aria2Added& added : handoff.added) {
        EXPECT_EQ(added.outcome, Outcome::not_sent);
    }
}

TEST(Aria2Client, AHostOffThisMachineWithoutASecretIsNotEvenConnectedTo) {
    // 0.0.0.0 is no loopback address, yet a connection to it would reach this
    // machine's server: the test sees any attempt.
    LocalHttpServer server;
    server.set_response("/jsonrpc", json_rpc_response(200, kVersionAnswer));
    const Aria2Endpoint endpoint =
        endpoint_at("http://0.0.0.0:" + std::to_string(server.port()) + "/jsonrpc");

    const Aria2Version version = aria2_version(endpoint);
    const Aria2Handoff handoff = add_to_aria2(endpoint, numbered_downloads(2), {});

    EXPECT_EQ(version.status.failure, Aria2Failure::secret_needed);
    EXPECT_EQ(version.status.detail, "0.0.0.0");
    EXPECT_EQ(handoff.status.failure, Aria2Failure::secret_needed);
    EXPECT_EQ(handoff.requests, 0u);
    ASSERT_THAT(handoff.added, SizeIs(2));
    EXPECT_EQ(handoff.added[0].outcome, Outcome::not_sent);
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(Aria2Client, LocalhostWithoutASecretIsConnectedToOnThisMachine) {
    // curl answers "localhost" itself; the address it connects to is checked
    // again before the request goes out, and a loopback one passes.
    LocalHttpServer server;
    server.set_response("/jsonrpc", json_rpc_response(200, kVersionAnswer));

    const Aria2Version version =
        aria2_version(endpoint_at("http://localhost:" + std::to_string(server.port()) + "/jsonrpc"));

    EXPECT_TRUE(version.status.ok()) << version.status.detail;
    EXPECT_EQ(version.version, "1.36.0");
    EXPECT_EQ(server.request_count(), 1u);
}

// Sets environment variables for the life of the object.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Aria2Client, GoesStraightToAria2WhateverProxyTheEnvironmentNames) {
    LocalHttpServer aria2;
    aria2.set_response("/jsonrpc", json_rpc_response(200, kVersionAnswer));
    LocalHttpServer proxy;
    ScopedEnvironment environment;
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
        environment.set(name, proxy.origin());
    }
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        environment.set(name, "");
    }

    const Aria2Version version = aria2_version(endpoint_at(aria2.url("/jsonrpc"), "s3cret"));

    EXPECT_TRUE(version.status.ok()) << version.status.detail;
    EXPECT_EQ(aria2.request_count(), 1u);
    EXPECT_EQ(proxy.request_count(), 0u);
}

// ---------------------------------------------------------------------------
// The real aria2c.

class RealAria2 : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "aria2-handoff-XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
        aria2_.emplace(RunningAria2::Options{dir_, kSecret, ""});
    }
    void TearDown() override {
        aria2_.reset();  // stopped before its folder goes
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    Aria2Endpoint endpoint(const std::string& secret = kSecret) const {
        return endpoint_at(aria2_->rpc_url(), secret);
    }
    // aria2's result of `method` on `params`, parsed.
    Json result_of(const std::string& method, const std::string& params = "[]") const {
        const Json answer = Json::parse(aria2_->call(method, params), nullptr, false);
        return answer.is_object() ? answer.value("result", Json()) : Json();
    }
    // How many downloads aria2 holds: active, waiting, and ended.
    int downloads_held() const {
        const Json stat = result_of("aria2.getGlobalStat");
        return std::stoi(stat.value("numActive", "-100")) + std::stoi(stat.value("numWaiting", "-100")) +
               std::stoi(stat.value("numStoppedTotal", "-100"));
    }

    static constexpr const char* kSecret = "s3cret \"with\" quotes";
    std::string dir_;
    std::optional<RunningAria2> aria2_;
};

TEST_F(RealAria2, TakesEachDownloadWithItsNameFolderAndOptions) {
    // The resources never answer, so the downloads stay active while aria2 is asked about them.
    LocalHttpServer resources;
    Route held;
    held.response = http_response(200, "video");
    held.gate = "never";
    resources.set_route("/1.mp4", held);
    resources.set_route("/2.mp4", held);
    const std::vector<Aria2Download> downloads = {{resources.url("/1.mp4"), "01 第1课 函数与极限.mp4"},
                                                  {resources.url("/2.mp4"), "02 第2课 导数.mp4"}};

    const Aria2Handoff handoff = add_to_aria2(endpoint(), downloads, Aria2DownloadOptions{dir_ + "/课程"});

    EXPECT_TRUE(handoff.status.ok()) << handoff.status.detail;
    EXPECT_EQ(handoff.requests, 1u);
    ASSERT_THAT(handoff.added, SizeIs(2));
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const Aria2Added& added = handoff.added[i];
        ASSERT_EQ(added.outcome, Outcome::added) << added.error;
        EXPECT_THAT(added.gid, MatchesRegex("[0-9a-f]{16}"));
        const Json options = result_of("aria2.getOption", "[\"" + added.gid + "\"]");
        EXPECT_EQ(options.value("out", ""), downloads[i].file_name);
        EXPECT_EQ(options.value("dir", ""), dir_ + "/课程");
        EXPECT_EQ(options.value("follow-metalink", ""), "false");
        EXPECT_EQ(options.value("follow-torrent", ""), "false");
    }
    EXPECT_EQ(downloads_held(), 2);
}

TEST_F(RealAria2, AWrongOrMissingSecretAddsNothing) {
    for (const std::string secret : {"wrong", ""}) {
        const Aria2Version version = aria2_version(endpoint(secret));
        const Aria2Handoff handoff = add_to_aria2(endpoint(secret), numbered_downloads(2), {});

        EXPECT_EQ(version.status.failure, Aria2Failure::unauthorized) << secret;
        EXPECT_TRUE(handoff.status.ok()) << secret;
        ASSERT_THAT(handoff.added, SizeIs(2));
        for (const Aria2Added& added : handoff.added) {
            EXPECT_EQ(added.outcome, Outcome::refused) << secret;
            EXPECT_EQ(added.error, "Unauthorized") << secret;
        }
    }
    EXPECT_EQ(downloads_held(), 0);
}

TEST_F(RealAria2, AListLongerThanOneRequestMayHoldGoesInSeveral) {
    // aria2 drops a request of more than 2 MiB (its --rpc-max-request-size);
    // these together are about 2.4 MiB. Their addresses refuse every
    // connection, so aria2 only holds them.
    const RefusingPort refusing;
    std::vector<Aria2Download> downloads;
    for (int i = 1; i <= 8; ++i) {
        downloads.push_back({refusing.url("/" + std::to_string(i) + std::string(300 * 1024, 'x')),
                             std::to_string(i) + ".mp4"});
    }

    const Aria2Handoff handoff = add_to_aria2(endpoint(), downloads, {});

    EXPECT_TRUE(handoff.status.ok()) << handoff.status.detail;
    EXPECT_EQ(handoff.requests, 3u);
    ASSERT_THAT(handoff.added, SizeIs(8));
    for (const Aria2Added& added : handoff.added) {
        EXPECT_EQ(added.outcome, Outcome::added) << added.error;
    }
    EXPECT_EQ(downloads_held(), 8);
}

TEST(RealAria2Limits, ARequestAboveItsMaxRequestSizeAddsNothingAndSaysSo) {
    std::string dir = testing::TempDir() + "aria2-limit-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    {
        const RunningAria2 aria2({dir, "", ""}, {"--rpc-max-request-size=4K"});
        // About 10 KiB in one request; addresses that refuse every connection.
        const RefusingPort refusing;
        std::vector<Aria2Download> downloads;
        for (int i = 1; i <= 8; ++i) {
            downloads.push_back(
                {refusing.url("/" + std::to_string(i) + std::string(1200, 'x')), std::to_string(i) + ".mp4"});
        }

        const Aria2Handoff handoff = add_to_aria2(endpoint_at(aria2.rpc_url()), downloads, {});

        EXPECT_EQ(handoff.status.failure, Aria2Failure::broken);
        EXPECT_THAT(handoff.status.detail, HasSubstr("nothing was added"));
        ASSERT_THAT(handoff.added, SizeIs(8));
        for (const Aria2Added& added : handoff.added) {
            EXPECT_EQ(added.outcome, Outcome::not_added);
        }
        const Json stat = Json::parse(aria2.call("aria2.getGlobalStat"), nullptr, false);
        ASSERT_TRUE(stat.is_object()) << "aria2 still answers";
        EXPECT_EQ(stat["result"].value("numWaiting", ""), "0");
        EXPECT_EQ(stat["result"].value("numActive", ""), "0");
        EXPECT_EQ(stat["result"].value("numStoppedTotal", ""), "0");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(RealAria2, AnAddressAria2CannotUseIsItsErrorAndTheOthersAreAdded) {
    const RefusingPort refusing;
    const std::vector<Aria2Download> downloads = {
        {refusing.url("/1.mp4"), "1.mp4"}, {"not an address", "2.mp4"}, {refusing.url("/3.mp4"), "3.mp4"}};

    const Aria2Handoff handoff = add_to_aria2(endpoint(), downloads, {});

    EXPECT_TRUE(handoff.status.ok()) << handoff.status.detail;
    ASSERT_THAT(handoff.added, SizeIs(3));
    EXPECT_EQ(handoff.added[0].outcome, Outcome::added);
    EXPECT_EQ(handoff.added[1].outcome, Outcome::refused);
    EXPECT_EQ(handoff.added[1].error, "No URI to download.");
    EXPECT_EQ(handoff.added[2].outcome, Outcome::added);
    EXPECT_EQ(downloads_held(), 2);
}

}  // namespace
}  // namespace tavrin::test
