// Finding the download address on a lesson page. The cut over a decoded UTF-8 text is
// the one a search by characters finds, its references resolved as the
// reference resolves them. Every page gives the address that its text's
// GB18030 form, walked by units, gives. Every address starts with the
// resource prefix and, unless a reference stands for one, holds no quote
// that a character could hide. A transfer that stopped anywhere after the closing quote (and, for a
// UTF-8 page, broke off inside a character there) gives the same address.
// The watch that stops a lesson page's transfer early decides only where
// every reading of the page gives the address of the whole page, and the
// bytes it keeps give that address.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "listing/site.h"
#include "resolve/address_watch.h"
#include "resolve/download_address.h"
#include "support/value_model/display_encoding.h"
#include "support/value_model/download_address_reference.h"

namespace tavrin::test {
namespace {

// Read when used: the site's texts are built at start-up, in an order that a
// constant of this file cannot rely on.
std::string_view prefix() {
    return kTavrinSite.resource_prefix;
}

// Where the address stands in a UTF-8 text, where every ASCII byte is a
// character of its own: from the first prefix to the first double quote
// after it, or, when a single quote stands right before the prefix, to the
// first single or double quote.
struct Span {
    std::size_t begin;
    std::size_t quote;
};

std::optional<Span> utf8_span(std::string_view text) {
    const std::size_t begin = text.find(prefix());
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const bool single_quoted = begin > 0 && text[begin - 1] == '\'';
    const std::size_t quote = text.find_first_of(single_quoted ? "'\"" : "\"", begin);
    if (quote == std::string_view::npos) {
        return std::nullopt;
    }
    return Span{begin, quote};
}

// What the page gives read the long way: its GB18030 form cut by units,
// brought back to UTF-8.
std::string expected_address(std::string_view page, const PageResponse& response) {
    return gb18030_to_utf8(find_download_address_through_gb18030(page, response, prefix()));
}

// A decoded page holds no zero byte: the reading gives U+FFFD for it.
std::string as_decoded(std::string_view page) {
    std::string text;
    for (const char c : page) {
        text += c == '\0' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
    }
    return text;
}

void check_cut(std::string_view raw_page) {
    if (!is_utf8(raw_page)) {
        return;
    }
    const std::string page = as_decoded(raw_page);
    const std::string address = cut_download_address(page, prefix());
    const std::optional<Span> span = utf8_span(page);
    std::string expected = span ? std::string(page.substr(span->begin, span->quote - span->begin)) : "";
    if (expected.find('&') != std::string::npos) {
        // References may be resolved: as the reference does it, in GB18030.
        expected = gb18030_to_utf8(cut_download_address_by_units(utf8_to_gb18030(page), prefix()));
    }
    FUZZ_EXPECT(address == expected, "text \"" + escaped(page) + "\" gave \"" + escaped(address) +
                                         "\", the search by characters gives \"" + escaped(expected) + "\"");
}

void check_address(std::string_view page, std::size_t cut_choice) {
    const std::string address = find_download_address(Bytes(std::string(page)), PageResponse{}, prefix());
    for (const PageResponse& response : {PageResponse{}, PageResponse{"", false}}) {
        const bool found = !find_download_address(Bytes(std::string(page)), response, prefix()).empty();
        FUZZ_EXPECT(
            has_download_address(Bytes(std::string(page)), response, prefix()) == found,
            "page \"" + escaped(page) + "\": has_download_address differs from find_download_address");
    }
    FUZZ_EXPECT(address.empty() || address.starts_with(prefix()),
                "address \"" + escaped(address) + "\" does not start with the prefix");
    const std::string expected = expected_address(page, PageResponse{});
    FUZZ_EXPECT(address == expected, "page \"" + escaped(page) + "\" gave \"" + escaped(address) +
                                         "\", expected \"" + escaped(expected) + "\"");
    FUZZ_EXPECT(address.find('"') == std::string::npos || page.find('&') != std::string_view::npos,
                "page \"" + escaped(page) + "\" gave the address \"" + escaped(address) + "\"");

    // A transfer of a UTF-8 page that stopped anywhere after the quote that
    // ends the address, and is still read as UTF-8, gives the same address.
    const PageDecision whole = decide_page_encoding(page, PageResponse{});
    if (whole.encoding != PageEncoding::utf8 || whole.byte_order_mark != 0 || !is_utf8(page)) {
        return;
    }
    const std::optional<Span> span = utf8_span(page);
    if (!span) {
        return;
    }
    const std::size_t shortest = span->quote + 1;
    const std::size_t cut = shortest + cut_choice % (page.size() - shortest + 1);
    const std::string_view part = page.substr(0, cut);
    const PageResponse broken{"", false};
    if (decide_page_encoding(part, broken).encoding != PageEncoding::utf8) {
        return;
    }
    const std::string from_part = find_download_address(Bytes(std::string(part)), broken, prefix());
    FUZZ_EXPECT(from_part == address, "the first " + std::to_string(cut) + " bytes of \"" + escaped(page) +
                                          "\" gave \"" + escaped(from_part) + "\", the whole page \"" +
                                          escaped(address) + "\"");
}

// The address in each way the page can be read: as UTF-8, as GBK, and as the
// page decides for itself.
std::vector<std::string> addresses_in_every_reading(std::string_view page) {
    std::vector<std::string> addresses;
    for (const char* content_type : {"text/html; charset=utf-8", "text/html; charset=gbk", ""}) {
        addresses.push_back(
            find_download_address(Bytes(std::string(page)), PageResponse{content_type}, prefix()));
    }
    return addresses;
}

// The page fed to the watch `piece` bytes at a time, as a transfer hands it
// over; where the watch decides, the bytes kept and the whole page give the
// one same address in every reading.
void check_watch(std::string_view page, std::size_t piece) {
    AddressWatch watch(prefix());
    std::optional<std::size_t> decided;
    std::size_t size = 0;
    while (!decided && size < page.size()) {
        size = std::min(size + piece, page.size());
        decided = watch(page.substr(0, size));
    }
    if (!decided) {
        return;
    }
    FUZZ_EXPECT(*decided <= size, "the watch kept more than had arrived");
    // The transfer the watch ended counts as whole.
    const std::string found =
        find_download_address(Bytes(std::string(page.substr(0, *decided))), PageResponse{}, prefix());
    FUZZ_EXPECT(found == find_download_address(Bytes(std::string(page)), PageResponse{}, prefix()),
                "the watch decided after " + std::to_string(*decided) + " bytes of \"" + escaped(page) +
                    "\", which give \"" + escaped(found) + "\", not the whole page's address");
    const std::vector<std::string> whole = addresses_in_every_reading(page);
    const std::vector<std::string> kept = addresses_in_every_reading(page.substr(0, *decided));
    for (const std::vector<std::string>* addresses : {&whole, &kept}) {
        for (const std::string& address : *addresses) {
            FUZZ_EXPECT(address == whole.front(), "the watch decided after " + std::to_string(*decided) +
                                                      " bytes of \"" + escaped(page) + "\", where \"" +
                                                      escaped(address) + "\" differs from \"" +
                                                      escaped(whole.front()) + "\"");
        }
    }
}

// Pieces of lesson pages; a tokenised input spells its page with them.
constexpr std::array<std::string_view, 21> kTokens = {
    "http://res.tavrin.com/resources/",
    "\"",
    "http://res.tavrin.com/",
    "resources/",
    std::string_view("\0", 1),
    "\xE4\xB8\xAD",    // a CJK character in UTF-8
    "\xD6\xD0",        // the same in GB18030
    "\xE8\xAF\xBE\"",  // UTF-8 ending in a byte that pairs with the quote
    "\x81\x30\x81\x30",
    "<a href=\"",
    "\">",
    "'",
    "\r\n",
    "\xB0",  // a lone lead byte
    "&amp;",
    "&quot;",
    "<video src=",
    "<script>",
    "</script>",
    "<!--",
    "<meta charset=gbk>",
};

}  // namespace
}  // namespace tavrin::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::test;
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const auto cut_choice = input.ConsumeIntegral<std::uint16_t>();
    const std::string page = page_from(input.ConsumeRemainingBytesAsString(), (choice & 1) != 0, kTokens);
    check_cut(page);
    check_address(page, cut_choice);
    check_watch(page, 1 + (choice >> 1) % 64);
    return 0;
}
