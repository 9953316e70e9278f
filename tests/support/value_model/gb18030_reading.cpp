#include "support/value_model/gb18030_reading.h"

#include <optional>

#include "support/value_model/desktop_gb18030.h"

namespace tavrin::test {

namespace {

bool in_range(unsigned char byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// The length of the character that begins `data` by GB18030's shape: 0 when
// no character begins there; more than the data holds when it is cut off.
std::size_t shape_length(std::string_view data) {
    const auto byte = [data](std::size_t at) {
        return static_cast<unsigned char>(data[at]);
    };
    if (byte(0) < 0x80) {
        return 1;
    }
    if (!in_range(byte(0), 0x81, 0xFE)) {
        return 0;
    }
    if (data.size() < 2) {
        return 2;
    }
    if (in_range(byte(1), 0x40, 0x7E) || in_range(byte(1), 0x80, 0xFE)) {
        return 2;
    }
    if (!in_range(byte(1), 0x30, 0x39)) {
        return 0;
    }
    if (data.size() >= 3 && !in_range(byte(2), 0x81, 0xFE)) {
        return 0;
    }
    if (data.size() >= 4 && !in_range(byte(3), 0x30, 0x39)) {
        return 0;
    }
    return 4;
}

// One character's bytes in UTF-8, or nothing.
std::optional<std::string> read_character(std::string_view character) {
    const std::optional<char32_t> code_point = desktop_gb18030_character(character);
    if (!code_point) {
        return std::nullopt;
    }
    std::string utf8;
    append_utf8(utf8, *code_point);
    return utf8;
}

struct Reading {
    std::size_t read = 0;     // bytes read as whole characters
    bool cut_at_end = false;  // the rest is a character cut off by the end
};

// Reads from the start until the first fault; with `replace`, each byte
// where a character cannot be read becomes U+FFFD and reading goes on.
Reading read(std::string_view data, std::string* utf8, bool replace) {
    std::size_t at = 0;
    while (at < data.size()) {
        const std::string_view rest = data.substr(at);
        const std::size_t length = shape_length(rest);
        std::optional<std::string> character;
        if (length != 0 && length <= rest.size()) {
            character = read_character(rest.substr(0, length));
        }
        if (character) {
            if (utf8 != nullptr) {
                *utf8 += *character;
            }
            at += length;
            continue;
        }
        if (!replace) {
            return {at, length > rest.size()};
        }
        if (utf8 != nullptr) {
            *utf8 += "\xEF\xBF\xBD";
        }
        ++at;
    }
    return {at, false};
}

}  // namespace

CharsetCheck check_gb18030(std::string_view data) {
    const Reading reading = read(data, nullptr, false);
    return {reading.read, reading.cut_at_end};
}

bool gb18030_to_utf8_strictly(std::string_view gb18030, std::string& utf8) {
    return read(gb18030, &utf8, false).read == gb18030.size();
}

std::string gb18030_to_utf8_replacing(std::string_view gb18030) {
    std::string utf8;
    read(gb18030, &utf8, true);
    return utf8;
}

}  // namespace tavrin::test
