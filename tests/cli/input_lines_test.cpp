// Standard input made into the lines that are resolved.

#include "cli/input_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

using ::testing::ElementsAreArray;

// One case for lesson_urls_from_input. The name is also the test name given by the lambda at
// instantiation, so it must stay unique and be made only of letters, digits and underscores.
struct InputCase {
    const char* name;
    std::string input;               // UTF-8
    std::vector<std::string> lines;  // UTF-8
};

// gtest shows a failing case by this name instead of printing its input, which may hold invalid
// UTF-8 or a byte order mark.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonUrlsFromInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(LessonUrlsFromInput, SplitsLikeTheQueue) {
    // ElementsAreArray checks both the count and the order, so one extra empty line, such as one
    // made from a final line feed, fails the case.
    EXPECT_THAT(lesson_urls_from_input(GetParam().input), ElementsAreArray(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LessonUrlsFromInput,
    ::testing::Values(
        InputCase{"Empty", "", {}}, InputCase{"OnlySpaces", "  \u3000 ", {}},
        InputCase{"FinalLineFeedMakesNoLine", "a\nb\n", {"a", "b"}},
        InputCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, InputCase{"MixedLineEnds", "a\r\nb\nc", {"a", "b", "c"}},
        InputCase{"InnerEmptyLinesStay", "a\n\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
        InputCase{"EmptyLineBeforeTheFinalBreakStays", "a\n\n", {"a", ""}},
        InputCase{"OnlyTheEndsOfTheWholeInputAreTrimmed", "  a \n b\u3000\n  ", {"a ", " b\u3000"}},
        InputCase{"ALoneCrStaysInItsLine", "a\rb\n", {"a\rb"}}, InputCase{"TabsStay", "\ta\t\n", {"\ta\t"}},
        InputCase{"ChineseInAUrl", "http://h/课程/1\n", {"http://h/课程/1"}},
        InputCase{"InvalidUtf8BecomesAReplacement", "http://h/\xff\n", {"http://h/\uFFFD"}},
        InputCase{"ByteOrderMarkAtTheStartIsSkipped",
                  "\xEF\xBB\xBFhttp://h/1\r\nhttp://h/2\r\n",
                  {"http://h/1", "http://h/2"}},
        InputCase{"ByteOrderMarkBeforeBlanksIsSkipped", "\xEF\xBB\xBF  http://h/1\n", {"http://h/1"}},
        InputCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
        // Only the very start: elsewhere it is part of a line, which is then
        // no URL and is named as such.
        InputCase{"ByteOrderMarkOfALaterLineStays",
                  "http://h/1\n\xEF\xBB\xBFhttp://h/2\n",
                  {"http://h/1", "\uFEFFhttp://h/2"}},
        InputCase{"SecondByteOrderMarkStays", "\xEF\xBB\xBF\xEF\xBB\xBFhttp://h/1", {"\uFEFFhttp://h/1"}}),
    [](const ::testing::TestParamInfo<InputCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tavrin::test
