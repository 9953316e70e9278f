#include "listing/course_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "guarded_search_check.h"
#include "text/display_encoding.h"

namespace tavrin {
namespace {

const Site kSite{"http://lessons.test", "http://res.lessons.test/resources/"};

// One complete lesson entry as the course page writes it.
std::string entry(std::string_view number, std::string_view path, std::string_view title) {
    return std::string(R"(<span class="kc_ls">)") + std::string(number) +
           R"(</span><a target="_blank" href=")" + std::string(path) + R"(" class="f_l thumbnail">)" +
           std::string(title) + "<span>";
}

struct Row {
    Text number;
    Text title;
    Text link;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(row.number) << ", " << ::testing::PrintToString(row.title) << ", "
        << ::testing::PrintToString(row.link) << "}";
}

// The rows as the window gets them, in GB18030; each row alone and all rows
// at once must agree.
std::vector<Row> rows_of(const CourseListingState& state) {
    std::vector<Row> rows;
    const std::vector<LessonRow> all = lesson_rows(state, kSite);
    EXPECT_EQ(all.size(), state.lesson_matches.size());
    for (std::size_t i = 0; i < state.lesson_matches.size() && i < all.size(); ++i) {
        const LessonRow row = lesson_row(state, state.lesson_matches[i], kSite);
        EXPECT_EQ(std::tie(row.number, row.title, row.link),
                  std::tie(all[i].number, all[i].title, all[i].link));
        rows.push_back({row.number, row.title, row.link});
    }
    return rows;
}

TEST(LoadCoursePage, LiteralLessonEntryGivesOneRow) {
    CourseListingState state;
    const CoursePageRead read = load_course_page(state, entry("12", "/lesson/900", "Intro"));
    EXPECT_EQ(read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(rows_of(state), (std::vector<Row>{{"12", "Intro", "http://lessons.test/lesson/900"}}));
    const LessonRow row = lesson_row(state, state.lesson_matches.at(0), kTavrinSite);
    EXPECT_EQ(row.link, "http://www.tavrin.com/lesson/900");
}

struct PageCase {
    const char* name;
    std::string page;  // as fetched, UTF-8
    std::vector<Row> expected;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonRowsTable : public ::testing::TestWithParam<PageCase> {};

TEST_P(LessonRowsTable, RowsHoldTheGroupsAsThePageHasThem) {
    const PageCase& c = GetParam();
    CourseListingState state;
    const CoursePageRead read = load_course_page(state, c.page);
    EXPECT_EQ(rows_of(state), c.expected);
    EXPECT_EQ(read.outcome,
              c.expected.empty() ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found);
}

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
        PageCase{"chinese_title_in_gb18030",
                 entry("\xE7\xAC\xAC"
                       "1",
                       "/lesson/15", "\xE4\xB8\xAD\xE6\x96\x87"),
                 {{"\xB5\xDA"
                   "1",
                   "\xD6\xD0\xCE\xC4", "http://lessons.test/lesson/15"}}},
        PageCase{"text_ends_at_zero_byte",
                 entry("7", "/lesson/16", "T") + std::string(1, '\0') + entry("8", "/lesson/17", "U"),
                 {{"7", "T", "http://lessons.test/lesson/16"}}},
        PageCase{"link_of_another_class",
                 R"(<span class="kc_ls">1</span><a target="_blank" href="/lesson/2" class="other">T<span>)",
                 {}},
        PageCase{"no_lessons", "<html><body>\xE4\xB8\xAD</body></html>", {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(LoadCoursePage, HoldsAUtf8PageOnceAsItWasFetched) {
    CourseListingState state;
    const std::string page = "<p>\xE4\xB8\xAD</p>" + entry("1", "/lesson/1", "\xE4\xB8\xAD");
    load_course_page(state, page);
    EXPECT_EQ(state.course_page, page);
    EXPECT_EQ(state.course_page_encoding, PageEncoding::utf8);
    ASSERT_EQ(state.lesson_matches.size(), 1u);
    EXPECT_EQ(state.lesson_matches[0].groups.size(), 4u);
    EXPECT_EQ(state.lesson_matches[0].groups[0].offset, 10);
    // The window's rows are GB18030 all the same; the command line's are not.
    EXPECT_EQ(rows_of(state), (std::vector<Row>{{"1", "\xD6\xD0", "http://lessons.test/lesson/1"}}));
    EXPECT_EQ(lesson_cells_as_held(state, state.lesson_matches[0]).title, "\xE4\xB8\xAD");
}

TEST(LoadCoursePage, HoldsThePageThroughGb18030OnlyConverted) {
    CourseListingState state;
    const std::string page = "<p>\xE4\xB8\xAD</p>" + entry("1", "/lesson/1", "T");
    load_course_page_through_gb18030(state, page);
    EXPECT_EQ(state.course_page, "<p>\xD6\xD0</p>" + entry("1", "/lesson/1", "T"));
    EXPECT_EQ(state.course_page_encoding, PageEncoding::gb18030);
    ASSERT_EQ(state.lesson_matches.size(), 1u);
    EXPECT_EQ(state.lesson_matches[0].groups[0].offset, 9);
}

// Pages that are not UTF-8 are held as the conversion road holds them. A
// UTF-8 page with code points the system's converter lacks is held as fetched
// and still lists what the conversion lists.
TEST(LoadCoursePage, OnlyUtf8PagesAreHeldAsFetched) {
    const struct {
        std::string page;
        PageEncoding held;
    } cases[] = {
        {entry("1", "/lesson/1", "\xEE\x9E\x80\xEE\xA0\xB2"), PageEncoding::utf8},  // U+E780 U+E832
        {"\xD6\xD0" + entry("1", "/lesson/1", "T"), PageEncoding::gb18030},          // GBK
        {entry("1", "/lesson/1", "T") + "\xE4", PageEncoding::gb18030},               // cut short
    };
    for (const auto& c : cases) {
        CourseListingState fast;
        CourseListingState reference;
        const CoursePageRead read = load_course_page(fast, c.page);
        EXPECT_EQ(read.outcome, load_course_page_through_gb18030(reference, c.page).outcome);
        EXPECT_EQ(fast.course_page_encoding, c.held);
        EXPECT_EQ(fast.course_page, c.held == PageEncoding::utf8 ? c.page : reference.course_page);
        EXPECT_EQ(rows_of(fast), rows_of(reference));
    }
}

TEST(LoadCoursePage, GbkPageIsReadAsItStands) {
    CourseListingState state;
    const std::string page = "<p>\xD6\xD0\xCE\xC4</p>" + entry(
                                                             "\xB5\xDA"
                                                             "1",
                                                             "/lesson/5", "\xD6\xD0");
    const CoursePageRead read = load_course_page(state, page);
    EXPECT_EQ(read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(state.course_page, page);
    EXPECT_EQ(state.course_page_encoding, PageEncoding::gb18030);
    EXPECT_EQ(rows_of(state), (std::vector<Row>{{"\xB5\xDA"
                                                 "1",
                                                 "\xD6\xD0", "http://lessons.test/lesson/5"}}));
}

TEST(LoadCoursePage, PageNeitherUtf8NorGb18030IsNotKept) {
    for (const std::string& page :
         {"\xFF" + entry("1", "/lesson/1", "T"), entry("1", "/lesson/1", "\xD6\xD0") + "\xFF",
          entry("1", "/lesson/1", "T") + "\xE4"}) {
        CourseListingState state;
        load_course_page(state, entry("9", "/lesson/9", "old"));
        const CoursePageRead read = load_course_page(state, page);
        EXPECT_EQ(read.outcome, CoursePageOutcome::not_convertible);
        EXPECT_EQ(state.course_page, "");
        EXPECT_TRUE(state.lesson_matches.empty());
    }
}

// The same bytes read by the character-set decision: whether the transfer
// broke off and what the page declares change what is listed.
struct ReadCase {
    const char* name;
    std::string page;
    PageResponse response;
    CoursePageOutcome outcome;
    std::vector<Row> rows;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class CoursePageCharset : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CoursePageCharset, ListsWhatTheDecisionReads) {
    const ReadCase& c = GetParam();
    CourseListingState state;
    const CoursePageRead read = load_course_page(state, c.page, c.response);
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(rows_of(state), c.rows);
    // The road that converts a UTF-8 page before the search reads the same.
    CourseListingState converted;
    EXPECT_EQ(load_course_page_through_gb18030(converted, c.page, c.response).outcome, c.outcome);
    EXPECT_EQ(rows_of(converted), c.rows);
}

// A UTF-8 page cut inside its last character whose bytes also read as GBK:
// 中文 is E4 B8 AD E6 96 87, and the cut end E4 B8 AD E6 pairs up as GBK.
const std::string kCutUtf8Page = entry("1", "/lesson/1", "\xE4\xB8\xAD\xE6\x96\x87") + "<p>\xE4\xB8\xAD\xE6";
const std::string kGbkPage = entry("1", "/lesson/1", "\xD6\xD0\xCE\xC4");
const std::vector<Row> kChineseRow{{"1", "\xD6\xD0\xCE\xC4", "http://lessons.test/lesson/1"}};
const std::vector<Row> kUtf8ReadAsGbkRow{{"1", "\xE4\xB8\xAD\xE6\x96\x87", "http://lessons.test/lesson/1"}};

INSTANTIATE_TEST_SUITE_P(
    Pages, CoursePageCharset,
    ::testing::Values(
        ReadCase{"utf8_cut_by_a_broken_transfer", kCutUtf8Page, PageResponse{"", false},
                 CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"utf8_ending_inside_a_character",
                 kCutUtf8Page,
                 PageResponse{},
                 CoursePageOutcome::not_convertible,
                 {}},
        ReadCase{"declared_gbk_ending_like_cut_utf8", kCutUtf8Page, PageResponse{"text/html; charset=gbk"},
                 CoursePageOutcome::lessons_found, kUtf8ReadAsGbkRow},
        ReadCase{"undeclared_gbk", kGbkPage, PageResponse{}, CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"gbk_declared_in_meta", "<meta charset=\"gb2312\">" + kGbkPage, PageResponse{},
                 CoursePageOutcome::lessons_found, kChineseRow},
        ReadCase{"gbk_declared_utf8",
                 kGbkPage,
                 PageResponse{"text/html; charset=utf-8"},
                 CoursePageOutcome::not_convertible,
                 {}},
        ReadCase{"gbk_cut_by_a_broken_transfer", kGbkPage + "\xD6", PageResponse{"", false},
                 CoursePageOutcome::lessons_found, kChineseRow},
        // U+E832, which the system's converter refuses, in GB18030's own form.
        ReadCase{"private_use_code_point",
                 entry("1", "/lesson/1", "\xEE\xA0\xB2"),
                 PageResponse{},
                 CoursePageOutcome::lessons_found,
                 {{"1", "\x82\x35\x91\x31", "http://lessons.test/lesson/1"}}},
        ReadCase{"only_a_cut_character_arrived",
                 "\xE4\xB8",
                 PageResponse{"", false},
                 CoursePageOutcome::no_lessons,
                 {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(LoadCoursePage, EmptyFetchClearsThePage) {
    CourseListingState state;
    load_course_page(state, entry("1", "/lesson/1", "T"));
    const CoursePageRead read = load_course_page(state, "");
    EXPECT_EQ(read.outcome, CoursePageOutcome::nothing_fetched);
    EXPECT_EQ(state.course_page, "");
    EXPECT_TRUE(state.lesson_matches.empty());
    EXPECT_NE(state.lesson_pattern->compiled(), nullptr);
}

TEST(LoadCoursePage, PageWithoutLessonsIsKept) {
    CourseListingState state;
    const std::string page = "<html><span class=\"kc_ls\">1</span></html>";
    EXPECT_EQ(load_course_page(state, page).outcome, CoursePageOutcome::no_lessons);
    EXPECT_EQ(state.course_page, page);
    EXPECT_TRUE(state.lesson_matches.empty());
}

TEST(LoadCoursePage, PageIsHeldUpToItsZeroByte) {
    CourseListingState state;
    const std::string page = entry("1", "/lesson/1", "T") + std::string(1, '\0') + "\xFF";
    // A byte after the zero byte that is not UTF-8 still decides the reading.
    EXPECT_EQ(load_course_page(state, page).outcome, CoursePageOutcome::not_convertible);
    const std::string utf8_page = entry("1", "/lesson/1", "T") + std::string(1, '\0') + "tail";
    EXPECT_EQ(load_course_page(state, utf8_page).outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(state.course_page, entry("1", "/lesson/1", "T"));
}

TEST(LoadCoursePage, SecondReadReplacesTheFirst) {
    CourseListingState state;
    const PatternObject* pattern = state.lesson_pattern.get();
    load_course_page(state, entry("1", "/lesson/1", "A") + entry("2", "/lesson/2", "B"));
    ASSERT_EQ(state.lesson_matches.size(), 2u);
    const std::string second = "<p>x</p>" + entry("3", "/lesson/3", "C");
    load_course_page(state, second);
    EXPECT_EQ(state.course_page, second);
    EXPECT_EQ(rows_of(state), (std::vector<Row>{{"3", "C", "http://lessons.test/lesson/3"}}));
    // The pattern object is compiled in place, never replaced.
    EXPECT_EQ(state.lesson_pattern.get(), pattern);
}

TEST(LessonPatternPieces, EveryPieceStandsInThePatternInOrder) {
    // The pattern writes "(/lesson/" where the second piece has "/lesson/".
    std::string literal(kLessonPattern);
    literal.erase(literal.find("(/lesson/"), 1);
    std::size_t position = 0;
    for (std::string_view piece : lesson_pattern_pieces()) {
        const std::size_t found = literal.find(piece, position);
        ASSERT_NE(found, std::string::npos) << piece;
        // Between two pieces stands nothing but a lazy group.
        const std::string between = literal.substr(position, found - position);
        EXPECT_TRUE(between.empty() || between == "(.*?)" || between == ".*?)") << between;
        position = found + piece.size();
    }
    EXPECT_EQ(position, literal.size());
    EXPECT_EQ(lesson_pattern_pieces().size(), 4u);
}

// Pages built of the pattern's own pieces, their near misses and filler.
struct GuardPage {
    const char* name;
    std::string page;
};

void expect_lesson_guard_changes_nothing(const std::string& page) {
    auto pattern = pattern_create();
    ASSERT_TRUE(pattern_compile(*pattern, kLessonPattern));
    expect_guard_changes_nothing(*pattern, page, lesson_pattern_pieces());
    expect_boost_matches(*pattern, kLessonPattern, page);
}

const std::string kUnlinkedSpan = R"(<span class="kc_ls">9</span><a target="_self" href="/lesson/9">x</a>)";
const std::string kForeignLink = R"(</span><a target="_blank" href="/lesson/8" class="other">y<span>)";

class GuardedSearchTable : public ::testing::TestWithParam<GuardPage> {};

TEST_P(GuardedSearchTable, FindsWhatTheUnguardedSearchFinds) {
    expect_lesson_guard_changes_nothing(GetParam().page);
}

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

TEST(GuardedSearch, FindsWhatTheUnguardedSearchFindsOnRandomPages) {
    const std::vector<std::string> pieces{R"(<span class="kc_ls">)",
                                          R"(</span><a target="_blank" href="/lesson/)",
                                          R"(" class="f_l thumbnail">)",
                                          "<span>",
                                          "</span>",
                                          R"(" class="other">)",
                                          "1",
                                          "\r\n",
                                          "<a>"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 25);
    for (int round = 0; round < 1000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += pieces[pick(random)];
        }
        expect_lesson_guard_changes_nothing(page);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The reading as fetched against the reading through GB18030 it stands in for:
// the same outcome, the same GB18030 rows for the window, and held rows that
// are the UTF-8 form of the reference's rows.
void expect_reading_as_fetched_changes_nothing(const std::string& page) {
    CourseListingState fast;
    CourseListingState reference;
    const CoursePageRead fast_read = load_course_page(fast, page);
    const CoursePageRead reference_read = load_course_page_through_gb18030(reference, page);
    ASSERT_EQ(fast_read.outcome, reference_read.outcome) << ::testing::PrintToString(page);
    ASSERT_EQ(rows_of(fast), rows_of(reference)) << ::testing::PrintToString(page);

    // Taken one at a time, the lessons are the held ones, and none is kept.
    CourseListingState streamed;
    std::vector<std::string> taken;
    const CoursePageRead streamed_read =
        read_course_page_lessons(streamed, page, [&](const HeldLessonCells& cells) {
            taken.push_back(std::string(cells.number) + '|' + std::string(cells.title) + '|' +
                            std::string(cells.path));
        });
    EXPECT_EQ(streamed_read.outcome, fast_read.outcome);
    EXPECT_TRUE(streamed.lesson_matches.empty());
    ASSERT_EQ(taken.size(), fast.lesson_matches.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const HeldLessonCells held = lesson_cells_as_held(fast, fast.lesson_matches[i]);
        ASSERT_EQ(taken[i],
                  std::string(held.number) + '|' + std::string(held.title) + '|' + std::string(held.path));
    }

    if (fast.course_page_encoding != PageEncoding::utf8) {
        return;
    }
    for (std::size_t i = 0; i < fast.lesson_matches.size(); ++i) {
        const HeldLessonCells held = lesson_cells_as_held(fast, fast.lesson_matches[i]);
        const LessonRow converted = lesson_row(reference, reference.lesson_matches[i], kSite);
        ASSERT_EQ(held.number, gb18030_to_utf8(converted.number)) << ::testing::PrintToString(page);
        ASSERT_EQ(held.title, gb18030_to_utf8(converted.title)) << ::testing::PrintToString(page);
        ASSERT_EQ(std::string(kSite.origin) + std::string(held.path), gb18030_to_utf8(converted.link))
            << ::testing::PrintToString(page);
    }
}

TEST(AsIsRoad, GivesTheConvertedRowsOnGeneratedPages) {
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
    std::mt19937 random(1415);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    int as_is = 0;
    int with_lessons = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        for (int n = length(random); n > 0; --n) {
            page += parts[pick(random)];
        }
        expect_reading_as_fetched_changes_nothing(page);
        if (HasFatalFailure()) {
            return;
        }
        CourseListingState state;
        with_lessons += load_course_page(state, page).outcome == CoursePageOutcome::lessons_found ? 1 : 0;
        as_is += state.course_page_encoding == PageEncoding::utf8 ? 1 : 0;
    }
    // Both roads, with and without lessons, must come up often.
    EXPECT_GT(as_is, 300);
    EXPECT_LT(as_is, 2700);
    EXPECT_GT(with_lessons, 300);
}

TEST(AsIsRoad, GivesTheConvertedRowsOnRandomBytes) {
    std::mt19937 random(1514);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    const std::string lesson = entry("1", "/lesson/1", "T");
    for (int round = 0; round < 3000; ++round) {
        std::string noise;
        for (int n = length(random); n > 0; --n) {
            noise += static_cast<char>(byte(random));
        }
        // Noise alone, and noise inside a lesson entry.
        expect_reading_as_fetched_changes_nothing(noise);
        expect_reading_as_fetched_changes_nothing(entry(noise, "/lesson/" + noise, noise) + lesson);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(NoLessonsCause, TellsAFailedFetchFromAPageThatHoldsNoLessons) {
    const std::string lesson =
        "<span class=\"kc_ls\">1</span><a target=\"_blank\" href=\"/lesson/1\" "
        "class=\"f_l thumbnail\">t<span>";
    struct Case {
        const char* name;
        std::string page;
        FetchFailure failure;
        NoLessonsCause expected;
    };
    const std::vector<Case> cases = {
        {"lessons", lesson, FetchFailure::none, NoLessonsCause::none},
        {"lessons before a break", lesson + "<p>", FetchFailure::broken_read, NoLessonsCause::none},
        {"refused", "", FetchFailure::connection_refused, NoLessonsCause::fetch_failed},
        {"empty", "", FetchFailure::none, NoLessonsCause::empty_page},
        {"neither UTF-8 nor GBK", "a\xFF", FetchFailure::none, NoLessonsCause::not_convertible},
        {"cut before any lesson", "<html><body>", FetchFailure::broken_read, NoLessonsCause::incomplete_page},
        {"whole page without lessons", "<html></html>", FetchFailure::none, NoLessonsCause::no_lessons},
    };
    for (const Case& c : cases) {
        CourseListingState state;
        FetchResult fetched;
        fetched.body = c.page;
        fetched.failure = c.failure;
        const CoursePageRead read = load_course_page(state, fetched.body);
        EXPECT_EQ(no_lessons_cause(read, fetched), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tavrin
