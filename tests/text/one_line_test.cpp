// A text kept on one line: each line break and tab is one space.

#include "text/one_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

TEST(OneLine, EachLineBreakAndTabIsOneSpace) {
    struct Case {
        std::string text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"第1讲 极限", "第1讲 极限"},
        {"a\r\nb", "a b"},        // CR LF is one break
        {"a\n\rb", "a  b"},       // LF CR is two
        {"a\r\r\nb", "a  b"},     // a lone CR, then CR LF
        {"\ta\t\t", " a  "},      // nothing is trimmed or merged
        {"a\r", "a "},            // a CR at the very end
        {"\xE2\x80\xA8x", "\xE2\x80\xA8x"},  // U+2028 is safe_text's to replace
    };
    for (const Case& c : cases) {
        EXPECT_EQ(on_one_line(c.text), c.line) << c.text;
    }
}

// The pieces are the text's own, in order, and a break never splits them.
TEST(OneLine, PiecesAreHandedOverWhole) {
    std::vector<std::string> seen;
    for_each_one_line_piece(
        "ab\r\ncd\tef", [&](std::string_view run) { seen.emplace_back(run); }, [&] { seen.emplace_back("|"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "|", "cd", "|", "ef"}));
}

}  // namespace
}  // namespace tavrin::test
