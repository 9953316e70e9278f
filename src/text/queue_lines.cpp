#include "text/queue_lines.h"

namespace tavrin {

namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000

// The length of the blank that `text` begins with, or 0.
std::size_t leading_blank(std::string_view text) {
    if (text.starts_with(' ')) {
        return 1;
    }
    return text.starts_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

std::size_t trailing_blank(std::string_view text) {
    if (text.ends_with(' ')) {
        return 1;
    }
    return text.ends_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    // UTF-8 never holds the bytes of a blank inside another character, so a
    // blank found here is a whole character.
    while (const std::size_t blank = leading_blank(text)) {
        text.remove_prefix(blank);
    }
    while (const std::size_t blank = trailing_blank(text)) {
        text.remove_suffix(blank);
    }
    return text;
}

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty()) {
            pieces.emplace_back(text);
        }
        return pieces;
    }
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text);
            break;
        }
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    return pieces;
}

}  // namespace tavrin
