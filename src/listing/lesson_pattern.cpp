#include "listing/lesson_pattern.h"

#include <algorithm>

namespace tavrin {

std::vector<std::string> literal_pieces(std::string_view expression) {
    constexpr std::string_view kLazyRepetition = ".*?";
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t at = expression.find(kLazyRepetition);
        std::string piece(expression.substr(0, at));
        std::erase_if(piece, [](char c) { return c == '(' || c == ')'; });
        pieces.push_back(std::move(piece));
        if (at == std::string_view::npos) {
            return pieces;
        }
        expression.remove_prefix(at + kLazyRepetition.size());
    }
}

const LessonPattern& lesson_pattern() {
    static const LessonPattern pattern;
    return pattern;
}

}  // namespace tavrin
