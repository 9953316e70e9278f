#include "cli/shown_text.h"

#include <nlohmann/json.hpp>

#include "text/display_encoding.h"

namespace tavrin {

std::string shown_text(std::string_view gb18030) {
    return gb18030_to_utf8(gb18030);
}

std::string shown_utf8_text(std::string_view utf8) {
    return std::string(utf8);
}

std::string json_text(std::string_view gb18030) {
    return gb18030_to_utf8(gb18030);
}

std::string json_line(const nlohmann::ordered_json& record) {
    // Not ASCII-only: Chinese stays readable. A byte that is not UTF-8 cannot
    // come from the conversion, but would become U+FFFD rather than stop the run.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavrin
