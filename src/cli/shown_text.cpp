#include "cli/shown_text.h"

#include <nlohmann/json.hpp>

#include "text/control_characters.h"
#include "text/safe_text.h"

namespace tavrin {

std::string shown_text(std::string_view text) {
    // A cell's tabs and line breaks were made spaces before.
    return safe_text_keeping_layout(text);
}

void append_shown_text(std::string& out, std::string_view text) {
    append_safe_text_keeping_layout(out, text);
}

bool shown_as_it_stands(std::string_view text) {
    return safe_as_it_stands_keeping_layout(text);
}

std::string json_line(const nlohmann::ordered_json& record) {
    // Not ASCII-only: Chinese stays readable. A byte that is not UTF-8 cannot
    // come from a decoded page, but would become U+FFFD rather than stop the run.
    const std::string dumped = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The library escapes the characters below 0x20; DEL, U+0080 to U+009F and
    // the invisible characters that reorder or break a line would reach a
    // terminal or an editor as they are. Outside strings a record has none.
    std::string line;
    line.reserve(dumped.size());
    std::string_view rest = dumped;
    while (!rest.empty()) {
        const std::size_t length = may_begin_control_character(static_cast<unsigned char>(rest.front()))
                                       ? control_character_length(rest)
                                       : 0;
        if (length == 0) {
            line += rest.front();
            rest.remove_prefix(1);
            continue;
        }
        // One, two or three bytes of UTF-8, all of them below U+10000.
        const auto byte = [rest](std::size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(rest[at]));
        };
        const unsigned code_point =
            length == 1   ? byte(0)
            : length == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                          : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        static constexpr char kHex[] = "0123456789abcdef";
        line += "\\u";
        for (const int shift : {12, 8, 4, 0}) {
            line += kHex[(code_point >> shift) & 0xF];
        }
        rest.remove_prefix(length);
    }
    return line;
}

}  // namespace tavrin
