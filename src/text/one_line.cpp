#include "text/one_line.h"

namespace tavrin {

std::string on_one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for_each_one_line_piece(
        text, [&line](std::string_view run) { line += run; }, [&line] { line += ' '; });
    return line;
}

}  // namespace tavrin
