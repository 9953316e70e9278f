// The watch that ends a lesson page's download early: wherever it decides, the
// bytes up to there give the same address as the whole page, in each way a
// page can be read (as UTF-8, as GBK, or as the page itself decides); and on
// ordinary pages it does decide, right after the address.

#include "resolve/address_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "resolve/download_address.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

const std::string kPrefix = "http://res.tavrin.com/resources/";

// The address in each reading of `page`: as UTF-8, as GBK, and as the page
// decides for itself.
std::vector<std::string> addresses_in_every_reading(const std::string& page) {
    std::vector<std::string> addresses;
    for (const char* content_type : {"text/html; charset=utf-8", "text/html; charset=gbk", ""}) {
        addresses.push_back(find_download_address(Bytes(page), PageResponse{content_type}, kPrefix));
    }
    return addresses;
}

// Feeds `page` to a new watch `piece` bytes at a time; where it decided, or
// nothing when it read the page to its end undecided.
std::optional<std::size_t> watch_page(const std::string& page, std::size_t piece) {
    AddressWatch watch(kPrefix);
    for (std::size_t size = std::min(piece, page.size()); size > 0;
         size = std::min(size + piece, page.size())) {
        if (const std::optional<std::size_t> decided = watch(std::string_view(page).substr(0, size))) {
            EXPECT_LE(*decided, size);
            return decided;
        }
        if (size == page.size()) {
            break;
        }
    }
    return std::nullopt;
}

// Wherever the watch decides, every reading of the kept bytes gives the one
// address that every reading of the whole page gives.
void expect_decision_keeps_the_address(const std::string& page, std::size_t piece) {
    const std::optional<std::size_t> decided = watch_page(page, piece);
    if (!decided) {
        return;
    }
    const std::vector<std::string> whole = addresses_in_every_reading(page);
    const std::vector<std::string> kept = addresses_in_every_reading(page.substr(0, *decided));
    for (const std::string& address : whole) {
        EXPECT_EQ(address, whole.front()) << "the readings of the whole page differ, yet the watch decided: "
                                          << ::testing::PrintToString(page);
    }
    for (const std::string& address : kept) {
        EXPECT_EQ(address, whole.front()) << "kept " << *decided << " of " << page.size() << " bytes";
    }
}

const std::vector<std::size_t> kPieces = {1, 2, 3, 7, 64, 100000};

struct PageCase {
    const char* name;
    std::string page;
    std::optional<std::size_t> decided_at;  // bytes kept, read in pieces of any size
};

std::vector<PageCase> page_cases() {
    const std::string& p = kPrefix;
    const std::string address = p + "v/1.mp4";
    const std::string video = "<video src=\"" + address + "\">";
    const std::size_t through_quote = video.size() - 1;
    const std::string after = "</video>" + std::string(5000, 'x');
    const std::string chinese = "<title>\xE8\xAF\xBE\xE7\xA8\x8B</title>";  // 课程 in UTF-8
    const std::string gbk = "<title>\xBF\xCE\xB3\xCC</title>";              // 课程 in GBK
    return {
        {"AsciiPage", video + after, through_quote},
        {"Utf8TitleBefore", chinese + video + after, chinese.size() + through_quote},
        {"GbkTitleBefore", gbk + video + after, gbk.size() + through_quote},
        // A zero byte is a character like any other.
        {"ZeroByteBeforeThePrefix", "<p>\0"s + video + after, 4 + through_quote},
        {"ZeroByteInsideTheAddress", "<video src=\"" + p + "v\0/1.mp4\">"s + after,
         std::string("<video src=\"").size() + p.size() + "v\0/1.mp4"s.size() + 1},
        {"SingleQuotedAddress", "<video src='" + address + "'>" + after, through_quote},
        {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + chinese + video + after, 3 + chinese.size() + through_quote},
        {"Utf16ByteOrderMark", "\xFF\xFE" + video + after, std::nullopt},
        {"Utf16XmlStart", "<\0?\0x\0m\0l\0"s + video + after, std::nullopt},
        // References are resolved in the bytes kept, as in the whole page.
        {"AddressWithReferences", "<video src=\"" + address + "?a=1&amp;b=2\">" + after,
         through_quote + std::string("?a=1&amp;b=2").size()},
        {"AddressInAScript", "<script>u = \"" + address + "?a=1&amp;b=2\";</script>" + after,
         std::string("<script>u = \"").size() + address.size() + std::string("?a=1&amp;b=2").size() + 1},
        // A declaration after the address cannot change it.
        {"MetaAfterTheAddress", video + "<meta charset=gbk>" + after, through_quote},
        // Read as GBK, AD and the prefix's first byte are one character; as
        // UTF-8 the prefix is right there. The readings differ, so only the
        // whole page can tell.
        {"PrefixHiddenFromTheWalkByUnits", ">\xE4\xB8\xAD" + p + "hidden.mp4\" \"" + p + "seen.mp4\"" + after,
         std::nullopt},
        {"NonAsciiAddress", "\"" + p + "\xE4\xB8\xAD.mp4\"" + after, std::nullopt},
        {"PrefixWithoutQuote", "<a href=" + p + "v.mp4>" + std::string(5000, 'y'), std::nullopt},
        {"NoPrefix", "<html>" + std::string(5000, 'z') + "</html>", std::nullopt},
        {"LeadByteBeforeAQuoteInTheAddress", "\"" + p + "a\xE4\"b\"" + after, std::nullopt},
    };
}

class AddressWatchPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(AddressWatchPage, DecidesRightAfterTheAddressWhenEveryReadingAgrees) {
    for (const std::size_t piece : kPieces) {
        EXPECT_EQ(watch_page(GetParam().page, piece), GetParam().decided_at) << "pieces of " << piece;
        expect_decision_keeps_the_address(GetParam().page, piece);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, AddressWatchPage, ::testing::ValuesIn(page_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AddressWatch, AnEmptyPrefixNeverDecides) {
    AddressWatch watch("");
    EXPECT_EQ(watch("\"a\"\0b"s), std::nullopt);
}

// Watches pages made of `tokens` in random order, as they arrive byte by
// byte and in random pieces; how many times the watch decided.
int watch_random_pages(const std::vector<std::string>& tokens, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<std::size_t> piece(1, 40);
    int decided = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += tokens[pick(random)];
        }
        // Byte by byte, every split between pieces is seen once.
        for (const std::size_t size : {std::size_t{1}, piece(random)}) {
            if (watch_page(page, size)) {
                ++decided;
            }
            expect_decision_keeps_the_address(page, size);
        }
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "page of round " << round << ", " << page.size() << " bytes";
            return decided;
        }
    }
    return decided;
}

// Pages made of the pieces that matter: the prefix and parts of it, quotes,
// zero bytes, UTF-8 characters of two to four bytes, GBK pairs, lone bytes
// that are neither, and plain ASCII.
const std::vector<std::string> kAddressTokens = {
    kPrefix,
    kPrefix,
    kPrefix.substr(0, 9),
    "h",
    "\"",
    "\"",
    "\0"s,
    "a",
    "b/c.mp4",
    "<p>",
    "\xE4\xB8\xAD",
    "\xC3\xA9",
    "\xF0\x9F\x98\x80",
    "\xD6\xD0",
    "\xBF\xCE",
    "\x80",
    "\xFF",
    "\xE4",
};

TEST(AddressWatch, RandomPagesNeverDecideOnAnotherAddress) {
    // The pages are not so odd that the watch never decides.
    EXPECT_GT(watch_random_pages(kAddressTokens, 20261211), 800);
}

// And with markup around the addresses: attributes and scripts, whose
// references are resolved or not, and declarations of the encoding.
TEST(AddressWatch, RandomPagesWithMarkupNeverDecideOnAnotherAddress) {
    std::vector<std::string> tokens = kAddressTokens;
    for (const char* markup :
         {"&amp;", "&#x4E2D;", "&amp", "<a href=", "<a href=\"", "<script>", "</script>", "<!--", "-->",
          "<meta charset=gbk>", "<meta charset=utf-16>", "<head>", "</head>"}) {
        tokens.push_back(markup);
    }
    EXPECT_GT(watch_random_pages(tokens, 20261215), 400);
}

}  // namespace
}  // namespace tavrin::test
