#pragma once
// Cutting the download address of a lesson's resource out of its page.

#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

// The first address in a page's text (UTF-8): from the first
// `resource_prefix` up to, not including, the next double quote. When the
// character right before the prefix is a single quote, the address is
// written between single quotes and ends at the next single quote, or at the
// next double quote if that comes first. Empty when there is no prefix or
// nothing ends it.
//
// This is the address that a walk over the page's GB18030 form by two-byte
// units finds: in UTF-8 no byte of a character of more than one byte is
// ASCII, so a byte search meets the prefix and the quotes only where a
// character begins.
std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix);

// A lesson page read for its address.
struct LessonPage {
    std::string address;  // empty when the page has none
    PageEncoding encoding = PageEncoding::utf8;
    Replaced replaced;  // what of the page could not be read and shows as U+FFFD
};

// The page's bytes read by the same decision as a course page's
// (text/page_text.h), and its address cut out.
LessonPage read_lesson_page(Bytes page, const PageResponse& response, std::string_view resource_prefix);

// The address alone.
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
