#include "gui/shown_cell.h"

#include "text/one_line.h"
#include "text/safe_text.h"

namespace tavrin {

namespace {

// The bytes of the first `characters` characters: a character is a byte that
// does not continue another.
std::size_t bytes_of_characters(std::string_view text, std::size_t characters) {
    std::size_t begun = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && begun++ == characters) {
            return at;
        }
    }
    return text.size();
}

}  // namespace

std::string shown_cell_text(std::string_view cell, std::size_t characters) {
    const std::size_t kept = bytes_of_characters(cell, characters);
    std::string shown = safe_text(on_one_line(cell.substr(0, kept)));
    if (kept < cell.size()) {
        shown += "\u2026";
    }
    return shown;
}

}  // namespace tavrin
