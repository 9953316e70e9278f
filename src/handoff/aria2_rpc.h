#pragma once
// Hands downloads to an aria2 that is already running (aria2c --enable-rpc),
// over its JSON-RPC interface: aria2.addUri for each download, gathered into
// system.multicall requests. All texts are UTF-8.
//
// A request to aria2 is not a page fetch: it has time-outs of its own, is
// never tried again, never follows a redirect (the secret would go with it)
// and never goes through a proxy of the environment (aria2 is the user's own
// program, on this machine or on their network).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class FetchCancellation;

// Where aria2 listens unless told otherwise (aria2c's --rpc-listen-port).
inline constexpr std::string_view kAria2DefaultRpcUrl = "http://127.0.0.1:6800/jsonrpc";

// aria2 drops a request of more than its --rpc-max-request-size (2 MiB unless
// set); one multicall stays within half of that, and a longer list of
// downloads goes in several.
inline constexpr std::size_t kMaxAria2RequestBytes = std::size_t{1024} * 1024;

struct Aria2Endpoint {
    // aria2's RPC URL, http or https. Without a path (or with "/") it is
    // aria2's "/jsonrpc".
    std::string url;
    // aria2's --rpc-secret; empty when it has none. A host that is not a
    // loopback address is only spoken to with a secret, and without one
    // nothing is sent over a connection to any other address.
    std::string secret;
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // For the whole of one request and its answer.
    std::chrono::milliseconds time_limit{std::chrono::seconds(60)};
    // Cancelling it ends a request within about a second, and sends no
    // further one; null: never cancelled.
    const FetchCancellation* cancellation = nullptr;
};

enum class Aria2Failure {
    none,
    bad_url,         // not an http or https URL
    secret_needed,   // a host (or an address connected to) that is not a loopback address, and no secret
    cannot_connect,  // connection refused, host not found, or the connection attempt timed out
    timed_out,       // no whole answer within the time limit
    broken,          // the connection broke, or another failure of the transfer
    too_large,       // an answer larger than any aria2 gives
    not_aria2,       // the answer is not aria2's JSON-RPC
    unauthorized,    // aria2 refused the secret, or wants one and none was given
    refused,         // aria2 answered with an error
};

struct Aria2Status {
    Aria2Failure failure = Aria2Failure::none;
    // What went wrong in words of the transport or of aria2 ("Couldn't
    // connect to server", "No URI to download."); may be empty.
    std::string detail;

    bool ok() const { return failure == Aria2Failure::none; }
};

// The host (and port) of the endpoint's URL, for messages: "127.0.0.1:6800".
// No user name, password or path. Empty when the URL cannot be read.
std::string aria2_where(const Aria2Endpoint& endpoint);

// Whether `host`, as a URL names it, is a loopback address without asking a
// resolver: localhost (which curl answers itself), 127.0.0.0/8, [::1], or an
// IPv4 loopback address in its IPv6 form. Any other name is not, even one
// that a resolver would say is ("localhost.", "127.0.0.1.").
bool is_loopback_host(std::string_view host);

// Whether `address`, a numeric IPv4 or IPv6 address without brackets (as
// curl names the address it connected to), is a loopback address.
bool is_loopback_address(std::string_view address);

// The checks made before anything is sent: an http or https URL, and a
// secret for a host that is not a loopback address.
Aria2Status check_aria2_endpoint(const Aria2Endpoint& endpoint);

// The running aria2's version ("1.36.0"), which also proves that it is
// reachable and takes the secret.
struct Aria2Version {
    Aria2Status status;
    std::string version;
};
Aria2Version aria2_version(const Aria2Endpoint& endpoint);

struct Aria2Download {
    std::string address;
    std::string file_name;  // aria2's "out": the name of the file in its folder
    // The value of the Cookie header aria2 sends for the address, only when
    // the user asked to pass cookies on; empty: none.
    std::string cookie_header{};
};

struct Aria2DownloadOptions {
    // The folder aria2 saves into; empty: aria2's own (its --dir).
    std::string dir;
};

// What became of one download.
struct Aria2Added {
    enum class Outcome {
        not_sent,    // it never reached aria2 (see the hand-off's status)
        added,       // aria2 took it: `gid`
        refused,     // aria2 answered with an error: `error`
        unanswered,  // it was sent, no answer came back, and aria2 could not be asked: it may have taken it
        // aria2 did not take it: its request did not go out whole, aria2 refused
        // that request as a whole, or aria2, asked afterwards, holds no such
        // download (see the hand-off's status)
        not_added,
    };
    Outcome outcome = Outcome::not_sent;
    std::string gid;
    std::string error;
};

struct Aria2Handoff {
    // The first failure of a whole request. The requests after it are not
    // sent.
    Aria2Status status;
    std::vector<Aria2Added> added;  // one per download, in their order
    std::size_t requests = 0;       // multicalls tried
};

// One system.multicall request and how many downloads it carries.
struct Aria2Request {
    std::string body;
    std::size_t downloads = 0;
};

// The JSON-RPC requests that add `downloads`, in their order: system.multicall
// of aria2.addUri, each call with the address, its file name, `options.dir`
// when set, and following of metalink and torrent files turned off (a file
// that happens to be one is saved, not opened). Each request holds as many
// downloads as fit in `max_bytes`, and at least one.
std::vector<Aria2Request> aria2_multicall_requests(const std::vector<Aria2Download>& downloads,
                                                   const Aria2DownloadOptions& options,
                                                   std::string_view secret,
                                                   std::size_t max_bytes = kMaxAria2RequestBytes);

// Reads aria2's answer to a multicall of `calls` aria2.addUri calls (the
// HTTP status and the whole JSON-RPC response). Appends one entry per call to
// `added`, added or refused; the status says when the answer as a whole is
// not one, and then nothing is appended.
Aria2Status read_multicall_answer(long http_status, std::string_view answer, std::size_t calls,
                                  std::vector<Aria2Added>& added);

// Adds `downloads` to the aria2 at `endpoint`. Stops at the first request
// that fails as a whole. A request that went out whole but got no answer
// that says what became of it is followed by a question to aria2: which of
// its downloads it holds (by address and file name).
Aria2Handoff add_to_aria2(const Aria2Endpoint& endpoint, const std::vector<Aria2Download>& downloads,
                          const Aria2DownloadOptions& options);

}  // namespace tavrin
