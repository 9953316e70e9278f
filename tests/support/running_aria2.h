#pragma once
// The real aria2c, started by a test with its RPC interface on 127.0.0.1 and
// stopped when the object goes (also when the test fails; and should the test
// program die, aria2c ends with it: --stop-with-process).
//
//   tavrin::test::RunningAria2 aria2({.dir = folder, .secret = "s3cret"});
//   run the command line with --aria2-rpc aria2.rpc_url() ...
//   aria2.call("aria2.getGlobalStat");   // aria2's whole answer
//
// It listens on a port of its own, found free and proved to be aria2's by an
// answer before the constructor returns. It reads no configuration of the
// user and saves into `dir`; downloads go through `proxy` when given (the
// local server, which stands in for the website's resource host).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

class RunningAria2 {
public:
    struct Options {
        std::string dir;     // --dir, where it saves
        std::string secret;  // --rpc-secret; empty: none
        std::string proxy;   // --all-proxy; empty: none
    };

    // Throws std::runtime_error when aria2c is missing or does not start.
    explicit RunningAria2(Options options);
    // With more options of aria2c ("--rpc-max-request-size=4K").
    RunningAria2(Options options, std::vector<std::string> more);
    ~RunningAria2();
    RunningAria2(const RunningAria2&) = delete;
    RunningAria2& operator=(const RunningAria2&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT/jsonrpc"
    std::string rpc_url() const;

    // One JSON-RPC call with `params_json` (a JSON array); the secret goes
    // first for aria2's own methods. Gives aria2's whole answer (the JSON
    // body), or the empty string when none came within a few seconds.
    std::string call(const std::string& method, const std::string& params_json = "[]") const;

private:
    bool start(std::uint16_t port);
    void stop();

    Options options_;
    std::vector<std::string> more_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tavrin::test
