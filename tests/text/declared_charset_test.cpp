#include "text/declared_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

TEST(CharsetOfName, KnowsTheNamesBrowsersKnow) {
    const struct {
        const char* name;
        DeclaredCharset expected;
    } cases[] = {
        {"utf-8", DeclaredCharset::utf8},   {"UTF8", DeclaredCharset::utf8},
        {" Utf-8 ", DeclaredCharset::utf8}, {"gbk", DeclaredCharset::gbk},
        {"GB2312", DeclaredCharset::gbk},   {"gb18030", DeclaredCharset::gbk},
        {"x-gbk", DeclaredCharset::gbk},    {"iso-8859-1", DeclaredCharset::other},
        {"big5", DeclaredCharset::other},   {"utf-16", DeclaredCharset::other},
        {"", DeclaredCharset::none},        {"  ", DeclaredCharset::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(charset_of_name(c.name), c.expected) << c.name;
    }
}

TEST(ContentTypeCharset, ReadsTheParameter) {
    const struct {
        const char* content_type;
        const char* expected;
    } cases[] = {
        {"text/html; charset=GBK", "GBK"},
        {"text/html;charset=utf-8", "utf-8"},
        {"text/html; Charset=\"gb2312\"", "gb2312"},
        {"text/html; q=1; charset = gbk ", "gbk"},
        {"text/html", ""},
        {"text/html; charsetx=gbk", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content_type_charset(c.content_type), c.expected) << c.content_type;
    }
}

TEST(MetaCharset, ReadsBothFormsNearTheTop) {
    const std::string padding(1000, ' ');
    const struct {
        const char* name;
        std::string page;
        const char* expected;
    } cases[] = {
        {"charset_attribute", "<html><head><meta charset=\"gbk\"></head>", "gbk"},
        {"unquoted", "<META CHARSET=gb2312>", "gb2312"},
        {"self_closing", "<meta charset='utf-8'/>", "utf-8"},
        {"http_equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gb2312"},
        {"http_equiv_after_content", "<meta content=\"text/html;charset=GBK\" http-equiv=content-type>",
         "GBK"},
        {"content_without_http_equiv", "<meta name=\"x\" content=\"text/html; charset=gbk\">", ""},
        {"first_declaring_tag_counts",
         "<meta name=\"viewport\" content=\"width=device-width\"><meta charset=\"gbk\"><meta "
         "charset=\"utf-8\">",
         "gbk"},
        {"inside_a_comment", "<!-- <meta charset=\"gbk\"> --><meta charset=\"utf-8\">", "utf-8"},
        {"not_a_meta_tag", "<metadata charset=\"gbk\">", ""},
        {"within_1024_bytes", padding + "<meta charset=gbk>", "gbk"},
        {"beyond_1024_bytes", padding + padding + "<meta charset=gbk>", ""},
        {"cut_by_the_window", std::string(1010, ' ') + "<meta charset=\"gbk\">", ""},
        {"none", "<html><head><title>x</title></head>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meta_charset(c.page), c.expected) << c.name;
    }
}

TEST(DeclaredCharset, TheResponseHeaderComesBeforeThePage) {
    EXPECT_EQ(declared_charset("<meta charset=gbk>", "text/html; charset=utf-8"), DeclaredCharset::utf8);
    EXPECT_EQ(declared_charset("<meta charset=utf-8>", "text/html; charset=gbk"), DeclaredCharset::gbk);
    EXPECT_EQ(declared_charset("<meta charset=gbk>", "text/html"), DeclaredCharset::gbk);
    EXPECT_EQ(declared_charset("<p>", "text/html; charset=latin1"), DeclaredCharset::other);
    EXPECT_EQ(declared_charset("<p>", ""), DeclaredCharset::none);
}

}  // namespace
}  // namespace tavrin::test
