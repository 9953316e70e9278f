#include "handoff/aria2_rpc.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <span>

#include "handoff/aria2_token.h"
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

// Without a secret, aria2 is spoken to only on this machine. The host's name
// was checked before; this checks the address curl actually connected to,
// after any lookup and before a byte of the request is sent.
struct ConnectedAddress {
    bool loopback_only = false;
    std::string refused;  // the address that was not a loopback one
};

int check_connected_address(void* self, char* primary_ip, char*, int, int) {
    auto& connected = *static_cast<ConnectedAddress*>(self);
    if (connected.loopback_only && !is_loopback_address(primary_ip)) {
        connected.refused = primary_ip;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

struct Posted {
    Aria2Status status;
    long http_status = 0;
    std::string body;
    // Bytes of the request's body handed to the connection, and whether that
    // was all of it. A server reads a JSON-RPC request only whole: one that
    // did not go out whole was not read.
    std::size_t sent = 0;
    bool sent_whole = false;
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
    ConnectedAddress connected;
    connected.loopback_only = endpoint.secret.empty();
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
    step(curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, check_connected_address));
    step(curl_easy_setopt(handle, CURLOPT_PREREQDATA, &connected));
    if (endpoint.cancellation != nullptr) {
        step(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stop_when_cancelled));
        step(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, endpoint.cancellation));
        step(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
    }
    if (code == CURLE_OK) {
        code = curl_easy_perform(handle);
    }
    curl_off_t uploaded = 0;
    if (connected.refused.empty() &&
        curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK && uploaded > 0) {
        posted.sent = static_cast<std::size_t>(uploaded);
    }
    posted.sent_whole = connected.refused.empty() && posted.sent >= body.size();
    if (received.too_large) {
        posted.status = {Aria2Failure::too_large, "more than " + std::to_string(max_answer) + " bytes"};
        return posted;
    }
    if (!connected.refused.empty()) {
        posted.status = {Aria2Failure::secret_needed, url.host + " (connected to " + connected.refused + ")"};
        return posted;
    }
    if (code != CURLE_OK) {
        long os_error = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_error);
        std::string detail = error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code);
        if (code == CURLE_COULDNT_CONNECT && os_error == ECONNREFUSED) {
            detail = "connection refused";
        }
        if (code == CURLE_GOT_NOTHING) {
            detail = "the connection closed without an answer";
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

// What an endpoint says may quote the request, and with it the secret.
void mask_secret(Aria2Status& status, const Aria2Endpoint& endpoint) {
    status.detail = text_without_aria2_token(status.detail, endpoint.secret);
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

// How many downloads of each of aria2's lists are looked at when it is asked
// what it holds (aria2 keeps 1000 ended ones unless told otherwise), and the
// most its answer may take.
constexpr int kHeldListed = 1000;
constexpr std::size_t kHeldAnswerBytes = std::size_t{32} * 1024 * 1024;

// Every download aria2 holds, active, waiting or ended, with its GID and
// files; none when it cannot be asked or does not answer as aria2 does.
std::optional<std::vector<Json>> downloads_held(const ReadUrl& url, const Aria2Endpoint& endpoint) {
    const Json keys = Json::array({"gid", "files"});
    const auto call = [&](const char* method, Json params) {
        if (!endpoint.secret.empty()) {
            params.insert(params.begin(), "token:" + endpoint.secret);
        }
        params.push_back(keys);
        return Json{{"methodName", method}, {"params", std::move(params)}};
    };
    const Json calls = Json::array({call("aria2.tellActive", Json::array()),
                                    call("aria2.tellWaiting", Json::array({0, kHeldListed})),
                                    call("aria2.tellStopped", Json::array({0, kHeldListed}))});
    const Posted posted =
        post(url, endpoint, request_body("system.multicall", dumped(Json::array({calls}))), kHeldAnswerBytes);
    if (!posted.status.ok()) {
        return std::nullopt;
    }
    const Answer answer = read_answer(posted.http_status, posted.body);
    if (!answer.status.ok() || !answer.result.is_array() || answer.result.size() != calls.size()) {
        return std::nullopt;
    }
    std::vector<Json> held;
    for (const Json& list : answer.result) {
        // Each call's result comes in an array of its own; an error does not.
        if (!list.is_array() || list.size() != 1 || !list[0].is_array()) {
            return std::nullopt;
        }
        held.insert(held.end(), list[0].begin(), list[0].end());
    }
    return held;
}

// The GID of the download in `held` that is `download`: its address, saved
// under its name; empty when there is none.
std::string gid_held(const std::vector<Json>& held, const Aria2Download& download) {
    const std::string name = "/" + download.file_name;
    const auto is_ours = [&](const Json& file) {
        const Json path = file.is_object() ? file.value("path", Json()) : Json();
        const Json uris = file.is_object() ? file.value("uris", Json()) : Json();
        if (!path.is_string() || !uris.is_array()) {
            return false;
        }
        const std::string& saved = path.get_ref<const std::string&>();
        const bool named = saved == download.file_name ||
                           (saved.size() >= name.size() &&
                            saved.compare(saved.size() - name.size(), name.size(), name) == 0);
        return named && std::any_of(uris.begin(), uris.end(), [&](const Json& uri) {
                   return uri.is_object() && uri.value("uri", Json()) == download.address;
               });
    };
    for (const Json& one : held) {
        const Json gid = one.is_object() ? one.value("gid", Json()) : Json();
        const Json files = one.is_object() ? one.value("files", Json()) : Json();
        if (gid.is_string() && files.is_array() && std::any_of(files.begin(), files.end(), is_ours)) {
            return gid.get<std::string>();
        }
    }
    return {};
}

}  // namespace

std::string aria2_where(const Aria2Endpoint& endpoint) {
    const ReadUrl url = read_url(endpoint.url);
    if (!url.status.ok()) {
        return {};
    }
    return url.host + ":" + url.port;
}

bool is_loopback_address(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return false;
    }
    if (IN6_IS_ADDR_LOOPBACK(&v6)) {
        return true;
    }
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool is_loopback_host(std::string_view host) {
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
    // curl answers "localhost" itself, without asking a resolver. Any other
    // name, "localhost." included, is looked up, and a resolver may say
    // anything about it.
    if (name == "localhost") {
        return true;
    }
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        name = name.substr(0, name.find('%'));  // a zone id names an interface, not an address
        return name.find(':') != std::string::npos && is_loopback_address(name);
    }
    // Only a dotted quad is an address here; "127.0.0.1." is a name.
    return name.find(':') == std::string::npos && is_loopback_address(name);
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
        mask_secret(version.status, endpoint);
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

Aria2Status read_multicall_answer(long http_status, std::string_view answer, std::size_t calls,
                                  std::vector<Aria2Added>& added) {
    // The JSON-RPC answer says what became of the calls, whatever the status;
    // the status is named when the answer is none.
    Answer read = read_answer(http_status, answer);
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
        const std::size_t first = handoff.added.size();
        Posted posted =
            post(url, endpoint, request.body, kAnswerBytesBase + kAnswerBytesPerCall * request.downloads);
        Aria2Status status = posted.status;
        if (status.ok()) {
            status = read_multicall_answer(posted.http_status, posted.body, request.downloads, handoff.added);
        }
        if (status.ok()) {
            continue;
        }
        handoff.added.resize(first + request.downloads);  // not sent
        const auto sent_downloads = [&] {
            return std::span(downloads).subspan(first, request.downloads);
        };
        const auto settle = [&](Outcome outcome) {
            for (std::size_t i = first; i < handoff.added.size(); ++i) {
                handoff.added[i].outcome = outcome;
            }
        };
        if (status.failure == Aria2Failure::cannot_connect || status.failure == Aria2Failure::secret_needed) {
            // Nothing reached aria2.
        } else if (!posted.sent_whole) {
            settle(Outcome::not_added);
            std::string how = status.detail;
            if (posted.sent > 0) {
                how = "only " + std::to_string(posted.sent) + " of its " +
                      std::to_string(request.body.size()) + " bytes; " + how;
            }
            status.detail = "the request did not go out whole (" + how + "), so nothing was added";
            if (status.failure == Aria2Failure::broken) {
                status.detail +=
                    " (aria2 closes the connection on a request larger than its --rpc-max-request-size)";
            }
        } else if (status.failure == Aria2Failure::unauthorized || status.failure == Aria2Failure::refused) {
            // aria2 refused the request as a whole: none of its calls ran.
            settle(Outcome::not_added);
            status.detail += "; nothing was added";
        } else {
            // It went out whole and no answer says what became of it: aria2
            // itself says whether it holds the downloads.
            const std::optional<std::vector<Json>> held =
                endpoint.cancellation != nullptr && endpoint.cancellation->cancelled()
                    ? std::nullopt
                    : downloads_held(url, endpoint);
            if (!held) {
                settle(Outcome::unanswered);
                status.detail += "; aria2 could not be asked what it holds, so it may have added them";
            } else {
                std::size_t found = 0;
                for (std::size_t i = 0; i < request.downloads; ++i) {
                    Aria2Added& one = handoff.added[first + i];
                    one.gid = gid_held(*held, sent_downloads()[i]);
                    one.outcome = one.gid.empty() ? Outcome::not_added : Outcome::added;
                    found += one.gid.empty() ? 0 : 1;
                }
                if (found > 0) {
                    status.detail += "; asked afterwards, aria2 holds " + std::to_string(found) + " of the " +
                                     std::to_string(request.downloads) + " downloads sent";
                } else {
                    status.detail += "; asked afterwards, aria2 holds none of them, so nothing was added";
                    if (status.failure == Aria2Failure::broken) {
                        status.detail +=
                            " (aria2 closes the connection on a request larger than its "
                            "--rpc-max-request-size)";
                    }
                }
            }
        }
        handoff.status = std::move(status);
    }
    mask_secret(handoff.status, endpoint);
    for (Aria2Added& added : handoff.added) {
        added.error = text_without_aria2_token(added.error, endpoint.secret);
    }
    return handoff;
}

}  // namespace tavrin
