#pragma once
// Why a fetch or a line failed, in English for the command line.

#include <string>

#include "net/fetcher.h"
#include "resolve/download_address.h"

namespace tavrin {

// A short reason for a failed fetch, such as "connection refused", followed
// by how many attempts were made when there were several ("connection
// refused, 3 attempts"); the empty string when the fetch did not fail.
std::string fetch_failure_words(const FetchResult& result);

// Why a resolved line gave no address (`line`), its page fetched as
// `fetched` says; the empty string when it gave one.
std::string unresolved_line_words(const LineAddress& line, const FetchResult& fetched);

}  // namespace tavrin
