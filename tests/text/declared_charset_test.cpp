/*
 * Tests how a page's declared encoding is found: labels mapped to Encoding Standard encodings, the
 * charset parameter of a Content-Type, the HTML prescan of a page's first bytes with its
 * XML-declaration and UTF-16 fallbacks, the scan of the head up to kDeclarationWindow bytes, and
 * declared_encoding, which puts a known header before the page. Each Declaration holds a state, an
 * optional encoding and whether the header decided. With false as the last argument, as for bytes
 * still arriving, the functions may answer need_more_bytes, and the prefix test holds every such
 * early answer to the whole page's.
 */
#include "text/declared_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/encoding_labels.h"
#include "text/html_prescan.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// The encoding's name, or "" for none.
std::string name_of(const std::optional<LabelledEncoding>& encoding) {
    return encoding ? std::string(encoding->name) : "";
}

// Labels match in any case, with surrounding whitespace such as tab and form feed trimmed, but
// only whole and as written: "utf_8", "gb-2312", a known label with a byte added, and empty or
// all-space labels are unknown.
TEST(EncodingOfLabel, KnowsEveryLabelOfTheEncodingStandard) {
    const struct {
        const char* label;
        const char* encoding;  // "" for an unknown label
    } cases[] = {
        {"utf-8", "utf-8"},
        {"UTF8", "utf-8"},
        {" Utf-8 ", "utf-8"},
        {"\tutf-8\f", "utf-8"},
        {"unicode-1-1-utf-8", "utf-8"},
        {"unicode11utf8", "utf-8"},
        {"unicode20utf8", "utf-8"},
        {"x-unicode20utf8", "utf-8"},
        {"gbk", "gbk"},
        {"GB2312", "gbk"},
        {"x-gbk", "gbk"},
        {"gb_2312-80", "gbk"},
        {"chinese", "gbk"},
        {"csgb2312", "gbk"},
        {"csiso58gb231280", "gbk"},
        {"iso-ir-58", "gbk"},
        {"gb18030", "gb18030"},
        {"iso-8859-1", "windows-1252"},
        {"latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"ascii", "windows-1252"},
        {"ansi_x3.4-1968", "windows-1252"},
        {"big5", "big5"},
        {"big5-hkscs", "big5"},
        {"sjis", "shift_jis"},
        {"ms932", "shift_jis"},
        {"ks_c_5601-1987", "euc-kr"},
        {"euc-jp", "euc-jp"},
        {"iso-8859-8-i", "iso-8859-8-i"},
        {"koi8-ru", "koi8-u"},
        {"x-mac-ukrainian", "x-mac-cyrillic"},
        {"hz-gb-2312", "replacement"},
        {"iso-2022-kr", "replacement"},
        {"utf-16", "utf-16le"},
        {"unicodefffe", "utf-16be"},
        {"x-user-defined", "x-user-defined"},
        {"cseucpkdfmtjapanese", "euc-jp"},
        // Unknown: not labels of the standard, or not as written.
        {"foo", ""},
        {"utf-7", ""},
        {"utf_8", ""},
        {"gb-2312", ""},
        {"iso-8859-11 x", ""},
        {"", ""},
        {"  ", ""},
        {"cseucpkdfmtjapanesex", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_of(encoding_of_label(c.label)), c.encoding) << c.label;
    }
}

// A label that leads to replacement is shown by its own name, "HZ-GB-2312" as "hz-gb-2312" rather
// than "replacement"; the others here show their encoding's name, so "Latin1" shows as
// "windows-1252".
TEST(EncodingOfLabel, NamesTheRefusedEncodingsByTheirLabel) {
    EXPECT_EQ(shown_encoding_name(*encoding_of_label("HZ-GB-2312")), "hz-gb-2312");
    EXPECT_EQ(shown_encoding_name(*encoding_of_label("Latin1")), "windows-1252");
    EXPECT_EQ(shown_encoding_name(*encoding_of_label("Shift_JIS")), "shift_jis");
}

// The value comes back as written, not mapped ("GBK" stays "GBK"): the name matches in any case,
// quotes and surrounding spaces are dropped, and a name that only begins with charset, or no
// parameter, gives "".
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

// One page and the encoding expected of it; name tags each failure message.
struct PageCase {
    const char* name;
    std::string page;
    const char* expected;  // the encoding's name; "" for none
};

// The prescan of a page's first bytes, as the HTML standard gives it.
TEST(PrescanMetaEncoding, StepsOverCommentsTagsAndAttributesToTheFirstMeta) {
    // The first tag declaring a known encoding decides; metas hidden in comments, attribute values
    // or bogus comments, a content charset without http-equiv, and unknown labels are passed over.
    // UTF-16 labels read as utf-8 and x-user-defined as windows-1252, and bytes ending inside a
    // tag or comment give nothing.
    const std::vector<PageCase> cases = {
        {"charset_attribute", "<html><head><meta charset=\"gbk\"></head>", "gbk"},
        {"unquoted", "<META CHARSET=gb2312>", "gbk"},
        {"self_closing", "<meta charset='utf-8'/>", "utf-8"},
        {"slash_before_the_attribute", "<meta/charset=gbk>", "gbk"},
        {"http_equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gbk"},
        {"http_equiv_after_content", "<meta content=\"text/html;charset=GBK\" http-equiv=content-type>",
         "gbk"},
        {"content_without_http_equiv", "<meta name=\"x\" content=\"text/html; charset=gbk\">", ""},
        {"first_declaring_tag_counts",
         "<meta name=\"viewport\" content=\"width=device-width\"><meta charset=\"gbk\"><meta "
         "charset=\"utf-8\">",
         "gbk"},
        {"inside_a_comment", "<!-- <meta charset=\"gbk\"> --><meta charset=\"utf-8\">", "utf-8"},
        {"a_comment_that_closes_at_once", "<!--><meta charset=gbk>", "gbk"},
        {"inside_an_attribute_value", "<a title='<meta charset=gbk>'><meta charset=big5>", "big5"},
        {"inside_a_bogus_comment", "<!x <meta charset=gbk> ><meta charset=big5>", "big5"},
        {"not_a_meta_tag", "<metadata charset=\"gbk\">", ""},
        {"an_unknown_label_is_passed_over", "<meta charset=\"foo\"><meta charset=\"gbk\">", "gbk"},
        {"a_repeated_attribute_counts_once", "<meta charset=gbk charset=big5>", "gbk"},
        {"charset_wins_over_an_earlier_content",
         "<meta http-equiv=content-type content=\"charset=big5\" charset=gbk>", "gbk"},
        {"utf16_means_utf8", "<meta charset=\"utf-16le\">", "utf-8"},
        {"utf16be_means_utf8", "<meta http-equiv=Content-Type content=\"charset=UTF-16BE\">", "utf-8"},
        {"x_user_defined_means_windows_1252", "<meta charset=x-user-defined>", "windows-1252"},
        {"content_charset_in_quotes", "<meta http-equiv=content-type content=\"charset = 'big5' ; x\">",
         "big5"},
        {"content_charset_with_an_unmatched_quote", "<meta http-equiv=content-type content='charset=\"gbk'>",
         ""},
        {"runs_out_inside_the_tag", "<meta charset=\"gbk", ""},
        {"runs_out_inside_a_comment", "<!-- <p> <meta charset=gbk>", ""},
        {"after_an_xml_declaration", "<?xml version=\"1.0\" encoding=\"gbk\"?><meta charset=big5>", "big5"},
        {"none", "<html><head><title>x</title></head>", ""},
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(name_of(prescan_meta_encoding(c.page)), c.expected) << c.name;
    }
    // Without a <meta>, an XML declaration at the very start; UTF-16 first.
    EXPECT_EQ(name_of(prescan_encoding("<?xml version=\"1.0\" encoding=\"gbk\"?><p>")), "gbk");
    // With both present the <meta> wins, although the XML declaration comes first.
    EXPECT_EQ(name_of(prescan_encoding("<?xml version=\"1.0\" encoding=\"gbk\"?><meta charset=big5>")),
              "big5");
    // A UTF-16 label in an XML declaration also reads as utf-8, and a label with a space inside it
    // is unknown.
    EXPECT_EQ(name_of(prescan_encoding("<?xml version='1.0' encoding='utf-16'?>")), "utf-8");
    EXPECT_EQ(name_of(prescan_encoding("<?xml encoding=\"g bk\"?>")), "");
    // A '<' followed by a zero byte is the little-endian form of "<?xml", and a zero before it is
    // the big-endian form; these give UTF-16 itself, not utf-8.
    EXPECT_EQ(name_of(prescan_encoding("<\0?\0x\0m\0l\0"s)), "utf-16le");
    EXPECT_EQ(name_of(prescan_encoding("\0<\0?\0x\0m\0l"s)), "utf-16be");
}

// A <meta> as a browser finds it while it reads the head: anywhere in the
// head within the first 64 KiB, never after it.
TEST(HeadMetaEncoding, FindsAMetaAnywhereInTheHeadWithinTheWindow) {
    // Each piece runs past 3000 bytes, pushing the <meta> after it beyond the prescan's first 1024
    // bytes, so only the head scan can reach it.
    const std::string comment = "<!-- " + std::string(3000, 'c') + " -->";
    const std::string title = "<title>" + std::string(3000, 't') + "</title>";
    const std::string style = "<style>p { color: red; }" + std::string(3000, ' ') + "</style>";
    // The script holds "<", ">" and a quoted "<div>", which the scan must read as script text,
    // neither ending the head nor opening a tag.
    const std::string script =
        "<script>if (a<b && c>d) { s = \"<div>\"; }" + std::string(3000, ' ') + "</script>";
    const std::string meta = "<meta charset=\"gbk\">";
    const std::string head = "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n";
    // Text, </head>, <body> or <div> ends the head, a <template> does not, and character
    // references are resolved before the label is looked up. The <meta> in cut_by_the_window
    // starts 5 bytes before the window ends and is lost; in ending_at_the_window its last byte
    // falls at head.size() + (kDeclarationWindow - head.size() - meta.size()) + meta.size() =
    // kDeclarationWindow, and it is found.
    const std::vector<PageCase> cases = {
        {"early", head + meta, "gbk"},
        {"after_a_long_comment", head + comment + meta, "gbk"},
        {"after_a_long_title", head + title + meta, "gbk"},
        {"after_a_long_style", head + style + meta, "gbk"},
        {"after_a_long_script", head + script + meta, "gbk"},
        {"after_links", head + std::string(100, ' ') + "<link rel=stylesheet href=a.css>" + title + meta,
         "gbk"},
        {"inside_a_template", head + "<template><div>" + title + "</div></template>" + meta, "gbk"},
        {"http_equiv", head + title + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">",
         "gbk"},
        {"references_in_its_attribute", head + title + "<meta charset=\"&#103;b&#x6B;\">", "gbk"},
        {"unknown_charset_then_content",
         head + title + "<meta charset=foo http-equiv=content-type content=\"charset=gbk\">", "gbk"},
        {"utf16_means_utf8", head + title + "<meta charset=utf-16>", "utf-8"},
        {"after_the_head", head + title + "</head>" + meta, ""},
        {"in_the_body", head + title + "<body>" + meta, ""},
        {"after_a_div", head + title + "<div>" + meta, ""},
        {"after_text", head + title + "hello" + meta, ""},
        {"inside_a_script", head + title + "<script>document.write('" + meta + "')</script>", ""},
        {"inside_a_comment", head + title + "<!-- " + meta + " -->", ""},
        {"beyond_the_window", head + std::string(kDeclarationWindow, ' ') + meta, ""},
        {"cut_by_the_window", head + std::string(kDeclarationWindow - head.size() - 5, ' ') + meta, ""},
        {"ending_at_the_window",
         head + std::string(kDeclarationWindow - head.size() - meta.size(), ' ') + meta, "gbk"},
    };
    for (const PageCase& c : cases) {
        // On the whole page the head scan always decides, also when it finds nothing.
        const Declaration found = head_meta_encoding(c.page, true);
        EXPECT_EQ(found.state, DeclarationState::decided) << c.name;
        EXPECT_EQ(name_of(found.encoding), c.expected) << c.name;
    }
}

// A header with a known label decides over the page, latin1 giving windows-1252; an unknown or
// empty one falls through to the page. With no tags before it, a <meta> 4000 bytes in is still
// found, as is one beginning inside the first 1024 bytes and ending after them.
TEST(DeclaredEncoding, TakesTheHeaderThenThePageAsABrowser) {
    const std::string padding(2000, ' ');
    const struct {
        const char* name;
        std::string page;
        const char* content_type;
        const char* expected;
    } cases[] = {
        {"header_before_meta", "<meta charset=gbk>", "text/html; charset=utf-8", "utf-8"},
        {"header_gbk", "<meta charset=utf-8>", "text/html; charset=gbk", "gbk"},
        {"header_not_read_still_decides", "<meta charset=gbk>", "text/html; charset=latin1", "windows-1252"},
        {"unknown_header_label_is_ignored", "<meta charset=gbk>", "text/html; charset=foo", "gbk"},
        {"empty_header_charset_is_ignored", "<meta charset=gbk>", "text/html; charset=", "gbk"},
        {"no_header_charset", "<meta charset=gbk>", "text/html", "gbk"},
        {"nothing", "<p>", "", ""},
        {"meta_within_the_first_1024_bytes", std::string(1000, ' ') + "<meta charset=gbk>", "", "gbk"},
        {"meta_far_into_the_head", "<head>" + padding + "<meta charset=gbk>", "", "gbk"},
        {"meta_far_into_a_page_without_tags", padding + padding + "<meta charset=gbk>", "", "gbk"},
        {"meta_straddling_the_first_1024_bytes", std::string(1010, ' ') + "<meta charset=\"gbk\">", "",
         "gbk"},
        // In the first 1,024 bytes the prescan takes a <meta> wherever it
        // stands, as browsers do; beyond them only the head counts.
        {"body_meta_in_the_first_1024_bytes", "<body><meta charset=gbk>", "", "gbk"},
        {"body_meta_beyond_1024_bytes", "<body>" + padding + "<meta charset=gbk>", "", ""},
        // The head's own <meta> wins over one the prescan took from a script.
        {"head_meta_over_a_script_text",
         "<head><script>document.write('<meta charset=big5>')</script><meta charset=gbk>", "", "gbk"},
        {"xml_declaration_without_meta", "<?xml version=\"1.0\" encoding=\"gbk\"?><html>", "", "gbk"},
        {"utf16_xml_start", "<\0?\0x\0m\0l\0"s, "", "utf-16le"},
    };
    for (const auto& c : cases) {
        const Declaration declared = declared_encoding(c.page, c.content_type, true);
        EXPECT_EQ(declared.state, DeclarationState::decided) << c.name;
        EXPECT_EQ(name_of(declared.encoding), c.expected) << c.name;
    }
    // by_content_type is true when the header decided and false when a <meta> did.
    EXPECT_TRUE(declared_encoding("", "text/html; charset=gbk", true).by_content_type);
    EXPECT_FALSE(declared_encoding("<meta charset=gbk>", "", true).by_content_type);
}

// Decided on the bytes that have arrived: a decision made early is the one
// the whole page gives, and with the window's bytes, or all of a page, it
// always decides.
TEST(DeclaredEncoding, DecidesOnAPrefixOnlyWhatTheWholePageDecides) {
    // The title carries each later <meta> beyond the first 1024 bytes, and two pages run past
    // kDeclarationWindow, so early decisions are tried in both the prescan's range and the head
    // scan's.
    const std::string title = "<title>" + std::string(1500, 't') + "</title>";
    const std::vector<std::string> pages = {
        "<html><head><meta charset=gbk>" + title,
        "<html><head>" + title + "<meta charset=gbk></head>",
        "<html><head>" + title + "</head><body><meta charset=gbk>",
        "<body><meta charset=gbk>" + title,
        "<?xml version=\"1.0\" encoding=\"gbk\"?>" + title + "<meta charset=big5>",
        "<?xml version=\"1.0\" encoding=\"gbk\"?>" + title + "<body>",
        "<\0?\0x\0m\0l\0"s + title,
        "<head>" + std::string(kDeclarationWindow, ' ') + "<meta charset=gbk>",
        "<head><script>" + std::string(kDeclarationWindow, ' '),
        "<p>no declaration</p>" + title,
        "",
    };
    for (const std::string& page : pages) {
        const Declaration whole = declared_encoding(page, "", true);
        ASSERT_EQ(whole.state, DeclarationState::decided);
        bool decided_early = false;
        // Every prefix up to 64 bytes, then one in every 97: sizes 0, 1, …, 64, 161, 258 and on
        // while within the page.
        for (std::size_t size = 0; size <= page.size(); size += size < 64 ? 1 : 97) {
            const Declaration part = declared_encoding(std::string_view(page).substr(0, size), "", false);
            if (part.state == DeclarationState::decided) {
                EXPECT_EQ(name_of(part.encoding), name_of(whole.encoding))
                    << size << " bytes of " << page.substr(0, 60);
                // Only a decision on fewer bytes than the whole page counts as early.
                decided_early = decided_early || size < page.size();
            }
            // From kDeclarationWindow bytes on, a prefix must decide, whatever it holds.
            if (size >= kDeclarationWindow) {
                EXPECT_EQ(part.state, DeclarationState::decided) << size;
            }
        }
        if (page.size() > kDeclarationWindow) {
            EXPECT_TRUE(decided_early) << page.substr(0, 60);
        }
    }
    // A "<" or "</" at the end of what arrived may begin a <meta>; a "<"
    // before another "<" is text, which ends the head.
    // Past the prescan's bytes, only the head's tags can still decide.
    for (const std::string& part :
         {"<head>" + title + " <", "<head>" + title + "</", "<head> " + title + "<"}) {
        // Each part ends inside the head, past the first 1024 bytes, on a "<" or "</" that may
        // still open a <meta>, so no answer can be given yet.
        EXPECT_EQ(declared_encoding(part, "", false).state, DeclarationState::need_more_bytes)
            << part.substr(part.size() - 20);
    }
    // Decided with nothing found although more bytes may follow, since the head has already ended.
    EXPECT_EQ(head_meta_encoding("<head><<", false).state, DeclarationState::decided);
    // The whole page gives no encoding even with a <meta> after the two "<"; name_of(std::nullopt)
    // is the empty name.
    EXPECT_EQ(name_of(head_meta_encoding("<head><< <meta charset=gbk>", true).encoding),
              name_of(std::nullopt));
    // A known header decides before any byte arrives.
    EXPECT_EQ(declared_encoding("", "text/html; charset=gbk", false).state, DeclarationState::decided);
    // A <meta> cut inside its label waits for more bytes; once its ">" has arrived it decides.
    EXPECT_EQ(declared_encoding("<meta charset=gb", "", false).state, DeclarationState::need_more_bytes);
    EXPECT_EQ(declared_encoding("<meta charset=gbk>", "", false).state, DeclarationState::decided);
}

}  // namespace
}  // namespace tavrin::test
