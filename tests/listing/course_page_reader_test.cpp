// A course page read as it arrives, in pieces cut anywhere, against the read
// of the whole page (read_course_page_lessons): the same lessons, cells and
// order, and the same account of the read, whatever the page declares, in
// whichever encoding it comes, whole or broken off.

#include "listing/course_page_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/course_page.h"
#include "support/escaped_bytes.h"
#include "text/declared_charset.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// One complete lesson entry as the course page writes it.
std::string entry(std::string_view number, std::string_view path, std::string_view title) {
    return R"(<span class="kc_ls">)" + std::string(number) + R"(</span><a target="_blank" href=")" +
           std::string(path) + R"(" class="f_l thumbnail">)" + std::string(title) + "<span>";
}

struct Row {
    std::string number;
    std::string title;
    std::string path;
    bool operator==(const Row&) const = default;
};

std::string shown(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& row : rows) {
        out += "\n    {\"" + escaped(row.number, 80) + "\", \"" + escaped(row.title, 80) + "\", \"" +
               escaped(row.path, 80) + "\"}";
    }
    return out.empty() ? " none" : out;
}

Row row_of(const LessonCells& cells) {
    return Row{std::string(cells.number), std::string(cells.title), std::string(cells.path)};
}

struct Reading {
    CoursePageRead read;
    std::vector<Row> rows;
};

Reading whole_reading(const std::string& page, std::string_view content_type, bool arrived_whole) {
    Reading reading;
    reading.read =
        read_course_page_lessons(Bytes(page), PageResponse{content_type, arrived_whole},
                                 [&](const LessonCells& cells) { reading.rows.push_back(row_of(cells)); });
    return reading;
}

// The page fed to a reader in pieces of `sizes` (their sum is its size). The
// reader's own count of the lessons found never falls behind what it handed
// over, and ends at what the read says.
Reading piece_reading(std::string_view page, std::string_view content_type, bool arrived_whole,
                      const std::vector<std::size_t>& sizes, const std::string& context = "") {
    Reading reading;
    // The content type given to the reader lives no longer than the call
    // that makes it: the reader must keep its own.
    std::string type(content_type);
    CoursePageReader reader(type, [&](const LessonCells& cells) { reading.rows.push_back(row_of(cells)); });
    type.assign(type.size(), '?');
    std::size_t fed = 0;
    for (const std::size_t size : sizes) {
        // Each piece in storage of its own, gone once fed, as a transfer's
        // buffer is reused.
        std::string piece(page.substr(fed, size));
        reader.feed(piece);
        piece.assign(piece.size(), '\xAA');
        fed += size;
        EXPECT_GE(reader.lessons_found(), reading.rows.size()) << "after " << fed << " bytes, " << context;
    }
    EXPECT_EQ(fed, page.size()) << context;
    reading.read = reader.finish(arrived_whole);
    EXPECT_EQ(reader.lessons_found(), reading.read.lessons) << "lessons found, after the end, " << context;
    EXPECT_EQ(reading.rows.size(), reading.read.lessons) << context;
    return reading;
}

std::string shown_sizes(const std::vector<std::size_t>& sizes) {
    std::string out;
    for (std::size_t i = 0; i < sizes.size() && i < 40; ++i) {
        out += (i == 0 ? "" : " ") + std::to_string(sizes[i]);
    }
    if (sizes.size() > 40) {
        out += " ... (" + std::to_string(sizes.size()) + " pieces)";
    }
    return out;
}

// The read in pieces and the read of the whole page agree on everything;
// the read of the whole page is returned.
Reading expect_reads_alike(const std::string& page, std::string_view content_type, bool arrived_whole,
                           const std::vector<std::size_t>& sizes, const std::string& context) {
    const std::string where = context + "\n  content type \"" + std::string(content_type) +
                              "\", arrived_whole " + (arrived_whole ? "true" : "false") + ", pieces " +
                              shown_sizes(sizes) + "\n  page \"" + escaped(page, 400) + "\"";
    const Reading whole = whole_reading(page, content_type, arrived_whole);
    const Reading pieces = piece_reading(page, content_type, arrived_whole, sizes, where);
    EXPECT_TRUE(pieces.rows == whole.rows)
        << "in pieces:" << shown(pieces.rows) << "\n  whole:" << shown(whole.rows) << where;
    EXPECT_EQ(pieces.read.outcome, whole.read.outcome) << where;
    EXPECT_EQ(pieces.read.lessons, whole.read.lessons) << where;
    EXPECT_EQ(pieces.read.arrived_whole, whole.read.arrived_whole) << where;
    EXPECT_EQ(pieces.read.encoding, whole.read.encoding) << where;
    EXPECT_EQ(pieces.read.replaced.sequences, whole.read.replaced.sequences) << where;
    EXPECT_EQ(pieces.read.replaced.bytes, whole.read.replaced.bytes) << where;
    EXPECT_EQ(pieces.read.unread_declaration, whole.read.unread_declaration) << where;
    return whole;
}

// Every way to cut the page in two, one byte at a time, and whole.
void expect_every_cut_reads_alike(const std::string& page, std::string_view content_type, bool arrived_whole,
                                  const std::string& context) {
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        expect_reads_alike(page, content_type, arrived_whole, {cut, page.size() - cut},
                           context + ", cut at " + std::to_string(cut));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    expect_reads_alike(page, content_type, arrived_whole, std::vector<std::size_t>(page.size(), 1),
                       context + ", one byte at a time");
    expect_reads_alike(page, content_type, arrived_whole, {page.size()}, context + ", whole");
}

// 第1课 函数 中文 in UTF-8 and in GBK.
const std::string kUtf8Number =
    "\xE7\xAC\xAC"
    "1\xE8\xAF\xBE";
const std::string kUtf8Title = "\xE5\x87\xBD\xE6\x95\xB0 \xE4\xB8\xAD\xE6\x96\x87";
const std::string kGbkNumber =
    "\xB5\xDA"
    "1\xBF\xCE";
const std::string kGbkTitle = "\xBA\xAF\xCA\xFD \xD6\xD0\xCE\xC4";
const std::string kHead = "<!DOCTYPE html>\n<html>\n<head>\n";
const std::string kBody = "</head>\n<body>\n";

struct SmallPage {
    const char* name;
    std::string page;
    const char* content_type;
    bool arrived_whole;
};

void PrintTo(const SmallPage& c, std::ostream* os) {
    *os << c.name;
}

class SmallPagesEveryCut : public ::testing::TestWithParam<SmallPage> {};

TEST_P(SmallPagesEveryCut, ReadAsTheWholePage) {
    const SmallPage& c = GetParam();
    expect_every_cut_reads_alike(c.page, c.content_type, c.arrived_whole, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SmallPagesEveryCut,
    ::testing::Values(
        SmallPage{"nothing", "", "", true}, SmallPage{"nothing_broken_off", "", "", false},
        SmallPage{"ascii_lessons",
                  entry("1", "/lesson/1", "Intro") + "\r\n" + entry("2", "/lesson/2", "Next"), "", true},
        SmallPage{"utf8_undeclared", entry(kUtf8Number, "/lesson/1", kUtf8Title), "", true},
        SmallPage{"gbk_undeclared", entry(kGbkNumber, "/lesson/1", kGbkTitle), "", true},
        SmallPage{"gbk_by_content_type", entry(kGbkNumber, "/lesson/1", kGbkTitle), "text/html; charset=GBK",
                  true},
        SmallPage{"gbk_by_meta",
                  kHead + "<meta charset=\"gb2312\">" + kBody + entry(kGbkNumber, "/lesson/1", kGbkTitle), "",
                  true},
        SmallPage{"gbk_by_meta_http_equiv",
                  kHead + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">" + kBody +
                      entry(kGbkNumber, "/lesson/\xD6\xD0", kGbkTitle),
                  "", true},
        SmallPage{"utf8_byte_order_mark", "\xEF\xBB\xBF" + entry(kUtf8Number, "/lesson/1", kUtf8Title),
                  "text/html; charset=gbk", true},
        SmallPage{"byte_order_mark_alone", "\xEF\xBB\xBF", "", true},
        SmallPage{"byte_order_mark_cut", "\xEF\xBB", "", false},
        SmallPage{"ascii_then_gbk_lesson",
                  entry("1", "/lesson/1", "Intro") + entry(kGbkNumber, "/lesson/2", kGbkTitle) +
                      entry("3", "/lesson/3", "End"),
                  "", true},
        SmallPage{"ascii_then_utf8_lesson_then_gbk_bytes",
                  entry("1", "/lesson/1", "Intro") + entry(kUtf8Number, "/lesson/2", kUtf8Title) +
                      "<p>\xD6\xD0</p>",
                  "", true},
        SmallPage{"windows_1252_declared",
                  kHead + "<meta charset=\"iso-8859-1\">" + kBody + entry(kGbkNumber, "/lesson/1", kGbkTitle),
                  "", true},
        SmallPage{"utf16_by_content_type", entry(kUtf8Number, "/lesson/1", kUtf8Title),
                  "text/html; charset=utf-16", true},
        // A character cut by the end of the transfer, whose bytes also pair
        // up as GBK (E4 B8 AD E6).
        SmallPage{"utf8_cut_inside_a_character", entry("1", "/lesson/1", kUtf8Title) + "<p>\xE4\xB8\xAD\xE6",
                  "", false},
        SmallPage{"utf8_ending_inside_a_character",
                  entry("1", "/lesson/1", kUtf8Title) + "<p>\xE4\xB8\xAD\xE6", "", true},
        SmallPage{"gbk_cut_inside_a_character", entry(kGbkNumber, "/lesson/1", kGbkTitle) + "\xD6", "",
                  false},
        SmallPage{"gbk_cut_inside_a_four_byte_character",
                  entry(kGbkNumber, "/lesson/1", kGbkTitle) + "\x81\x30\x81", "text/html; charset=gbk",
                  false},
        // Cells that end inside a character, before the pattern's next piece.
        SmallPage{"cells_ending_in_unfinished_gbk", entry("\xB5", "/lesson/\x81\x30", "\xBA\xAF\x81\x30\x81"),
                  "", true},
        SmallPage{"cells_ending_in_unfinished_utf8", entry("\xE7\xAC", "/lesson/\xF0\x90\x80", "a\xE4\xB8"),
                  "", true},
        SmallPage{"zero_bytes_and_line_breaks",
                  entry("1\0"s, "/lesson/\0"s, "a\r\n\0\xD6\xD0"s) + entry("2", "/lesson/2", "\0"s), "",
                  true},
        SmallPage{"stray_bytes", entry("\x80", "/lesson/\xFF", "\xFE\x81\xFE") + "\xFF\x80", "", true},
        SmallPage{"lesson_without_its_last_piece",
                  entry("1", "/lesson/1", "A") +
                      R"(<span class="kc_ls">2</span><a target="_blank" href="/lesson/2")" +
                      R"( class="f_l thumbnail">B<spa)",
                  "", false},
        SmallPage{"nested_first_pieces",
                  R"(<span class="kc_ls"><span class="kc_ls">1</span><a target="_blank" href="/lesson/1")"
                  R"( class="f_l thumbnail">x<span class="kc_ls">)",
                  "", true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Heads that declare an encoding in every way a browser reads, each before a
// GBK lesson: cut anywhere, the first bytes decide as the whole page does.
const std::string kGbkLesson = entry(kGbkNumber, "/lesson/1", kGbkTitle) + "<p>\xA1\xA1</p>";

SmallPage head_page(const char* name, const std::string& head) {
    return SmallPage{name, head + kBody + kGbkLesson, "", true};
}

INSTANTIATE_TEST_SUITE_P(
    Heads, SmallPagesEveryCut,
    ::testing::Values(
        head_page("comment", "<!DOCTYPE html><html><head><!-- note --><meta charset=\"gbk\">"),
        head_page("bogus_comment", "<html><head><!-x-><meta charset=\"gbk\">"),
        head_page("cdata", "<html><head><![CDATA[x]]><meta charset=\"gbk\">"),
        head_page("processing_instruction", "<html><head><?php x ?><meta charset=\"gbk\">"),
        head_page("title_with_markup", "<html><head><title>a < b </title></title><meta charset=gbk>"),
        head_page("script_with_markup", "<html><head><script>if (a</b) {}</script><meta charset='gb2312'>"),
        head_page("style_then_http_equiv",
                  "<html><head><style>p{}</style>\n<META HTTP-EQUIV=\"content-type\" "
                  "CONTENT=\"text/html;charset=GBK\">"),
        head_page("content_before_http_equiv",
                  "<html><head><meta content=\"text/html; charset=gbk\" http-equiv=\"Content-Type\">"),
        head_page("character_reference", "<html><head><meta charset=\"&#103;bk\">"),
        head_page("template", "<html><head><template><p>x</p></template><meta charset=\"gbk\">"),
        head_page("noscript", "<html><head><noscript><p>no</p></noscript><meta charset=\"gbk\">"),
        head_page("xml_declaration", "<?xml version=\"1.0\" encoding=\"gbk\"?><html><head>"),
        head_page("end_tag_with_a_blank", "<html><head></ head><meta charset=\"gbk\">"),
        head_page("other_head_tags",
                  "<html><head><link rel=\"x\"><base href=\"/\"><meta name=\"a\" content=\"b\">"
                  "<meta charset=\"gbk\">"),
        head_page("blanks", "<html>\r\n<head>\n\t <meta charset=\"gbk\">"),
        head_page("utf16_label", "<html><head><meta charset=\"utf-16\">"),
        head_page("unknown_label_first", "<html><head><meta charset=\"x-unknown\"><meta charset=\"gbk\">"),
        head_page("in_a_short_body", "<p>x</p><meta charset=\"gbk\">"),
        head_page("after_a_lesson", kGbkLesson + "<meta charset=\"gbk\">"),
        head_page("beyond_1024_bytes_in_the_head",
                  "<html><head><title>" + std::string(1100, 'x') + "</title><meta charset=\"gbk\">"),
        head_page("beyond_1024_bytes_in_the_body",
                  "<p>" + std::string(1100, 'x') + "</p><meta charset=\"gbk\">")),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A <meta> that ends just within the declaration window, or just beyond it,
// with the page cut around the window's end. The lesson is UTF-8, so the
// encoding shows whether the <meta> counted.
TEST(CoursePageReader, DeclarationAtTheEdgeOfItsWindowDecidesAsForTheWholePage) {
    const std::string meta = "<meta charset=\"gbk\">";
    const std::string start = "<html><head><!--";
    for (int beyond = -3; beyond <= 3; ++beyond) {
        const std::size_t comment = kDeclarationWindow - start.size() - 3 - meta.size() + beyond;
        const std::string page = start + std::string(comment, '-') + "-->" + meta + kBody +
                                 entry(kUtf8Number, "/lesson/1", kUtf8Title);
        ASSERT_EQ(start.size() + comment + 3 + meta.size(), kDeclarationWindow + beyond);
        // Cuts before, inside and after the <meta>, and around the window's end.
        const std::size_t meta_end = kDeclarationWindow + beyond;
        for (const std::size_t cut :
             {meta_end - 24, meta_end - 21, meta_end - 20, meta_end - 10, meta_end - 1, meta_end,
              kDeclarationWindow - 1, kDeclarationWindow, kDeclarationWindow + 1, kDeclarationWindow + 4}) {
            expect_reads_alike(page, "", true, {cut, page.size() - cut},
                               "the <meta> ending " + std::to_string(beyond) + " bytes beyond the window");
        }
        std::vector<std::size_t> thousands(page.size() / 1000, 1000);
        thousands.push_back(page.size() % 1000);
        expect_reads_alike(page, "", true, thousands, "pieces of 1000 bytes");
        const Reading whole = expect_reads_alike(page, "", true, {page.size()}, "whole");
        EXPECT_EQ(whole.read.encoding, beyond <= 0 ? PageEncoding::gb18030 : PageEncoding::utf8) << beyond;
    }
}

// Pieces a generated page is made of.
struct Fragments {
    std::vector<std::string> markup;  // the pattern's pieces, broken ones, stray bytes
    std::vector<std::string> utf8;    // text in UTF-8
    std::vector<std::string> gbk;     // text in GBK and GB18030
};

const Fragments& fragments() {
    static const Fragments kFragments{
        {R"(<span class="kc_ls">)",
         R"(</span><a target="_blank" href="/lesson/)",
         R"(" class="f_l thumbnail">)",
         "<span>",
         R"(<span class="kc_)",
         R"(</span><a target="_bl)",
         R"(" class="f_l)",
         "<spa",
         "</span>",
         "\"",
         "<",
         ">",
         "12",
         "0",
         "\r\n",
         "\0"s,
         "\x80",
         "\xFF",
         "\xFE",
         "\x81",
         "<p>x</p>"},
        {kUtf8Number, kUtf8Title, "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC2\xA9", "\xEE\xA0\xB2", "\xE4\xB8"},
        {kGbkNumber, kGbkTitle, "\xD6\xD0", "\x81\x40", "\x81\x30\x81\x30", "\x95\x32\x90\x31", "\xA1\xA1",
         "\x81\x5B", "\xD6"},
    };
    return kFragments;
}

enum class Language { utf8, gbk, mixed };

// A random cell or stretch of text: fragments of the page's language, now
// and then markup or a stray byte.
std::string random_text(std::mt19937& random, Language language, int most) {
    const Fragments& all = fragments();
    std::string text;
    std::uniform_int_distribution<int> kind(0, 9);
    for (int n = std::uniform_int_distribution<int>(0, most)(random); n > 0; --n) {
        const int k = kind(random);
        const std::vector<std::string>* from = &all.markup;
        if (k < 5) {
            from = language == Language::gbk ? &all.gbk : &all.utf8;
            if (language == Language::mixed && k < 2) {
                from = &all.gbk;
            }
        } else if (k < 7) {
            text += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(random));
            continue;
        }
        text += (*from)[std::uniform_int_distribution<std::size_t>(0, from->size() - 1)(random)];
    }
    return text;
}

// A cell mostly of text, now and then of any fragment.
std::string random_cell(std::mt19937& random, Language language) {
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        return std::to_string(std::uniform_int_distribution<int>(0, 999)(random));
    }
    return random_text(random, language, 4);
}

std::string random_body(std::mt19937& random, Language language, std::size_t at_least) {
    std::string body;
    const int parts = std::uniform_int_distribution<int>(0, 12)(random);
    for (int n = 0; n < parts || body.size() < at_least; ++n) {
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
            case 0:
            case 1:
                body += entry(random_cell(random, language), "/lesson/" + random_cell(random, language),
                              random_cell(random, language));
                break;
            case 2:
                body += random_text(random, language, 8);
                break;
            case 3:
                // Long stretches, so that lessons lie far apart.
                if (at_least > 0) {
                    body += std::string(std::uniform_int_distribution<std::size_t>(1, 40000)(random), ' ');
                }
                body += "\r\n";
                break;
            case 4:
                // A lesson longer than the search step.
                if (at_least > 0) {
                    std::string title = random_text(random, language, 4);
                    const std::string filler = random_text(random, language, 3) + "x";
                    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 200000)(random);
                    while (title.size() < length) {
                        title += filler;
                    }
                    body += entry(random_cell(random, language), "/lesson/" + random_cell(random, language),
                                  title + random_text(random, language, 4));
                }
                break;
            default:
                body += fragments().markup[std::uniform_int_distribution<std::size_t>(
                    0, fragments().markup.size() - 1)(random)];
                break;
        }
    }
    return body;
}

struct GeneratedPage {
    std::string page;
    std::string content_type;
    bool arrived_whole = true;
    std::string described;
};

// A page in UTF-8, GBK or both, with a declaration or without, whole or cut.
GeneratedPage random_page(std::mt19937& random, std::size_t at_least) {
    GeneratedPage generated;
    const auto language = static_cast<Language>(std::uniform_int_distribution<int>(0, 2)(random));
    const char* const charset = language == Language::gbk    ? "gbk"
                                : language == Language::utf8 ? "utf-8"
                                                             : "gb2312";
    std::string head = kHead;
    std::string start;
    const int declaration = std::uniform_int_distribution<int>(0, 11)(random);
    switch (declaration) {
        case 0:
        case 1:
            break;  // nothing declared: the guess decides
        case 2:
            generated.content_type = "text/html; charset=" + std::string(charset);
            break;
        case 3:
            generated.content_type =
                language == Language::gbk ? "text/html; charset=utf-8" : "text/html; charset=GBK";
            break;
        case 4:
            head += "<meta charset=\"" + std::string(charset) + "\">";
            break;
        case 5:
            head += "<title>" + random_text(random, language, 6) +
                    "</title><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
                    "\">";
            break;
        case 6:
            start = "\xEF\xBB\xBF";
            break;
        case 7: {
            const char* const unread[] = {"text/html; charset=windows-1252", "text/html; charset=utf-16",
                                          "text/html; charset=big5"};
            generated.content_type = unread[std::uniform_int_distribution<int>(0, 2)(random)];
            break;
        }
        case 8:
            head += "<meta charset=\"iso-8859-1\">";
            break;
        case 9:
            // Beyond the first 1,024 bytes, still in the head.
            head += "<!-- " + std::string(1500, '-') + " --><meta charset=\"" + charset + "\">";
            break;
        case 10:
            // Beyond the declaration window: not counted.
            head += "<!-- " + std::string(kDeclarationWindow, '-') + " --><meta charset=\"" + charset + "\">";
            break;
        default:
            generated.content_type = "text/html; charset=foo";
            head += "<meta charset=\"" + std::string(charset) + "\">";
            break;
    }
    // Now and then no head at all: the page is all body.
    if (std::uniform_int_distribution<int>(0, 4)(random) == 0 && declaration < 4) {
        generated.page = start + random_body(random, language, at_least);
    } else {
        generated.page = start + head + kBody + random_body(random, language, at_least) + "</body></html>";
    }
    const int ending = std::uniform_int_distribution<int>(0, 7)(random);
    if (ending <= 2) {
        // Broken off, and cut anywhere.
        generated.page.resize(std::uniform_int_distribution<std::size_t>(0, generated.page.size())(random));
        generated.arrived_whole = false;
    } else if (ending == 3) {
        generated.arrived_whole = false;
    } else if (ending == 4) {
        generated.page.resize(std::uniform_int_distribution<std::size_t>(0, generated.page.size())(random));
    }
    generated.described = "language " + std::to_string(static_cast<int>(language)) + ", declaration " +
                          std::to_string(declaration) + ", ending " + std::to_string(ending);
    return generated;
}

// Pieces from one byte up to `most`, as a transfer may cut them; sizes drawn
// evenly on a log scale, so that small and large ones both come.
std::vector<std::size_t> random_pieces(std::mt19937& random, std::size_t total, std::size_t most) {
    std::vector<std::size_t> sizes;
    std::uniform_real_distribution<double> scale(0.0, std::log2(static_cast<double>(most)));
    for (std::size_t left = total; left > 0;) {
        const auto size = std::min(left, static_cast<std::size_t>(std::exp2(scale(random))));
        sizes.push_back(std::max<std::size_t>(size, 1));
        left -= sizes.back();
    }
    return sizes;
}

// How often the generated pages came to each kind of read, so that a change
// of the generator that loses one of them shows.
struct PageKinds {
    int with_lessons = 0;
    int without_lessons = 0;
    int read_as_utf8 = 0;
    int read_as_gbk = 0;
    int with_replacements = 0;
    int with_unread_declaration = 0;

    void add(const Reading& whole) {
        ++(whole.read.outcome == CoursePageOutcome::lessons_found ? with_lessons : without_lessons);
        ++(whole.read.encoding == PageEncoding::gb18030 ? read_as_gbk : read_as_utf8);
        with_replacements += whole.read.replaced.sequences > 0 ? 1 : 0;
        with_unread_declaration += whole.read.unread_declaration.empty() ? 0 : 1;
    }
    void expect_each_often(int least, bool lessonless_too = true) const {
        EXPECT_GE(with_lessons, least);
        EXPECT_GE(without_lessons, lessonless_too ? least : 0);
        EXPECT_GE(read_as_utf8, least);
        EXPECT_GE(read_as_gbk, least);
        EXPECT_GE(with_replacements, least);
        EXPECT_GE(with_unread_declaration, least / 2);
    }
};

TEST(CoursePageReader, SmallRandomPagesInRandomPiecesReadAsTheWholePage) {
    constexpr unsigned kSeed = 4201;
    std::mt19937 random(kSeed);
    PageKinds kinds;
    for (int round = 0; round < 600; ++round) {
        const GeneratedPage page = random_page(random, 0);
        // One byte at a time now and then (not over a long head: while the
        // encoding is undecided each piece has the head read again).
        const bool bytewise =
            page.page.size() <= 4096 && std::uniform_int_distribution<int>(0, 3)(random) == 0;
        const std::vector<std::size_t> sizes =
            random_pieces(random, page.page.size(), bytewise ? 2 : page.page.size() + 2);
        kinds.add(expect_reads_alike(
            page.page, page.content_type, page.arrived_whole, sizes,
            "seed " + std::to_string(kSeed) + ", round " + std::to_string(round) + ", " + page.described));
        if (HasFailure()) {
            return;
        }
    }
    kinds.expect_each_often(40);
}

// Pages beyond the search step and the declaration window, their lessons far
// apart and across the pieces' ends, in pieces of up to a mebibyte.
TEST(CoursePageReader, LargeRandomPagesInRandomPiecesReadAsTheWholePage) {
    constexpr unsigned kSeed = 6553;
    std::mt19937 random(kSeed);
    PageKinds kinds;
    for (int round = 0; round < 40; ++round) {
        const std::size_t at_least = std::uniform_int_distribution<std::size_t>(70000, 400000)(random);
        const GeneratedPage page = random_page(random, at_least);
        const std::size_t most = std::size_t{1} << std::uniform_int_distribution<int>(10, 20)(random);
        const std::vector<std::size_t> sizes = random_pieces(random, page.page.size(), most);
        if (page.page.size() > 2 * kDeclarationWindow) {
            kinds.add(expect_reads_alike(page.page, page.content_type, page.arrived_whole, sizes,
                                         "seed " + std::to_string(kSeed) + ", round " +
                                             std::to_string(round) + ", " + page.described));
        }
        if (HasFailure()) {
            return;
        }
    }
    kinds.expect_each_often(2, false);
}

// UTF-16, by a byte order mark or by "<?x" at the start, is read at the end,
// as the whole page: the same however it is cut, an odd byte or a lone
// surrogate at the end included.
TEST(CoursePageReader, Utf16PagesReadAsTheWholePage) {
    const std::u16string lesson =
        u"<span class=\"kc_ls\">\u7B2C1\u8BFE</span><a target=\"_blank\" "
        u"href=\"/lesson/1\" class=\"f_l thumbnail\">\u51FD\u6570 \U0001F600<span>";
    const auto encoded = [](std::u16string_view text, bool big_endian) {
        std::string bytes;
        for (const char16_t unit : text) {
            const auto high = static_cast<char>(unit >> 8);
            const auto low = static_cast<char>(unit & 0xFF);
            bytes += big_endian ? high : low;
            bytes += big_endian ? low : high;
        }
        return bytes;
    };
    const std::vector<std::pair<const char*, std::string>> pages{
        {"little_endian_mark", "\xFF\xFE" + encoded(lesson + lesson, false)},
        {"big_endian_mark", "\xFE\xFF" + encoded(lesson, true)},
        {"little_endian_xml", encoded(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + lesson, false)},
        {"big_endian_mark_lone_surrogate", "\xFE\xFF" + encoded(lesson + u"\xD800", true)},
    };
    std::mt19937 random(1616);
    for (const auto& [name, page] : pages) {
        for (const char* const content_type : {"", "text/html; charset=gbk"}) {
            for (const bool arrived_whole : {true, false}) {
                for (int round = 0; round < 20; ++round) {
                    const std::string part = round < 10 ? page : page.substr(0, page.size() - round % 3 - 1);
                    expect_reads_alike(
                        part, content_type, arrived_whole,
                        random_pieces(random, part.size(), round % 2 == 0 ? 2 : part.size() + 1),
                        std::string(name) + ", round " + std::to_string(round));
                }
            }
        }
        // Two pieces that cut the mark.
        expect_reads_alike(page, "", true, {1, page.size() - 1}, std::string(name) + ", the mark cut");
        const Reading whole = whole_reading(page, "", true);
        EXPECT_EQ(whole.read.outcome, CoursePageOutcome::lessons_found) << name;
    }
}

// One lesson whose title goes on for megabytes, fed as a transfer feeds it:
// the row is the one lesson, its title whole.
TEST(CoursePageReader, AVeryLongTitleInSmallPiecesGivesItsRow) {
    struct Case {
        const char* name;
        std::string character;  // the title is made of it
        std::string title;      // the title it reads as, one character of it
        const char* content_type;
    };
    const std::vector<Case> cases{
        {"ascii", "x", "x", ""},
        {"utf8_undeclared", "\xE4\xB8\xAD", "\xE4\xB8\xAD", ""},
        {"gbk_undeclared", "\xD6\xD0", "\xE4\xB8\xAD", ""},
        {"gbk_declared", "\xD6\xD0", "\xE4\xB8\xAD", "text/html; charset=gbk"},
    };
    constexpr std::size_t kCharacters = 1 << 20;
    for (const Case& c : cases) {
        std::string title;
        std::string expected;
        for (std::size_t n = 0; n < kCharacters; ++n) {
            title += c.character;
            expected += c.title;
        }
        const std::string page = kHead + kBody + entry("1", "/lesson/1", "before") + "\r\n" +
                                 entry("2", "/lesson/2", title) + "\r\n" + entry("3", "/lesson/3", "after") +
                                 "</body>";
        const std::vector<std::size_t> sizes(page.size() / 16384, 16384);
        std::vector<std::size_t> all = sizes;
        all.push_back(page.size() % 16384);
        const Reading pieces = piece_reading(page, c.content_type, true, all);
        const std::vector<Row> rows{
            {"1", "before", "/lesson/1"}, {"2", expected, "/lesson/2"}, {"3", "after", "/lesson/3"}};
        EXPECT_TRUE(pieces.rows == rows) << c.name << ":" << shown(pieces.rows);
        const Reading whole = whole_reading(page, c.content_type, true);
        EXPECT_TRUE(whole.rows == rows) << c.name;
        EXPECT_EQ(pieces.read.encoding, whole.read.encoding) << c.name;
        EXPECT_EQ(pieces.read.replaced.sequences, 0u) << c.name;
    }
}

// The lessons of a page that declares its encoding, or whose lessons read
// alike either way, are handed over while the page arrives, not all at the
// end: each a few search steps after it arrived at most.
TEST(CoursePageReader, HandsLessonsOverWhileThePageArrives) {
    struct Case {
        const char* name;
        std::string title;
        const char* content_type;
    };
    const std::vector<Case> cases{
        {"ascii_undeclared", "Lesson title", ""},
        {"utf8_declared", kUtf8Title, "text/html; charset=utf-8"},
        {"gbk_declared", kGbkTitle, "text/html; charset=gbk"},
        {"gbk_by_meta", kGbkTitle, ""},
    };
    constexpr std::size_t kPiece = 16384;
    constexpr std::size_t kLag = 4 * 64 * 1024;
    for (const Case& c : cases) {
        std::string page =
            kHead + (std::string_view(c.name) == "gbk_by_meta" ? "<meta charset=\"gbk\">" : "") + kBody;
        std::vector<std::size_t> lesson_ends;
        while (page.size() < 1000000) {
            page += entry(std::to_string(lesson_ends.size()), "/lesson/" + std::to_string(lesson_ends.size()),
                          c.title) +
                    "\r\n<p>" + std::string(100, ' ') + "</p>\r\n";
            lesson_ends.push_back(page.size());
        }
        std::size_t taken = 0;
        CoursePageReader reader(c.content_type, [&](const LessonCells&) { ++taken; });
        for (std::size_t fed = 0; fed < page.size();) {
            const std::size_t size = std::min(kPiece, page.size() - fed);
            reader.feed(std::string_view(page).substr(fed, size));
            fed += size;
            const auto arrived_long_ago = static_cast<std::size_t>(
                std::upper_bound(lesson_ends.begin(), lesson_ends.end(), fed > kLag ? fed - kLag : 0) -
                lesson_ends.begin());
            ASSERT_GE(taken, arrived_long_ago) << c.name << ", after " << fed << " bytes";
        }
        const CoursePageRead read = reader.finish(true);
        EXPECT_EQ(taken, lesson_ends.size()) << c.name;
        EXPECT_EQ(read.lessons, lesson_ends.size()) << c.name;
    }
}

// Asked to search now, a reader hands over every lesson that has arrived
// whole, however little has arrived; a page whose encoding is not known yet
// keeps them waiting. The rows stay those of the whole page.
TEST(CoursePageReader, SearchNowHandsOverTheLessonsThatArrivedWhole) {
    struct Case {
        const char* name;
        const char* content_type;
        std::string title;
        std::size_t text_before;  // bytes of text before the lessons
        std::size_t taken_at_once;
    };
    // Past its declaration window, a page that declared nothing is guessed.
    constexpr std::size_t kPastWindow = 70000;
    const std::vector<Case> cases{
        {"utf8_declared", "text/html; charset=utf-8", kUtf8Title, 0, 2},
        {"ascii_guessed", "text/html", "Lesson title", kPastWindow, 2},
        {"chinese_guessed", "text/html", kUtf8Title, kPastWindow, 0},  // UTF-8 or GBK: the end decides
        {"deciding", "text/html", "Lesson title", 0, 0},               // a <meta> may still come
    };
    for (const Case& c : cases) {
        const std::string arrived = "<html><body>" + std::string(c.text_before, ' ') +
                                    entry("1", "/lesson/1", c.title) + entry("2", "/lesson/2", c.title) +
                                    R"(<span class="kc_ls">3)";
        const std::string page = arrived +
                                 R"(</span><a target="_blank" href="/lesson/3" class="f_l thumbnail">)" +
                                 c.title + "<span>";
        std::vector<Row> rows;
        CoursePageReader reader(c.content_type,
                                [&](const LessonCells& cells) { rows.push_back(row_of(cells)); });
        reader.feed(arrived);
        reader.search_now();
        EXPECT_EQ(rows.size(), c.taken_at_once) << c.name;
        reader.feed(std::string_view(page).substr(arrived.size()));
        reader.search_now();
        reader.finish(true);
        EXPECT_EQ(rows, whole_reading(page, c.content_type, true).rows) << c.name << shown(rows);
        EXPECT_EQ(rows.size(), 3u) << c.name;
    }
}

}  // namespace
}  // namespace tavrin::test
