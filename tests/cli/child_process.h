#pragma once
// Runs a program as a child process, feeds its standard input and collects
// what it writes, for tests of the command line.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::test {

// A user and group a child runs as, other than the test's own.
struct ChildIdentity {
    uid_t uid;
    gid_t gid;
};

struct ChildOptions {
    std::string input;                        // written to standard input, which is then closed
    bool stderr_terminal = false;             // standard error on a pseudo-terminal instead of a pipe
    std::vector<std::string> environment{};   // "NAME=value" set in the child, over the test's own
    std::string working_directory{};          // empty: the test's own
    std::function<void(pid_t)> on_started{};  // called with the child's id before its output is read
    std::optional<ChildIdentity> run_as{};    // only for a test run by root
};

struct ChildResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;  // as the terminal shows it, with the terminal's line ends, when on one
};

// `program` with `arguments` (argv[1]...). The environment is the test's own
// with `options.environment` set over it.
ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const ChildOptions& options = {});

// The built tavrin-links-cli, or, for a run as another user, a copy of it
// that the user can reach wherever the build tree sits.
std::string cli_path(const std::optional<ChildIdentity>& run_as);

// cli_path(options.run_as) with `arguments`.
ChildResult run_cli(const std::vector<std::string>& arguments, const ChildOptions& options = {});

// The lines of `text` without their LF; a final LF ends the last line.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace tavrin::test
