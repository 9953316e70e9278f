// aria2's secret in the texts the program shows: what an endpoint quotes
// back has its token masked, however the quote is written.

#include "handoff/aria2_token.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tavrin::test {
namespace {

struct TokenCase {
    const char* name;
    std::string secret;
    std::string text;
    std::string shown;
};

void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class Aria2Token : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Aria2Token, IsMaskedWhereverItIsQuoted) {
    EXPECT_EQ(text_without_aria2_token(GetParam().text, GetParam().secret), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Aria2Token,
    ::testing::Values(
        TokenCase{"QuotedRequest", "s3cret",
                  R"(bad request {"method":"aria2.getVersion","params":["token:s3cret"]})",
                  R"(bad request {"method":"aria2.getVersion","params":["token:***"]})"},
        TokenCase{"TheSecretAlone", "s3cret", "the secret s3cret is not s3cret2",
                  "the secret *** is not ***2"},
        // Cut short by the endpoint: the part that arrived is still hidden.
        TokenCase{"CutShort", "s3cret-and-more", R"(request was ["token:s3cret-an)",
                  R"(request was ["token:***)"},
        // Another secret than ours (or none given) is hidden all the same.
        TokenCase{"SomeOtherToken", "s3cret", "params: ['token:0ther', 1]", "params: ['token:***', 1]"},
        TokenCase{"WithoutOurSecret", "", R"("params":["token:xyz"],"id":1)",
                  R"("params":["token:***"],"id":1)"},
        TokenCase{"ATokenAtTheEnd", "", "token:abc", "token:***"},
        TokenCase{"EveryToken", "", "token:a token:b", "token:*** token:***"},
        // As JSON writes it: quotes and backslashes escaped.
        TokenCase{"EscapedInJson", R"(a"b\c)", R"(["token:a\"b\\c"])", R"(["token:***"])"},
        TokenCase{"EscapedSecretAlone", R"(a"b\c)", R"(secret a\"b\\c wrong)", "secret *** wrong"},
        TokenCase{"QuotedTwice", "s3cret", R"(\"params\":[\"token:s3cret\"])",
                  R"(\"params\":[\"token:***\"])"},
        TokenCase{"NonAsciiSecret", "密钥", R"(["token:密钥"] 密钥)", R"(["token:***"] ***)"},
        TokenCase{"ALineBreakEndsIt", "", "token:abc\nnext line", "token:***\nnext line"},
        // Nothing to hide.
        TokenCase{"AnEmptyToken", "", R"(["token:"])", R"(["token:"])"},
        TokenCase{"NoToken", "s3cret", "No URI to download.", "No URI to download."},
        TokenCase{"Empty", "s3cret", "", ""}),
    [](const ::testing::TestParamInfo<TokenCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
