/*
 * Tests HtmlTokens, the program's tokenizer, on how it cuts a page into text, raw text, start
 * tags, end tags and comments, and on how it reads attributes. It then tests in_attribute_value at
 * chosen offsets and head_meta_encoding. The hand-written tables pin known cases. The random
 * pages, built from markup fragments with fixed seeds, compare the program with the value model's
 * reference at every byte or on every page, so the same pages are built on each run.
 */
#include "text/html_tokens.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/value_model/markup_reference.h"
#include "text/declared_charset.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// The pieces of `text`, each as its kind's letter and its text:
// "t" text, "r" raw text, "s" start tag, "e" end tag, "c" comment; a piece
// the text ended inside ends in "…".
std::vector<std::string> pieces_of(std::string_view text) {
    // This array is indexed by static_cast<int>(token.kind). The kinds must therefore number 0 to
    // 4 in the order text, raw text, start tag, end tag, comment, as the comment above lists them.
    static constexpr const char* kLetters[] = {"t", "r", "s", "e", "c"};
    std::vector<std::string> pieces;
    HtmlTokens tokens(text);
    HtmlToken token;
    // next fills `token` and returns false once the text is used up, so the loop yields every
    // piece in order.
    while (tokens.next(token)) {
        // begin and end are byte offsets into `text`, so each piece is the exact slice the token
        // covers, with no decoding.
        std::string piece = std::string(kLetters[static_cast<int>(token.kind)]) + ":" +
                            std::string(text.substr(token.begin, token.end - token.begin));
        // A token the text ended inside is still handed over, marked unfinished. Examples are "<a
        // href=\"x" and a trailing "a<".
        if (!token.finished) {
            piece += "…";
        }
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(HtmlTokens, CutsAPageAsTheTokenizerDoes) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"tags_and_text", "<p class=x>a</p>", {"s:<p class=x>", "t:a", "e:</p>"}},
        {"a_lone_less_than_is_text", "a < b <3 </ 4>", {"t:a < b <3 ", "c:</ 4>"}},
        {"quoted_greater_than", "<a title='>' href=\">\">x", {"s:<a title='>' href=\">\">", "t:x…"}},
        {"comment", "<!-- <a> -- --!>x", {"c:<!-- <a> -- --!>", "t:x…"}},
        {"comments_that_close_at_once", "<!--><!--->x", {"c:<!-->", "c:<!--->", "t:x…"}},
        {"doctype_and_processing_instruction",
         "<!DOCTYPE html><?php x ?>",
         {"c:<!DOCTYPE html>", "c:<?php x ?>"}},
        {"empty_end_tag_is_dropped", "</>x", {"c:</>", "t:x…"}},
        {"script_is_raw_text",
         "<script>if (a<b) s = '</div>';</script >x",
         {"s:<script>", "r:if (a<b) s = '</div>';", "e:</script >", "t:x…"}},
        {"raw_text_ends_only_at_its_own_name",
         "<title><b></titles></TITLE>",
         {"s:<title>", "r:<b></titles>", "e:</TITLE>"}},
        {"empty_raw_text", "<style></style>", {"s:<style>", "e:</style>"}},
        {"plaintext_never_ends", "<plaintext></plaintext>", {"s:<plaintext>", "r:</plaintext>…"}},
        {"unfinished_tag", "<a href=\"x", {"s:<a href=\"x…"}},
        {"unfinished_comment", "<!-- x", {"c:<!-- x…"}},
        {"what_may_begin_a_comment", "a<!-", {"t:a", "c:<!-…"}},
        {"a_less_than_at_the_end", "a<", {"t:a<…"}},
    };
    // A mismatch names its case, since the whole vector is compared at once.
    for (const auto& c : cases) {
        EXPECT_EQ(pieces_of(c.text), c.pieces) << c.name;
    }
}

// One tag that tests the odd edges. The leading "=" becomes part of the first name, "=x". Names
// keep their case ("B"), and blanks may stand around "=". After the quoted '3', "d" starts a new
// attribute with no blank before it. The unquoted "4/" keeps its slash. "e" and "f=" both get
// empty values.
TEST(HtmlTokens, ReadsAttributesAsTheTokenizerDoes) {
    const std::string text = "<a =x=1 B = \"2\" c='3'd=4/ e f=>";
    HtmlTokens tokens(text);
    HtmlToken token;
    ASSERT_TRUE(tokens.next(token));
    std::vector<std::string> attributes;
    for (const HtmlAttribute& attribute : token.attributes) {
        // value_of gives the value text for an attribute of the token just read. The expected
        // values show the quotes around "2" and '3' removed.
        attributes.push_back(std::string(attribute.name) + "=" + std::string(tokens.value_of(attribute)));
    }
    EXPECT_EQ(attributes, (std::vector<std::string>{"=x=1", "B=2", "c=3", "d=4/", "e=", "f="}));
}

// Where an address may stand: the table shows the character looked at by
// "^" (the one right after the "^", which is removed).
TEST(InAttributeValue, FollowsTheTokenizerFromTheStart) {
    const struct {
        const char* name;
        std::string marked;
        bool inside;
    } cases[] = {
        {"double_quoted", "<video src=\"^http://x\">", true},
        {"single_quoted", "<video src='^http://x'>", true},
        {"unquoted", "<video src=^http://x>", true},
        {"unquoted_after_blanks", "<video src = ^http://x>", true},
        {"later_in_a_value", "<a href=\"/go?u=^http://x\">", true},
        {"in_text", "<p>^http://x</p>", false},
        {"after_a_tag", "<a href=\"/\">^http://x\"", false},
        {"in_a_script", "<script>var u = \"^http://x\";</script>", false},
        {"in_a_script_that_holds_tags", "<script>s = '<a href=\"';u = \"^http://x\"</script>", false},
        {"after_a_script", "<script>x</script><a href=\"^http://x\">", true},
        {"in_a_style", "<style>a { b: url(\"^http://x\") }</style>", false},
        {"in_a_comment", "<!-- <a href=\"^http://x\"> -->", false},
        {"after_a_comment", "<!-- a --><a href=\"^http://x\">", true},
        {"in_a_title", "<title>\"^http://x\"</title>", false},
        {"an_attribute_name", "<a ^http://x>", false},
        {"no_blank_after_a_value", "<a b=\"\"^http://x>", false},
        {"in_an_end_tag", "</a href=\"^http://x\">", false},
        {"after_a_quoted_greater_than", "<a title=\">\" href=\"^http://x\">", true},
        {"tag_cut_off_by_the_end", "<video src=\"^http://x", true},
    };
    for (const auto& c : cases) {
        std::string text = c.marked;
        const std::size_t at = text.find('^');
        text.erase(at, 1);
        EXPECT_EQ(in_attribute_value(text, at), c.inside) << c.name;
    }
}

// The program's walk against the reference's, at every character of pages
// made of the pieces of markup.
TEST(InAttributeValue, AgreesWithTheReferenceEverywhere) {
    // Besides markup pieces, the fragments include a three-byte UTF-8 character, a lone 0xFF byte
    // and "&amp;", so the walk meets bytes that are not ASCII.
    const std::vector<std::string> tokens = {
        "<",
        ">",
        "/",
        "=",
        "\"",
        "'",
        " ",
        "\n",
        "a",
        "B",
        "!",
        "?",
        "-",
        "--",
        "<!--",
        "-->",
        "--!>",
        "<!",
        "</",
        "<a",
        "<a href=",
        "<script>",
        "</script>",
        "<SCRIPT",
        "<style>",
        "</style",
        "<title>",
        "</title>",
        "<plaintext>",
        "<textarea>",
        "x=",
        "<!DOCTYPE html>",
        "\xE4\xB8\xAD",
        "\xFF",
        "&amp;",
    };
    // The fixed seed makes all 3000 pages the same on every run. A failure prints the page and the
    // offset, which is enough to reproduce it.
    std::mt19937 random(4711);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 16);
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += tokens[pick(random)];
        }
        // Every byte offset of every page is checked, including offsets inside multibyte
        // characters, since the reference walks bytes (Walk::bytes).
        for (std::size_t at = 0; at < page.size(); ++at) {
            ASSERT_EQ(in_attribute_value(page, at), stands_in_attribute_value(page, at, Walk::bytes))
                << "at " << at << " of " << ::testing::PrintToString(page);
        }
    }
}

// The head's <meta> as the program finds it and as the reference does, on
// pages long enough to reach past the prescan's 1,024 bytes.
TEST(HeadMetaEncoding, AgreesWithTheReference) {
    // The 400-space fragment lets a few fragments together pass the prescan's 1,024 bytes, so a
    // <meta> placed after that limit is also tested.
    const std::vector<std::string> tokens = {
        "<head>",
        "</head>",
        "<body>",
        "<title>",
        "</title>",
        "<script>",
        "</script>",
        "<template>",
        "</template>",
        "<div>",
        "<br>",
        "</br>",
        "<!--",
        "-->",
        "-",
        "<meta charset=gbk>",
        "<meta charset=foo>",
        "<meta charset=\"utf-16be\">",
        "<meta charset=x-user-defined>",
        "<meta http-equiv=Content-Type content=\"text/html; charset=big5\">",
        "<meta content='charset=gbk'>",
        "<meta charset=&#98;ig5>",
        "<META CHARSET=Gb2312 charset=big5>",
        "<link rel=x>",
        "x",
        " ",
        "\n",
        "<",
        std::string(400, ' '),
        "\xE4&#99;harset=gbk\"",
        "<meta http-equiv=content-type content=\"",
    };
    std::mt19937 random(1024);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 14);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += tokens[pick(random)];
        }
        const Declaration program = head_meta_encoding(page, true);
        const std::optional<LabelledEncoding> reference = first_head_meta_encoding(page);
        // The program's encoding must equal the reference's optional. This includes pages where
        // the reference finds no declaration at all.
        ASSERT_EQ(program.encoding, reference) << ::testing::PrintToString(page);
        found += reference ? 1 : 0;
    }
    // This guards the fragment mix. If fewer than 500 of the 3000 pages declared an encoding,
    // agreement would mostly be the trivial case of neither finding one.
    EXPECT_GT(found, 500);
}

}  // namespace
}  // namespace tavrin::test
