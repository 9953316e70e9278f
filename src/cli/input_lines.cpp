#include "cli/input_lines.h"

#include "text/queue_lines.h"
#include "text/utf8.h"

namespace tavrin {

std::vector<std::string> lesson_urls_from_input(std::string_view input) {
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
