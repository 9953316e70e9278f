#include "text/control_characters.h"

namespace tavrin {

std::size_t control_character_length(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const auto byte = [utf8](std::size_t at) {
        return at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x20 || lead == 0x7F) {
        return 1;
    }
    if (lead == 0xC2) {
        return byte(1) >= 0x80 && byte(1) <= 0x9F ? 2 : 0;  // U+0080 to U+009F
    }
    if (lead == 0xD8) {
        return byte(1) == 0x9C ? 2 : 0;  // U+061C, the Arabic letter mark
    }
    if (lead != 0xE2) {
        return 0;
    }
    const unsigned char second = byte(1);
    const unsigned char third = byte(2);
    if (second == 0x80) {
        // U+200E, U+200F; U+2028, U+2029; U+202A to U+202E
        return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE) ? 3 : 0;
    }
    if (second == 0x81) {
        return third >= 0xA6 && third <= 0xA9 ? 3 : 0;  // U+2066 to U+2069
    }
    return 0;
}

}  // namespace tavrin
