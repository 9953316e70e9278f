#include "text/queue_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/value_model/display_encoding.h"
#include "support/value_model/primitives.h"

namespace tavrin::test {
namespace {

const std::string kIdeographicSpace = "\xE3\x80\x80";  // U+3000, A1 A1 in GB18030
const std::string kAh = "\xE5\x95\x8A";                // 啊, B0 A1 in GB18030

TEST(TrimBlanks, RemovesSpacesAndIdeographicSpacesAtTheEndsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  pq r  ", "pq r"},
        {kIdeographicSpace + "pq" + kIdeographicSpace, "pq"},
        {" \tpq\r\n ", "\tpq\r\n"},
        {"pq \r\n", "pq \r\n"},
        {"pq\r\nrs\r\n", "pq\r\nrs\r\n"},
        {"   ", ""},
        {kIdeographicSpace + kIdeographicSpace, ""},
        {"", ""},
        // The A1 that ends 啊 in GB18030 never pairs with a blank after it.
        {kAh + kIdeographicSpace, kAh},
        {" " + kIdeographicSpace + " x " + kIdeographicSpace + " ", "x"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(trim_blanks(text), expected) << ::testing::PrintToString(text);
    }
}

TEST(SplitText, KeepsEmptyPiecesButNotAnEmptyLastOne) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"p", {"p"}},
        {"p\r\nq", {"p", "q"}},
        {"p\r\nq\r\n", {"p", "q"}},
        {"p\r\n\r\nq", {"p", "", "q"}},
        {"\r\np", {"", "p"}},
        {"\r\n", {""}},
        {"p\r\n\r\n", {"p", ""}},
        {"p\rq\nr", {"p\rq\nr"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(split_text(text, "\r\n"), expected) << ::testing::PrintToString(text);
    }
}

// The queue is trimmed and split in UTF-8, where the GB18030 model walks its
// GB18030 form by two-byte units: on any text the two give the same
// pieces.
TEST(QueueLines, TrimAndSplitEqualTheWalkByUnitsOverGb18030) {
    const std::vector<std::string> tokens{" ",
                                          kIdeographicSpace,
                                          "\r\n",
                                          "\r",
                                          "\n",
                                          "\t",
                                          "p",
                                          "h",
                                          kAh,
                                          "\xE4\xB8\xAD",
                                          "\xE2\x82\xAC",  // 中 €
                                          "\xF0\x9F\x98\x80",
                                          "\xEE\x97\xA5",  // an emoji, U+E5E5
                                          "\xEE\xA0\xB2",
                                          "\xC2\xA1"};  // U+E832, ¡
    std::mt19937 random(3000);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += tokens[pick(random)];
        }
        const Text gb = utf8_to_gb18030(text);
        ASSERT_EQ(utf8_to_gb18030(trim_blanks(text)), text_trim(gb)) << ::testing::PrintToString(text);
        const std::vector<std::string> pieces = split_text(text, "\r\n");
        const std::vector<Text> units = text_split(gb, "\r\n");
        ASSERT_EQ(pieces.size(), units.size()) << ::testing::PrintToString(text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ASSERT_EQ(utf8_to_gb18030(pieces[i]), units[i]) << ::testing::PrintToString(text);
        }
    }
}

}  // namespace
}  // namespace tavrin::test
