#pragma once
// The options that several commands share, each declared the one way on
// whichever command takes it, and the usage error a command gives for a
// mistake found after parsing.

#include <chrono>
#include <string>

#include "handoff/lesson_selection.h"
#include "net/page_bounds.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavrin {

// Least and most lesson pages fetched at a time, and as many as the window
// fetches by default.
inline constexpr int kMinJobs = 1;
inline constexpr int kMaxJobs = 16;
inline constexpr int kDefaultJobs = kParallelLessonFetches;

// The exit status of a mistake on the command line.
inline constexpr int kUsageError = 2;

// Writes a mistake on the command line found after parsing, as the parser
// writes its own, and gives kUsageError.
int usage_error(const std::string& message);

// A time limit in whole seconds, for an option's default.
int seconds_of(std::chrono::minutes limit);

// `--timeout SECONDS`: 1 s to a day.
CLI::Option* add_timeout_option(CLI::App* command, int& seconds, const std::string& description);

// `-j,--jobs N`: how many lesson pages are fetched at a time.
CLI::Option* add_jobs_option(CLI::App* command, int& jobs);

// `--retries N`: 0 to 10.
CLI::Option* add_retries_option(CLI::App* command, int& retries);

// `--items LIST`; a bad list is a usage error that names its bad part.
class ItemsOption {
public:
    void add_to(CLI::App* command);
    // The lessons the list chooses; every lesson when the option was not given.
    LessonSelection chosen() const;

private:
    std::string list_;
    const CLI::Option* option_ = nullptr;
};

}  // namespace tavrin
