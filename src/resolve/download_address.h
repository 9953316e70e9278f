#pragma once
// Cutting the download address of a lesson's resource out of its page.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

// The first address in a page's text (UTF-8), as a browser requests it:
// from the first `resource_prefix` up to, not including, the next double
// quote. When the character right before the prefix is a single quote, the
// address is written between single quotes and ends at the next single
// quote, or at the next double quote if that comes first. Empty when there is
// no prefix or nothing ends it.
//
// When the prefix stands inside the value of a tag's attribute, quoted or
// not, as a browser's tokenizer reads the page from its start
// (text/html_tokens.h: not in a comment, nor in the text of a <script> or a
// <style>), the address has its character references resolved as that
// attribute's value has them (text/html_character_references.h): a page's
// src="...?a=1&amp;b=2" is requested as "?a=1&b=2". Anywhere else (a
// script's text) it is given as written.
//
// The cut is the one that a walk over the page's GB18030 form by two-byte
// units finds: in UTF-8 no byte of a character of more than one byte is
// ASCII, so a byte search meets the prefix and the quotes only where a
// character begins. The references are resolved after the cut.
std::string cut_download_address(std::string_view page_text, std::string_view resource_prefix);

// Where the address whose prefix stands at `prefix_at` in `text` ends (at its
// closing quote, as above), searched for from `from` on; npos when nothing
// there ends it.
std::size_t address_end(std::string_view text, std::size_t prefix_at, std::size_t from);

// The address on a page: its bytes read by the same decision as a course
// page's (text/page_text.h), and the address cut out, however long.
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

// A lesson page read for the address its queued line gives.
struct LessonPage {
    LineAddress line;
    PageEncoding encoding = PageEncoding::utf8;
    Replaced replaced;                    // what of the page could not be read and shows as U+FFFD
    std::string_view unread_declaration;  // as in PageDecision: the encoding it declared and was not read in
};

// The address on a fetched lesson page (`find_download_address`), when it is
// no longer than kMaxAddressBytes as requested, and how the page was read.
LessonPage read_lesson_page(Bytes page, const PageResponse& response, std::string_view resource_prefix);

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
