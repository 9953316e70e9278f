/*
 * Tests the reading of lesson rows out of a fetched course page, from raw bytes and a response
 * description to the rows the window and command line show. Each check goes through read_page,
 * which runs read_course_page_lessons with a callback that turns every LessonCells into a row via
 * lesson_row. Most checks then run expect_reading_matches_reference, so the program's UTF-8 rows
 * must equal the GB18030 reference reading once converted. Table suites cover page shapes, stray
 * bytes, charset decisions and declarations. Pattern tests pin the lesson expression's literal
 * pieces and compare its guarded search with a plain one. Random tests use fixed seeds, so every
 * run sees the same pages.
 */
#include "listing/course_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "guarded_search_check.h"
#include "listing/lesson_pattern.h"
#include "support/value_model/course_page_reference.h"

namespace tavrin::test {
namespace {

const Site kSite{"http://lessons.test", "http://res.lessons.test/resources/"};

// One complete lesson entry as the course page writes it.
std::string entry(std::string_view number, std::string_view path, std::string_view title) {
    // Lays out the four literal pieces of the lesson expression with number, path and title
    // between them. The path must begin with "/lesson/" to meet the second piece, and the trailing
    // "<span>" ends the title, so text appended after an entry, such as "3:10</span>", is not part
    // of the row.
    return std::string(R"(<span class="kc_ls">)") + std::string(number) +
           R"(</span><a target="_blank" href=")" + std::string(path) + R"(" class="f_l thumbnail">)" +
           std::string(title) + "<span>";
}

// A flat copy of LessonRow with defaulted equality, so whole vectors of rows compare in one
// EXPECT_EQ.
struct Row {
    std::string number;
    std::string title;
    std::string link;
    bool operator==(const Row&) const = default;
};

// Found by GoogleTest through argument lookup; PrintToString quotes and escapes each field, so a
// CR LF or a non-ASCII byte in a failing row stays visible.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(row.number) << ", " << ::testing::PrintToString(row.title) << ", "
        << ::testing::PrintToString(row.link) << "}";
}

// The summary the reader returns next to the rows its callback collected, in the order the
// callback was called.
struct Reading {
    CoursePageRead read;
    std::vector<Row> rows;
};

// The program's reading: the rows as the window and the command line get them.
Reading read_page(const std::string& page, const PageResponse& response = {}) {
    Reading reading;
    // The callback fires once per lesson found, and each row is appended in that order, which the
    // tables rely on for page order.
    reading.read = read_course_page_lessons(Bytes(page), response, [&](const LessonCells& cells) {
        const LessonRow row = lesson_row(cells, kSite);
        reading.rows.push_back({row.number, row.title, row.link});
    });
    // Every reading checks that the count in the summary equals the number of callback calls.
    EXPECT_EQ(reading.read.lessons, reading.rows.size());
    return reading;
}

// The program's reading against the reading through GB18030 it stands in for:
// the same outcome, and rows that are the UTF-8 form of the reference's.
void expect_reading_matches_reference(const std::string& page, const PageResponse& response = {}) {
    // The ASSERTs below return only from this helper, so callers that loop check HasFatalFailure
    // themselves to stop at the first mismatch.
    const Reading program = read_page(page, response);
    const ReferenceReading reference = read_course_page_through_gb18030(page, response, kSite);
    ASSERT_EQ(program.read.outcome, reference.outcome) << ::testing::PrintToString(page);
    ASSERT_EQ(program.rows.size(), reference.rows.size()) << ::testing::PrintToString(page);
    for (std::size_t i = 0; i < program.rows.size(); ++i) {
        const Row& row = program.rows[i];
        // in_gb18030 turns the program's UTF-8 row into the reference's form, so the comparison is
        // byte for byte per lesson; the index in the message names the lesson that differs.
        ASSERT_EQ(in_gb18030(LessonRow{row.number, row.title, row.link}), reference.rows[i])
            << "lesson " << i << " of " << ::testing::PrintToString(page);
    }
}

// A single well-formed entry must give exactly one row with the path joined to the site host.
TEST(ReadCoursePage, LiteralLessonEntryGivesOneRow) {
    const Reading reading = read_page(entry("12", "/lesson/900", "Intro"));
    EXPECT_EQ(reading.read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(reading.rows, (std::vector<Row>{{"12", "Intro", "http://lessons.test/lesson/900"}}));
    // LessonCells takes number, title, path, unlike entry's number, path, title. Here
    // kTavrinSite's host is joined to the same path.
    EXPECT_EQ(lesson_row(LessonCells{"12", "Intro", "/lesson/900"}, kTavrinSite).link,
              "http://www.tavrin.com/lesson/900");
}

// One page with the rows it must give; outcomes come from whether the row list is empty.
struct PageCase {
    const char* name;
    std::string page;  // as fetched, UTF-8
    std::vector<Row> expected;
};

// Names the parameter in failure output instead of dumping the whole page.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonRowsTable : public ::testing::TestWithParam<PageCase> {};

// An empty expected list means no_lessons, so no case in this table can be an empty page, which
// reads as nothing_fetched in the charset table.
TEST_P(LessonRowsTable, RowsHoldTheGroupsAsThePageHasThem) {
    const PageCase& c = GetParam();
    const Reading reading = read_page(c.page);
    EXPECT_EQ(reading.rows, c.expected);
    EXPECT_EQ(reading.read.outcome,
              c.expected.empty() ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found);
    expect_reading_matches_reference(c.page);
}

// Each case is named by its name field, so names must stay unique and use only letters, digits and
// underscores. The title cases show the lazy title group keeps markup, entities and CR LF and
// stops only at a bare "<span>"; "<span class=...>" does not end it. A link of another class gives
// no row.
INSTANTIATE_TEST_SUITE_P(
    Pages, LessonRowsTable,
    ::testing::Values(
        PageCase{
            "two_lessons_in_page_order",
            "<ul>\n<li>" + entry("1", "/lesson/7", "One") + "3:10</span></li>\n<li>" +
                entry("2", "/lesson/8", "Two") + "4:20</span></li>\n</ul>",
            {{"1", "One", "http://lessons.test/lesson/7"}, {"2", "Two", "http://lessons.test/lesson/8"}}},
        PageCase{"title_across_cr_lf",
                 entry("3", "/lesson/9", "Part\r\n  two"),
                 {{"3", "Part\r\n  two", "http://lessons.test/lesson/9"}}},
        PageCase{
            "empty_number_span", entry("", "/lesson/10", "T"), {{"", "T", "http://lessons.test/lesson/10"}}},
        PageCase{"title_keeps_markup_and_entities",
                 entry("4", "/lesson/11", "<b>A&amp;B</b>&nbsp;<i>x</i>") + "</span>",
                 {{"4", "<b>A&amp;B</b>&nbsp;<i>x</i>", "http://lessons.test/lesson/11"}}},
        PageCase{"title_ends_at_first_plain_span",
                 entry("5", "/lesson/12", "T<span class=\"x\">u</span>v") + "w<span>",
                 {{"5", "T<span class=\"x\">u</span>v", "http://lessons.test/lesson/12"}}},
        // A number span without its link runs on to the next complete entry:
        // one row whose first column holds everything in between.
        PageCase{"unlinked_number_span_merges",
                 R"(<span class="kc_ls">1</span><a href="/gone">x</a>)"
                 "\r\n" +
                     entry("2", "/lesson/13", "T"),
                 {{R"(1</span><a href="/gone">x</a>)"
                   "\r\n"
                   R"(<span class="kc_ls">2)",
                   "T", "http://lessons.test/lesson/13"}}},
        PageCase{"path_with_query",
                 entry("6", "/lesson/14?from=list", "T"),
                 {{"6", "T", "http://lessons.test/lesson/14?from=list"}}},
        PageCase{"chinese_title",
                 entry("\xE7\xAC\xAC"
                       "1",
                       "/lesson/15", "\xE4\xB8\xAD\xE6\x96\x87"),
                 {{"\xE7\xAC\xAC"
                   "1",
                   "\xE4\xB8\xAD\xE6\x96\x87", "http://lessons.test/lesson/15"}}},
        // A zero byte is a character like any other, shown as U+FFFD.
        PageCase{"zero_byte_between_lessons",
                 entry("7", "/lesson/16", "T") + std::string(1, '\0') + entry("8", "/lesson/17", "U"),
                 {{"7", "T", "http://lessons.test/lesson/16"}, {"8", "U", "http://lessons.test/lesson/17"}}},
        PageCase{"zero_byte_inside_a_title",
                 entry("9", "/lesson/18", std::string("a\0b", 3)),
                 {{"9",
                   "a\xEF\xBF\xBD"
                   "b",
                   "http://lessons.test/lesson/18"}}},
        PageCase{"link_of_another_class",
                 R"(<span class="kc_ls">1</span><a target="_blank" href="/lesson/2" class="other">T<span>)",
                 {}},
        PageCase{"no_lessons", "<html><body>\xE4\xB8\xAD</body></html>", {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A stray byte costs a character, never the course.
TEST(ReadCoursePage, StrayBytesCostACharacterNotTheLessons) {
    // The UTF-8 bytes of U+FFFD, the replacement character a bad sequence becomes.
    const std::string kFffd = "\xEF\xBF\xBD";
    // Each case declares its charset through the response, or none, and lists the rows expected
    // after replacement.
    const struct {
        const char* name;
        std::string page;
        PageResponse response;
        std::vector<Row> rows;
    } cases[] = {
        {"gbk_euro_sign_in_a_title",
         entry("1", "/lesson/1",
               "\xBC\xDB\x80"
               "5"),
         PageResponse{"text/html; charset=gbk"},
         {{"1",
           "\xE4\xBB\xB7\xE2\x82\xAC"
           "5",
           "http://lessons.test/lesson/1"}}},  // 价€5
        {"utf8_stray_byte_before_the_lessons",
         "<p>\xFF</p>" + entry("1", "/lesson/1", "\xE4\xB8\xAD"),
         PageResponse{},
         {{"1", "\xE4\xB8\xAD", "http://lessons.test/lesson/1"}}},
        {"utf8_stray_byte_after_the_lessons",
         entry("1", "/lesson/1", "\xE4\xB8\xAD") + "<footer>\xFF</footer>",
         PageResponse{"text/html; charset=utf-8"},
         {{"1", "\xE4\xB8\xAD", "http://lessons.test/lesson/1"}}},
        {"undeclared_gbk_with_a_stray_byte",
         entry("1", "/lesson/1", "\xD6\xD0\xFF"),
         PageResponse{},
         {{"1", "\xE4\xB8\xAD" + kFffd, "http://lessons.test/lesson/1"}}},
        {"undeclared_utf8_with_a_stray_byte",
         entry("1", "/lesson/1", "\xE4\xB8\xAD\xFF\xE6\x96\x87"),
         PageResponse{},
         {{"1", "\xE4\xB8\xAD" + kFffd + "\xE6\x96\x87", "http://lessons.test/lesson/1"}}},
    };
    // Every case must still find its lesson: a bad sequence may cost one character but never the
    // rows.
    for (const auto& c : cases) {
        const Reading reading = read_page(c.page, c.response);
        EXPECT_EQ(reading.read.outcome, CoursePageOutcome::lessons_found) << c.name;
        EXPECT_EQ(reading.rows, c.rows) << c.name;
        // The expected replacement count comes from the case name: exactly one replaced sequence
        // when the name contains "stray", none otherwise. Renaming a case changes what it checks.
        EXPECT_EQ(reading.read.replaced.sequences,
                  std::string_view(c.name).find("stray") != std::string_view::npos ? 1u : 0u)
            << c.name;
        expect_reading_matches_reference(c.page, c.response);
    }
}

// The same bytes read by the character-set decision: whether the transfer
// broke off and what the page declares change what is listed.
struct ReadCase {
    // Same bytes, different responses: the outcome and rows show how the encoding decision read
    // them.
    const char* name;
    std::string page;
    PageResponse response;
    CoursePageOutcome outcome;
    std::vector<Row> rows;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the same read for each ReadCase and compares outcome and rows with the case and with the
// reference.
class CoursePageCharset : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CoursePageCharset, ListsWhatTheDecisionReads) {
    const ReadCase& c = GetParam();
    const Reading reading = read_page(c.page, c.response);
    EXPECT_EQ(reading.read.outcome, c.outcome);
    EXPECT_EQ(reading.rows, c.rows);
    expect_reading_matches_reference(c.page, c.response);
}

// A UTF-8 page cut inside its last character whose bytes also read as GBK:
// 中文 is E4 B8 AD E6 96 87, and the cut end E4 B8 AD E6 pairs up as GBK.
const std::string kCutUtf8Page = entry("1", "/lesson/1", "\xE4\xB8\xAD\xE6\x96\x87") + "<p>\xE4\xB8\xAD\xE6";
// The same two characters as the title of kCutUtf8Page, written in GBK.
const std::string kGbkPage = entry("1", "/lesson/1", "\xD6\xD0\xCE\xC4");
// The row expected whenever the title's bytes are read in the encoding they were written in.
const std::vector<Row> kChineseRow{{"1", "\xE4\xB8\xAD\xE6\x96\x87", "http://lessons.test/lesson/1"}};
// E4 B8 AD E6 96 87 read as GBK: 涓, U+E15F, 枃.
const std::vector<Row> kUtf8ReadAsGbkRow{
    {"1", "\xE6\xB6\x93\xEE\x85\x9F\xE6\x9E\x83", "http://lessons.test/lesson/1"}};

// The second PageResponse field, false in the broken-transfer cases, is the arrived-whole flag the
// last test also sets. A UTF-8 page cut mid-character stays UTF-8 whether or not the transfer
// broke, but a GBK header turns the same bytes into kUtf8ReadAsGbkRow. A lone cut character gives
// no_lessons, while zero bytes give nothing_fetched.
INSTANTIATE_TEST_SUITE_P(
    Pages, CoursePageCharset,
    ::testing::Values(
        ReadCase{"utf8_cut_by_a_broken_transfer", kCutUtf8Page, PageResponse{"", false},
                 CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"utf8_ending_inside_a_character", kCutUtf8Page, PageResponse{},
                 CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"declared_gbk_ending_like_cut_utf8", kCutUtf8Page, PageResponse{"text/html; charset=gbk"},
                 CoursePageOutcome::lessons_found, kUtf8ReadAsGbkRow},
        ReadCase{"undeclared_gbk", kGbkPage, PageResponse{}, CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"gbk_declared_in_meta", "<meta charset=\"gb2312\">" + kGbkPage, PageResponse{},
                 CoursePageOutcome::lessons_found, kChineseRow},
        // Read as it declares: each byte of the GBK title is one U+FFFD.
        ReadCase{"gbk_declared_utf8",
                 kGbkPage,
                 PageResponse{"text/html; charset=utf-8"},
                 CoursePageOutcome::lessons_found,
                 {{"1", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "http://lessons.test/lesson/1"}}},
        ReadCase{"gbk_cut_by_a_broken_transfer", kGbkPage + "\xD6", PageResponse{"", false},
                 CoursePageOutcome::lessons_found, kChineseRow},
        // U+E832, which the system's converter refuses: GB18030's own form in
        // the reference, the code point itself in the program.
        ReadCase{"private_use_code_point",
                 entry("1", "/lesson/1", "\xEE\xA0\xB2"),
                 PageResponse{},
                 CoursePageOutcome::lessons_found,
                 {{"1", "\xEE\xA0\xB2", "http://lessons.test/lesson/1"}}},
        ReadCase{"only_a_cut_character_arrived",
                 "\xE4\xB8",
                 PageResponse{"", false},
                 CoursePageOutcome::no_lessons,
                 {}},
        ReadCase{"nothing", "", PageResponse{}, CoursePageOutcome::nothing_fetched, {}},
        ReadCase{"page_without_lessons",
                 "<html><span class=\"kc_ls\">1</span></html>",
                 PageResponse{},
                 CoursePageOutcome::no_lessons,
                 {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// What a page and its response declare, read as browsers take it; the
// rows show which encoding won, and the reference chooses the long way.
struct DeclarationCase {
    // A page, its Content-Type header, and the rows, chosen encoding and unread label the reading
    // must report.
    const char* name;
    std::string page;
    const char* content_type;
    std::vector<Row> rows;
    // Only utf8 and gb18030 appear in the table; every unread label falls back to one of them.
    PageEncoding encoding;
    const char* unread;  // the declared encoding not read, "" for none
};

void PrintTo(const DeclarationCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodingDeclarations : public ::testing::TestWithParam<DeclarationCase> {};

// Only the content type is set; the other PageResponse fields keep their defaults.
TEST_P(EncodingDeclarations, ChooseTheEncodingAsABrowser) {
    const DeclarationCase& c = GetParam();
    const PageResponse response{c.content_type};
    const Reading reading = read_page(c.page, response);
    EXPECT_EQ(reading.rows, c.rows);
    EXPECT_EQ(reading.read.encoding, c.encoding);
    EXPECT_EQ(reading.read.unread_declaration, c.unread);
    expect_reading_matches_reference(c.page, response);
}

// 中文 in UTF-8 and in GBK; the UTF-8 bytes read as GBK show which way a
// valid UTF-8 page was read.
const std::string kUtf8Lesson = entry("1", "/lesson/1", "\xE4\xB8\xAD\xE6\x96\x87");
// Another name for kGbkPage, read against kUtf8Lesson in the declaration table.
const std::string kGbkLesson = kGbkPage;
// What the GBK title lists as when it is read as UTF-8; its rows show a UTF-8 decision won over
// the GBK bytes.
const std::vector<Row> kGbkReadAsUtf8Row{
    {"1", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "http://lessons.test/lesson/1"}};
// An opening that puts the later <meta> tags inside a head element.
const std::string kHead = "<!DOCTYPE html>\n<html>\n<head>\n";
const std::string kMetaGbk = "<meta charset=\"gbk\">";
// Each longer than the 1,024 bytes a prescan reads.
const std::string kLongComment = "<!-- " + std::string(1500, '-') + " -->";
const std::string kLongTitle = "<title>" + std::string(1500, 'x') + "</title>";
// The CSS string holds "<body>" and the script holds "a<b" and "<div>", so a scan that read their
// contents as markup would think the head had ended. The cases using them still expect the <meta>
// to count.
const std::string kLongStyle =
    "<style>p::before { content: \"<body>\"; }" + std::string(1500, ' ') + "</style>";
const std::string kLongScript =
    "<script>if (a<b) { document.write('<div>'); }" + std::string(1500, ' ') + "</script>";
// Short names keep the table rows on one line each.
constexpr auto kUtf8 = PageEncoding::utf8;
constexpr auto kGbk = PageEncoding::gb18030;

// The unread field holds the canonical name of the label given: iso-8859-1 and us-ascii both
// report "windows-1252", utf-16 reports "utf-16le". The <meta> counts early, or late in the head
// after long content, but not after the head, in the body past the prescan, after a lesson, or
// beyond 64 KiB. A byte order mark beats both header and <meta>.
INSTANTIATE_TEST_SUITE_P(
    Declarations, EncodingDeclarations,
    ::testing::Values(
        // Labels of the header.
        DeclarationCase{"header_x_gbk", kUtf8Lesson, "text/html; charset=x-gbk", kUtf8ReadAsGbkRow, kGbk, ""},
        DeclarationCase{"header_gb_2312_80", kUtf8Lesson, "text/html; charset=GB_2312-80", kUtf8ReadAsGbkRow,
                        kGbk, ""},
        DeclarationCase{"header_unicode20utf8", kGbkLesson, "text/html; charset=unicode20utf8",
                        kGbkReadAsUtf8Row, kUtf8, ""},
        // A label browsers do not know is passed over for the <meta>.
        DeclarationCase{"header_unknown_label", kMetaGbk + kUtf8Lesson, "text/html; charset=foo",
                        kUtf8ReadAsGbkRow, kGbk, ""},
        // A known encoding the program does not read: guessed, and named.
        DeclarationCase{"header_big5", kMetaGbk + kGbkLesson, "text/html; charset=big5", kChineseRow, kGbk,
                        "big5"},
        DeclarationCase{"header_latin1", kUtf8Lesson, "text/html; charset=iso-8859-1", kChineseRow, kUtf8,
                        "windows-1252"},
        DeclarationCase{"header_utf16", kUtf8Lesson, "text/html; charset=utf-16", kChineseRow, kUtf8,
                        "utf-16le"},
        DeclarationCase{"meta_shift_jis", "<meta charset=\"Shift_JIS\">" + kGbkLesson, "", kChineseRow, kGbk,
                        "shift_jis"},
        DeclarationCase{"meta_hz_gb_2312", "<meta charset=\"hz-gb-2312\">" + kUtf8Lesson, "", kChineseRow,
                        kUtf8, "hz-gb-2312"},
        DeclarationCase{"meta_us_ascii", "<meta charset=\"us-ascii\">" + kUtf8Lesson, "", kChineseRow, kUtf8,
                        "windows-1252"},
        // A <meta> early, and late in the head after long content.
        DeclarationCase{"meta_early", kHead + kMetaGbk + kUtf8Lesson, "", kUtf8ReadAsGbkRow, kGbk, ""},
        DeclarationCase{"meta_after_a_long_comment", kHead + kLongComment + kMetaGbk + kUtf8Lesson, "",
                        kUtf8ReadAsGbkRow, kGbk, ""},
        DeclarationCase{"meta_after_a_long_title", kHead + kLongTitle + kMetaGbk + kUtf8Lesson, "",
                        kUtf8ReadAsGbkRow, kGbk, ""},
        DeclarationCase{"meta_after_a_long_style", kHead + kLongStyle + kMetaGbk + kUtf8Lesson, "",
                        kUtf8ReadAsGbkRow, kGbk, ""},
        DeclarationCase{"meta_after_a_long_script", kHead + kLongScript + kMetaGbk + kUtf8Lesson, "",
                        kUtf8ReadAsGbkRow, kGbk, ""},
        // Not in the head: after it, in the body, beyond the window.
        DeclarationCase{"meta_after_the_head", kHead + kLongTitle + "</head>" + kMetaGbk + kUtf8Lesson, "",
                        kChineseRow, kUtf8, ""},
        DeclarationCase{"meta_in_the_body", kHead + kLongTitle + "</head><body>" + kMetaGbk + kUtf8Lesson, "",
                        kChineseRow, kUtf8, ""},
        DeclarationCase{"meta_after_a_lesson", kHead + kLongTitle + kUtf8Lesson + kMetaGbk, "", kChineseRow,
                        kUtf8, ""},
        DeclarationCase{"meta_beyond_64_kib", kHead + std::string(64 * 1024, ' ') + kMetaGbk + kUtf8Lesson,
                        "", kChineseRow, kUtf8, ""},
        // Browsers' prescan takes a <meta> in the first 1,024 bytes wherever.
        DeclarationCase{"meta_in_a_short_body", "<body>" + kMetaGbk + kUtf8Lesson, "", kUtf8ReadAsGbkRow,
                        kGbk, ""},
        // A <meta> naming UTF-16 means UTF-8.
        DeclarationCase{"meta_utf16", "<meta charset=\"utf-16\">" + kGbkLesson, "", kGbkReadAsUtf8Row, kUtf8,
                        ""},
        DeclarationCase{"meta_utf16le", "<meta charset=\"UTF-16LE\">" + kGbkLesson, "", kGbkReadAsUtf8Row,
                        kUtf8, ""},
        DeclarationCase{
            "meta_utf16be_http_equiv",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16be\">" + kGbkLesson, "",
            kGbkReadAsUtf8Row, kUtf8, ""},
        // A byte order mark still decides first.
        DeclarationCase{"byte_order_mark_over_a_meta", "\xEF\xBB\xBF" + kMetaGbk + kUtf8Lesson, "",
                        kChineseRow, kUtf8, ""},
        DeclarationCase{"byte_order_mark_over_the_header", "\xEF\xBB\xBF" + kUtf8Lesson,
                        "text/html; charset=gbk", kChineseRow, kUtf8, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Pins the lesson expression: its literal pieces, their order and its length, so any edit to
// kLessonPattern shows here.
TEST(LessonPattern, PiecesAreTheLiteralTextOfTheExpressionInOrder) {
    const std::vector<std::string> expected{R"(<span class="kc_ls">)",
                                            R"(</span><a target="_blank" href="/lesson/)",
                                            R"(" class="f_l thumbnail">)", "<span>"};
    ASSERT_TRUE(lesson_pattern().compiled());
    EXPECT_EQ(lesson_pattern().pieces(), expected);
    // A fixed length of 105 makes even a one-character change to the expression fail this test.
    EXPECT_EQ(kLessonPattern.size(), 105u);
    // Between two pieces the expression holds nothing but a lazy group.
    std::string literal(kLessonPattern);
    // Drops the "(" that opens the path group, so the piece ending in "/lesson/" appears as one
    // run, and what follows it is ".*?)", an allowed gap.
    literal.erase(literal.find("(/lesson/"), 1);
    // Walks the pieces in order, each found after the previous one ends; each gap may only be
    // empty or a lazy group.
    std::size_t position = 0;
    for (const std::string& piece : lesson_pattern().pieces()) {
        const std::size_t found = literal.find(piece, position);
        ASSERT_NE(found, std::string::npos) << piece;
        const std::string between = literal.substr(position, found - position);
        EXPECT_TRUE(between.empty() || between == "(.*?)" || between == ".*?)") << between;
        position = found + piece.size();
    }
    // Nothing may follow the last piece.
    EXPECT_EQ(position, literal.size());
}

// Pages built of the pattern's own pieces, their near misses and filler.
struct GuardPage {
    const char* name;
    std::string page;
};

void expect_lesson_search_like_the_references(const std::string& page) {
    // Built once from the expression's text and shared by every call; it serves as the plain
    // search the guarded one is held against.
    static const PlainSearch plain(kLessonPattern);
    expect_pattern_like_the_references(lesson_pattern(), plain, kLessonPattern, page);
}

// Target "_self" instead of "_blank", so this span never completes an entry.
const std::string kUnlinkedSpan = R"(<span class="kc_ls">9</span><a target="_self" href="/lesson/9">x</a>)";
// The link's class is "other", so the third piece never matches here.
const std::string kForeignLink = R"(</span><a target="_blank" href="/lesson/8" class="other">y<span>)";

class GuardedSearchTable : public ::testing::TestWithParam<GuardPage> {};

TEST_P(GuardedSearchTable, FindsWhatThePlainSearchFinds) {
    expect_lesson_search_like_the_references(GetParam().page);
}

// Broken tails put open number spans or foreign links after the last good entry;
// "title_without_closing_span" ends with a title that never meets "<span>"; "empty" searches zero
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Pages, GuardedSearchTable,
    ::testing::Values(
        GuardPage{"normal", entry("1", "/lesson/1", "A") + "\r\n" + entry("2", "/lesson/2", "B")},
        GuardPage{"broken_tail_unlinked", entry("1", "/lesson/1", "A") + kUnlinkedSpan + kUnlinkedSpan},
        GuardPage{"broken_tail_foreign_links",
                  entry("1", "/lesson/1", "A") + R"(<span class="kc_ls">2)" + kForeignLink + kForeignLink},
        GuardPage{"broken_then_normal", kUnlinkedSpan + kForeignLink + entry("3", "/lesson/3", "C")},
        GuardPage{"mixed", kUnlinkedSpan + entry("1", "/lesson/1", "A") + kForeignLink + kUnlinkedSpan +
                               entry("2", "/lesson/2", "B") + R"(<span class="kc_ls">)" + kForeignLink},
        GuardPage{"title_without_closing_span",
                  entry("1", "/lesson/1", "A") + R"(<span class="kc_ls">2</span>)" +
                      R"(<a target="_blank" href="/lesson/2" class="f_l thumbnail">B)"},
        GuardPage{"empty", ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(GuardedSearch, FindsWhatThePlainSearchFindsOnRandomPages) {
    // The four pieces of the expression plus near misses and filler, so random pages hold many
    // partial and overlapping matches.
    const std::vector<std::string> pieces{R"(<span class="kc_ls">)",
                                          R"(</span><a target="_blank" href="/lesson/)",
                                          R"(" class="f_l thumbnail">)",
                                          "<span>",
                                          "</span>",
                                          R"(" class="other">)",
                                          "1",
                                          "\r\n",
                                          "<a>"};
    // A fixed seed makes the thousand pages the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 1000; ++round) {
        const std::string page = random_text(random, pieces, 25);
        expect_lesson_search_like_the_references(page);
        // Stops at the first fatal mismatch so one fault is not reported a thousand times.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(ReadingAsFetched, GivesTheReferenceRowsOnGeneratedPages) {
    // Lesson entries with non-ASCII characters of every length, and their
    // broken forms: bytes that are not UTF-8, the refused block, GBK, a zero
    // byte, a cut sequence.
    const std::vector<std::string> parts{
        entry("\xE7\xAC\xAC"
              "1\xE8\xAF\xBE",
              "/lesson/1", "\xE5\x87\xBD\xE6\x95\xB0"),
        entry("2", "/lesson/\xE4\xB8\xAD", "\xC2\xA9 \xF0\x9F\x98\x80"),
        entry("3", "/lesson/3", "a\r\nb\tc"),
        R"(<span class="kc_ls">)",
        R"(</span><a target="_blank" href="/lesson/)",
        R"(" class="f_l thumbnail">)",
        "<span>",
        "\xE4\xB8\xAD",
        "\xEF\xBB\xBF",
        "\xEE\x9D\xBF",
        "\xEE\x9E\x80",
        "\xD6\xD0",
        "\xFF",
        "\xE4\xB8",
        "\x80",
        std::string(1, '\0'),
        "\r\n",
        "x",
    };
    // Fixed seed; the bounds below were met by the pages this seed gives.
    std::mt19937 random(1415);
    int utf8_pages = 0;
    int with_lessons = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string page = random_text(random, parts, 14);
        expect_reading_matches_reference(page);
        if (HasFatalFailure()) {
            return;
        }
        // Runs the reading again to count pages that list lessons; this read also checks its count
        // against the callbacks.
        with_lessons += read_page(page).read.outcome == CoursePageOutcome::lessons_found ? 1 : 0;
        // decide_page_encoding with an empty response sees only the bytes, the same way these
        // pages were read above.
        utf8_pages += decide_page_encoding(page, {}).encoding == PageEncoding::utf8 ? 1 : 0;
    }
    // Both readings, with and without lessons, must come up often.
    EXPECT_GT(utf8_pages, 300);
    EXPECT_LT(utf8_pages, 2700);
    EXPECT_GT(with_lessons, 300);
}

// Pure noise checks that no byte sequence makes the program and the reference disagree on outcome
// or rows.
TEST(ReadingAsFetched, GivesTheReferenceRowsOnRandomBytes) {
    std::mt19937 random(1514);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    const std::string lesson = entry("1", "/lesson/1", "T");
    for (int round = 0; round < 3000; ++round) {
        std::string noise;
        // Lengths run from 0 to 64, so some rounds give an empty page, which reads as
        // nothing_fetched.
        for (int n = length(random); n > 0; --n) {
            noise += static_cast<char>(byte(random));
        }
        // Noise alone, and noise inside a lesson entry.
        expect_reading_matches_reference(noise);
        // The noise becomes the number, the path after "/lesson/" and the title of one entry,
        // followed by a clean lesson that can still match.
        expect_reading_matches_reference(entry(noise, "/lesson/" + noise, noise) + lesson);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// no_lessons_cause is given the read summary and whether the answer was a "not now" one, and tells
// why no lessons were listed.
TEST(NoLessonsCause, TellsAFailedFetchFromAPageThatHoldsNoLessons) {
    const std::string lesson = entry("1", "/lesson/1", "t");
    struct Case {
        const char* name;
        std::string page;
        bool arrived_whole;
        bool not_the_page;  // a "not now" answer
        NoLessonsCause expected;
    };
    // An empty page that arrived whole is empty_page, but one that broke off is fetch_failed. A
    // page cut before any lesson is incomplete_page. A "not now" answer is fetch_failed unless it
    // still held lessons, and then the cause is none.
    const std::vector<Case> cases = {
        {"lessons", lesson, true, false, NoLessonsCause::none},
        {"lessons before a break", lesson + "<p>", false, false, NoLessonsCause::none},
        {"refused", "", false, false, NoLessonsCause::fetch_failed},
        {"empty", "", true, false, NoLessonsCause::empty_page},
        {"a stray byte and no lessons", "a\xFF", true, false, NoLessonsCause::no_lessons},
        {"cut before any lesson", "<html><body>", false, false, NoLessonsCause::incomplete_page},
        {"whole page without lessons", "<html></html>", true, false, NoLessonsCause::no_lessons},
        {"a not-now answer's page", "<html></html>", true, true, NoLessonsCause::fetch_failed},
        {"a not-now answer, empty", "", true, true, NoLessonsCause::fetch_failed},
        {"lessons in a not-now answer", lesson, true, true, NoLessonsCause::none},
    };
    for (const Case& c : cases) {
        // The page arrives whole or cut as the case says; not_the_page reaches only
        // no_lessons_cause, never the reading.
        const CoursePageRead read = read_page(c.page, PageResponse{"", c.arrived_whole}).read;
        EXPECT_EQ(no_lessons_cause(read, c.not_the_page), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tavrin::test
