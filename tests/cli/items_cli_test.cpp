// `--items LIST` of `lessons` and `course`: lessons chosen by their position on
// the course page, against a course of twelve.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "cli_pages.h"
#include "support/local_http_server.h"
#include "temporary_folder.h"

namespace tavrin::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The count the fixture serves. The "12 lessons" in the expected messages and the two-digit
// padding of aria2 names both follow from it.
constexpr int kLessons = 12;

// Used both as the link written on the course page and, through site_url, as the address served
// for that lesson. This is what lets fetched pages be compared with site_url(lesson_path(n)).
std::string lesson_path(int position) {
    return "/lesson/" + std::to_string(position);
}

// The line `lessons` prints for the lesson at `position`.
std::string lesson_line(int position) {
    // Built from the same number and title pattern that SetUp writes. Position 3 gives
    // "第3课\t课题3\t" followed by the site URL of /lesson/3.
    return "第" + std::to_string(position) + "课\t课题" + std::to_string(position) + "\t" +
           site_url(lesson_path(position));
}

// Twelve lessons; the page of the tenth holds no address.
class TwelveLessons : public ::testing::Test {
protected:
    // Each lesson page is served under its full site URL, since the run reaches the site through
    // proxied_by(server). Position 10 gets a page without a video, so that `course` has a lesson
    // to report as giving no address.
    void SetUp() override {
        std::string entries;
        for (int position = 1; position <= kLessons; ++position) {
            entries += lesson_entry("第" + std::to_string(position) + "课", lesson_path(position),
                                    "课题" + std::to_string(position));
            server.set_response(
                site_url(lesson_path(position)),
                position == 10 ? http_response(200, "<html>本课暂无视频</html>")
                               : lesson_page_response(resource_address(std::to_string(position) + ".mp4")));
        }
        // The course page is served at a plain path of the local server, and run() asks for it by
        // server.url.
        server.set_response("/course", http_response(200, course_page(entries)));
    }

    ChildResult run(const std::string& command, std::vector<std::string> options) {
        std::vector<std::string> arguments = {command, server.url("/course")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // Arguments are ordered as the command, then the course URL, then the options, so --items
        // and the rest come after the URL.
        return run_cli(arguments, proxied_by(server));
    }

    // The lesson pages that were fetched.
    std::vector<std::string> lesson_pages_fetched() const {
        std::vector<std::string> targets;
        for (const ReceivedRequest& request : server.requests()) {
            // Every request except the one for the course page is a lesson page. Tests compare
            // these targets with site_url values.
            if (request.target != "/course") {
                targets.push_back(request.target);
            }
        }
        return targets;
    }

    LocalHttpServer server;
};

struct ItemsCase {
    const char* name;
    std::string list;
    // The lessons printed, in this order.
    std::vector<int> positions;  // the lessons printed, in this order
    int exit_status;
    // All of standard error, compared whole, so any extra message fails the case.
    std::string err;  // all of standard error
};

void PrintTo(const ItemsCase& c, std::ostream* os) {
    *os << c.name;
}

// Each parameterized case gets a fresh fixture, so request counts and server state never carry
// over between cases.
class LessonsItems : public TwelveLessons, public ::testing::WithParamInterface<ItemsCase> {};

TEST_P(LessonsItems, PrintsTheChosenLessonsInPageOrder) {
    const ChildResult listed = run("lessons", {"--items", GetParam().list});

    std::vector<std::string> expected;
    for (const int position : GetParam().positions) {
        expected.push_back(lesson_line(position));
    }
    EXPECT_THAT(lines_of(listed.out), ElementsAreArray(expected));
    EXPECT_EQ(listed.err, GetParam().err);
    EXPECT_EQ(listed.exit_status, GetParam().exit_status);
}

// "7,2,1-3,2" prints 1, 2, 3, 7 once each, in page order. "11-20" is cut at 12. In "5,13-,20" the
// parts past 12 are named but exit is 0 because 5 was chosen. "13-20" chooses nothing and exits 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LessonsItems,
    ::testing::Values(
        ItemsCase{"Range", "1-3", {1, 2, 3}, 0, ""}, ItemsCase{"OnePosition", "7", {7}, 0, ""},
        ItemsCase{"OpenEnd", "10-", {10, 11, 12}, 0, ""},
        ItemsCase{"RangesAndPositions", "1-3,7,10-", {1, 2, 3, 7, 10, 11, 12}, 0, ""},
        ItemsCase{"RepeatsOnceInPageOrder", "7,2,1-3,2", {1, 2, 3, 7}, 0, ""},
        ItemsCase{"RangeCutAtTheLastLesson", "11-20", {11, 12}, 0, ""},
        ItemsCase{"EveryLessonByAnOpenEnd", "1-", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, ""},
        ItemsCase{
            "PartsPastTheEndAreNamed",
            "5,13-,20",
            {5},
            0,
            "tavrin-links-cli: --items: 13- begins after the last of the 12 lessons on the course page\n"
            "tavrin-links-cli: --items: 20 begins after the last of the 12 lessons on the course page\n"},
        ItemsCase{"NoneChosen",
                  "13-20",
                  {},
                  1,
                  "tavrin-links-cli: --items 13-20 chose none of the 12 lessons on the course page\n"}),
    [](const ::testing::TestParamInfo<ItemsCase>& case_info) { return std::string(case_info.param.name); });

struct BadItemsCase {
    const char* name;
    std::string list;
    std::string message;
};

void PrintTo(const BadItemsCase& c, std::ostream* os) {
    *os << c.name;
}

class BadItems : public TwelveLessons, public ::testing::WithParamInterface<BadItemsCase> {};

TEST_P(BadItems, AreAUsageErrorThatNamesTheBadPartBeforeAnyFetch) {
    // Both commands must refuse the same list with usage status 2 and empty standard output.
    for (const char* command : {"lessons", "course"}) {
        const ChildResult refused = run(command, {"--items", GetParam().list});

        EXPECT_EQ(refused.exit_status, 2) << command;
        EXPECT_THAT(refused.out, IsEmpty()) << command;
        EXPECT_THAT(refused.err, HasSubstr("--items: " + GetParam().message)) << command;
        EXPECT_THAT(refused.err, HasSubstr("--help")) << command;
    }
    // No request at all across both runs shows the list is checked before the course page is
    // fetched.
    EXPECT_EQ(server.request_count(), 0u);
}

// In ControlCharacter the ESC byte appears in the message as the replacement character U+FFFD
// (bytes EF BF BD), followed by "[2J".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadItems,
    ::testing::Values(BadItemsCase{"Backwards", "1,5-3", "\"5-3\" is a range that runs backwards"},
                      BadItemsCase{"Zero", "0-3", "\"0-3\" is not a position (they start at 1)"},
                      BadItemsCase{"Word", "1-3,all", "\"all\" is not a position or a range"},
                      BadItemsCase{"TwoDashes", "1-2-3", "\"1-2-3\" is not a position or a range"},
                      BadItemsCase{"EmptyPart", "1,,3", "\"1,,3\" holds an empty part"},
                      BadItemsCase{"TrailingComma", "4,", "\"4,\" holds an empty part"},
                      BadItemsCase{"Empty", "", "an empty list"},
                      BadItemsCase{"TooLarge", "99999999999", "\"99999999999\" is a position too large"},
                      // A control character of the list is not sent to the terminal.
                      BadItemsCase{"ControlCharacter", "1,\x1b[2J", "\"\xEF\xBF\xBD[2J\" is not a position"}),
    [](const ::testing::TestParamInfo<BadItemsCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST_F(TwelveLessons, CourseFetchesOnlyTheChosenLessonsAndNamesThemAsInTheWholeCourse) {
    // "7,10-" chooses lessons 7, 10, 11 and 12. Lesson 10 has no address, so it gets no aria2
    // entry.
    const ChildResult course = run("course", {"--format", "aria2", "--items", "7,10-"});

    // Zero-padded to the width of twelve, numbered by the page, whichever are chosen.
    const std::string following = "  follow-metalink=false\n  follow-torrent=false\n";
    // Names keep the page position, padded to the width of 12, as in 07, whichever lessons are
    // chosen.
    EXPECT_EQ(course.out, resource_address("7.mp4") + "\n  out=07 第7课 课题7.mp4\n" + following +
                              resource_address("11.mp4") + "\n  out=11 第11课 课题11.mp4\n" + following +
                              resource_address("12.mp4") + "\n  out=12 第12课 课题12.mp4\n" + following);
    // Messages call a lesson by its place on the page; the count is of those chosen.
    EXPECT_EQ(course.err, "tavrin-links-cli: lesson 10: " + site_url("/lesson/10") +
                              ": no download address on the page\n"
                              "tavrin-links-cli: 1 of 4 lessons gave no download address\n");
    // Exit is 1 when any chosen lesson gives no address.
    EXPECT_EQ(course.exit_status, 1);
    EXPECT_THAT(lesson_pages_fetched(),
                UnorderedElementsAreArray({site_url("/lesson/7"), site_url("/lesson/10"),
                                           site_url("/lesson/11"), site_url("/lesson/12")}));
}

TEST_F(TwelveLessons, CourseThatChoosesNoneFetchesNoLessonPageAndLeavesTheOutputFileAsItWas) {
    TemporaryFolder folder;
    folder.write("course.txt", "earlier list\n");

    // "13-" chooses none of the twelve lessons, so nothing is written to the output file.
    const ChildResult course = run("course", {"--items", "13-", "--output", folder.path("course.txt")});

    EXPECT_EQ(course.exit_status, 1);
    EXPECT_EQ(course.err,
              "tavrin-links-cli: --items 13- chose none of the 12 lessons on the course page\n"
              "tavrin-links-cli: " +
                  folder.path("course.txt") + " left as it was\n");
    // The earlier contents of the output file remain byte for byte.
    EXPECT_EQ(folder.read("course.txt"), "earlier list\n");
    // When nothing is chosen, only the course page is requested.
    EXPECT_THAT(lesson_pages_fetched(), IsEmpty());
}

}  // namespace
}  // namespace tavrin::test
