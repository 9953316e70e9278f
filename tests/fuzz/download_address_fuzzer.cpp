// Cutting the download address out of a lesson page: the address is the one
// a plain walk over the page's units finds, it starts with the resource prefix
// and stops before a quote, and it is already decided by the bytes up to that
// quote, so a transfer that stopped after them gives the same address. The
// watch that stops a lesson page's transfer early decides only where every
// reading of the page gives the address of the whole page.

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

namespace tavrin::fuzz {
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

// A UTF-8 page that is not plain ASCII: the pages on which the address walk
// over raw bytes is known to go wrong.
bool is_utf8_beyond_ascii(std::string_view text) {
    return !is_ascii(text) && is_utf8(text);
}

void check_address(std::string_view page, std::size_t cut_choice) {
    const std::string_view text = up_to_zero(page);
    const Text address = cut_download_address(page, prefix());
    FUZZ_EXPECT(address.empty() || address.starts_with(prefix()),
                "address \"" + escaped(address) + "\" does not start with the prefix");

    const bool utf8_rules = check_utf8_pages() && is_utf8_beyond_ascii(text);
    const std::optional<Span> span = utf8_rules ? utf8_span(text) : reference_span(text);
    if (utf8_rules) {
        // Read as characters, an address never holds a quote.
        FUZZ_EXPECT(address.find('"') == Text::npos,
                    "UTF-8 page \"" + escaped(page) + "\" gave the address \"" + escaped(address) + "\"");
    } else {
        const std::string expected =
            span ? std::string(text.substr(span->begin, span->quote - span->begin)) : "";
        FUZZ_EXPECT(address == expected, "page \"" + escaped(page) + "\" gave \"" + escaped(address) +
                                             "\", the walk gives \"" + escaped(expected) + "\"");
        if (is_gb18030_shaped(text)) {
            FUZZ_EXPECT(address.find('"') == Text::npos,
                        "GB18030 page \"" + escaped(page) + "\" gave \"" + escaped(address) + "\"");
        }
    }
    if (!span) {
        return;
    }

    // A transfer that stopped anywhere after the closing quote.
    const std::size_t shortest = span->quote + 1;
    const std::size_t cut = shortest + cut_choice % (page.size() - shortest + 1);
    const Text from_part = cut_download_address(page.substr(0, cut), prefix());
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
    const std::unique_ptr<BodyWatch> watch = watch_for_download_address(prefix());
    std::optional<std::size_t> decided;
    std::size_t size = 0;
    while (!decided && size < page.size()) {
        size = std::min(size + piece, page.size());
        decided = watch->decided(page.substr(0, size));
    }
    if (!decided) {
        return;
    }
    FUZZ_EXPECT(*decided <= size, "the watch kept more than had arrived");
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

std::string page_from(std::string_view input, bool tokenised) {
    if (!tokenised) {
        return std::string(input);
    }
    std::string page;
    for (char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        page += byte < kTokens.size() ? kTokens[byte] : std::string_view(&c, 1);
    }
    return page;
}

}  // namespace
}  // namespace tavrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::fuzz;
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const auto cut_choice = input.ConsumeIntegral<std::uint16_t>();
    const std::string page = page_from(input.ConsumeRemainingBytesAsString(), (choice & 1) != 0);
    check_address(page, cut_choice);
    check_watch(page, 1 + (choice >> 1) % 64);
    return 0;
}
