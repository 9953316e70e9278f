// Finding the download address on a lesson page. The cut over a UTF-8 text is
// the one a search by characters finds. Every page gives the address that
// its GB18030 form, walked by units, gives (a page that is neither UTF-8 nor
// GB18030 is cut from its raw bytes and shown as GB18030). Every address
// starts with the resource prefix and holds no quote that a character could
// hide. A transfer that stopped anywhere after the closing quote (and, for a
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

std::size_t unit_end(std::string_view text, std::size_t pos) {
    const bool pair = static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size();
    return pos + (pair ? 2 : 1);
}

// Where the address stands in the page text: from the first prefix at a unit
// start to the first quote at a unit start after it.
struct Span {
    std::size_t begin;
    std::size_t quote;
};

std::optional<Span> reference_span(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text.substr(pos, prefix().size()) != prefix()) {
        pos = unit_end(text, pos);
    }
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const std::size_t begin = pos;
    while (pos < text.size() && text[pos] != '"') {
        pos = unit_end(text, pos);
    }
    if (pos >= text.size()) {
        return std::nullopt;
    }
    return Span{begin, pos};
}

// In UTF-8 every ASCII byte is a character of its own, so there the prefix and
// the quote are found byte by byte.
std::optional<Span> utf8_span(std::string_view text) {
    const std::size_t begin = text.find(prefix());
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t quote = text.find('"', begin);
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

void check_cut(std::string_view page) {
    const std::string_view text = up_to_zero(page);
    if (!is_utf8(text)) {
        return;
    }
    const std::string address = cut_download_address(page, prefix());
    const std::optional<Span> span = utf8_span(text);
    const std::string expected = span ? std::string(text.substr(span->begin, span->quote - span->begin)) : "";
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
    const std::string_view text = up_to_zero(page);
    if (is_utf8(page) || is_gb18030_shaped(text)) {
        FUZZ_EXPECT(address.find('"') == std::string::npos,
                    "page \"" + escaped(page) + "\" gave the address \"" + escaped(address) + "\"");
    }

    // A transfer that stopped anywhere after the closing quote. On a page
    // that is not UTF-8, bytes after the quote may be what makes it so: a
    // part that reads as UTF-8 is then read as UTF-8, and is not compared.
    const std::optional<Span> span = is_utf8(page) ? utf8_span(text) : reference_span(text);
    if (!span) {
        return;
    }
    const std::size_t shortest = span->quote + 1;
    const std::size_t cut = shortest + cut_choice % (page.size() - shortest + 1);
    const std::string_view part = page.substr(0, cut);
    if (!is_utf8(page) && is_utf8(without_cut_character(part))) {
        return;
    }
    const std::string from_part =
        find_download_address(Bytes(std::string(part)), PageResponse{"", false}, prefix());
    FUZZ_EXPECT(from_part == address, "the first " + std::to_string(cut) + " bytes of \"" + escaped(page) +
                                          "\" gave \"" + escaped(from_part) + "\", the whole page \"" +
                                          escaped(address) + "\"");
}

// The address in each way the page can be read: by units over its raw bytes,
// and, where its text is UTF-8, by characters.
std::vector<std::string> addresses_in_every_reading(std::string_view page) {
    const std::string_view text = up_to_zero(page);
    const auto address_of = [text](const std::optional<Span>& span) {
        return span ? std::string(text.substr(span->begin, span->quote - span->begin)) : std::string();
    };
    std::vector<std::string> addresses{address_of(reference_span(text))};
    if (is_utf8(text)) {
        addresses.push_back(address_of(utf8_span(text)));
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
constexpr std::array<std::string_view, 14> kTokens = {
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
