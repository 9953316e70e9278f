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

// The entry the result box receives for one queued line.
std::string result_entry(std::string_view address);

// What became of one queued line.
enum class LineOutcome {
    address_found,
    fetch_failed,  // no address, and the page could not be fetched whole
    no_address_on_page,
};

LineOutcome line_outcome(std::string_view address, bool fetch_failed);

}  // namespace tavrin
