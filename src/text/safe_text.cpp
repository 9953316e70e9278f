#include "text/safe_text.h"

#include "text/control_characters.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the character at the start of `utf8` that must become
// U+FFFD (text/control_characters.h), or 0; the tab and the line feed of the
// command line's own layout stay when `keep_layout` says so.
std::size_t replaced_length(std::string_view utf8, bool keep_layout) {
    if (keep_layout && (utf8.front() == '\t' || utf8.front() == '\n')) {
        return 0;
    }
    return control_character_length(utf8);
}

bool needs_change(std::string_view utf8, bool keep_layout) {
    for (std::size_t at = next_possible_control_character(utf8, 0, keep_layout); at < utf8.size();
         at = next_possible_control_character(utf8, at + 1, keep_layout)) {
        if (replaced_length(utf8.substr(at), keep_layout) != 0) {
            return true;
        }
    }
    return !check_utf8(utf8).valid(utf8);
}

void append_safe(std::string& safe, std::string_view utf8, bool keep_layout) {
    if (!needs_change(utf8, keep_layout)) {
        safe.append(utf8);
        return;
    }
    if (safe.empty()) {
        safe.reserve(utf8.size() + 16);
    }
    while (!utf8.empty()) {
        const std::size_t valid = check_utf8(utf8).valid_length;
        std::string_view run = utf8.substr(0, valid);
        while (!run.empty()) {
            const std::size_t replaced = may_begin_control_character(static_cast<unsigned char>(run.front()))
                                             ? replaced_length(run, keep_layout)
                                             : 0;
            if (replaced != 0) {
                safe += kReplacement;
                run.remove_prefix(replaced);
            } else {
                safe += run.front();
                run.remove_prefix(1);
            }
        }
        utf8.remove_prefix(valid);
        if (!utf8.empty()) {
            // A byte that is not UTF-8.
            safe += kReplacement;
            utf8.remove_prefix(1);
        }
    }
}

}  // namespace

std::string safe_text(std::string_view utf8) {
    std::string safe;
    append_safe(safe, utf8, false);
    return safe;
}

std::string safe_text_keeping_layout(std::string_view utf8) {
    std::string safe;
    append_safe(safe, utf8, true);
    return safe;
}

void append_safe_text_keeping_layout(std::string& out, std::string_view utf8) {
    append_safe(out, utf8, true);
}

bool safe_as_it_stands_keeping_layout(std::string_view utf8) {
    return !needs_change(utf8, true);
}

}  // namespace tavrin
