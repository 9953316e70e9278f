#include "cli/shown_text.h"

#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"

namespace tavrin {

std::string shown_text(std::string_view text) {
    // A cell's tabs and line breaks were made spaces before.
    return terminal_safe_keeping_layout(text);
}

std::string json_line(const nlohmann::ordered_json& record) {
    // Not ASCII-only: Chinese stays readable. A byte that is not UTF-8 cannot
    // come from a decoded page, but would become U+FFFD rather than stop the run.
    const std::string dumped = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The library escapes the characters below 0x20; DEL and U+0080 to U+009F
    // would reach a terminal as they are. Outside strings a record has none.
    std::string line;
    line.reserve(dumped.size());
    for (std::size_t at = 0; at < dumped.size(); ++at) {
        const auto byte = static_cast<unsigned char>(dumped[at]);
        const auto next = at + 1 < dumped.size() ? static_cast<unsigned char>(dumped[at + 1]) : 0;
        if (byte == 0x7F) {
            line += "\\u007f";
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            static constexpr char kHex[] = "0123456789abcdef";
            line += "\\u00";
            line += kHex[next >> 4];
            line += kHex[next & 0xF];
            ++at;
        } else {
            line += dumped[at];
        }
    }
    return line;
}

}  // namespace tavrin
