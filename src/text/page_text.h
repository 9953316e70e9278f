#pragma once
// How a fetched page's bytes become its text: decided and decoded once,
// where the page arrives, as browsers do it, for course pages and lesson
// pages alike.
//
// A byte order mark decides first, then what the response and the page
// declare (text/declared_charset.h): the Content-Type's charset when it names
// an encoding browsers know, else the page's own <meta> in its head (within
// its first 64 KiB) or in its first 1,024 bytes. A page declared UTF-8 (or
// UTF-16 by a <meta>, which browsers take for UTF-8) is read as UTF-8; one
// declared GBK, GB2312 or GB18030 as GB18030, which holds the other two; one
// that begins with "<?x" in UTF-16 as UTF-16. A page that declares nothing,
// or an encoding the program does not read (big5, shift_jis, windows-1252,
// UTF-16 by the Content-Type ...), is read as UTF-8 when it is valid UTF-8 or
// only a character cut off at its end is not; otherwise as GB18030 when that
// reads it without a fault; otherwise by whichever of the two replaces fewer
// sequences, UTF-8 on a tie. The encoding it declared and was not read in is
// kept, for the user to be told.
//
// No page is refused: each sequence that cannot be read becomes one U+FFFD
// (text/utf8.h, text/gb18030_decoder.h). A page whose transfer broke off
// loses the character cut off at its end instead. A zero byte is a
// character like any other and shows as U+FFFD, so no text of the program
// ever holds one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/declared_charset.h"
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
    utf16le,  // only by a byte order mark, or "<?x" in UTF-16 at the start
    utf16be,
};

// The encoding's name as a message gives it: "UTF-8", "GBK", "UTF-16LE" or
// "UTF-16BE".
std::string_view encoding_name(PageEncoding encoding);

struct PageDecision {
    PageEncoding encoding = PageEncoding::utf8;
    std::size_t byte_order_mark = 0;  // bytes at the start that are the mark, not text
    // The encoding declared when the program does not read it, so that the
    // page was read by the guess: its name as text/encoding_labels.h shows
    // it ("big5", "windows-1252"), a constant; empty otherwise.
    std::string_view unread_declaration;
};

PageDecision decide_page_encoding(std::string_view page, const PageResponse& response);

// The part of the decision that the page's first bytes and the response
// make, for a page that is decided while it arrives: `first_bytes` are its
// first bytes, and `ended` says that they are all of it. It needs no more
// than kDeclarationWindow bytes: given those, or the whole page, it decides.
struct PageDeclaration {
    DeclarationState state = DeclarationState::decided;
    // The encoding the declaration decides; nothing when the guess over the
    // whole page decides (nothing, or an encoding not read, is declared).
    std::optional<PageEncoding> encoding;
    std::size_t byte_order_mark = 0;
    std::string_view unread_declaration;  // as in PageDecision
};

PageDeclaration declared_page_encoding(std::string_view first_bytes, const PageResponse& response,
                                       bool ended);

// Zero bytes of a decoded text, from `from` on, as U+FFFD: a zero byte in a
// title or an address shows as what it is, a character that cannot be shown.
void show_zero_bytes(std::string& text, std::size_t from = 0);

// A page's text.
struct PageText {
    std::string text;  // UTF-8
    PageEncoding encoding = PageEncoding::utf8;
    Replaced replaced;  // what could not be read and shows as U+FFFD; zero bytes are not counted
    std::string_view unread_declaration;  // as in PageDecision
};

// `page` decided and decoded. A valid UTF-8 page without a zero byte becomes
// the text without a copy; any other page read as UTF-8 or GBK is decoded
// piece by piece, each piece's memory given back as soon as it is read, so
// that a large GBK page and its longer text are never held whole together.
PageText read_page_text(Bytes page, const PageResponse& response);

// `page` decoded as `decision` says, as read_page_text decodes it once it
// has decided.
PageText decode_page_text(Bytes page, const PageDecision& decision, bool arrived_whole);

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
