#include "listing/literal_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/escaped_bytes.h"

namespace tavrin::test {
namespace {

// The standard library's own search is the judge: on texts of few byte
// values, where pieces nearly match again and again, of every length around
// the 16 places looked at together, from every start, with the piece at the
// very end, cut by the end, or missing.
TEST(FindLiteral, FindsWhatTheStandardSearchFinds) {
    std::mt19937 random(16);
    const std::string alphabet = "<>\"a\x80\xFF";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(round % 70), ' ');
        for (char& c : text) {
            c = alphabet[letter(random)];
        }
        std::string piece(1 + static_cast<std::size_t>(round % 23), ' ');
        for (char& c : piece) {
            c = alphabet[letter(random)];
        }
        if (round % 3 == 0 && piece.size() <= text.size()) {
            // Put the piece somewhere, the end included.
            const std::size_t at =
                std::uniform_int_distribution<std::size_t>(0, text.size() - piece.size())(random);
            text.replace(at, piece.size(), piece);
        }
        for (std::size_t from = 0; from <= text.size() + 1; ++from) {
            ASSERT_EQ(find_literal(text, piece, from), std::string_view(text).find(piece, from))
                << escaped(text) << " / " << escaped(piece) << " from " << from;
        }
    }
}

TEST(FindLiteral, TheLessonPiecesInMarkup) {
    const std::string page = std::string(100, '<') + "<span class=\"kc_ls\">1</span>" + std::string(40, '"') +
                             "\" class=\"f_l thumbnail\">";
    EXPECT_EQ(find_literal(page, "<span class=\"kc_ls\">", 0), 100u);
    EXPECT_EQ(find_literal(page, "<span class=\"kc_ls\">", 101), std::string_view::npos);
    EXPECT_EQ(find_literal(page, "\" class=\"f_l thumbnail\">", 0), page.size() - 24);
    EXPECT_EQ(find_literal(page, "", 7), 7u);
    EXPECT_EQ(find_literal(page, "", page.size() + 1), std::string_view::npos);
}

}  // namespace
}  // namespace tavrin::test
