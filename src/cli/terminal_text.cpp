#include "cli/terminal_text.h"

#include "text/utf8.h"

namespace tavrin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_c0_or_delete(unsigned char byte, bool keep_layout) {
    if (keep_layout && (byte == '\t' || byte == '\n')) {
        return false;
    }
    return byte < 0x20 || byte == 0x7F;
}

// C1 controls in UTF-8: C2 80 to C2 9F.
bool is_c1_at(std::string_view valid_utf8, std::size_t at) {
    return static_cast<unsigned char>(valid_utf8[at]) == 0xC2 && at + 1 < valid_utf8.size() &&
           static_cast<unsigned char>(valid_utf8[at + 1]) <= 0x9F;
}

bool needs_change(std::string_view utf8, bool keep_layout) {
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_c0_or_delete(byte, keep_layout) || byte == 0xC2) {
            return true;
        }
    }
    return !check_utf8(utf8).valid(utf8);
}

std::string make_safe(std::string_view utf8, bool keep_layout) {
    if (!needs_change(utf8, keep_layout)) {
        return std::string(utf8);
    }
    std::string safe;
    safe.reserve(utf8.size() + 16);
    while (!utf8.empty()) {
        const std::size_t valid = check_utf8(utf8).valid_length;
        const std::string_view run = utf8.substr(0, valid);
        for (std::size_t at = 0; at < run.size(); ++at) {
            if (is_c0_or_delete(static_cast<unsigned char>(run[at]), keep_layout)) {
                safe += kReplacement;
            } else if (is_c1_at(run, at)) {
                safe += kReplacement;
                ++at;
            } else {
                safe += run[at];
            }
        }
        utf8.remove_prefix(valid);
        if (!utf8.empty()) {
            // A byte that is not UTF-8.
            safe += kReplacement;
            utf8.remove_prefix(1);
        }
    }
    return safe;
}

}  // namespace

std::string terminal_safe(std::string_view utf8) {
    return make_safe(utf8, false);
}

std::string terminal_safe_keeping_layout(std::string_view utf8) {
    return make_safe(utf8, true);
}

}  // namespace tavrin
