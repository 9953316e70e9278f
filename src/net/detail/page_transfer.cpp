#include "net/detail/page_transfer.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "net/detail/retry_decision.h"
#include "text/ascii_case.h"

namespace tavrin::detail {

namespace {

// What one read from the connection may take. curl's 16 KiB makes a 25 MB
// page some 1,600 reads and as many waits; larger reads make them fewer.
constexpr long kReceiveBufferBytes = 128 * 1024L;

// The whole request, for `fetch_page` and `fetch_batch` alike. Every option
// that shapes what goes on the wire is set here and nowhere else.
CURLcode shape_request(CURL* easy, const std::string& request_url, const FetchOptions& options,
                       curl_slist* headers, char* error_text, curl_write_callback receive,
                       curl_write_callback receive_header, curl_prereq_callback request_goes_out,
                       void* receiver) {
    using namespace std::chrono;
    // Zero would mean curl's own defaults (300 s, no stall check, no limit): never that.
    const long connect_ms =
        static_cast<long>(std::max<milliseconds::rep>(options.connect_timeout.count(), 1));
    const long stall_s = static_cast<long>(std::max<seconds::rep>(options.stall_timeout.count(), 1));
    const long limit_ms = static_cast<long>(std::max<milliseconds::rep>(options.time_limit.count(), 1));
    const long max_redirects = std::max(options.max_redirects, 0L);

    CURLcode code = CURLE_OK;
    const auto step = [&code](CURLcode result) {
        if (code == CURLE_OK) {
            code = result;
        }
    };

    step(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text));
    step(curl_easy_setopt(easy, CURLOPT_URL, request_url.c_str()));
    // Only http and https, also for every redirect.
    step(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    step(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    // GET, HTTP/1.0, the agent string, one "Accept: */*" line, no body.
    step(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    step(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)));
    step(curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgentString));
    step(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));  // replaces curl's own Accept line
    // Redirects followed, a bounded number. The user name and password of the
    // URL go to its own host only (curl's default).
    step(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    step(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects));
    // The body of any status is the result.
    step(curl_easy_setopt(easy, CURLOPT_FAILONERROR, 0L));
    // Each fetch makes its own connection and leaves none behind.
    step(curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L));
    step(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
    // Time-outs: the connection attempt (TLS handshake included), a transfer
    // that moves less than one byte a second for the stall time, and the whole
    // fetch, which a server trickling a byte now and then would otherwise hold
    // for as long as it likes.
    step(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_ms));
    step(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
    step(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall_s));
    step(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms));
    // Certificates checked against the system's trust store (curl's default
    // store is the system's; said here so that nothing turns it off).
    step(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    step(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    // Fetches may run on any thread: no signals for time-outs.
    step(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    step(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes));
    step(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive));
    step(curl_easy_setopt(easy, CURLOPT_WRITEDATA, receiver));
    step(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, receive_header));
    step(curl_easy_setopt(easy, CURLOPT_HEADERDATA, receiver));
    step(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, request_goes_out));
    step(curl_easy_setopt(easy, CURLOPT_PREREQDATA, receiver));
    // The user's cookies, through curl's own engine, which chooses for each
    // request (redirects included) the ones a browser would send. Without
    // them the engine stays off: a Set-Cookie of one page then never travels
    // with the next.
    if (!options.cookie_lines.empty()) {
        step(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""));
        for (const std::string& line : options.cookie_lines) {
            step(curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str()));
        }
    }
    // Not set, so curl's defaults hold: no Accept-Encoding (no content coding
    // asked for), no referrer, the proxy of the environment.
    return code;
}

// The value of the header `name` (lower case) when `line` is that header,
// blanks around it removed.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !equals_ignoring_ascii_case(line.substr(0, colon), name)) {
        return std::nullopt;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() &&
           (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
    }
    return value;
}

// Whether curl stopped reading a response's header at its limits: one line
// over 100 KiB it reports as storage running out, too many lines together in
// words of its own.
bool header_limit_reached(CURLcode code, const char* error_text) {
    return code == CURLE_OUT_OF_MEMORY ||
           (code == CURLE_RECV_ERROR &&
            std::string_view(error_text).find("Too large response headers") != std::string_view::npos);
}

// Bytes that arrived before one of these failures are returned.
bool keeps_partial_body(CURLcode code) {
    switch (code) {
        case CURLE_PARTIAL_FILE:        // fewer bytes than Content-Length, or a cut chunked body
        case CURLE_RECV_ERROR:          // connection reset or broken in the middle of the body
        case CURLE_OPERATION_TIMEDOUT:  // the body stalled or ran out of time
            return true;
        default:
            return false;
    }
}

FetchFailure failure_of(CURLcode code, CURL* easy) {
    switch (code) {
        case CURLE_OK:
            return FetchFailure::none;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FetchFailure::host_not_found;
        case CURLE_COULDNT_CONNECT:
            return FetchFailure::connection_refused;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchFailure::timed_out;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return FetchFailure::tls_failure;
        case CURLE_TOO_MANY_REDIRECTS:
            return FetchFailure::redirect_refused;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: {
            // The first URL was checked before sending, so after a response this
            // is a redirect to another scheme or to a URL that cannot be split.
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status != 0) {
                return FetchFailure::redirect_refused;
            }
            return code == CURLE_URL_MALFORMAT ? FetchFailure::malformed_url : FetchFailure::other;
        }
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:  // reset while the request went out
        case CURLE_GOT_NOTHING:
            return FetchFailure::broken_read;
        default:
            return FetchFailure::other;
    }
}

}  // namespace

PageTransfer::PageTransfer(const std::string& request_url, const FetchOptions& options, BodyBudget& budget)
    : max_body_bytes_(options.max_body_bytes),
      time_limit_(options.time_limit),
      started_(std::chrono::steady_clock::now()),
      budget_(budget) {
    if (options.watch_body) {
        watch_ = options.watch_body();
    }
    make_receiver_ = options.receive_body;
    easy_ = make_curl_easy();
    headers_ = make_curl_header_list({"Accept: */*"});
    setup_ =
        shape_request(easy_.get(), request_url, options, headers_.get(), error_text_, &PageTransfer::receive,
                      &PageTransfer::receive_header, &PageTransfer::request_goes_out, this);
}

PageTransfer::~PageTransfer() {
    release_budget();
}

void PageTransfer::release_budget() {
    budget_.release(charged_);
    charged_ = 0;
}

std::size_t PageTransfer::receive(char* data, std::size_t size, std::size_t count, void* self_pointer) {
    auto* self = static_cast<PageTransfer*>(self_pointer);
    const std::size_t length = size * count;
    try {
        // Returning less than `length` makes curl end the transfer (a write error).
        return self->store(std::string_view(data, length)) ? length : 0;
    } catch (...) {
        // No exception may cross curl; it is raised again after the transfer.
        self->receive_error_ = std::current_exception();
        return 0;
    }
}

bool PageTransfer::store(std::string_view piece) {
    awaiting_answer_ = false;
    if (!content_encoding_.empty()) {
        // Compressed bytes are no page the program can read.
        stop_ = Stop::encoding;
        return false;
    }
    if (first_piece_ && make_receiver_) {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        if (!is_passing_status(static_cast<int>(status))) {
            char* content_type = nullptr;
            curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &content_type);
            receiver_ =
                make_receiver_(content_type != nullptr ? std::string_view(content_type) : std::string_view());
        }
    }
    if (receiver_) {
        first_piece_ = false;
        return hand_over(piece);
    }
    if (first_piece_) {
        first_piece_ = false;
        // A body that announces its length gets its buffer at once, within the
        // limits and the transfer's share of the budget.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            const std::size_t length =
                std::min({static_cast<std::size_t>(announced), max_body_bytes_, budget_.share()});
            make_room(length, length, true);  // the rest grows as it comes
        }
    }
    std::size_t keep = std::min(piece.size(), max_body_bytes_ - body_.size());
    // Doubling keeps the copies of a growing body linear in its size.
    if (!make_room(body_.size() + keep, 2 * charged_)) {
        keep = charged_ - body_.size();
        stop_ = Stop::budget;
    }
    body_.append(piece.data(), keep);
    if (stop_ == Stop::no && keep < piece.size()) {
        stop_ = Stop::size_limit;
    }
    if (stop_ != Stop::no) {
        return false;
    }
    if (watch_) {
        if (const std::optional<std::size_t> decided = watch_(body_)) {
            body_.resize(std::min(*decided, body_.size()));
            stop_ = Stop::decided;
            return false;
        }
    }
    return true;
}

bool PageTransfer::hand_over(std::string_view piece) {
    const std::size_t keep = std::min(piece.size(), max_body_bytes_ - handed_over_);
    if (keep > 0) {
        receiver_(piece.substr(0, keep));
        handed_over_ += keep;
    }
    if (keep < piece.size()) {
        stop_ = Stop::size_limit;
        return false;
    }
    return true;
}

bool PageTransfer::make_room(std::size_t needed, std::size_t wanted, bool fill_expected) {
    if (needed <= charged_) {
        return true;
    }
    // The first buffer is not tiny, so that small pieces do not copy often.
    constexpr std::size_t kFirstBuffer = 16 * 1024;
    wanted = std::min(std::max({needed, wanted, kFirstBuffer}), max_body_bytes_);
    const std::size_t granted = budget_.raise(charged_, wanted);
    if (granted > charged_) {
        // A fresh buffer gets exactly the capacity asked for (growing in
        // place may round up to twice the old one), so that what the budget
        // counts is what is held.
        std::string grown;
        grown.reserve(granted);
        advise_large_buffer(grown, fill_expected);
        grown.append(body_);
        body_.swap(grown);
        charged_ = granted;
    }
    return needed <= charged_;
}

std::size_t PageTransfer::receive_header(char* data, std::size_t size, std::size_t count,
                                         void* self_pointer) {
    auto* self = static_cast<PageTransfer*>(self_pointer);
    const std::string_view line(data, size * count);
    self->awaiting_answer_ = false;
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect, or a 100 Continue) says anew.
        self->headers_complete_ = false;
        self->content_encoding_.clear();
        self->retry_at_.reset();
    }
    if (const std::optional<std::string_view> coding = header_value(line, "content-encoding")) {
        if (!coding->empty() && !equals_ignoring_ascii_case(*coding, "identity")) {
            // Named in messages: the server's words, kept short.
            constexpr std::size_t kNamed = 40;
            self->content_encoding_ = coding->substr(0, kNamed);
        }
    }
    if (const std::optional<std::string_view> retry_after = header_value(line, "retry-after")) {
        if (const auto wait = retry_after_wait(*retry_after, std::chrono::system_clock::now())) {
            self->retry_at_ = std::chrono::steady_clock::now() + *wait;
        } else {
            self->retry_at_.reset();
        }
    }
    if (line == "\r\n" || line == "\n") {
        self->headers_complete_ = true;
    }
    return size * count;
}

int PageTransfer::request_goes_out(void* self_pointer, char*, char*, int, int) {
    // Called once for every request sent, redirects included.
    static_cast<PageTransfer*>(self_pointer)->awaiting_answer_ = true;
    return CURL_PREREQFUNC_OK;
}

FetchFailure PageTransfer::timed_out_failure() const {
    if (awaiting_answer_) {
        return FetchFailure::no_answer;
    }
    // curl counts whole milliseconds on a clock of its own (which may run up
    // to 500 ppm apart from ours), so its limit may fire a little before ours.
    const auto slack = std::chrono::milliseconds(2) + time_limit_ / 1000;
    if (std::chrono::steady_clock::now() - started_ + slack >= time_limit_) {
        return FetchFailure::time_limit;
    }
    return FetchFailure::timed_out;
}

FetchResult PageTransfer::finish(CURLcode code) {
    if (receive_error_) {
        std::rethrow_exception(receive_error_);
    }
    FetchResult result;
    result.handed_over = handed_over_;
    // Of the last response, after any redirects: the one the body came with.
    char* content_type = nullptr;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
        result.content_type = content_type;
    }
    if (setup_ != CURLE_OK) {
        result.failure = FetchFailure::other;
        result.detail = std::string("the request cannot be made: ") + curl_easy_strerror(setup_);
        return result;
    }
    // From here on the body is the caller's, outside the budget.
    release_budget();
    // The one place the status is looked at: a server that says it cannot
    // answer now, whether or not the body of that answer arrived whole.
    long status = 0;
    const bool not_now = headers_complete_ &&
                         curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                         is_passing_status(static_cast<int>(status));
    const auto server_unavailable = [&] {
        result.failure = FetchFailure::server_unavailable;
        result.status = static_cast<int>(status);
        result.detail = "the server answered " + passing_status_text(result.status);
    };
    switch (stop_) {
        case Stop::no:
            break;
        case Stop::decided:
            result.body = Bytes(std::move(body_));
            return result;
        case Stop::size_limit:
            result.failure = FetchFailure::body_too_large;
            result.detail = "the body reached the limit of " + std::to_string(max_body_bytes_) + " bytes";
            result.body = Bytes(std::move(body_));
            return result;
        case Stop::encoding:
            if (not_now) {
                server_unavailable();  // its body, in a coding not asked for, is no page anyway
                return result;
            }
            result.failure = FetchFailure::unrequested_encoding;
            result.detail = content_encoding_;
            return result;
        case Stop::budget:
            result.failure = FetchFailure::batch_too_large;
            result.detail = "the bodies fetched at once reached their shared limit of " +
                            std::to_string(budget_.limit()) + " bytes";
            result.body = Bytes(std::move(body_));
            return result;
    }
    if (code == CURLE_OK && !headers_complete_) {
        result.failure = FetchFailure::broken_read;
        result.detail = "the connection closed in the middle of the response headers";
        return result;
    }
    if (first_piece_ && header_limit_reached(code, error_text_)) {
        result.failure = FetchFailure::header_too_large;
        result.detail = error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code);
        return result;
    }
    if (not_now && (code == CURLE_OK || keeps_partial_body(code))) {
        server_unavailable();
        result.body = Bytes(std::move(body_));
        return result;
    }
    result.failure = code == CURLE_OPERATION_TIMEDOUT ? timed_out_failure() : failure_of(code, easy_.get());
    if (code == CURLE_OK || keeps_partial_body(code)) {
        result.body = Bytes(std::move(body_));
    }
    if (code != CURLE_OK) {
        result.detail = error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code);
    }
    return result;
}

}  // namespace tavrin::detail
