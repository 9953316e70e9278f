#include "handoff/aria2_rpc.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "net/curl_handle.h"
#include "net/fetch_cancellation.h"
#include "text/ascii_case.h"

namespace tavrin {

namespace {

using Json = nlohmann::json;

// Every request carries this id; an answer with another is not ours.
constexpr std::string_view kRequestId = "tavrin-links";

// aria2 answers a call with a GID or a short error; a multicall's answer
// grows by well under this much per call.
constexpr std::size_t kAnswerBytesPerCall = 512;
constexpr std::size_t kAnswerBytesBase = std::size_t{64} * 1024;

// aria2's error code for a refused or missing secret, with its message.
constexpr int kUnauthorizedCode = 1;
constexpr std::string_view kUnauthorizedMessage = "Unauthorized";

// The endpoint's URL, read and shaped for the request.
struct ReadUrl {
    Aria2Status status;
    std::string request_url;  // with aria2's path when it had none, without a fragment
    std::string host;         // as the URL names it ("[::1]" for an IPv6 address)
    std::string port;         // the scheme's own when the URL names none
};

ReadUrl read_url(std::string_view text) {
    ReadUrl read;
    const auto bad = [&read](std::string detail) {
        read.status = {Aria2Failure::bad_url, std::move(detail)};
        return read;
    };
    const CurlUrl url = make_curl_url();
    if (text.find('\0') != std::string_view::npos) {
        return bad("a NUL byte in the URL");
    }
    // No flags: a URL without a scheme is refused rather than guessed, and so
    // is one with a space or a control character in it.
    const std::string owned(text);
    if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0); rc != CURLUE_OK) {
        return bad(curl_url_strerror(rc));
    }
    const std::string scheme = curl_url_part(url.get(), CURLUPART_SCHEME).value_or("");
    if (scheme != "http" && scheme != "https") {
        return bad("not an http or https URL");
    }
    const std::string path = curl_url_part(url.get(), CURLUPART_PATH).value_or("");
    if (path.empty() || path == "/") {
        curl_url_set(url.get(), CURLUPART_PATH, "/jsonrpc", 0);
    }
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const auto request_url = curl_url_part(url.get(), CURLUPART_URL);
    const auto host = curl_url_part(url.get(), CURLUPART_HOST);
    const auto port = curl_url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!request_url || !host || !port) {
        return bad("the URL cannot be read");
    }
    read.request_url = *request_url;
    read.host = *host;
    read.port = *port;
    return read;
}

// Reading what a transfer received, within a bound.
struct Received {
    std::string body;
    std::size_t limit = 0;
    bool too_large = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* self) {
    auto& received = *static_cast<Received*>(self);
    const std::size_t bytes = size * count;
    if (received.body.size() + bytes > received.limit) {
        received.too_large = true;
        return 0;  // stops the transfer
    }
    received.body.append(data, bytes);
    return bytes;
}

// curl asks at least once a second, also while it waits for an answer.
int stop_when_cancelled(void* cancellation, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const FetchCancellation*>(cancellation)->cancelled() ? 1 : 0;
}

struct Posted {
    Aria2Status status;
    long http_status = 0;
    std::string body;
};

Aria2Failure failure_of(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return Aria2Failure::none;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return Aria2Failure::cannot_connect;
        case CURLE_OPERATION_TIMEDOUT:
            return Aria2Failure::timed_out;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Aria2Failure::bad_url;
        default:
            return Aria2Failure::broken;
    }
}

// POSTs `body` to the endpoint and collects the answer, at most `max_answer`
// bytes of it.
Posted post(const ReadUrl& url, const Aria2Endpoint& endpoint, std::string_view body,
            std::size_t max_answer) {
    Posted posted;
    const CurlEasy easy = make_curl_easy();
    const CurlHeaderList headers =
        make_curl_header_list({"Content-Type: application/json", "Accept: application/json",
                               // No "Expect: 100-continue" wait before a long body.
                               "Expect:"});
    Received received;
    received.limit = max_answer;
    char error_text[CURL_ERROR_SIZE] = {};
    const auto at_least_1ms = [](std::chrono::milliseconds time) {
        return static_cast<long>(std::max<std::chrono::milliseconds::rep>(time.count(), 1));
    };

    CURLcode code = CURLE_OK;
    const auto step = [&code](CURLcode result) {
        if (code == CURLE_OK) {
            code = result;
        }
    };
    CURL* handle = easy.get();
    step(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text));
    step(curl_easy_setopt(handle, CURLOPT_URL, url.request_url.c_str()));
    step(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A redirect would carry the secret elsewhere; aria2 never sends one.
    step(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
    // Straight to aria2: the secret goes to no proxy.
    step(curl_easy_setopt(handle, CURLOPT_PROXY, ""));
    step(curl_easy_setopt(handle, CURLOPT_POST, 1L));
    step(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()));
    step(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    step(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()));
    step(curl_easy_setopt(handle, CURLOPT_USERAGENT, "tavrin-links"));
    step(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, at_least_1ms(endpoint.connect_timeout)));
    step(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, at_least_1ms(endpoint.time_limit)));
    step(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
    step(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
    step(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
    step(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive));
    step(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received));
    if (endpoint.cancellation != nullptr) {
        step(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stop_when_cancelled));
        step(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, endpoint.cancellation));
        step(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
    }
    if (code == CURLE_OK) {
        code = curl_easy_perform(handle);
    }
    if (received.too_large) {
        posted.status = {Aria2Failure::too_large, "more than " + std::to_string(max_answer) + " bytes"};
        return posted;
    }
    if (code != CURLE_OK) {
        long os_error = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_error);
        std::string detail = error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code);
        if (code == CURLE_COULDNT_CONNECT && os_error == ECONNREFUSED) {
            detail = "connection refused";
        }
        posted.status = {failure_of(code), std::move(detail)};
        return posted;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &posted.http_status);
    posted.body = std::move(received.body);
    return posted;
}

// A short, printable piece of an answer that is not JSON-RPC.
std::string answer_sample(long http_status, std::string_view body) {
    std::string sample = "HTTP status " + std::to_string(http_status);
    if (!body.empty()) {
        sample += ", answer begins \"";
        for (const char c : body.substr(0, 40)) {
            const auto byte = static_cast<unsigned char>(c);
            sample += byte >= 0x20 && byte < 0x7F ? c : '?';
        }
        sample += "\"";
    }
    return sample;
}

// The result of a JSON-RPC answer, or why there is none.
struct Answer {
    Aria2Status status;
    Json result;
};

Answer read_answer(long http_status, std::string_view body) {
    Answer answer;
    Json whole = Json::parse(body, nullptr, false);
    if (whole.is_discarded() || !whole.is_object() || whole.value("jsonrpc", Json()) != "2.0") {
        answer.status = {Aria2Failure::not_aria2,
                         "not a JSON-RPC answer (" + answer_sample(http_status, body) + ")"};
        return answer;
    }
    if (const auto error = whole.find("error"); error != whole.end()) {
        const Json& code = error->is_object() ? error->value("code", Json()) : Json();
        const Json& message = error->is_object() ? error->value("message", Json()) : Json();
        const std::string words =
            message.is_string() ? message.get<std::string>() : std::string("no message");
        const bool unauthorized = code.is_number_integer() && code.get<long long>() == kUnauthorizedCode &&
                                  words == kUnauthorizedMessage;
        answer.status = {unauthorized ? Aria2Failure::unauthorized : Aria2Failure::refused, words};
        return answer;
    }
    if (whole.value("id", Json()) != kRequestId) {
        answer.status = {Aria2Failure::not_aria2, "an answer to another request"};
        return answer;
    }
    const auto result = whole.find("result");
    if (result == whole.end()) {
        answer.status = {Aria2Failure::not_aria2, "an answer without a result"};
        return answer;
    }
    answer.result = std::move(*result);
    return answer;
}

std::string request_body(std::string_view method, std::string_view params_json) {
    std::string body = R"({"jsonrpc":"2.0","id":")";
    body += kRequestId;
    body += R"(","method":)";
    body += Json(std::string(method)).dump();
    body += R"(,"params":)";
    body += params_json;
    body += "}";
    return body;
}

std::string dumped(const Json& value) {
    // A text that is not UTF-8 cannot come from a decoded page; should one
    // come, U+FFFD stands in for its bad bytes rather than the call failing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The endpoint's URL, refused when it is not one or needs a secret it lacks.
ReadUrl checked_url(const Aria2Endpoint& endpoint) {
    ReadUrl url = read_url(endpoint.url);
    if (url.status.ok() && endpoint.secret.empty() && !is_loopback_host(url.host)) {
        url.status = {Aria2Failure::secret_needed, url.host};
    }
    return url;
}

// The answer of one POST of `body`, read as JSON-RPC.
Answer exchange(const Aria2Endpoint& endpoint, std::string_view body, std::size_t max_answer) {
    const ReadUrl url = checked_url(endpoint);
    if (!url.status.ok()) {
        return Answer{url.status, Json()};
    }
    Posted posted = post(url, endpoint, body, max_answer);
    if (!posted.status.ok()) {
        return Answer{std::move(posted.status), Json()};
    }
    return read_answer(posted.http_status, posted.body);
}

}  // namespace

std::string aria2_where(const Aria2Endpoint& endpoint) {
    const ReadUrl url = read_url(endpoint.url);
    if (!url.status.ok()) {
        return {};
    }
    return url.host + ":" + url.port;
}

bool is_loopback_host(std::string_view host) {
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();  // the root of the name space
    }
    if (name == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    if (name.size() < 2 || name.front() != '[' || name.back() != ']') {
        return false;
    }
    name = name.substr(1, name.size() - 2);
    name = name.substr(0, name.find('%'));  // a zone id names an interface, not an address
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) != 1) {
        return false;
    }
    if (IN6_IS_ADDR_LOOPBACK(&v6)) {
        return true;
    }
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

Aria2Status check_aria2_endpoint(const Aria2Endpoint& endpoint) {
    return checked_url(endpoint).status;
}

Aria2Version aria2_version(const Aria2Endpoint& endpoint) {
    Aria2Version version;
    Json params = Json::array();
    if (!endpoint.secret.empty()) {
        params.push_back("token:" + endpoint.secret);
    }
    // A version and a list of features: small.
    Answer answer = exchange(endpoint, request_body("aria2.getVersion", dumped(params)), kAnswerBytesBase);
    version.status = std::move(answer.status);
    if (!version.status.ok()) {
        return version;
    }
    const Json& result = answer.result;
    const Json number = result.is_object() ? result.value("version", Json()) : Json();
    if (!number.is_string()) {
        version.status = {Aria2Failure::not_aria2, "an answer without aria2's version"};
        return version;
    }
    version.version = number.get<std::string>();
    return version;
}

std::vector<Aria2Request> aria2_multicall_requests(const std::vector<Aria2Download>& downloads,
                                                   const Aria2DownloadOptions& options,
                                                   std::string_view secret, std::size_t max_bytes) {
    std::string open = request_body("system.multicall", "[[");
    open.pop_back();  // request_body closed the object after "[["
    const std::string_view close = "]]}";
    std::vector<Aria2Request> requests;
    Aria2Request request;
    for (const Aria2Download& download : downloads) {
        Json call_options = {{"out", download.file_name},
                             // Values are strings in aria2's interface.
                             {"follow-metalink", "false"},
                             {"follow-torrent", "false"}};
        if (!options.dir.empty()) {
            call_options["dir"] = options.dir;
        }
        if (!download.cookie_header.empty()) {
            call_options["header"] = Json::array({"Cookie: " + download.cookie_header});
        }
        Json params = Json::array();
        if (!secret.empty()) {
            params.push_back("token:" + std::string(secret));
        }
        params.push_back(Json::array({download.address}));
        params.push_back(std::move(call_options));
        const std::string call = dumped(Json{{"methodName", "aria2.addUri"}, {"params", std::move(params)}});

        if (request.downloads > 0 && request.body.size() + 1 + call.size() + close.size() > max_bytes) {
            request.body += close;
            requests.push_back(std::move(request));
            request = Aria2Request();
        }
        request.body += request.downloads == 0 ? open : std::string(",");
        request.body += call;
        ++request.downloads;
    }
    if (request.downloads > 0) {
        request.body += close;
        requests.push_back(std::move(request));
    }
    return requests;
}

Aria2Status read_multicall_answer(std::string_view answer, std::size_t calls,
                                  std::vector<Aria2Added>& added) {
    // aria2 answers a multicall with 200 when it reads it; the status adds
    // nothing that the JSON-RPC answer does not say.
    Answer read = read_answer(200, answer);
    if (!read.status.ok()) {
        return read.status;
    }
    if (!read.result.is_array() || read.result.size() != calls) {
        return {Aria2Failure::not_aria2, "the answer does not hold one result per download"};
    }
    for (const Json& one : read.result) {
        Aria2Added result;
        result.outcome = Aria2Added::Outcome::refused;
        if (one.is_array() && one.size() == 1 && one[0].is_string() && !one[0].get<std::string>().empty()) {
            result.outcome = Aria2Added::Outcome::added;
            result.gid = one[0].get<std::string>();
        } else if (one.is_object() && one.value("message", Json()).is_string()) {
            result.error = one["message"].get<std::string>();
        } else {
            result.error = "an answer aria2 does not give";
        }
        added.push_back(std::move(result));
    }
    return {};
}

Aria2Handoff add_to_aria2(const Aria2Endpoint& endpoint, const std::vector<Aria2Download>& downloads,
                          const Aria2DownloadOptions& options) {
    using Outcome = Aria2Added::Outcome;
    Aria2Handoff handoff;
    handoff.added.reserve(downloads.size());
    const ReadUrl url = checked_url(endpoint);
    if (!url.status.ok()) {
        handoff.status = url.status;
        handoff.added.resize(downloads.size());  // not sent
        return handoff;
    }
    for (const Aria2Request& request : aria2_multicall_requests(downloads, options, endpoint.secret)) {
        if (!handoff.status.ok()) {
            handoff.added.resize(handoff.added.size() + request.downloads);  // not sent
            continue;
        }
        ++handoff.requests;
        Posted posted =
            post(url, endpoint, request.body, kAnswerBytesBase + kAnswerBytesPerCall * request.downloads);
        Aria2Status status = posted.status;
        if (status.ok()) {
            status = read_multicall_answer(posted.body, request.downloads, handoff.added);
        }
        if (!status.ok()) {
            // Whether aria2 took them is unknown, unless nothing reached it.
            const Outcome outcome =
                status.failure == Aria2Failure::cannot_connect ? Outcome::not_sent : Outcome::unanswered;
            handoff.added.resize(handoff.added.size() + request.downloads, Aria2Added{outcome, {}, {}});
            handoff.status = std::move(status);
        }
    }
    return handoff;
}

}  // namespace tavrin
