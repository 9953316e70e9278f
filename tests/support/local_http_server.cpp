/*
 * A loopback HTTP or HTTPS server for tests that answers each connection with one scripted raw
 * response and records what it saw. The constructor makes an optional self-signed TLS identity,
 * binds a kernel-chosen port and starts the accept thread; that thread starts one worker thread
 * per connection running serve(). A worker reads one request head and any body, records it, picks
 * a member page, a scripted answer or a built-in 404, waits for its delay or gate, delivers it in
 * the route's Delivery mode and records a SentAnswer. All shared state sits under mutex_; changed_
 * wakes the waiting methods. stop(), also run by the destructor, ends every thread through a wake
 * pipe and closes the descriptors.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tavrin::test {

namespace {

// serve() checks this bound before each read, so a head can grow past it by at most one read
// buffer before the connection is dropped.
constexpr std::size_t kMaxRequestHead = 1 << 20;
// Larger Content-Length values are clamped to this, and bytes beyond it are never read.
constexpr std::size_t kMaxRequestBody = std::size_t{8} << 20;
// Opening a gate wakes no thread, so a worker waiting on a closed gate re-checks it at least this
// often.
constexpr std::chrono::milliseconds kGateTick{20};

// ASCII case-insensitive match for header names: "content-length" matches "Content-Length", and
// names of different lengths fail at once.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips only spaces and tabs, at both ends: "  a b\t" becomes "a b".
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// errno is read at the throw, so this must run straight after the failing call.
[[noreturn]] void throw_system_error(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Adds only the first queued OpenSSL error to the message.
[[noreturn]] void throw_tls_error(const char* what) {
    std::string message = what;
    if (unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        message += ": ";
        message += text;
    }
    throw std::runtime_error(message);
}

// Splits the request line at its first and last space: "GET /a?b=1 HTTP/1.1" gives method "GET",
// target "/a?b=1" and version "HTTP/1.1". Header lines are then taken in order up to the first
// empty line; duplicates are kept.
ReceivedRequest parse_request(std::string raw) {
    ReceivedRequest request;
    std::string_view rest(raw);
    // Returns the text before the next CRLF and consumes it with the CRLF; with no CRLF left it
    // returns the rest, so the next line is empty and the header loop stops.
    auto next_line = [&rest]() {
        const std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        return line;
    };
    const std::string_view request_line = next_line();
    const std::size_t first_space = request_line.find(' ');
    const std::size_t last_space = request_line.rfind(' ');
    // With fewer than two spaces, e.g. "GET /", the first and last space coincide, so the whole
    // line becomes the method and target and version stay empty.
    if (first_space != std::string_view::npos && last_space > first_space) {
        request.method = request_line.substr(0, first_space);
        request.target = request_line.substr(first_space + 1, last_space - first_space - 1);
        request.version = request_line.substr(last_space + 1);
    } else {
        request.method = request_line;
    }
    for (std::string_view line = next_line(); !line.empty(); line = next_line()) {
        const std::size_t colon = line.find(':');
        // A line without a colon is kept as a name with an empty value rather than dropped.
        if (colon == std::string_view::npos) {
            request.headers.push_back({std::string(line), ""});
        } else {
            request.headers.push_back(
                {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
        }
    }
    // raw ends with the blank line; serve() adds the body afterwards.
    request.raw = std::move(raw);
    return request;
}

}  // namespace

// ---------------------------------------------------------------------------
// Responses

std::string reason_phrase(int status) {
    // Unknown codes get the word "Status", so the status line always has three parts.
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

Route whole(std::string response) {
    Route route;
    route.response = std::move(response);
    return route;
}

// delivery and cut_after tell serve() to send only the first cut_after bytes in the cut, reset and
// stall modes.
Route partly(std::string response, Delivery delivery, std::size_t cut_after) {
    Route route = whole(std::move(response));
    route.delivery = delivery;
    route.cut_after = cut_after;
    return route;
}

// The reason comes from shape unless it is empty; Content-Length is taken from the body when asked
// for, so status 404 with body "abc" gives "... 404 Not Found\r\nContent-Length: 3\r\n" and then
// the shape's headers in order.
std::string http_response(int status, std::string_view body, const ResponseShape& shape) {
    std::string response = shape.version + " " + std::to_string(status) + " " +
                           (shape.reason.empty() ? reason_phrase(status) : shape.reason) + "\r\n";
    if (shape.content_length) {
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    for (const Header& header : shape.headers) {
        response += header.name + ": " + header.value + "\r\n";
    }
    response += "\r\n";
    response += body;
    return response;
}

std::string redirect_response(int status, std::string_view location) {
    ResponseShape shape;
    shape.headers.push_back({"Location", std::string(location)});
    shape.headers.push_back({"Content-Type", "text/html"});
    return http_response(status, "<html><body>moved</body></html>", shape);
}

// No Content-Length is written; each piece becomes a hex size line, so a 26-byte piece is sent as
// "1a\r\n", the piece and "\r\n", and a zero chunk without trailers ends the body.
std::string chunked_response(int status, const std::vector<std::string>& pieces,
                             const std::vector<Header>& headers) {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    response += "Transfer-Encoding: chunked\r\n";
    for (const Header& header : headers) {
        response += header.name + ": " + header.value + "\r\n";
    }
    response += "\r\n";
    char size[32];
    for (const std::string& piece : pieces) {
        if (piece.empty()) {
            continue;  // an empty chunk would end the body
        }
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        response += size;
        response += piece;
        response += "\r\n";
    }
    response += "0\r\n\r\n";
    return response;
}

// ---------------------------------------------------------------------------
// Requests

std::size_t ReceivedRequest::header_count(std::string_view name) const {
    // Counts duplicates too, comparing names case-insensitively.
    return static_cast<std::size_t>(std::count_if(
        headers.begin(), headers.end(), [name](const Header& h) { return same_name(h.name, name); }));
}

// Returns only the first matching header's value.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const Header& h : headers) {
        if (same_name(h.name, name)) {
            return h.value;
        }
    }
    return std::nullopt;
}

std::string ReceivedRequest::path() const {
    // With no '?' the whole target is the path; "/a?x" gives "/a".
    return target.substr(0, target.find('?'));
}

std::string ReceivedRequest::query() const {
    const std::size_t mark = target.find('?');
    // Text after the first '?': "/a?x=1" gives "x=1", while "/a" and "/a?" both give an empty
    // string.
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// ---------------------------------------------------------------------------
// TLS identity: a fresh key and a self-signed certificate for 127.0.0.1.

struct LocalHttpServer::Tls {
    // Stays null until the constructor makes the context.
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

namespace {

// Deleters that let unique_ptr free the key, certificate and memory BIO if the constructor throws
// part way.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// The certificate is both issuer and subject in the extension context, as it signs itself; the
// local extension is freed once added.
void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) {
        throw_tls_error("cannot make a certificate extension");
    }
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

namespace {

// Whether one of the request's Cookie lines holds `pair` ("name=value") as
// one of its "; "-separated pairs.
bool holds_cookie(const ReceivedRequest& request, std::string_view pair) {
    for (const Header& header : request.headers) {
        // The name test is case-insensitive and needs exactly six letters, so "Cookie2" is
        // skipped.
        if (header.name.size() != 6 || strncasecmp(header.name.c_str(), "cookie", 6) != 0) {
            continue;
        }
        std::string_view rest = header.value;
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            std::string_view one = rest.substr(0, end);
            while (!one.empty() && one.front() == ' ') {
                one.remove_prefix(1);
            }
            while (!one.empty() && one.back() == ' ') {
                one.remove_suffix(1);
            }
            // Pairs are split on ';' and trimmed of spaces, then compared exactly: in "a=1;
            // sid=xyz", "sid=xyz" matches but "sid=xy" does not.
            if (one == pair) {
                return true;
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// One accepted connection, plain or TLS.

class LocalHttpServer::Connection {
public:
    // A connection gets an SSL object only when the server has a TLS context; if SSL_new fails,
    // ssl_ stays null and open(true) refuses the connection. The descriptor is never closed here:
    // serve() closes it.
    Connection(int fd, SSL_CTX* tls) : fd_(fd) {
        if (tls) {
            ssl_ = SSL_new(tls);
            if (ssl_) {
                SSL_set_fd(ssl_, fd_);
            }
        }
    }
    ~Connection() { SSL_free(ssl_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    bool tls() const { return ssl_ != nullptr; }

    // The TLS handshake; true at once for plain connections.
    bool open(bool wants_tls) {
        if (!wants_tls) {
            return true;
        }
        if (!ssl_) {
            return false;
        }
        // The error queue is cleared so a failed handshake leaves no stale error for later OpenSSL
        // calls on this worker thread.
        const bool ok = SSL_accept(ssl_) == 1;
        ERR_clear_error();
        return ok;
    }

    // Bytes read (> 0), 0 when the peer closed, < 0 on an error.
    long read(char* buffer, std::size_t size) {
        if (ssl_) {
            // SSL_read takes an int length, so reads are capped at 1 MiB; its result is mapped to
            // a count, 0 for a closed peer or -1.
            const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
            ERR_clear_error();
            return n > 0 ? n : (n == 0 ? 0 : -1);
        }
        for (;;) {
            // A plain read interrupted by a signal is retried.
            const ssize_t n = ::recv(fd_, buffer, size, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return static_cast<long>(n);
        }
    }

    // Adds the bytes written to `sent`, also when it fails part way.
    bool write_all(std::string_view data, std::size_t& sent) {
        // Loops until all data is written; e.g. 100 bytes where the first write takes 60 and the
        // second fails add 60 to `sent` and return false. MSG_NOSIGNAL keeps a closed peer from
        // raising SIGPIPE on plain sockets.
        while (!data.empty()) {
            long n;
            if (ssl_) {
                n = SSL_write(ssl_, data.data(),
                              static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
                ERR_clear_error();
            } else {
                n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
            }
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // The end of a whole answer: close_notify for TLS, then FIN.
    void finish_cleanly() {
        if (ssl_) {
            // Sends close_notify without waiting for the peer's, then half-closes the socket;
            // reading stays possible and serve() closes the descriptor later.
            SSL_shutdown(ssl_);
            ERR_clear_error();
        }
        ::shutdown(fd_, SHUT_WR);
    }

    // The next close sends a reset instead of a FIN.
    void reset_on_close() {
        // Linger on with zero time makes the later close() in serve() drop unsent data and send a
        // reset.
        const linger option{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
};

// ---------------------------------------------------------------------------
// The server

LocalHttpServer::LocalHttpServer() : LocalHttpServer(Options{}) {}

// Order matters: TLS identity, wake pipe and listening socket are all ready before the accept
// thread starts last, since it reads them unguarded.
LocalHttpServer::LocalHttpServer(Options options) : options_(options) {
    bypass_proxy_for_loopback();
    // A client that closes early must not kill the test with SIGPIPE (TLS
    // writes cannot pass MSG_NOSIGNAL).
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    if (options_.tls) {
        tls_ = std::make_unique<Tls>();
        // A P-256 EC key.
        std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
        if (!key) {
            throw_tls_error("cannot make a key");
        }
        std::unique_ptr<X509, CertFree> cert(X509_new());
        if (!cert) {
            throw_tls_error("cannot make a certificate");
        }
        // The value 2 selects X.509 version 3, which extensions need.
        X509_set_version(cert.get(), 2);
        // The process id serves as the serial number.
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(::getpid()));
        // Valid from an hour ago to a day ahead, so small clock differences do not reject it.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject, making the certificate self-signed.
        X509_set_issuer_name(cert.get(), name);
        add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Marked as a CA, so the certificate can stand as its own trust anchor.
        add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
        if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
            throw_tls_error("cannot sign the certificate");
        }

        tls_->context = SSL_CTX_new(TLS_server_method());
        if (!tls_->context) {
            throw_tls_error("cannot make a TLS context");
        }
        if (SSL_CTX_use_certificate(tls_->context, cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(tls_->context, key.get()) != 1) {
            throw_tls_error("cannot use the certificate");
        }
        std::unique_ptr<BIO, BioFree> pem(BIO_new(BIO_s_mem()));
        if (!pem || PEM_write_bio_X509(pem.get(), cert.get()) != 1) {
            throw_tls_error("cannot write the certificate");
        }
        char* data = nullptr;
        // Memory BIO data is not NUL-terminated, so the returned size bounds the copy into
        // certificate_pem_.
        const long size = BIO_get_mem_data(pem.get(), &data);
        certificate_pem_.assign(data, static_cast<std::size_t>(size));
    }

    // stop() writes one byte here and nobody reads it, so the read end stays readable for the
    // accept thread and every worker polling it.
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        throw_system_error("pipe2");
    }
    // Loopback only; port 0 lets the kernel pick a free port, read back by getsockname().
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        throw_system_error("socket");
    }
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw_system_error("bind");
    }
    if (::listen(listen_fd_, 128) != 0) {
        throw_system_error("listen");
    }
    socklen_t length = sizeof address;
    if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw_system_error("getsockname");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread(&LocalHttpServer::accept_loop, this);
}

LocalHttpServer::~LocalHttpServer() {
    stop();
}

// Safe to call twice: stopping_ is set once, the wake pipe is written only while its end is open,
// and the close loop skips descriptors already at -1.
void LocalHttpServer::stop() {
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            // Shutting the client sockets wakes workers blocked in reads or polls; the descriptors
            // stay open until each serve() closes its own.
            for (int fd : client_fds_) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
    }
    // Wakes threads in wait_for_requests() and wait_for_answers().
    changed_.notify_all();
    if (wake_pipe_[1] >= 0) {
        const char byte = 'x';
        [[maybe_unused]] const ssize_t written = ::write(wake_pipe_[1], &byte, 1);
    }
    // The acceptor is joined before workers_ is taken, so no worker can be added after the swap.
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> workers;
    {
        const std::lock_guard lock(mutex_);
        // Workers are joined without the lock, since each takes mutex_ on its way out.
        workers.swap(workers_);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Closed only after every thread has been joined, so no poll uses a closed descriptor.
    for (int* fd : {&listen_fd_, &wake_pipe_[0], &wake_pipe_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
        }
        *fd = -1;
    }
}

std::string LocalHttpServer::origin() const {
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string LocalHttpServer::url(std::string_view target) const {
    // The target is appended as given, so it carries its own leading '/'.
    return origin() + std::string(target);
}

void LocalHttpServer::set_route(const std::string& target, Route route) {
    std::vector<Route> answers;
    answers.push_back(std::move(route));
    set_answers(target, std::move(answers));
}

// Replaces any earlier script for the target and restarts it at its first answer; route_for()
// indexes the last answer, hence the check.
void LocalHttpServer::set_answers(const std::string& target, std::vector<Route> answers) {
    if (answers.empty()) {
        throw std::invalid_argument("a route needs at least one answer");
    }
    const std::lock_guard lock(mutex_);
    routes_[target] = Script{std::move(answers), 0};
}

void LocalHttpServer::set_response(const std::string& target, std::string response) {
    Route route;
    route.response = std::move(response);
    set_route(target, std::move(route));
}

void LocalHttpServer::open_gate(const std::string& name) {
    const std::lock_guard lock(mutex_);
    // Gates stay open; a worker waiting on one notices within kGateTick.
    open_gates_.insert(name);
}

std::vector<ReceivedRequest> LocalHttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::request_count() const {
    const std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LocalHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked first, so this returns true at once if enough requests have already
    // arrived, false if the timeout passes first.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::vector<SentAnswer> LocalHttpServer::answers() const {
    const std::lock_guard lock(mutex_);
    return answers_;
}

bool LocalHttpServer::wait_for_answers(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return answers_.size() >= count; });
}

// All connections ever accepted.
std::size_t LocalHttpServer::connection_count() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

// The peak of connections accepted but not yet answering or finished, as counted by accept_loop()
// and answer_begins().
std::size_t LocalHttpServer::max_open_connections() const {
    const std::lock_guard lock(mutex_);
    return open_max_;
}

void LocalHttpServer::set_member_response(const std::string& target, const std::string& cookie,
                                          std::string response) {
    const std::lock_guard lock(mutex_);
    // Keyed by path; serve() serves it only to requests holding the cookie pair, ahead of any
    // route.
    member_pages_[target] = MemberPage{cookie, std::move(response)};
}

// The exact target is tried first, then the path without its query. Answers are served in order
// and the last one repeats: with answers [503, 200], requests get 503, then 200, then 200. Unknown
// targets get an HTML 404.
Route LocalHttpServer::route_for(const std::string& target) {
    const std::lock_guard lock(mutex_);
    auto found = routes_.find(target);
    if (found == routes_.end()) {
        found = routes_.find(target.substr(0, target.find('?')));
    }
    if (found != routes_.end()) {
        Script& script = found->second;
        // served keeps counting, while the index stays on the last answer.
        const std::size_t turn = std::min(script.served, script.answers.size() - 1);
        ++script.served;
        return script.answers[turn];
    }
    Route missing;
    ResponseShape shape;
    shape.headers.push_back({"Content-Type", "text/html"});
    missing.response = http_response(404, "<html><body><h1>404 Not Found</h1></body></html>", shape);
    return missing;
}

void LocalHttpServer::accept_loop() {
    for (;;) {
        pollfd watched[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        // Other poll errors end the accept loop.
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Any readable byte in the wake pipe means stop() has begun.
        if (watched[1].revents != 0) {
            return;
        }
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Failed accepts are ignored and polling resumes.
            continue;
        }
        const std::lock_guard lock(mutex_);
        // Checked under the lock stop() uses, so a socket accepted during shutdown is closed here
        // instead of missing stop()'s sweep of client_fds_.
        if (stopping_) {
            ::close(fd);
            return;
        }
        ++connections_;
        ++open_now_;
        open_max_ = std::max(open_max_, open_now_);
        client_fds_.insert(fd);
        workers_.emplace_back(&LocalHttpServer::serve, this, fd);
    }
}

// Lowers open_now_ at most once per connection: serve() calls this when an answer starts and again
// at the end.
void LocalHttpServer::answer_begins(bool& counted) {
    const std::lock_guard lock(mutex_);
    if (counted) {
        --open_now_;
    }
    counted = false;
}

// True once the gate is open and the deadline has passed; false when the server stops or the
// client closes or fails. Client bytes arriving meanwhile are read and discarded.
bool LocalHttpServer::wait_before_answer(Connection& connection,
                                         std::chrono::steady_clock::time_point deadline,
                                         const std::string& gate) {
    using clock = std::chrono::steady_clock;
    for (;;) {
        bool gate_open;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return false;
            }
            gate_open = gate.empty() || open_gates_.count(gate) != 0;
        }
        const auto now = clock::now();
        if (gate_open && now >= deadline) {
            return true;
        }
        // E.g. a deadline 45.2 ms away gives a 46 ms poll, or 20 ms while the gate is closed; a
        // deadline of time_point::max() polls without limit unless a gate needs ticking.
        int timeout_ms = -1;
        if (deadline != clock::time_point::max()) {
            timeout_ms = static_cast<int>(
                std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
        }
        if (!gate_open && (timeout_ms < 0 || timeout_ms > kGateTick.count())) {
            timeout_ms = static_cast<int>(kGateTick.count());
        }
        pollfd watched[2] = {{connection.fd(), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        if (::poll(watched, 2, timeout_ms) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (watched[1].revents != 0) {
            return false;
        }
        if (watched[0].revents != 0) {
            // The client sent more, or went away.
            char scratch[4096];
            if (connection.read(scratch, sizeof scratch) <= 0) {
                return false;
            }
        }
    }
}

// With route.piece > 0 the data goes out in pieces of that size, each followed by a wait of
// route.interval, the last one too. A full send ends with finish_cleanly(); otherwise stopping_
// tells a server stop from a client close.
SentAnswer::End LocalHttpServer::send_whole(Connection& connection, const Route& route, std::size_t& sent) {
    const auto send = [&](std::string_view data) {
        while (!data.empty()) {
            const std::string_view piece = route.piece > 0 ? data.substr(0, route.piece) : data;
            if (!connection.write_all(piece, sent)) {
                return false;
            }
            data.remove_prefix(piece.size());
            if (route.piece > 0 &&
                !wait_before_answer(connection, std::chrono::steady_clock::now() + route.interval, {})) {
                return false;
            }
        }
        return true;
    };
    bool whole = send(route.response);
    // A non-empty repeat is sent again and again, so the answer only ends when a write or wait
    // fails.
    while (whole && !route.repeat.empty()) {
        whole = send(route.repeat);
    }
    if (whole) {
        connection.finish_cleanly();
        return SentAnswer::End::sent;
    }
    const std::lock_guard lock(mutex_);
    return stopping_ ? SentAnswer::End::server_stopped : SentAnswer::End::client_closed;
}

void LocalHttpServer::serve(int fd) {
    // accept_loop() has already counted this connection as open.
    bool counted = true;
    {
        // Scoped so the SSL object is freed before the descriptor is closed below; the lambda lets
        // every step return early to that common cleanup.
        Connection connection(fd, tls_ ? tls_->context : nullptr);
        [&] {
            if (!connection.open(options_.tls)) {
                return;
            }

            std::string head;
            char buffer[16384];
            std::size_t end = std::string::npos;
            // Bytes past the blank line are the start of the body.
            while ((end = head.find("\r\n\r\n")) == std::string::npos) {
                // An oversized head drops the connection; no request or answer is recorded.
                if (head.size() > kMaxRequestHead) {
                    return;
                }
                const long n = connection.read(buffer, sizeof buffer);
                if (n <= 0) {
                    return;
                }
                head.append(buffer, static_cast<std::size_t>(n));
            }
            std::string body = head.substr(end + 4);
            head.resize(end + 4);
            ReceivedRequest request = parse_request(std::move(head));
            // A body announced by its length (a POST) is read whole, up to a
            // bound; any other bytes after the head are ignored.
            std::size_t length = 0;
            // strtoull gives 0 for a non-number. With "Content-Length: 10" and 4 bytes already
            // read, reading continues to at least 10 bytes, then the body is cut to 10; a peer
            // that closes earlier leaves it shorter.
            if (const std::optional<std::string> announced = request.header("Content-Length")) {
                length =
                    std::min<std::size_t>(std::strtoull(announced->c_str(), nullptr, 10), kMaxRequestBody);
            }
            while (body.size() < length) {
                const long n = connection.read(buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                body.append(buffer, static_cast<std::size_t>(n));
            }
            body.resize(std::min(body.size(), length));
            request.body = std::move(body);
            // Copied before the request is moved into requests_.
            const std::string target = request.target;
            std::optional<Route> member_route;
            {
                // Member lookup and recording share one lock.
                const std::lock_guard lock(mutex_);
                const auto page = member_pages_.find(request.path());
                if (page != member_pages_.end() && holds_cookie(request, page->second.cookie)) {
                    member_route.emplace();
                    member_route->response = page->second.response;
                }
                requests_.push_back(std::move(request));
            }
            changed_.notify_all();

            // The route is a copy, so later set_answers() calls leave this answer unchanged.
            const Route route = member_route ? *member_route : route_for(target);
            SentAnswer answer;
            answer.target = target;
            // Recorded however the answer ends, once it has.
            struct Record {
                LocalHttpServer& server;
                SentAnswer& answer;
                ~Record() {
                    {
                        const std::lock_guard lock(server.mutex_);
                        server.answers_.push_back(std::move(answer));
                    }
                    server.changed_.notify_all();
                }
            } record{*this, answer};
            // Only a delay or a gate causes a wait before answering.
            if (route.delay.count() > 0 || !route.gate.empty()) {
                if (!wait_before_answer(connection, std::chrono::steady_clock::now() + route.delay,
                                        route.gate)) {
                    return;
                }
            }
            const std::string_view response(route.response);
            // The first cut_after bytes, clamped to the response length.
            const std::string_view part = response.substr(0, std::min(route.cut_after, response.size()));
            switch (route.delivery) {
                case Delivery::whole:
                    answer_begins(counted);
                    answer.end = send_whole(connection, route, answer.bytes_sent);
                    return;
                case Delivery::cut:
                    answer_begins(counted);
                    connection.write_all(part, answer.bytes_sent);
                    ::shutdown(fd, SHUT_WR);
                    return;
                case Delivery::reset:
                    answer_begins(counted);
                    connection.write_all(part, answer.bytes_sent);
                    connection.reset_on_close();
                    return;
                case Delivery::stall:
                    answer_begins(counted);
                    if (connection.write_all(part, answer.bytes_sent)) {
                        // Holds the connection open after the part until the client closes or the
                        // server stops.
                        wait_before_answer(connection, std::chrono::steady_clock::time_point::max(), {});
                    }
                    return;
                case Delivery::never_answer:
                    // answer_begins() is not called, so the connection counts as open until the
                    // final call below.
                    wait_before_answer(connection, std::chrono::steady_clock::time_point::max(), {});
                    return;
            }
        }();
    }
    // Does nothing if the answer has already begun.
    answer_begins(counted);
    const std::lock_guard lock(mutex_);
    // Removed under the lock, so stop() never shuts down a descriptor number after it has been
    // closed and possibly reused.
    client_fds_.erase(fd);
    ::close(fd);
}

// ---------------------------------------------------------------------------

void bypass_proxy_for_loopback() {
    // Sets both spellings of the variable, once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    });
}

namespace {
// setenv() may move the environment while another thread reads it, and QtTest's
// watchdog thread reads it during every test function. Any program that links
// the server sets the variables here, before main() starts a thread; the later
// calls then change nothing.
[[maybe_unused]] const bool proxy_bypassed_before_main = (bypass_proxy_for_loopback(), true);
}  // namespace

}  // namespace tavrin::test
