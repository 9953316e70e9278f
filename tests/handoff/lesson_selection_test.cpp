// Choosing lessons by their position on the course page: "1-3,7,10-".

#include "handoff/lesson_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The positions of a course of `lesson_count` that `selection` chooses, found
// by asking for every position (and two beyond the end).
std::vector<std::size_t> chosen(const LessonSelection& selection, std::size_t lesson_count) {
    std::vector<std::size_t> positions;
    // The loop asks about two positions past the end, but the condition below keeps only positions
    // up to lesson_count. For example, "10-" also contains 13 and 14, yet over 12 lessons it
    // yields just 10, 11 and 12.
    for (std::size_t position = 1; position <= lesson_count + 2; ++position) {
        if (selection.contains(position) && position <= lesson_count) {
            positions.push_back(position);
        }
    }
    return positions;
}

// One list that must parse, the course size it is judged against, and what it should choose and
// report for that size.
struct ChoiceCase {
    const char* name;
    std::string list;
    std::size_t lesson_count;
    std::vector<std::size_t> positions;  // chosen, in page order
    std::vector<std::string> past;       // the parts that begin after the last lesson
};

// gtest finds this overload, so a failing case is shown by its name rather than by the struct's
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each case must parse. Then the chosen positions, count_in and parts_past_the_end must all agree
// for the same course size.
TEST_P(LessonChoice, ChoosesEachNamedLessonOnceInPageOrder) {
    const SelectionParse parse = parse_lesson_selection(GetParam().list);

    // ASSERT ends the case here, so the dereference below never meets an empty optional. The
    // message repeats the parser's bad part and its reason.
    ASSERT_TRUE(parse.selection.has_value()) << parse.bad_part << ": " << parse.why;
    const LessonSelection& selection = *parse.selection;
    EXPECT_THAT(chosen(selection, GetParam().lesson_count), ElementsAreArray(GetParam().positions));
    // count_in must equal the number of positions found one by one, such as 7 for "1-3,7,10-" over
    // 12 lessons.
    EXPECT_EQ(selection.count_in(GetParam().lesson_count), GetParam().positions.size());
    EXPECT_THAT(selection.parts_past_the_end(GetParam().lesson_count), ElementsAreArray(GetParam().past));
    // Positions start at 1, so 0 is never chosen by any parsed list.
    EXPECT_FALSE(selection.contains(0));
    // Even "1-", which takes every lesson of a 3-lesson course, does not count as picking every
    // lesson. Only a default-built selection does.
    EXPECT_FALSE(selection.picks_every_lesson());
}

// In "AnOpenEndSwallowsWhatFollows", "3-,5,9-10" over 6 lessons chooses 3 to 6. "9-10" is still
// reported past the end even though "3-" covers it. The lambda names each test after its case, so
// names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, LessonChoice,
    ::testing::Values(
        ChoiceCase{"OnePosition", "7", 12, {7}, {}}, ChoiceCase{"Range", "1-3", 12, {1, 2, 3}, {}},
        ChoiceCase{"RangesPositionsAndAnOpenEnd", "1-3,7,10-", 12, {1, 2, 3, 7, 10, 11, 12}, {}},
        ChoiceCase{"OpenEndFromTheFirst", "1-", 3, {1, 2, 3}, {}},
        ChoiceCase{"OpenEndAtTheLastLesson", "12-", 12, {12}, {}},
        ChoiceCase{"OneLessonRange", "4-4", 5, {4}, {}},
        ChoiceCase{"RepeatsAreTakenOnce", "2,2,1-3,3", 5, {1, 2, 3}, {}},
        ChoiceCase{"PartsOutOfOrderKeepThePageOrder", "7,1-2", 8, {1, 2, 7}, {}},
        ChoiceCase{"OverlappingRangesMeet", "2-5,4-8", 10, {2, 3, 4, 5, 6, 7, 8}, {}},
        ChoiceCase{"TouchingRangesMeet", "1-2,3-4", 6, {1, 2, 3, 4}, {}},
        ChoiceCase{"AnOpenEndSwallowsWhatFollows", "3-,5,9-10", 6, {3, 4, 5, 6}, {"9-10"}},
        ChoiceCase{"RangePastTheEndIsCutAtTheLastLesson", "10-20", 12, {10, 11, 12}, {}},
        ChoiceCase{"PartsPastTheEndAreNamed", "1,15-20,30,13-", 12, {1}, {"15-20", "30", "13-"}},
        ChoiceCase{"NoLessonChosen", "13-", 12, {}, {"13-"}},
        ChoiceCase{"TheLargestPosition", "999999999", 3, {}, {"999999999"}},
        ChoiceCase{"BlanksAroundPartsAndDashes", " 1 - 2 ,\t4 ", 5, {1, 2, 4}, {}},
        ChoiceCase{"LeadingZeros", "007", 8, {7}, {}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& case_info) { return std::string(case_info.param.name); });

TEST(LessonChoice, ByDefaultEveryLessonIsChosen) {
    // A default-built selection stands for the whole course, however large: count_in returns the
    // course size itself.
    const LessonSelection every;

    EXPECT_TRUE(every.picks_every_lesson());
    EXPECT_EQ(every.count_in(250000), 250000u);
    EXPECT_TRUE(every.contains(250000));
    EXPECT_THAT(every.parts_past_the_end(3), IsEmpty());
}

TEST(LessonChoice, ALongListStaysQuickToAsk) {
    // Every other lesson of a large course, written out one by one.
    std::string list;
    // The odd positions 1 to 19999 give 10,000 single parts, each followed by a comma. The open
    // end then closes the list without a trailing comma.
    for (std::size_t position = 1; position <= 20000; position += 2) {
        list += std::to_string(position) + ",";
    }
    list += "20001-";
    const SelectionParse parse = parse_lesson_selection(list);
    ASSERT_TRUE(parse.selection.has_value());

    // Over 30,000 lessons, this is the 10,000 odd positions below 20,001 plus the 10,000 positions
    // from 20,001 to 30,000.
    EXPECT_EQ(parse.selection->count_in(30000), 10000u + 10000u);
    EXPECT_TRUE(parse.selection->contains(19999));
    // 20000 is even and below the open end's start, so no part covers it.
    EXPECT_FALSE(parse.selection->contains(20000));
    EXPECT_TRUE(parse.selection->contains(29999));
    // text() gives back the list exactly as it was written.
    EXPECT_EQ(parse.selection->text(), list);
}

// A list that must fail, with the part the parser should name and the reason it should give.
struct BadListCase {
    const char* name;
    std::string list;
    std::string bad_part;  // empty for an empty part or list
    std::string why;
};

void PrintTo(const BadListCase& c, std::ostream* os) {
    *os << c.name;
}

class BadLessonList : public ::testing::TestWithParam<BadListCase> {};

TEST_P(BadLessonList, NamesTheBadPartAndWhatIsWrong) {
    const SelectionParse parse = parse_lesson_selection(GetParam().list);

    // A failed parse leaves the selection empty, so bad_part and why carry the whole report.
    EXPECT_FALSE(parse.selection.has_value());
    EXPECT_EQ(parse.bad_part, GetParam().bad_part);
    EXPECT_EQ(parse.why, GetParam().why);
}

// The reason shared by every part that is neither a number nor a number-dash-number.
const std::string kNotAPart = "not a position or a range";

// Ranges are reported whole, so "0-3" names "0-3" while "1,0" names "0". "1 2" is one bad part
// because blanks are allowed only around parts and dashes. 1000000000 is one past the 999999999
// accepted above, and a number too long for any integer gets the same reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLessonList,
    ::testing::Values(BadListCase{"EmptyList", "", "", "an empty list"},
                      BadListCase{"BlankList", "  ", "", "an empty list"},
                      BadListCase{"EmptyPartBetweenCommas", "1,,3", "", "an empty part"},
                      BadListCase{"TrailingComma", "1-3,", "", "an empty part"},
                      BadListCase{"LeadingComma", ",2", "", "an empty part"},
                      BadListCase{"Zero", "1,0", "0", "not a position (they start at 1)"},
                      BadListCase{"RangeFromZero", "0-3", "0-3", "not a position (they start at 1)"},
                      BadListCase{"RangeThatRunsBackwards", "1,5-3", "5-3", "a range that runs backwards"},
                      BadListCase{"RangeWithoutItsFirstPosition", "-3", "-3", kNotAPart},
                      BadListCase{"Word", "1-3,all", "all", kNotAPart},
                      BadListCase{"RangeToAWord", "2-end", "2-end", kNotAPart},
                      BadListCase{"TwoDashes", "1-2-3", "1-2-3", kNotAPart},
                      BadListCase{"Sign", "+4", "+4", kNotAPart},
                      BadListCase{"Fraction", "1.5", "1.5", kNotAPart},
                      BadListCase{"SpaceForAComma", "1 2", "1 2", kNotAPart},
                      BadListCase{"SemicolonForAComma", "1;2", "1;2", kNotAPart},
                      BadListCase{"FullWidthDigit", "\xEF\xBC\x91", "\xEF\xBC\x91", kNotAPart},
                      BadListCase{"PositionTooLarge", "1000000000", "1000000000", "a position too large"},
                      BadListCase{"PositionBeyondAnyNumber", "3-99999999999999999999999",
                                  "3-99999999999999999999999", "a position too large"}),
    [](const ::testing::TestParamInfo<BadListCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
