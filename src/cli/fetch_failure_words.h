#pragma once
// Why a fetch or a line failed, in English for the command line.

#include <string>
#include <string_view>

#include "net/fetcher.h"

namespace tavrin {

// A short reason for a failed fetch, such as "connection refused"; the empty
// string when the fetch did not fail.
std::string fetch_failure_words(const FetchResult& result);

// Why a resolved line gave no `address`, its page fetched as `fetched` says;
// the empty string when it gave one.
std::string unresolved_line_words(std::string_view address, const FetchResult& fetched);

}  // namespace tavrin
