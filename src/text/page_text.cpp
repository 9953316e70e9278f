#include "text/page_text.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "text/declared_charset.h"
#include "text/gb18030_decoder.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// UTF-16 as browsers decode it: a surrogate without its partner, and an odd
// byte at the end, each become U+FFFD.
Replaced append_utf16_lossy(std::string_view data, std::string& out, bool big_endian, bool cut_at_end) {
    Replaced replaced;
    const auto fault = [&](std::size_t bytes) {
        out.append(kReplacement);
        ++replaced.sequences;
        replaced.bytes += bytes;
    };
    const auto unit_at = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(data[at]);
        const auto second = static_cast<unsigned char>(data[at + 1]);
        return static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
    };
    std::size_t at = 0;
    while (at + 2 <= data.size()) {
        const char16_t unit = unit_at(at);
        if (unit < 0xD800 || unit > 0xDFFF) {
            append_utf8(out, unit);
            at += 2;
            continue;
        }
        if (unit >= 0xDC00) {
            fault(2);  // a trail surrogate alone
            at += 2;
            continue;
        }
        if (at + 4 > data.size()) {
            if (cut_at_end && data.size() - at < 4) {
                return replaced;
            }
            fault(2);
            at += 2;
            continue;
        }
        const char16_t trail = unit_at(at + 2);
        if (trail < 0xDC00 || trail > 0xDFFF) {
            fault(2);  // the unit after it is read again
            at += 2;
            continue;
        }
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
        at += 4;
    }
    if (at < data.size() && !cut_at_end) {
        fault(data.size() - at);
    }
    return replaced;
}

}  // namespace

void show_zero_bytes(std::string& text, std::size_t from) {
    if (text.find('\0', from) == std::string::npos) {
        return;
    }
    const std::string decoded = text.substr(from);
    text.resize(from);
    for (const char c : decoded) {
        if (c == '\0') {
            text.append(kReplacement);
        } else {
            text += c;
        }
    }
}

namespace {

// A page decoded in pieces of this size gives back the memory of each piece
// once it is read: a page within its limit costs at most one piece more than
// its text.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// After such a byte both decoders stand where they started, whatever came
// before: an ASCII byte is no part of a UTF-8 sequence, and GB18030 either
// ends a pair with it or, failing, reads it again on its own. Only a digit
// can be the second byte of a four-byte sequence, which goes on after it.
bool ends_every_sequence(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && (byte < '0' || byte > '9');
}

// The encoding a declaration names, when the program reads it.
std::optional<PageEncoding> read_encoding(const LabelledEncoding& encoding, bool by_content_type) {
    if (encoding.name == "utf-8") {
        return PageEncoding::utf8;
    }
    if (encoding.name == "gbk" || encoding.name == "gb18030") {
        return PageEncoding::gb18030;
    }
    // UTF-16 without a byte order mark only as the page's first bytes show
    // it; a Content-Type that says so is not taken on its word.
    if (!by_content_type && encoding.name == "utf-16le") {
        return PageEncoding::utf16le;
    }
    if (!by_content_type && encoding.name == "utf-16be") {
        return PageEncoding::utf16be;
    }
    return std::nullopt;
}

// The decision, and the check of the bytes as UTF-8 when it was made on the
// way, so that reading them need not make it again.
PageDecision decide(std::string_view page, const PageResponse& response, std::optional<CharsetCheck>& utf8) {
    const PageDeclaration declared = declared_page_encoding(page, response, true);
    if (declared.encoding) {
        return {*declared.encoding, declared.byte_order_mark, {}};
    }
    const std::string_view unread = declared.unread_declaration;
    utf8 = check_utf8(page);
    if (utf8->valid(page) || utf8->cut_at_end) {
        return {PageEncoding::utf8, 0, unread};
    }
    const bool cut = !response.arrived_whole;
    const std::size_t gbk_faults = append_gb18030_lossy(page, nullptr, cut).sequences;
    if (gbk_faults == 0) {
        return {PageEncoding::gb18030, 0, unread};
    }
    const std::size_t utf8_faults = append_utf8_lossy(page, nullptr, cut).sequences;
    return {utf8_faults <= gbk_faults ? PageEncoding::utf8 : PageEncoding::gb18030, 0, unread};
}

PageText decode(Bytes page, const PageDecision& decision, bool cut,
                const std::optional<CharsetCheck>& utf8_check) {
    const std::string_view bytes = page.view().substr(std::min(decision.byte_order_mark, page.size()));
    PageText read;
    read.encoding = decision.encoding;
    read.unread_declaration = decision.unread_declaration;
    switch (decision.encoding) {
        case PageEncoding::utf8: {
            if (decision.byte_order_mark == 0 && bytes.find('\0') == std::string_view::npos) {
                const CharsetCheck check = utf8_check ? *utf8_check : check_utf8(bytes);
                if (check.valid(bytes)) {
                    read.text = std::move(page).take();
                    break;
                }
                if (cut && check.cut_at_end) {
                    // Only the character the transfer cut off goes.
                    page.truncate(check.valid_length);
                    read.text = std::move(page).take();
                    break;
                }
            }
            read.text.reserve(bytes.size());
            advise_large_buffer(read.text, false);
            read.replaced = decode_in_pieces(page, decision.byte_order_mark, decision.encoding, cut,
                                             read.text, kPieceBytes);
            break;
        }
        case PageEncoding::gb18030:
            read.text.reserve(bytes.size() / 2 * 3);
            advise_large_buffer(read.text, false);
            read.replaced = decode_in_pieces(page, decision.byte_order_mark, decision.encoding, cut,
                                             read.text, kPieceBytes);
            break;
        case PageEncoding::utf16le:
        case PageEncoding::utf16be:
            read.text.reserve(bytes.size() / 2 * 3);
            advise_large_buffer(read.text, false);
            read.replaced =
                append_utf16_lossy(bytes, read.text, decision.encoding == PageEncoding::utf16be, cut);
            show_zero_bytes(read.text);
            break;
    }
    return read;
}

}  // namespace

std::string_view encoding_name(PageEncoding encoding) {
    switch (encoding) {
        case PageEncoding::utf8:
            return "UTF-8";
        case PageEncoding::gb18030:
            return "GBK";
        case PageEncoding::utf16le:
            return "UTF-16LE";
        case PageEncoding::utf16be:
            return "UTF-16BE";
    }
    return "UTF-8";
}

PageDecision decide_page_encoding(std::string_view page, const PageResponse& response) {
    std::optional<CharsetCheck> utf8;
    return decide(page, response, utf8);
}

PageDeclaration declared_page_encoding(std::string_view first_bytes, const PageResponse& response,
                                       bool ended) {
    const auto begins = [&](std::string_view mark) {
        return first_bytes.starts_with(mark);
    };
    if (begins(kUtf8Mark)) {
        return {DeclarationState::decided, PageEncoding::utf8, kUtf8Mark.size(), {}};
    }
    if (begins(kUtf16BigEndianMark)) {
        return {DeclarationState::decided, PageEncoding::utf16be, kUtf16BigEndianMark.size(), {}};
    }
    if (begins(kUtf16LittleEndianMark)) {
        return {DeclarationState::decided, PageEncoding::utf16le, kUtf16LittleEndianMark.size(), {}};
    }
    if (!ended && (kUtf8Mark.starts_with(first_bytes) || kUtf16BigEndianMark.starts_with(first_bytes) ||
                   kUtf16LittleEndianMark.starts_with(first_bytes))) {
        return {DeclarationState::need_more_bytes, std::nullopt, 0, {}};  // a mark may be coming
    }
    const Declaration declared = declared_encoding(first_bytes, response.content_type, ended);
    PageDeclaration page{declared.state, std::nullopt, 0, {}};
    if (declared.encoding) {
        page.encoding = read_encoding(*declared.encoding, declared.by_content_type);
        if (!page.encoding) {
            page.unread_declaration = shown_encoding_name(*declared.encoding);
        }
    }
    return page;
}

Replaced decode_in_pieces(Bytes& page, std::size_t start, PageEncoding encoding, bool cut_at_end,
                          std::string& text, std::size_t piece_bytes) {
    const std::string_view bytes = page.view();
    Replaced replaced;
    std::size_t at = start;
    while (at < bytes.size()) {
        // The piece ends after the last such byte within `piece_bytes`, or
        // after the first one beyond when there is none.
        std::size_t end = bytes.size();
        if (end - at > piece_bytes) {
            const std::string_view window = bytes.substr(at, piece_bytes);
            const auto last_end = std::find_if(window.rbegin(), window.rend(), ends_every_sequence);
            if (last_end != window.rend()) {
                end = at + static_cast<std::size_t>(window.rend() - last_end);
            } else {
                const auto first_end =
                    std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at + piece_bytes), bytes.end(),
                                 ends_every_sequence);
                end = first_end == bytes.end() ? bytes.size()
                                               : static_cast<std::size_t>(first_end - bytes.begin()) + 1;
            }
        }
        const std::string_view piece = bytes.substr(at, end - at);
        const bool last = end == bytes.size();
        const std::size_t written = text.size();
        const Replaced piece_replaced = encoding == PageEncoding::gb18030
                                            ? append_gb18030_lossy(piece, &text, cut_at_end && last)
                                            : append_utf8_lossy(piece, &text, cut_at_end && last);
        replaced.sequences += piece_replaced.sequences;
        replaced.bytes += piece_replaced.bytes;
        show_zero_bytes(text, written);
        if (!last) {
            page.forget_front(end);
        }
        at = end;
    }
    return replaced;
}

PageText read_page_text(Bytes page, const PageResponse& response) {
    std::optional<CharsetCheck> utf8_check;
    const PageDecision decision = decide(page.view(), response, utf8_check);
    return decode(std::move(page), decision, !response.arrived_whole, utf8_check);
}

PageText decode_page_text(Bytes page, const PageDecision& decision, bool arrived_whole) {
    return decode(std::move(page), decision, !arrived_whole, std::nullopt);
}

}  // namespace tavrin
