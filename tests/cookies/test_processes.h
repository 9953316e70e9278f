#pragma once
// Programs the cookie tests start: a session bus of their own, a keyring on
// it, a browser. Each is started with an environment the test gives, and
// stopped by its process id.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavrin::test {

// "NAME=value" lines: PATH and the proxy bypass of this process, then
// `settings`.
std::vector<std::string> child_environment(const std::vector<std::string>& settings);

// Starts `argv[0]` (a full path) with standard input from `input_file`
// (/dev/null when empty) and standard output and error to `log`. -1 when it
// cannot be started.
pid_t start_program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    const std::string& log, const std::string& input_file = {});

// Waits at most `limit` for the program to end; its exit status, or -1 when
// it had to be killed or did not exit normally.
int wait_for_program(pid_t pid, std::chrono::seconds limit);

// Asks the program to end (SIGTERM), and kills it if it has not within five
// seconds.
void stop_program(pid_t pid);

// The end of a log, for a failure message.
std::string log_tail(const std::string& path);

// Sets DBUS_SESSION_BUS_ADDRESS of this process (or unsets it, for null)
// until the end of its scope.
class BusAddress {
public:
    explicit BusAddress(const char* address);
    ~BusAddress();
    BusAddress(const BusAddress&) = delete;
    BusAddress& operator=(const BusAddress&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// A dbus-daemon of its own on a socket in `folder` (made when missing), which can start no
// service whatever this machine has installed. Stopped at the end of its
// scope.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::string& folder);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return running_; }
    std::string address() const { return "unix:path=" + socket_; }
    const std::string& log() const { return log_; }

private:
    std::string socket_;
    std::string log_;
    pid_t pid_ = -1;
    bool running_ = false;
};

}  // namespace tavrin::test
