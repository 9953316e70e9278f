#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/chosen_lessons.h"
#include "cli/console.h"

namespace tavrin {

namespace {

// The longest time limit a fetch may be given: a day.
constexpr int kMaxTimeoutSeconds = 24 * 60 * 60;

// The most retries a page may be given.
constexpr int kMaxRetries = 10;

}  // namespace

int usage_error(const std::string& message) {
    write_error_line(stderr, message);
    std::fputs("Run 'tavrin-links-cli --help' for more.\n", stderr);
    return kUsageError;
}

int seconds_of(std::chrono::minutes limit) {
    return static_cast<int>(std::chrono::seconds(limit).count());
}

CLI::Option* add_timeout_option(CLI::App* command, int& seconds, const std::string& description) {
    return command->add_option("--timeout", seconds, description)
        ->type_name("SECONDS")
        ->check(CLI::Range(1, kMaxTimeoutSeconds));
}

CLI::Option* add_jobs_option(CLI::App* command, int& jobs) {
    return command->add_option("-j,--jobs", jobs, "Lesson pages fetched at a time")
        ->check(CLI::Range(kMinJobs, kMaxJobs))
        ->capture_default_str();
}

CLI::Option* add_retries_option(CLI::App* command, int& retries) {
    return command
        ->add_option("--retries", retries,
                     "Fetch a page again this many times when it failed for a passing cause: the "
                     "connection was refused, broke or timed out, the server did not answer, or it answered "
                     "429, 500, 502, 503 or 504. 0: never")
        ->type_name("N")
        ->check(CLI::Range(0, kMaxRetries))
        ->capture_default_str();
}

void ItemsOption::add_to(CLI::App* command) {
    option_ = command
                  ->add_option("--items", list_,
                               "Only the lessons at these positions on the course page (1 for the first): "
                               "such as 1-3,7,10-")
                  ->type_name("LIST")
                  ->check(CLI::Validator(
                      [](std::string& text) {
                          std::string error;
                          return read_items_option(text, error) ? std::string() : error;
                      },
                      ""));
}

LessonSelection ItemsOption::chosen() const {
    if (option_ == nullptr || option_->count() == 0) {
        return {};
    }
    std::string error;
    return read_items_option(list_, error).value_or(LessonSelection());
}

}  // namespace tavrin
