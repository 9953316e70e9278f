#include "cli/input_lines.h"

#include "text/queue_lines.h"
#include "text/utf8.h"

namespace tavrin {

std::vector<std::string> lesson_urls_from_input(std::string_view input) {
    // Editors on Windows begin a UTF-8 file with a byte order mark; it is no
    // part of the first URL.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (input.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        input.remove_prefix(kByteOrderMark.size());
    }
    const std::string text = utf8_lossy(input);
    std::vector<std::string> lines = split_text(trim_blanks(text), "\n");
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return lines;
}

}  // namespace tavrin
