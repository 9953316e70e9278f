#pragma once
// Whether a failed attempt is tried again, and after how long: a pure
// function of what the attempt came to, so that every case can be checked
// without a server and without waiting.

#include <chrono>
#include <optional>
#include <string_view>

#include "net/fetch_result.h"

namespace tavrin::detail {

// The statuses that say "not now": 429, 500, 502, 503 and 504.
bool is_passing_status(int status);

// The wait that a Retry-After value (blanks around it allowed) asks for,
// counted from the moment its response arrived, `wall_now` by the calendar:
// a number of seconds, or an HTTP date. None when it is neither; a date gone
// by is no wait; a wait beyond a day counts as a day.
std::optional<std::chrono::milliseconds> retry_after_wait(std::string_view value,
                                                          std::chrono::system_clock::time_point wall_now);

struct RetryPolicy {
    int retries = 2;  // attempts after the first; below 0 counts as 0
    std::chrono::milliseconds first_pause{
        1000};  // the wait after the first failure, when the server names none
    // The least wait after a 429 or 503, whatever its Retry-After says (0, a
    // date gone by): a server that asks for a pause is never asked again at
    // once.
    std::chrono::milliseconds least_busy_pause{1000};
};

// What an attempt came to, as far as trying again goes.
struct AttemptOutcome {
    FetchFailure failure = FetchFailure::none;
    int status = 0;  // the last response's status, 0 when none came
    // What is left of the wait its last response asked for (Retry-After).
    std::optional<std::chrono::milliseconds> server_wait;
};

// Whether another attempt follows, and after how long.
struct NextAttempt {
    std::optional<std::chrono::milliseconds> wait;  // none: no attempt follows
    // No attempt follows because the wait the server asked for reaches the
    // time left for the page (which its reason names).
    bool server_wait_too_long = false;

    bool operator==(const NextAttempt&) const = default;
};

// The next attempt after attempt number `attempt` (the first is 1) ended as
// `outcome`, with `time_left` of the page's time limit. Only a passing
// failure is tried again, at most `policy.retries` times. A server that said
// "not now" and named a wait is waited for as it asked; otherwise the wait is
// the first pause doubled for each attempt before, and up to a fifth more as
// `jitter` (0 to 1) says. After a 429 or 503 the wait is at least
// `policy.least_busy_pause`. No attempt follows whose wait would reach the
// time limit.
NextAttempt retry_wait(const AttemptOutcome& outcome, int attempt, std::chrono::milliseconds time_left,
                       const RetryPolicy& policy, double jitter);

}  // namespace tavrin::detail
