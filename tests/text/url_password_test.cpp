// URLs shown without their password.

#include "text/url_password.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

struct MaskCase {
    const char* name;
    std::string url;
    std::string shown;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlWithoutPassword : public ::testing::TestWithParam<MaskCase> {};

TEST_P(UrlWithoutPassword, HidesThePasswordAndKeepsTheRest) {
    EXPECT_EQ(url_without_password(GetParam().url), GetParam().shown);
    // Shown twice, it stays as it was shown once.
    EXPECT_EQ(url_without_password(GetParam().shown), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlWithoutPassword,
    ::testing::Values(
        MaskCase{"UserAndPassword", "http://alice:s3cret@host/lesson/1", "http://alice:***@host/lesson/1"},
        MaskCase{"WithPort", "https://alice:s3cret@host:8080/a?b#c", "https://alice:***@host:8080/a?b#c"},
        MaskCase{"NoPath", "http://alice:s3cret@host", "http://alice:***@host"},
        MaskCase{"EmptyUser", "http://:s3cret@host/", "http://:***@host/"},
        MaskCase{"AtSignInThePassword", "http://alice:p@ss@host/", "http://alice:***@host/"},
        MaskCase{"ColonInThePassword", "http://alice:a:b@host/", "http://alice:***@host/"},
        MaskCase{"ChinesePassword", "http://用户:密码@host/课程", "http://用户:***@host/课程"},
        MaskCase{"SchemeInCapitals", "HTTP://alice:pw@host/", "HTTP://alice:***@host/"},
        MaskCase{"OneSlashAfterTheScheme", "http:/alice:pw@host/", "http:/alice:***@host/"},
        MaskCase{"BackslashesAfterTheScheme", "http:\\\\alice:pw@host\\x", "http:\\\\alice:***@host\\x"},
        MaskCase{"NoScheme", "alice:pw@host/lesson/1", "alice:***@host/lesson/1"},
        MaskCase{"NoSchemeWithPort", "alice:pw@host:80/", "alice:***@host:80/"},
        MaskCase{"OtherScheme", "ftp://alice:pw@host/f", "ftp://alice:***@host/f"},
        // Nothing to hide.
        MaskCase{"UserAlone", "http://alice@host/", "http://alice@host/"},
        MaskCase{"EmptyPassword", "http://alice:@host/", "http://alice:@host/"},
        MaskCase{"NoUserInformation", "http://host:8080/a", "http://host:8080/a"},
        MaskCase{"AtSignInThePath", "http://host/a:b@c", "http://host/a:b@c"},
        MaskCase{"AtSignInTheQuery", "http://host?x=a:b@c", "http://host?x=a:b@c"},
        MaskCase{"AtSignInTheFragment", "http://host#a:b@c", "http://host#a:b@c"},
        MaskCase{"NoSchemeNoUser", "www.tavrin.com/lesson/1", "www.tavrin.com/lesson/1"},
        MaskCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<MaskCase>& case_info) { return std::string(case_info.param.name); });

TEST(TextWithoutUrlPasswords, HidesThePasswordOfEveryUrlInAText) {
    EXPECT_EQ(text_without_url_passwords("line 2: http://alice:s3cret@host/1: connection refused"),
              "line 2: http://alice:***@host/1: connection refused");
    EXPECT_EQ(text_without_url_passwords("from 'https://a:b@x' to \"http://c:d@y/z\" and ftp://e:f@z"),
              "from 'https://a:***@x' to \"http://c:***@y/z\" and ftp://e:***@z");
    EXPECT_EQ(text_without_url_passwords("(http://a:b@x)?q=http://c:d@y"),
              "(http://a:***@x)?q=http://c:***@y");
}

TEST(TextWithoutUrlPasswords, LeavesOtherTextAsItIs) {
    for (const std::string text : {"", "no URL: a:b@c", "://a:b@c", "http://host/a:b@c", "mail alice:pw@host",
                                   "http://a@b c:d@e", "课程 http://www.tavrin.com/lesson/1 课程"}) {
        EXPECT_EQ(text_without_url_passwords(text), text);
    }
}

}  // namespace
}  // namespace tavrin::test
