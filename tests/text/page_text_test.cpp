#include "text/page_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/value_model/encoding_choice_reference.h"
#include "text/gb18030_decoder.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// 中文 in each encoding, and the UTF-8 form cut inside its last character so
// that what is left happens to read as GBK (E4 B8, AD E6).
const std::string kUtf8 = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";
const std::string kGbk = "<p>\xD6\xD0\xCE\xC4</p>";
const std::string kUtf8Cut = "<p>\xE4\xB8\xAD\xE6";
const std::string kGbkCut = "<p>\xD6\xD0\xCE";
const std::string kFffd = "\xEF\xBF\xBD";
// 中文 as GBK pairs read it in UTF-8, and a page's UTF-8 read as GBK:
// E4 B8 AD E6 96 87 is 涓, U+E15F and 枃.
const std::string kChinese = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";
const std::string kUtf8ReadAsGbk = "<p>\xE6\xB6\x93\xEE\x85\x9F\xE6\x9E\x83</p>";

constexpr const char* kNoType = "";
constexpr const char* kTypeUtf8 = "text/html; charset=utf-8";
constexpr const char* kTypeGbk = "text/html; charset=GBK";
constexpr const char* kTypeLatin1 = "text/html; charset=iso-8859-1";
const std::string kMetaUtf8 = "<meta charset=\"utf-8\">";
const std::string kMetaGb2312 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";

constexpr bool kWhole = true;
constexpr bool kBroken = false;
constexpr PageEncoding kAsUtf8 = PageEncoding::utf8;
constexpr PageEncoding kAsGbk = PageEncoding::gb18030;

struct ReadCase {
    const char* name;
    std::string page;
    const char* content_type;
    bool arrived_whole;
    PageEncoding encoding;
    std::string text;
    std::size_t replaced_bytes;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class PageTextTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PageTextTable, DecidesAndDecodesAsABrowser) {
    const ReadCase& c = GetParam();
    const PageResponse response{c.content_type, c.arrived_whole};
    EXPECT_EQ(decide_page_encoding(c.page, response).encoding, c.encoding);
    const PageText read = read_page_text(Bytes(c.page), response);
    EXPECT_EQ(read.encoding, c.encoding);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.replaced.bytes, c.replaced_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Undeclared, PageTextTable,
    ::testing::Values(
        ReadCase{"valid_utf8", kUtf8, kNoType, kWhole, kAsUtf8, kChinese, 0},
        ReadCase{"empty", "", kNoType, kWhole, kAsUtf8, "", 0},
        ReadCase{"gbk", kGbk, kNoType, kWhole, kAsGbk, kChinese, 0},
        ReadCase{"utf8_cut_by_a_broken_transfer", kUtf8Cut, kNoType, kBroken, kAsUtf8, "<p>\xE4\xB8\xAD", 0},
        // Only its last character is cut, so it is UTF-8, with that character
        // shown as one U+FFFD.
        ReadCase{"utf8_ending_inside_a_character", kUtf8Cut, kNoType, kWhole, kAsUtf8,
                 "<p>\xE4\xB8\xAD" + kFffd, 1},
        ReadCase{"gbk_cut_by_a_broken_transfer", kGbkCut, kNoType, kBroken, kAsGbk, "<p>\xE4\xB8\xAD", 0},
        ReadCase{"gbk_ending_inside_a_character", kGbkCut, kNoType, kWhole, kAsGbk, "<p>\xE4\xB8\xAD" + kFffd,
                 1},
        // Fewer faults as GBK (the FF) than as UTF-8 (D6, D0 and FF).
        ReadCase{"gbk_with_a_stray_byte", "<p>\xD6\xD0\xFF</p>", kNoType, kWhole, kAsGbk,
                 "<p>\xE4\xB8\xAD" + kFffd + "</p>", 1},
        // UTF-8 with a stray byte: one fault as UTF-8, more as GBK.
        ReadCase{"utf8_with_a_stray_byte", "<p>\xE4\xB8\xAD\xFF\xE6\x96\x87</p>", kNoType, kWhole, kAsUtf8,
                 "<p>\xE4\xB8\xAD" + kFffd + "\xE6\x96\x87</p>", 1},
        // One fault each way: UTF-8 wins the tie.
        ReadCase{"a_tie", "a\xFF", kNoType, kWhole, kAsUtf8, "a" + kFffd, 1},
        ReadCase{"unknown_charset_is_undeclared", kGbk, kTypeLatin1, kWhole, kAsGbk, kChinese, 0},
        ReadCase{"zero_bytes_show_as_replacement", "a\0b\0"s, kNoType, kWhole, kAsUtf8,
                 "a" + kFffd + "b" + kFffd, 0},
        ReadCase{"zero_byte_in_utf8_cut_by_a_broken_transfer", "<p>\0\xE4\xB8\xAD\xE6"s, kNoType, kBroken,
                 kAsUtf8, "<p>" + kFffd + "\xE4\xB8\xAD", 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Declared, PageTextTable,
    ::testing::Values(
        ReadCase{"utf8_in_header", kUtf8, kTypeUtf8, kWhole, kAsUtf8, kChinese, 0},
        // Read as declared, whatever it holds: each GBK byte pair shows as
        // two U+FFFD (D6 and D0 begin no UTF-8 character here).
        ReadCase{"gbk_declared_utf8", kGbk, kTypeUtf8, kWhole, kAsUtf8,
                 "<p>" + kFffd + kFffd + kFffd + kFffd + "</p>", 4},
        ReadCase{"gbk_declared_utf8_in_meta", kMetaUtf8 + kGbk, kNoType, kWhole, kAsUtf8,
                 kMetaUtf8 + "<p>" + kFffd + kFffd + kFffd + kFffd + "</p>", 4},
        ReadCase{"header_before_meta", kMetaGb2312 + kUtf8, kTypeUtf8, kWhole, kAsUtf8,
                 kMetaGb2312 + kChinese, 0},
        ReadCase{"gbk_in_header", kGbk, kTypeGbk, kWhole, kAsGbk, kChinese, 0},
        ReadCase{"gbk_in_meta", kMetaGb2312 + kGbk, kNoType, kWhole, kAsGbk, kMetaGb2312 + kChinese, 0},
        ReadCase{"utf8_declared_gbk", kUtf8, kTypeGbk, kWhole, kAsGbk, kUtf8ReadAsGbk, 0},
        ReadCase{"gbk_euro_sign",
                 "<p>\x80"
                 "5</p>",
                 kTypeGbk, kWhole, kAsGbk,
                 "<p>\xE2\x82\xAC"
                 "5</p>",
                 0},
        ReadCase{"gbk_cut_by_a_broken_transfer", kGbkCut, kTypeGbk, kBroken, kAsGbk, "<p>\xE4\xB8\xAD", 0},
        ReadCase{"gbk_with_a_zero_byte", "<p>\xD6\xD0\0\xCE\xC4</p>"s, kTypeGbk, kWhole, kAsGbk,
                 "<p>\xE4\xB8\xAD" + kFffd + "\xE6\x96\x87</p>", 0},
        // An unknown label in the header is passed over for the <meta>.
        ReadCase{"unknown_header_label_then_meta", kMetaGb2312 + kUtf8, "text/html; charset=foo", kWhole,
                 kAsGbk, kMetaGb2312 + kUtf8ReadAsGbk, 0},
        // A <meta> naming UTF-16 means UTF-8.
        ReadCase{"utf16_meta_means_utf8", "<meta charset=utf-16>" + kUtf8, kNoType, kWhole, kAsUtf8,
                 "<meta charset=utf-16>" + kChinese, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, PageTextTable,
    ::testing::Values(ReadCase{"utf8_mark_before_a_gbk_declaration", "\xEF\xBB\xBF" + kMetaGb2312 + kUtf8,
                               kTypeGbk, kWhole, kAsUtf8, kMetaGb2312 + kChinese, 0},
                      ReadCase{"utf16_little_endian", "\xFF\xFE<\0p\0>\0\x2D\x4E\x87\x65"s, kNoType, kWhole,
                               PageEncoding::utf16le, "<p>\xE4\xB8\xAD\xE6\x96\x87", 0},
                      ReadCase{"utf16_big_endian_with_a_pair", "\xFE\xFF\0a\xD8\x3D\xDE\x00"s, kNoType,
                               kWhole, PageEncoding::utf16be, "a\xF0\x9F\x98\x80", 0},
                      ReadCase{"utf16_lone_surrogate_and_odd_byte", "\xFE\xFF\xD8\x3D\0a\0"s, kNoType, kWhole,
                               PageEncoding::utf16be, kFffd + "a" + kFffd, 3}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadPageText, AValidUtf8PageBecomesTheTextWithoutACopy) {
    std::string page = kUtf8 + std::string(4096, 'x');
    const char* storage = page.data();
    const PageText read = read_page_text(Bytes(std::move(page)), PageResponse{});
    EXPECT_EQ(read.text.data(), storage);
}

// What one reading of the whole of `page` gives, zero bytes as U+FFFD.
std::string read_whole(std::string_view page, PageEncoding encoding, bool cut, Replaced& replaced) {
    std::string text;
    replaced = encoding == PageEncoding::gb18030 ? append_gb18030_lossy(page, &text, cut)
                                                 : append_utf8_lossy(page, &text, cut);
    std::string shown;
    for (const char c : text) {
        shown += c == '\0' ? kFffd : std::string(1, c);
    }
    return shown;
}

// Wherever the pieces end, the text is what one reading of the whole gives:
// sequences of both encodings, broken ones among them, cut at every place
// by pieces of 1 to 9 bytes.
TEST(DecodeInPieces, GivesWhatOneReadingOfTheWholeGives) {
    std::vector<std::string> pages = {
        "\x81\x30\x81\x30<\x84\x31\xA4\x39>\x90\x30\x81\x30"s,  // four-byte sequences
        "\x81\x30\x81<\x81\x30<\x81<\x81\x30\x81\x30\x81"s,     // broken ones, ended by '<'
        "\xA3\xA0\x80\xFF\x81\x7F\x81\x40 \0\xD6\xD0="s,        // pairs, strays, a zero byte
        "\xE4\xB8<\xF0\x9F\x98>\xE4\xB8\xAD\xE6\x96\x87\xED\xA0\x80\xC0\xAF"s,
    };
    // And pages of bytes that matter to either decoder, in random order.
    const std::string alphabet = "\0\n <>=?:09@~\x7F\x80\x81\x84\x90\xA3\xA0\xD6\xE4\xB8\xED\xF0\xFE\xFF"s;
    std::mt19937 generator(20261213);
    for (int count = 0; count < 300; ++count) {
        std::string page(generator() % 40, ' ');
        for (char& c : page) {
            c = alphabet[generator() % alphabet.size()];
        }
        pages.push_back(page);
    }
    for (const std::string& page : pages) {
        for (const PageEncoding encoding : {PageEncoding::utf8, PageEncoding::gb18030}) {
            for (const bool cut : {false, true}) {
                Replaced whole_replaced;
                const std::string whole = read_whole(page, encoding, cut, whole_replaced);
                for (std::size_t piece_bytes = 1; piece_bytes <= 9; ++piece_bytes) {
                    Bytes bytes(page);
                    std::string text;
                    const Replaced replaced = decode_in_pieces(bytes, 0, encoding, cut, text, piece_bytes);
                    ASSERT_EQ(text, whole) << encoding_name(encoding) << " cut " << cut << " pieces of "
                                           << piece_bytes << " page " << ::testing::PrintToString(page);
                    ASSERT_EQ(replaced.sequences, whole_replaced.sequences);
                    ASSERT_EQ(replaced.bytes, whole_replaced.bytes);
                }
            }
        }
    }
}

// A GBK page of many pieces, one run of Chinese in it longer than a piece:
// each piece's memory given back once read, the text still comes out whole.
TEST(ReadPageText, AGbkPageOfManyPiecesReadsWhole) {
    constexpr int kChineseCharacters = 1'500'000;
    constexpr int kLessons = 150'000;
    std::string page = "<p>";
    std::string expected = "<p>";
    for (int count = 0; count < kChineseCharacters; ++count) {
        page += "\xD6\xD0";
        expected += "\xE4\xB8\xAD";
    }
    page += "</p>\n";
    expected += "</p>\n";
    for (int count = 0; count < kLessons; ++count) {
        page += "<li>\xB5\xDA\x31\xBF\xCE \xBA\xAF\xCA\xFD\xD3\xEB\xBC\xAB\xCF\xDE</li>\n";
        expected += "<li>第1课 函数与极限</li>\n";
    }
    const PageText read = read_page_text(Bytes(std::move(page)), PageResponse{kTypeGbk, kWhole});
    EXPECT_EQ(read.encoding, PageEncoding::gb18030);
    EXPECT_EQ(read.replaced.sequences, 0u);
    EXPECT_TRUE(read.text == expected) << "the text differs from the page's characters";
}

// Pages made of what a declaration is made of, the program's decision
// against the one the reference makes the long way; and, on the way in,
// every decision made on a prefix is the one the whole page gives.
TEST(DecidePageEncoding, ChoosesAsTheReferenceOnRandomPages) {
    const std::vector<std::string> tokens = {
        "<head>",
        "</head>",
        "<body>",
        "<html>",
        "<title>",
        "</title>",
        "<script>",
        "</script>",
        "<style>",
        "</style>",
        "<template>",
        "</template>",
        "<div>",
        "<!--",
        "-->",
        "-",
        "<!x>",
        "<?xml encoding=\"gbk\"?>",
        "<meta charset=gbk>",
        "<meta charset=\"big5\">",
        "<meta charset='utf-16'>",
        "<meta charset=foo>",
        "<meta http-equiv=content-type content=\"text/html; charset=gb2312\">",
        "<meta content='charset=sjis'",
        " http-equiv=Content-Type>",
        "<meta charset=\"&#103;bk\">",
        "<meta ",
        "charset=",
        "utf-8",
        "\"",
        "'",
        "=",
        ">",
        "<",
        "/",
        " ",
        "\n",
        "x",
        "&amp;",
        "\xEF\xBB\xBF",
        "\xFF\xFE",
        "<\0?\0x\0"s,
        "\0"s,
        "\xE4\xB8\xAD",
        "\xD6\xD0",
        "\xFF",
        "\x80",
        std::string(700, ' '),
        std::string(300, 'p'),
    };
    const std::vector<const char*> content_types = {"",
                                                    "text/html",
                                                    "text/html; charset=utf-8",
                                                    "text/html; charset=gbk",
                                                    "text/html; charset=foo",
                                                    "text/html; charset=big5",
                                                    "text/html; charset=\"utf-16\""};
    std::mt19937 random(20261214);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_type(0, content_types.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int declared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += tokens[pick(random)];
        }
        const PageResponse response{content_types[pick_type(random)], round % 3 != 0};
        const PageDecision program = decide_page_encoding(page, response);
        const PageDecision reference = choose_page_encoding(page, response);
        ASSERT_EQ(program.encoding, reference.encoding)
            << ::testing::PrintToString(page) << response.content_type;
        ASSERT_EQ(program.byte_order_mark, reference.byte_order_mark) << ::testing::PrintToString(page);
        ASSERT_EQ(program.unread_declaration, reference.unread_declaration) << ::testing::PrintToString(page);
        const PageDeclaration whole = declared_page_encoding(page, response, true);
        declared += whole.encoding || !whole.unread_declaration.empty() ? 1 : 0;
        for (std::size_t size = 0; size < page.size(); size += 1 + size / 4) {
            const PageDeclaration part =
                declared_page_encoding(std::string_view(page).substr(0, size), response, false);
            if (part.state == DeclarationState::decided) {
                ASSERT_EQ(part.encoding, whole.encoding) << size << " of " << ::testing::PrintToString(page);
                ASSERT_EQ(part.byte_order_mark, whole.byte_order_mark);
                ASSERT_EQ(part.unread_declaration, whole.unread_declaration);
            }
        }
    }
    // Declarations are not so rare that the guess decides almost every page.
    EXPECT_GT(declared, 1000);
}

// Read as the UTF-16 of "<?xml" at its start shows, without a mark.
TEST(ReadPageText, TakesUtf16FromAnXmlDeclarationInIt) {
    const PageText read = read_page_text(Bytes("<\0?\0x\0m\0l\0?\0>\0-\x4E"s), PageResponse{});
    EXPECT_EQ(read.encoding, PageEncoding::utf16le);
    EXPECT_EQ(read.text, "<?xml?>\xE4\xB8\xAD");
    EXPECT_EQ(read.unread_declaration, "");
}

TEST(EncodingName, IsWhatAMessageSays) {
    EXPECT_EQ(encoding_name(PageEncoding::utf8), "UTF-8");
    EXPECT_EQ(encoding_name(PageEncoding::gb18030), "GBK");
    EXPECT_EQ(encoding_name(PageEncoding::utf16be), "UTF-16BE");
}

}  // namespace
}  // namespace tavrin::test
