#pragma once
// Why a fetch or a line failed, and what of a page could not be read, in
// English for the command line.

#include <string>
#include <string_view>

#include "net/fetch_result.h"
#include "resolve/download_address.h"
#include "text/page_text.h"

namespace tavrin {

// A short reason for a failed fetch, such as "connection refused", followed
// by how many attempts were made when there were several ("connection
// refused, 3 attempts"); the empty string when the fetch did not fail.
std::string fetch_failure_words(const FetchResult& result);

// Why a resolved line gave no address (`line`), its page fetched as
// `fetched` says; the empty string when it gave one.
std::string unresolved_line_words(const LineAddress& line, const FetchResult& fetched);

// "12 bytes of the course page could not be read as GBK and show as U+FFFD",
// for `page` ("the course page", "the lesson page"); empty when nothing was
// replaced.
std::string unreadable_bytes_words(const Replaced& replaced, PageEncoding encoding, std::string_view page);

// "the course page declares big5, which is not read; read as GBK", for a
// page that declared `unread` (PageDecision::unread_declaration) and was read
// as `encoding`; empty when it declared nothing unread.
std::string unread_declaration_words(std::string_view unread, PageEncoding encoding, std::string_view page);

}  // namespace tavrin
