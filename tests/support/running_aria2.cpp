/*
 * Runs the real aria2c as a child process with JSON-RPC on a loopback port and talks to it with
 * hand-built HTTP/1.0 POSTs. The constructor finds a free port, spawns aria2c with its standard
 * streams on /dev/null, and polls aria2.getVersion until it answers. If the child exits or stays
 * silent, that attempt is stopped and a new port is tried, up to kStartAttempts times. stop(),
 * also run by the destructor, sends SIGTERM, then SIGKILL after five seconds.
 */
#include "support/running_aria2.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrin::test {

namespace {

// How long aria2c may take to answer its first call.
constexpr auto kStartLimit = std::chrono::seconds(10);
// Ports tried before giving up: another program may take a free port
// between the moment it is found and aria2c's bind.
constexpr int kStartAttempts = 5;

// A port on 127.0.0.1 that no one listens on just now.
std::uint16_t free_port() {
    // The socket is closed before returning, so the port is free only at this moment; the
    // constructor's retries cover a port taken in between.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    if (!bound) {
        throw std::runtime_error("bind to port 0");
    }
    return ntohs(address.sin_port);
}

// A JSON string of `text`, which holds no character that needs escaping
// beyond these.
std::string json_string(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// POSTs `body` to 127.0.0.1:port/jsonrpc over HTTP/1.0 and gives the body of
// the answer; empty on any failure.
std::string post(std::uint16_t port, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    // Five-second send and receive time-outs keep a silent peer from hanging a test; a timed-out
    // recv ends the read with what came so far.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "POST /jsonrpc HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        std::size_t sent = 0;
        while (sent < request.size()) {
            // MSG_NOSIGNAL makes a peer that closed give an error instead of SIGPIPE, which would
            // kill the test program.
            const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        char buffer[16384];
        ssize_t n = 0;
        // With HTTP/1.0 the server closes after its answer, so reading until recv gives 0 collects
        // it whole; nothing is read unless the request went out in full.
        while (sent == request.size() && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const std::size_t head_end = answer.find("\r\n\r\n");
    // No blank line, as when nothing came, gives the empty string that callers take as failure.
    return head_end == std::string::npos ? std::string() : answer.substr(head_end + 4);
}

}  // namespace

RunningAria2::RunningAria2(Options options) : RunningAria2(std::move(options), {}) {}

RunningAria2::RunningAria2(Options options, std::vector<std::string> more)
    : options_(std::move(options)), more_(std::move(more)) {
    if (access(TAVRIN_ARIA2C, X_OK) != 0) {
        throw std::runtime_error("aria2c not found; scripts/install-deps.sh test installs it");
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (start(free_port())) {
            return;
        }
        // Ends a child that runs without answering before the next port is tried; after the child
        // has exited, pid_ is already -1 and stop returns at once.
        stop();
    }
    throw std::runtime_error("aria2c did not start with its RPC interface");
}

RunningAria2::~RunningAria2() {
    stop();
}

std::string RunningAria2::rpc_url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/jsonrpc";
}

std::string RunningAria2::call(const std::string& method, const std::string& params_json) const {
    std::string params = params_json;
    // rfind at position 0 tests for the prefix. With secret "s3cret", "[]" becomes
    // ["token:s3cret"] and ["x"] becomes ["token:s3cret","x"]; params must begin with "[" and an
    // empty array must be spelled exactly "[]".
    if (!options_.secret.empty() && method.rfind("aria2.", 0) == 0) {
        const std::string token = json_string("token:" + options_.secret);
        params = params == "[]" ? "[" + token + "]" : "[" + token + "," + params.substr(1);
    }
    return post(port_, R"({"jsonrpc":"2.0","id":"test","method":)" + json_string(method) + R"(,"params":)" +
                           params + "}");
}

bool RunningAria2::start(std::uint16_t port) {
    port_ = port;
    // argv points into these strings, so `arguments` must stay alive until posix_spawn returns.
    std::vector<std::string> arguments = {
        TAVRIN_ARIA2C,
        "--enable-rpc",
        "--rpc-listen-port=" + std::to_string(port),
        "--rpc-listen-all=false",
        "--dir=" + options_.dir,
        // Nothing of the user's own set-up, nothing looked up outside.
        "--no-conf",
        "--no-netrc",
        "--async-dns=false",
        "--stop-with-process=" + std::to_string(getpid()),
        "--max-tries=1",
        "--connect-timeout=20",
        "--timeout=60",
        "--file-allocation=none",
        "--auto-file-renaming=false",
        "--quiet=true",
    };
    if (!options_.secret.empty()) {
        arguments.push_back("--rpc-secret=" + options_.secret);
    }
    if (!options_.proxy.empty()) {
        arguments.push_back("--all-proxy=" + options_.proxy);
    }
    arguments.insert(arguments.end(), more_.begin(), more_.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        // Standard input, output and error are reopened on /dev/null, so aria2c reads nothing and
        // writes nothing into the test's output.
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The child gets the test process's environment.
    const int spawned = posix_spawn(&pid_, TAVRIN_ARIA2C, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // Resetting pid_ keeps stop() from signalling or waiting on a pid that was never set.
        pid_ = -1;
        throw std::runtime_error("posix_spawn aria2c");
    }

    // Ready once it answers as aria2: a port taken meanwhile by another
    // program would accept connections but not answer so.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG gives pid_ back only once the child has ended, and reaps it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // it ended: the port was not its to take
            return false;
        }
        // Readiness needs a "version" key in the answer, so an answer without one, such as an
        // error for a wrong token, is not taken as ready.
        if (call("aria2.getVersion").find("\"version\"") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On time-out the child may still be running; the constructor calls stop() before the next
    // attempt.
    return false;
}

void RunningAria2::stop() {
    if (pid_ < 0) {
        return;
    }
    kill(pid_, SIGTERM);
    // aria2c ends its downloads on SIGTERM and then exits; one that hangs is
    // ended anyway.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 while the child runs; any other result, an error included, ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // The blocking wait after SIGKILL reaps the child so no zombie is left.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

}  // namespace tavrin::test
