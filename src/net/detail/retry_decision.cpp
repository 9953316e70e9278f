#include "net/detail/retry_decision.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <string>

namespace tavrin::detail {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kLongestServerWait = std::chrono::hours(24);

std::string_view without_blanks(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    return value;
}

}  // namespace

bool is_passing_status(int status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

std::optional<milliseconds> retry_after_wait(std::string_view value,
                                             std::chrono::system_clock::time_point wall_now) {
    value = without_blanks(value);
    if (value.empty()) {
        return std::nullopt;
    }
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Any number of digits: a value too large to read is more than a day.
        std::uint64_t count = 0;
        const auto read = std::from_chars(value.data(), value.data() + value.size(), count);
        const bool too_large =
            read.ec != std::errc() || count > static_cast<std::uint64_t>(kLongestServerWait.count());
        return too_large ? kLongestServerWait : seconds(static_cast<seconds::rep>(count));
    }
    // curl reads the three date forms HTTP allows (and a few more).
    const std::string date(value);
    const std::time_t when = curl_getdate(date.c_str(), nullptr);
    if (when == -1) {
        return std::nullopt;
    }
    // Counted in whole seconds of time_t: a date centuries away overflows no
    // clock of finer grain.
    const std::time_t now = std::chrono::system_clock::to_time_t(wall_now);
    if (when <= now) {
        return milliseconds(0);
    }
    const auto ahead = static_cast<std::uint64_t>(when) - static_cast<std::uint64_t>(now);
    if (ahead > static_cast<std::uint64_t>(kLongestServerWait.count())) {
        return kLongestServerWait;
    }
    // Less the part of the second that has already passed.
    const auto second_begun = std::chrono::system_clock::from_time_t(now);
    return std::max(seconds(static_cast<seconds::rep>(ahead)) -
                        std::chrono::duration_cast<milliseconds>(wall_now - second_begun),
                    milliseconds(0));
}

NextAttempt retry_wait(const AttemptOutcome& outcome, int attempt, milliseconds time_left,
                       const RetryPolicy& policy, double jitter) {
    if (!is_passing_failure(outcome.failure) || attempt > std::max(policy.retries, 0)) {
        return {};
    }
    const bool not_now = outcome.failure == FetchFailure::server_unavailable;
    milliseconds wait{0};
    if (not_now && outcome.server_wait) {
        // Already within a day (see retry_after_wait), so no clock overflows.
        wait = std::max(*outcome.server_wait, milliseconds(0));
        if (time_left > milliseconds(0) && wait >= time_left) {
            return NextAttempt{std::nullopt, true};
        }
    } else {
        constexpr long long kDay = milliseconds(std::chrono::hours(24)).count();
        const long long first = std::clamp<long long>(policy.first_pause.count(), 0, kDay);
        const int doublings = std::clamp(attempt - 1, 0, 20);
        const long long base = std::min(first << doublings, kDay);  // a day is below 2^27 ms: no overflow
        const double share = std::clamp(jitter, 0.0, 1.0);
        wait = milliseconds(base + static_cast<long long>(share * static_cast<double>(base / 5)));
    }
    if (not_now && (outcome.status == 429 || outcome.status == 503)) {
        wait = std::max(wait, std::min(policy.least_busy_pause, milliseconds(std::chrono::hours(24))));
    }
    // A wait that reaches the time limit would leave the next attempt no time.
    if (wait >= time_left) {
        return {};
    }
    return NextAttempt{wait, false};
}

}  // namespace tavrin::detail
