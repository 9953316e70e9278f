#pragma once
// `course --aria2-rpc URL`: the lessons go to an aria2 that is already
// running, instead of to the output.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/console.h"
#include "handoff/aria2_rpc.h"

namespace tavrin {

// The environment variable that may hold aria2's secret; the command line
// never does, since every user of the machine can read it (ps).
inline constexpr const char* kAria2SecretVariable = "TAVRIN_ARIA2_SECRET";

// The most a secret file may hold: a secret is a line, not a file.
inline constexpr std::size_t kMaxSecretFileBytes = 4096;

struct Aria2Target {
    Aria2Endpoint endpoint;
    Aria2DownloadOptions options;  // the folder of `--dir`
    std::string secret_source;     // where the secret came from, for messages; empty: none given
};

struct SecretRead {
    std::string secret;
    std::string source;  // "--aria2-secret-file FILE" or the variable's name; empty when none
    std::string error;   // why `file` could not give one
};

// The secret in `file` (its first line, without the line break), or when
// `file` is empty the value of kAria2SecretVariable, or none.
SecretRead read_aria2_secret(const std::string& file);

// Why aria2 at `target` is not even asked (not an http or https URL, or a
// host off this machine without a secret), for a usage error; empty when
// it may be.
std::string aria2_target_problem(const Aria2Target& target);

// Asks the aria2 of `target` for its version, before any page is fetched.
// False, with the reason on standard error, when it cannot be reached, does
// not answer as aria2 does or does not take the secret.
bool aria2_answers(const Aria2Target& target, Console& console);

// One lesson for aria2: its position on the course page and its download.
struct Aria2Lesson {
    std::size_t position;  // 1-based
    Aria2Download download;
};

// Sends `lessons` to aria2 and writes one line per lesson on standard error:
// its GID, or what aria2 or the connection said. Returns how many were not
// added.
std::size_t send_to_aria2(const Aria2Target& target, const std::vector<Aria2Lesson>& lessons,
                          Console& console);

}  // namespace tavrin
