#include "text/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

// 中文 in each encoding, and the UTF-8 form cut inside its last character so
// that what is left happens to read as GBK (E4 B8, AD E6).
const std::string kUtf8 = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";
const std::string kGbk = "<p>\xD6\xD0\xCE\xC4</p>";
const std::string kUtf8Cut = "<p>\xE4\xB8\xAD\xE6";
const std::string kGbkCut = "<p>\xD6\xD0\xCE";
const std::string kNeither = "<p>\xD6\xD0\xFF</p>";

constexpr const char* kNoType = "";
constexpr const char* kTypeUtf8 = "text/html; charset=utf-8";
constexpr const char* kTypeGbk = "text/html; charset=GBK";
constexpr const char* kTypeLatin1 = "text/html; charset=iso-8859-1";
const std::string kMetaUtf8 = "<meta charset=\"utf-8\">";
const std::string kMetaGb2312 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";

struct DecisionCase {
    const char* name;
    std::string page;
    const char* content_type;
    bool arrived_whole;
    PageCharset charset;
    std::size_t cut;  // bytes left out at the end
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << c.name;
}

class PageCharsetTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PageCharsetTable, DecidesHowThePageIsRead) {
    const DecisionCase& c = GetParam();
    const PageCharsetDecision decision =
        decide_page_charset(c.page, PageResponse{c.content_type, c.arrived_whole});
    EXPECT_EQ(decision.charset, c.charset);
    const std::size_t expected_length = c.charset == PageCharset::neither ? 0 : c.page.size() - c.cut;
    EXPECT_EQ(decision.length, expected_length);
}

constexpr bool kWhole = true;
constexpr bool kBroken = false;
constexpr PageCharset kAsUtf8 = PageCharset::utf8;
constexpr PageCharset kAsGb = PageCharset::gb18030;
constexpr PageCharset kNot = PageCharset::neither;

INSTANTIATE_TEST_SUITE_P(
    Undeclared, PageCharsetTable,
    ::testing::Values(DecisionCase{"valid_utf8", kUtf8, kNoType, kWhole, kAsUtf8, 0},
                      DecisionCase{"empty", "", kNoType, kWhole, kAsUtf8, 0},
                      DecisionCase{"gbk", kGbk, kNoType, kWhole, kAsGb, 0},
                      DecisionCase{"utf8_cut_by_a_broken_transfer", kUtf8Cut, kNoType, kBroken, kAsUtf8, 1},
                      DecisionCase{"utf8_ending_inside_a_character", kUtf8Cut, kNoType, kWhole, kNot, 0},
                      DecisionCase{"gbk_cut_by_a_broken_transfer", kGbkCut, kNoType, kBroken, kAsGb, 1},
                      DecisionCase{"gbk_ending_inside_a_character", kGbkCut, kNoType, kWhole, kNot, 0},
                      DecisionCase{"neither", kNeither, kNoType, kWhole, kNot, 0},
                      DecisionCase{"fault_before_a_cut_end", "a\xFF\xE4", kNoType, kBroken, kNot, 0},
                      // 81 30 22 starts no character: not a cut, whatever the
                      // system's converter says of a tail this short.
                      DecisionCase{"gbk_ending_in_no_character", "<p>\xD6\xD0\x81\x30\"", kNoType, kBroken,
                                   kNot, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DeclaredUtf8, PageCharsetTable,
    ::testing::Values(DecisionCase{"valid_utf8", kUtf8, kTypeUtf8, kWhole, kAsUtf8, 0},
                      DecisionCase{"gbk_in_header", kGbk, kTypeUtf8, kWhole, kNot, 0},
                      DecisionCase{"gbk_in_meta", kMetaUtf8 + kGbk, kNoType, kWhole, kNot, 0},
                      DecisionCase{"utf8_cut_by_a_broken_transfer", kMetaUtf8 + kUtf8Cut, kNoType, kBroken,
                                   kAsUtf8, 1},
                      DecisionCase{"utf8_ending_inside_a_character", kUtf8Cut, kTypeUtf8, kWhole, kNot, 0},
                      DecisionCase{"header_before_meta", kMetaGb2312 + kGbk, kTypeUtf8, kWhole, kNot, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DeclaredGbk, PageCharsetTable,
    ::testing::Values(DecisionCase{"valid_utf8_stays_utf8", kUtf8, kTypeGbk, kWhole, kAsUtf8, 0},
                      DecisionCase{"gbk_in_header", kGbk, kTypeGbk, kWhole, kAsGb, 0},
                      DecisionCase{"gbk_in_meta", kMetaGb2312 + kGbk, kNoType, kWhole, kAsGb, 0},
                      DecisionCase{"header_before_meta", kMetaUtf8 + kGbk, kTypeGbk, kWhole, kAsGb, 0},
                      DecisionCase{"gbk_that_ends_like_cut_utf8", kUtf8Cut, kTypeGbk, kWhole, kAsGb, 0},
                      DecisionCase{"gbk_cut_by_a_broken_transfer", kGbkCut, kTypeGbk, kBroken, kAsGb, 1},
                      DecisionCase{"gbk_ending_inside_a_character", kGbkCut, kTypeGbk, kWhole, kNot, 0},
                      DecisionCase{"neither", kNeither, kTypeGbk, kWhole, kNot, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

INSTANTIATE_TEST_SUITE_P(DeclaredOther, PageCharsetTable,
                         ::testing::Values(DecisionCase{"valid_utf8", kUtf8, kTypeLatin1, kWhole, kAsUtf8, 0},
                                           DecisionCase{"gbk_is_not_guessed", kGbk, kTypeLatin1, kWhole, kNot,
                                                        0}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(DecodePage, TakesUtf8AsItStandsDecodesGb18030AndReadsNothingOfNeither) {
    const auto decoded = [](const std::string& page, PageCharsetDecision decision) {
        return decode_page(Bytes(page), decision).text;
    };
    EXPECT_EQ(decoded(kUtf8, {PageCharset::utf8, kUtf8.size()}), kUtf8);
    EXPECT_EQ(decoded(kUtf8Cut, {PageCharset::utf8, kUtf8Cut.size() - 1}), "<p>\xE4\xB8\xAD");
    EXPECT_EQ(decoded(kGbk, {PageCharset::gb18030, kGbk.size()}), kUtf8);
    EXPECT_EQ(decoded(kGbkCut, {PageCharset::gb18030, kGbkCut.size() - 1}), "<p>\xE4\xB8\xAD");
    EXPECT_EQ(decoded(kNeither, {PageCharset::neither, 0}), "");
}

}  // namespace
}  // namespace tavrin::test
