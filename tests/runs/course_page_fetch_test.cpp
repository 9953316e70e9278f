// A course page fetched through a stand-in that plays the fetch's attempts
// itself, handing the page's bytes to the receiver it is given: each lesson
// reaches the taker once, in page order, however many attempts read the page
// again from its start; a body the fetch kept is read at its end; a fetch
// that brought nothing reads as nothing fetched.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runs/course_page_fetch.h"

namespace tavrin::test {
namespace {

struct Lesson {
    std::string number;
    std::string title;
    std::string path;
    bool operator==(const Lesson&) const = default;
};
void PrintTo(const Lesson& lesson, std::ostream* out) {
    *out << "{" << lesson.number << ", " << ::testing::PrintToString(lesson.title) << ", " << lesson.path
         << "}";
}

// How the titles are written: in ASCII, or "第N课" in UTF-8 or GBK.
enum class Titles { ascii, utf8, gbk };

std::string title_of(int number, Titles titles) {
    const std::string n = std::to_string(number);
    switch (titles) {
        case Titles::ascii:
            return "Lesson " + n;
        case Titles::utf8:
            return "\xE7\xAC\xAC" + n + "\xE8\xAF\xBE";
        case Titles::gbk:
            return "\xB5\xDA" + n + "\xBF\xCE";
    }
    return {};
}

// The lessons the taker is to get, in UTF-8.
std::vector<Lesson> first_lessons(int count, Titles titles) {
    std::vector<Lesson> lessons;
    for (int number = 1; number <= count; ++number) {
        lessons.push_back({std::to_string(number),
                           title_of(number, titles == Titles::ascii ? Titles::ascii : Titles::utf8),
                           "/lesson/" + std::to_string(10 + number)});
    }
    return lessons;
}

std::string entry(int number, Titles titles) {
    return R"(<li><span class="kc_ls">)" + std::to_string(number) +
           R"(</span><a target="_blank" href="/lesson/)" + std::to_string(10 + number) +
           R"(" class="f_l thumbnail">)" + title_of(number, titles) + "<span>" + std::to_string(number * 7) +
           " min</span></a></li>\n";
}

// Far more between two lessons than the reader holds before it searches
// again, so that lessons are handed over while the page still arrives.
constexpr std::size_t kPadding = 40 * 1024;

// A course page of five lessons, without a declaration of its encoding; with
// `padded`, a long paragraph after each lesson.
std::string course_page(Titles titles, bool padded = true) {
    std::string page = "<html><head><title>Course</title></head><body><ul class=\"lessons\">\n";
    for (int number = 1; number <= 5; ++number) {
        page += entry(number, titles);
        if (padded) {
            page += "<p>" + std::string(kPadding, 'x') + "</p>\n";
        }
    }
    return page + "</ul></body></html>\n";
}

// Where lesson `number` of the page begins.
std::size_t lesson_start(const std::string& page, int number) {
    const std::string start = R"(<span class="kc_ls">)" + std::to_string(number) + "<";
    const std::size_t at = page.find(start);
    EXPECT_NE(at, std::string::npos) << number;
    return at;
}

// The page up to the middle of lesson `number`'s title: lessons before it whole.
std::size_t inside_lesson(const std::string& page, int number) {
    return page.find("thumbnail\">", lesson_start(page, number)) + 12;
}

// The page up to the end of lesson `number` (its closing </li>).
std::size_t after_lesson(const std::string& page, int number) {
    return page.find("</li>", lesson_start(page, number)) + 5;
}

struct Taken {
    std::vector<Lesson> lessons;
    void take(const LessonCells& cells) {
        lessons.push_back({std::string(cells.number), std::string(cells.title), std::string(cells.path)});
    }
    // Each lesson as it is found, or (`as_found` false) none: those of the
    // attempt that stands are kept in the result (see `take_kept`).
    CoursePageLessonTaking taker(bool as_found = true) {
        if (!as_found) {
            return {};
        }
        return CoursePageLessonTaking{[this](const LessonCells& cells) { take(cells); }, {}};
    }
    void take_kept(const CoursePageFetch& fetched) {
        for (std::size_t index = 0; index < fetched.lessons.size(); ++index) {
            take(fetched.lessons.cells(index));
        }
    }
};

// What a stand-in fetch does: each attempt hands the first `attempts[i]`
// bytes of the page to a receiver of its own, `piece` bytes at a time; then
// it answers `result`, whose body it kept.
struct Script {
    std::string content_type;
    std::vector<std::size_t> attempts;
    std::size_t piece = 0;  // 0: each attempt's bytes in one piece
    FetchResult result;
};

// With `taken`: `taken_after` gets how many lessons it held as each attempt ended.
PageFetch stand_in(const std::string& page, const Script& script, const Taken* taken = nullptr,
                   std::vector<std::size_t>* taken_after = nullptr) {
    return [&page, &script, taken, taken_after](std::string_view, const FetchOptions& options,
                                                const FetchCancellation*, const RetryNotices&) {
        EXPECT_TRUE(options.receive_body);
        for (const std::size_t bytes : script.attempts) {
            const BodyReceiver receive = options.receive_body(script.content_type);
            const std::size_t piece = script.piece == 0 ? std::max<std::size_t>(bytes, 1) : script.piece;
            for (std::size_t at = 0; at < bytes; at += piece) {
                receive(std::string_view(page).substr(at, std::min(piece, bytes - at)));
            }
            if (taken != nullptr) {
                taken_after->push_back(taken->lessons.size());
            }
        }
        // As a fetch names the attempt whose result stands: the whole one,
        // else the one that got furthest.
        FetchResult result = script.result;
        if (!script.attempts.empty()) {
            result.handed_over = result.failure == FetchFailure::none
                                     ? script.attempts.back()
                                     : *std::max_element(script.attempts.begin(), script.attempts.end());
        }
        return result;
    };
}

FetchResult answered(FetchFailure failure, std::string content_type = {}, std::string body = {}) {
    FetchResult result;
    result.failure = failure;
    result.content_type = std::move(content_type);
    result.body = Bytes(std::move(body));
    return result;
}

// ---------------------------------------------------------------------------
// Attempts that read the page again

enum class Cut { inside_third, inside_second, after_fourth, whole };

// What the first attempt hands over before the next begins: some lessons (so
// that the next must leave them out), none (they wait for the page's end), or
// whatever the reader's search step makes it.
enum class Early { some, none, any };

struct AttemptsCase {
    const char* name;
    Titles titles;
    std::string content_type;
    bool padded;                // lessons far apart: handed over while the page arrives
    std::vector<Cut> attempts;  // where each attempt's bytes end
    std::size_t piece;
    Early early;           // lessons handed over by the end of the first attempt
    FetchFailure failure;  // of the attempt that stands
    int lessons;           // the first ones, each taken once
};
void PrintTo(const AttemptsCase& c, std::ostream* out) {
    *out << c.name;
}

std::size_t cut_at(const std::string& page, Cut cut) {
    switch (cut) {
        case Cut::inside_third:
            return inside_lesson(page, 3);
        case Cut::inside_second:
            return inside_lesson(page, 2);
        case Cut::after_fourth:
            return after_lesson(page, 4);
        case Cut::whole:
            return page.size();
    }
    return 0;
}

class CoursePageAttempts : public ::testing::TestWithParam<AttemptsCase> {};

TEST_P(CoursePageAttempts, EachLessonIsTakenOnceInPageOrder) {
    const AttemptsCase& c = GetParam();
    const std::string page = course_page(c.titles, c.padded);
    Script script{c.content_type, {}, c.piece, answered(c.failure, c.content_type)};
    for (const Cut cut : c.attempts) {
        script.attempts.push_back(cut_at(page, cut));
    }
    script.result.attempts = static_cast<int>(c.attempts.size());
    for (const bool as_found : {true, false}) {
        SCOPED_TRACE(as_found ? "as found" : "at the end");
        Taken taken;
        std::vector<std::size_t> taken_after;

        const CoursePageFetch fetched =
            fetch_course_page(stand_in(page, script, &taken, &taken_after), "http://lessons.test/course/1",
                              {}, taken.taker(as_found));

        ASSERT_EQ(taken_after.size(), c.attempts.size());
        if (!as_found) {
            // Nothing goes before the fetch has ended, and then all of them
            // are kept.
            EXPECT_EQ(taken_after.back(), 0u);
            taken.take_kept(fetched);
        } else if (c.early == Early::some) {
            EXPECT_GT(taken_after[0], 0u);
        } else if (c.early == Early::none) {
            EXPECT_EQ(taken_after[0], 0u);
        }
        EXPECT_EQ(taken.lessons, first_lessons(c.lessons, c.titles));
        EXPECT_EQ(fetched.read.lessons, static_cast<std::size_t>(c.lessons));
        EXPECT_EQ(fetched.read.outcome, CoursePageOutcome::lessons_found);
        EXPECT_EQ(fetched.read.arrived_whole, c.failure == FetchFailure::none);
        EXPECT_EQ(fetched.fetched.failure, c.failure);
        EXPECT_EQ(fetched.fetched.attempts, static_cast<int>(c.attempts.size()));
        EXPECT_TRUE(fetched.fetched.body.empty());
    }
}

const std::string kUtf8 = "text/html; charset=utf-8";
const std::string kGbk = "text/html; charset=GBK";

INSTANTIATE_TEST_SUITE_P(Attempts, CoursePageAttempts,
                         ::testing::Values(
                             // The first attempt hands two lessons over; the second reads them
                             // again and hands over the rest.
                             AttemptsCase{"CutInsideTheThirdThenWhole",
                                          Titles::ascii,
                                          kUtf8,
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          0,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{"CutInsideTheThirdThenWholeInPiecesOfSeven",
                                          Titles::ascii,
                                          kUtf8,
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          7,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{"CutInsideTheThirdThenWholeByteByByte",
                                          Titles::utf8,
                                          kUtf8,
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          1,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{"GbkDeclaredByTheResponse",
                                          Titles::gbk,
                                          kGbk,
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          4096,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{"UndeclaredAscii",
                                          Titles::ascii,
                                          "",
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          4096,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             // Nothing declared and titles not in ASCII: the lessons wait for the
                             // page's end, so the first attempt hands none over.
                             AttemptsCase{"UndeclaredUtf8",
                                          Titles::utf8,
                                          "",
                                          true,
                                          {Cut::inside_third, Cut::whole},
                                          4096,
                                          Early::none,
                                          FetchFailure::none,
                                          5},
                             // A small page is searched at its end: nothing is handed over before.
                             AttemptsCase{"SmallPage",
                                          Titles::ascii,
                                          kUtf8,
                                          false,
                                          {Cut::inside_third, Cut::whole},
                                          13,
                                          Early::any,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{
                                 "EachAttemptFurtherThanTheOneBefore",
                                 Titles::ascii,
                                 kUtf8,
                                 true,
                                 {Cut::inside_second, Cut::inside_third, Cut::after_fourth, Cut::whole},
                                 4096,
                                 Early::any,
                                 FetchFailure::none,
                                 5},
                             AttemptsCase{"ALaterAttemptShorterThanOneBefore",
                                          Titles::ascii,
                                          kUtf8,
                                          true,
                                          {Cut::after_fourth, Cut::inside_second, Cut::whole},
                                          4096,
                                          Early::some,
                                          FetchFailure::none,
                                          5},
                             AttemptsCase{"EveryAttemptCut",
                                          Titles::utf8,
                                          kUtf8,
                                          true,
                                          {Cut::inside_third, Cut::after_fourth},
                                          4096,
                                          Early::some,
                                          FetchFailure::broken_read,
                                          4},
                             // The first attempt got furthest and stands: the lessons in its
                             // bytes are the read's.
                             AttemptsCase{"TheFirstAttemptFurthest",
                                          Titles::ascii,
                                          kUtf8,
                                          true,
                                          {Cut::after_fourth, Cut::inside_second},
                                          4096,
                                          Early::some,
                                          FetchFailure::broken_read,
                                          4},
                             AttemptsCase{"TheFirstAttemptFurthestOnASmallPage",
                                          Titles::ascii,
                                          kUtf8,
                                          false,
                                          {Cut::after_fourth, Cut::inside_second},
                                          13,
                                          Early::any,
                                          FetchFailure::broken_read,
                                          4},
                             AttemptsCase{"TheFirstAttemptFurthestUndeclaredUtf8",
                                          Titles::utf8,
                                          "",
                                          true,
                                          {Cut::after_fourth, Cut::inside_second},
                                          4096,
                                          Early::none,
                                          FetchFailure::broken_read,
                                          4}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------------------
// A body the fetch kept

TEST(CoursePageFetch, ReadsTheBodyOfAFetchThatHandedNothingOver) {
    const std::string page = course_page(Titles::gbk);
    // It ignores the receiver and answers from memory, as a whole page.
    const PageFetch from_memory = [&page](std::string_view, const FetchOptions&, const FetchCancellation*,
                                          const RetryNotices&) {
        return answered(FetchFailure::none, kGbk, page);
    };
    Taken taken;

    const CoursePageFetch fetched =
        fetch_course_page(from_memory, "http://lessons.test/course/1", {}, taken.taker());

    EXPECT_EQ(taken.lessons, first_lessons(5, Titles::gbk));
    EXPECT_EQ(fetched.read.lessons, 5u);
    EXPECT_EQ(fetched.read.outcome, CoursePageOutcome::lessons_found);
    EXPECT_EQ(fetched.read.encoding, PageEncoding::gb18030);
    EXPECT_TRUE(fetched.read.arrived_whole);
    EXPECT_EQ(fetched.fetched.failure, FetchFailure::none);
}

TEST(CoursePageFetch, AKeptBodyAfterPartHandedOverGivesOnlyTheLessonsNotTakenYet) {
    const std::string page = course_page(Titles::ascii);
    const Script script{kUtf8, {inside_lesson(page, 3)}, 0, answered(FetchFailure::none, kUtf8, page)};
    Taken taken;

    const CoursePageFetch fetched =
        fetch_course_page(stand_in(page, script), "http://lessons.test/course/1", {}, taken.taker());

    EXPECT_EQ(taken.lessons, first_lessons(5, Titles::ascii));
    EXPECT_EQ(fetched.read.lessons, 5u);
}

TEST(CoursePageFetch, ReadsANotNowAnswerAsWhatCameAndFindsNoLesson) {
    const std::string page = course_page(Titles::ascii);
    Script script{{}, {}, 0, answered(FetchFailure::server_unavailable, "text/html", "<html>busy</html>")};
    script.result.status = 503;
    script.result.attempts = 3;
    Taken taken;

    const CoursePageFetch fetched =
        fetch_course_page(stand_in(page, script), "http://lessons.test/course/1", {}, taken.taker());

    EXPECT_TRUE(taken.lessons.empty());
    EXPECT_EQ(fetched.read.lessons, 0u);
    EXPECT_EQ(fetched.read.outcome, CoursePageOutcome::no_lessons);
    EXPECT_FALSE(fetched.read.arrived_whole);
    EXPECT_EQ(fetched.fetched.failure, FetchFailure::server_unavailable);
    EXPECT_EQ(fetched.fetched.status, 503);
    EXPECT_EQ(fetched.fetched.attempts, 3);
}

TEST(CoursePageFetch, AFetchThatBroughtNothingReadsAsNothingFetched) {
    const std::string page = course_page(Titles::ascii);
    Script script{{}, {}, 0, answered(FetchFailure::host_not_found)};
    script.result.detail = "Could not resolve host: lessons.test";
    Taken taken;

    const CoursePageFetch fetched =
        fetch_course_page(stand_in(page, script), "http://lessons.test/course/1", {}, taken.taker());

    EXPECT_TRUE(taken.lessons.empty());
    EXPECT_EQ(fetched.read.lessons, 0u);
    EXPECT_EQ(fetched.read.outcome, CoursePageOutcome::nothing_fetched);
    EXPECT_EQ(fetched.fetched.failure, FetchFailure::host_not_found);
    EXPECT_EQ(fetched.fetched.detail, "Could not resolve host: lessons.test");
}

// ---------------------------------------------------------------------------
// What the fetch is given

TEST(CoursePageFetch, PassesTheCallersBoundsOnWithAReceiverInsteadOfAWatch) {
    FetchOptions options;
    options.max_body_bytes = 12'345;
    options.retries = 5;
    options.cookie_lines = {"lessons.test\tFALSE\t/\tFALSE\t0\tsession\tabc"};
    options.watch_body = [] {
        return BodyWatch();
    };
    FetchCancellation cancellation;
    int retrying = 0;
    RetryNotices notices;
    notices.retrying = [&retrying](int attempt) {
        retrying = attempt;
    };
    int fetches = 0;
    const PageFetch check = [&](std::string_view url, const FetchOptions& given,
                                const FetchCancellation* cancel, const RetryNotices& told) {
        ++fetches;
        EXPECT_EQ(url, "http://lessons.test/course/1");
        EXPECT_EQ(given.max_body_bytes, 12'345u);
        EXPECT_EQ(given.retries, 5);
        EXPECT_EQ(given.cookie_lines, options.cookie_lines);
        EXPECT_FALSE(given.watch_body);
        EXPECT_TRUE(given.receive_body);
        EXPECT_EQ(cancel, &cancellation);
        if (told.retrying) {
            told.retrying(2);
        }
        return answered(FetchFailure::connection_refused);
    };
    Taken taken;

    const CoursePageFetch fetched = fetch_course_page(check, "http://lessons.test/course/1", options,
                                                      taken.taker(), &cancellation, notices);

    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(retrying, 2);
    EXPECT_EQ(fetched.fetched.failure, FetchFailure::connection_refused);
    EXPECT_EQ(fetched.read.outcome, CoursePageOutcome::nothing_fetched);
}

}  // namespace
}  // namespace tavrin::test
