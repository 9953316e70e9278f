#include "resolve/download_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/refusing_port.h"

namespace tavrin {
namespace {

using namespace std::string_literals;
using test::http_response;
using test::LocalHttpServer;

const std::string kPrefix = "http://res.tavrin.com/resources/";

struct PageCase {
    std::string name;
    std::string response;  // what the lesson page's server answers
    std::string expected;
};

std::vector<PageCase> page_cases() {
    const std::string& p = kPrefix;
    return {
        {"prefix_and_quote", http_response(200, "<a href=\"" + p + "v/1.mp4\">x</a>"), p + "v/1.mp4"},
        {"prefix_without_quote", http_response(200, "<a href=" + p + "v/1.mp4>x</a>"), ""},
        {"quote_without_prefix", http_response(200, "<a href=\"http://other/x\">"), ""},
        {"neither", http_response(200, "plain text"), ""},
        {"empty_page", http_response(200, ""), ""},
        {"first_prefix_wins", http_response(200, "\"" + p + "first.mp4\" \"" + p + "second.mp4\""),
         p + "first.mp4"},
        {"single_quotes_run_on_to_the_next_double_quote",
         http_response(200, "<a href='" + p + "a.mp4'>\r\n<b class=\"x\">"), p + "a.mp4'>\r\n<b class="},
        {"utf8_page_is_searched_in_gb18030",
         http_response(200, ">\xE4\xB8\xAD" + p + "first.mp4\" \"" + p + "second.mp4\""), p + "first.mp4"},
        {"zero_byte_before_the_prefix", http_response(200, "x\0\""s + p + "a.mp4\""), ""},
        {"not_found_page_that_holds_an_address",
         http_response(404, "<p>gone</p><a href=\"" + p + "still.mp4\">"), p + "still.mp4"},
        {"utf8_address_comes_out_in_gb18030", http_response(200, "\"" + p + "\xE4\xB8\xAD.mp4\""),
         p + "\xD6\xD0.mp4"},
        {"gbk_address_as_it_stands", http_response(200, "\"" + p + "\xD6\xD0.mp4\""), p + "\xD6\xD0.mp4"},
    };
}

TEST(ResolveDownloadAddress, CutsTheFirstAddressOfEachServedPage) {
    LocalHttpServer server;
    const Site site{server.origin(), kPrefix};
    for (const PageCase& c : page_cases()) {
        server.set_response("/lesson/" + c.name, c.response);
        EXPECT_EQ(resolve_download_address(server.url("/lesson/" + c.name), site), c.expected) << c.name;
    }
}

TEST(ResolveDownloadAddress, FailedFetchGivesTheEmptyText) {
    LocalHttpServer server;
    const Site site{server.origin(), kPrefix};
    const test::RefusingPort refusing;
    const std::string refused_port_url = refusing.url("/lesson/1");
    for (const std::string& line : {refused_port_url, std::string(), std::string("   "), kPrefix + "x"}) {
        EXPECT_EQ(resolve_download_address(line, site), "") << line;
    }
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(ResolveDownloadAddress, UsesWhatArrivedOfABrokenUtf8Page) {
    LocalHttpServer server;
    const std::string body = "\"" + kPrefix + "\xE4\xB8\xAD.mp4\" <p>\xE6\x96\x87</p>";
    const std::string response = http_response(200, body);
    test::Route route;
    route.response = response;
    route.delivery = test::Delivery::cut;
    route.cut_after = response.size() - 5;  // inside the last character
    server.set_route("/lesson/cut", route);
    const Site site{server.origin(), kPrefix};
    EXPECT_EQ(resolve_download_address(server.url("/lesson/cut"), site), kPrefix + "\xD6\xD0.mp4");
}

TEST(ResolveDownloadAddress, TheLineGoesOutUnchanged) {
    LocalHttpServer server;
    server.set_response("/lesson/7?from=list", http_response(200, "\"" + kPrefix + "q.mp4\""));
    const Site site{server.origin(), kPrefix};
    EXPECT_EQ(resolve_download_address(server.url("/lesson/7?from=list"), site), kPrefix + "q.mp4");
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests().at(0).target, "/lesson/7?from=list");
}

struct FoundCase {
    const char* name;
    std::string page;
    PageResponse response;
    std::string expected;
};

void PrintTo(const FoundCase& c, std::ostream* os) {
    *os << c.name;
}

class FindDownloadAddress : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FindDownloadAddress, ReadsThePageLikeACoursePageBeforeTheCut) {
    const FoundCase& c = GetParam();
    EXPECT_EQ(find_download_address(c.page, c.response, kPrefix), c.expected);
}

// 第1课 and 课程 in UTF-8 and in GB18030; U+E832 is one of the private-use
// code points the system's converter lacks.
const std::string kLesson1Utf8 =
    "\xE7\xAC\xAC"
    "1\xE8\xAF\xBE";
const std::string kLesson1Gb =
    "\xB5\xDA"
    "1\xBF\xCE";
const std::string kCourseE832Utf8 = "\xE8\xAF\xBE\xE7\xA8\x8B\xEE\xA0\xB2";
const std::string kCourseE832Gb = "\xBF\xCE\xB3\xCC\x82\x35\x91\x31";
const std::string kFollowingLinks = "\">\xE4\xB8\x8B\xE8\xBD\xBD</a> <a class=\"nav\" href=\"/about\">";
constexpr PageResponse kWhole{};
constexpr PageResponse kBroken{"", false};

INSTANTIATE_TEST_SUITE_P(
    Pages, FindDownloadAddress,
    ::testing::Values(
        // On the raw bytes the last byte of 课 paired with the closing quote.
        FoundCase{"utf8_character_before_the_quote", "<a href=\"" + kPrefix + kLesson1Utf8 + kFollowingLinks,
                  kWhole, kPrefix + kLesson1Gb},
        FoundCase{"gbk_character_before_the_quote",
                  "<a href=\"" + kPrefix + kLesson1Gb + "\">\xCF\xC2\xD4\xD8</a> <a href=\"/about\">", kWhole,
                  kPrefix + kLesson1Gb},
        FoundCase{"private_use_code_point", "\"" + kPrefix + kCourseE832Utf8 + ".mp4\"", kWhole,
                  kPrefix + kCourseE832Gb + ".mp4"},
        FoundCase{"utf8_cut_by_a_broken_transfer", "\"" + kPrefix + "\xE4\xB8\xAD.mp4\" <p>\xE6\x96", kBroken,
                  kPrefix + "\xD6\xD0.mp4"},
        // Neither UTF-8 nor GB18030: the raw bytes, walked as before, where
        // E4 B8 and AD "h" hide the first prefix.
        FoundCase{"neither_is_cut_from_raw_bytes",
                  ">\xE4\xB8\xAD" + kPrefix + "hidden.mp4\" \"" + kPrefix + "seen.mp4\"\xFF", kWhole,
                  kPrefix + "seen.mp4"},
        FoundCase{"utf8_ending_inside_a_character_is_neither",
                  "\"" + kPrefix + "\xE4\xB8\xAD.mp4\" <p>\xE6\x96", kWhole, kPrefix + "\xE4\xB8\xAD.mp4"},
        FoundCase{"declared_utf8_and_not", "\"" + kPrefix + "\xD6\xD0.mp4\"\xFF",
                  PageResponse{"text/html; charset=utf-8"}, kPrefix + "\xD6\xD0.mp4"},
        FoundCase{"zero_byte_before_the_prefix", std::string("x\0\"", 3) + kPrefix + "\xE4\xB8\xAD\"", kWhole,
                  ""},
        FoundCase{"zero_byte_after_the_address",
                  "\"" + kPrefix + "\xE4\xB8\xAD\"" + std::string(1, '\0') + "\xE4\xB8\xAD", kWhole,
                  kPrefix + "\xD6\xD0"},
        // The quote after 81 30 is no part of a character cut off by the break.
        FoundCase{"quote_after_a_lead_and_digit_of_a_broken_page", "\xD6\xD0" + kPrefix + "x\x81\x30\"",
                  kBroken, kPrefix + "x\x81\x30"},
        FoundCase{"no_prefix", "<a href=\"/x\">\xE4\xB8\xAD</a>", kWhole, ""},
        FoundCase{"empty_page", "", kWhole, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ResultEntry, IsTheAddressAndABlankLine) {
    EXPECT_EQ(result_entry(kPrefix + "\xD6\xD0"), kPrefix + "\xD6\xD0\r\n\r\n");
    EXPECT_EQ(result_entry(""), "\r\n\r\n");
}

}  // namespace
}  // namespace tavrin
