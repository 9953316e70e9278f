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
        {"a\r\nb", "a b"},                   // CR LF is one break
        {"a\n\rb", "a  b"},                  // LF CR is two
        {"a\r\r\nb", "a  b"},                // a lone CR, then CR LF
        {"\ta\t\t", " a  "},                 // nothing is trimmed or merged
        {"a\r", "a "},                       // a CR at the very end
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
        "ab\r\ncd\tef", [&](std::string_view run) { seen.emplace_back(run); },
        [&] { seen.emplace_back("|"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "|", "cd", "|", "ef"}));
}

// Long texts are looked through a word at a time: every byte value at every
// place of one, before, across and after the words, and two breaks in one
// word.
TEST(OneLine, EveryByteAtEveryPlaceOfALongText) {
    const std::string filler = "0123456789abcdefghij";
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const bool is_break = byte == '\t' || byte == '\n' || byte == '\r';
        for (std::size_t at = 0; at < filler.size(); ++at) {
            std::string text = filler;
            text[at] = byte;
            std::string line = text;
            if (is_break) {
                line[at] = ' ';
            }
            ASSERT_EQ(on_one_line(text), line) << value << " at " << at;
        }
    }
    EXPECT_EQ(on_one_line("0123456789\t1\x01\n3456"), "0123456789 1\x01 3456");
}

}  // namespace
}  // namespace tavrin::test
