#pragma once
// How a fetched page's bytes become its text: decided and decoded once,
// where the page arrives, as browsers do it, for course pages and lesson
// pages alike.
//
// A byte order mark decides first, then the charset of the response's
// Content-Type, then a <meta> declaration in the first 1,024 bytes of the
// page. A page declared UTF-8 is read as UTF-8; one declared GBK, GB2312 or
// GB18030 as GB18030, which holds the other two. A page that declares nothing
// (or a character set the program does not read) is read as UTF-8 when it is
// valid UTF-8 or only a character cut off at its end is not; otherwise as
// GB18030 when that reads it without a fault; otherwise by whichever of the
// two replaces fewer sequences, UTF-8 on a tie.
//
// No page is refused: each sequence that cannot be read becomes one U+FFFD
// (text/utf8.h, text/gb18030_decoder.h). A page whose transfer broke off
// loses the character cut off at its end instead. A zero byte is a
// character like any other and shows as U+FFFD, so no text of the program
// ever holds one.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/utf8.h"

namespace tavrin {

// What the response said besides its body.
struct PageResponse {
    std::string_view content_type;  // the Content-Type header's value; empty when none
    bool arrived_whole = true;      // false when the transfer broke off before the end
};

enum class PageEncoding {
    utf8,
    gb18030,  // GBK, GB2312 and GB18030, read by the one decoder browsers use for all three
    utf16le,  // only by a byte order mark
    utf16be,
};

// The encoding's name as a message gives it: "UTF-8", "GBK", "UTF-16LE" or
// "UTF-16BE".
std::string_view encoding_name(PageEncoding encoding);

struct PageDecision {
    PageEncoding encoding = PageEncoding::utf8;
    std::size_t byte_order_mark = 0;  // bytes at the start that are the mark, not text
};

PageDecision decide_page_encoding(std::string_view page, const PageResponse& response);

// A page's text.
struct PageText {
    std::string text;  // UTF-8
    PageEncoding encoding = PageEncoding::utf8;
    Replaced replaced;  // what could not be read and shows as U+FFFD; zero bytes are not counted
};

// `page` decided and decoded. A valid UTF-8 page without a zero byte becomes
// the text without a copy; any other page read as UTF-8 or GBK is decoded
// piece by piece, each piece's memory given back as soon as it is read, so
// that a large GBK page and its longer text are never held whole together.
PageText read_page_text(Bytes page, const PageResponse& response);

// The bytes of `page` from `start` on, read as UTF-8 or GB18030 (`encoding`)
// and appended to `text`, zero bytes shown as U+FFFD, in pieces of about
// `piece_bytes`. A piece ends after a byte that ends every sequence of both
// encodings (an ASCII byte but a digit), so the text is what one reading of
// the whole would give. The memory of each piece but the last is
// forgotten (Bytes::forget_front) once it is read: `page` must not be read
// again.
Replaced decode_in_pieces(Bytes& page, std::size_t start, PageEncoding encoding, bool cut_at_end,
                          std::string& text, std::size_t piece_bytes);

}  // namespace tavrin
