#pragma once
// Cutting the download address of a lesson's resource out of its page.

#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

// The first address in a page's text (UTF-8): from the first
// `resource_prefix` up to, not including, the next double quote. The text
// ends at its first zero byte. Empty when there is no prefix or no quote
// after it.
//
// This is the address that a walk over the page's GB18030 form by two-byte
// units finds: in UTF-8 no byte of a character of more than one byte is
// ASCII, so a byte search meets the prefix and the quote only where a
// character begins.
std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix);

// The address on a fetched lesson page, read from its bytes by the same
// decision as a course page's (text/page_text.h). A page that is neither
// UTF-8 nor GB18030 is cut from its raw bytes, walked by two-byte units (a
// byte of 0x80 or above takes the byte after it), and the address shown as
// GB18030 would show it.
std::string find_download_address(Bytes page, const PageResponse& response, std::string_view resource_prefix);

// Whether the page holds an address, as `find_download_address` would find
// it, without handing the bytes over (for deciding that a page that broke
// off need not be fetched again).
bool has_download_address(const Bytes& page, const PageResponse& response, std::string_view resource_prefix);

// The longest address a queued line gives. Servers refuse request lines of
// more than a few KiB, so a longer "address" downloads nothing; and a line's
// result may wait in memory for the lines before it, thousands of them.
inline constexpr std::size_t kMaxAddressBytes = 16 * 1024;

// The address a queued line gives.
struct LineAddress {
    std::string address;    // empty when the line gives none
    bool too_long = false;  // the page's address was longer than kMaxAddressBytes, and is not given
};

// The address on a fetched lesson page (`find_download_address`), when it is
// no longer than kMaxAddressBytes.
LineAddress line_address(Bytes page, const PageResponse& response, std::string_view resource_prefix);

// The entry the result box receives for one queued line.
std::string result_entry(std::string_view address);

// What became of one queued line.
enum class LineOutcome {
    address_found,
    fetch_failed,  // no address, and the page could not be fetched whole
    no_address_on_page,
    address_too_long,  // the page's address was longer than kMaxAddressBytes
};

LineOutcome line_outcome(const LineAddress& line, bool fetch_failed);

}  // namespace tavrin
