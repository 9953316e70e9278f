#include "support/value_model/gb18030_reading.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "text/iconv_converter.h"

namespace tavrin::test {

namespace {

struct OwnForm {
    std::string_view gb18030;
    std::string_view utf8;
};

// The forms the program's encoder gives where the system's converter has
// none, or reads another character.
constexpr std::array<OwnForm, 30> kOwnForms{{
    {"\x84\x31\x82\x36", "\xEE\x9E\x8D"},
    {"\x84\x31\x82\x38", "\xEE\x9E\x8E"},
    {"\x84\x31\x82\x37", "\xEE\x9E\x8F"},
    {"\x84\x31\x82\x39", "\xEE\x9E\x90"},
    {"\x84\x31\x83\x30", "\xEE\x9E\x91"},
    {"\x84\x31\x83\x31", "\xEE\x9E\x92"},
    {"\x84\x31\x83\x32", "\xEE\x9E\x93"},
    {"\x84\x31\x83\x33", "\xEE\x9E\x94"},
    {"\x84\x31\x83\x34", "\xEE\x9E\x95"},
    {"\x84\x31\x83\x35", "\xEE\x9E\x96"},
    {"\x82\x35\x90\x37", "\xEE\xA0\x9E"},
    {"\x82\x35\x90\x38", "\xEE\xA0\xA6"},
    {"\x82\x35\x90\x39", "\xEE\xA0\xAB"},
    {"\x82\x35\x91\x30", "\xEE\xA0\xAC"},
    {"\x82\x35\x91\x31", "\xEE\xA0\xB2"},
    {"\x82\x35\x91\x32", "\xEE\xA1\x83"},
    {"\x82\x35\x91\x33", "\xEE\xA1\x94"},
    {"\x82\x35\x91\x34", "\xEE\xA1\xA4"},
    {"\xFE\x51", "\xEE\xA0\x96"},
    {"\xFE\x52", "\xEE\xA0\x97"},
    {"\xFE\x53", "\xEE\xA0\x98"},
    {"\xFE\x6C", "\xEE\xA0\xB1"},
    {"\xFE\x76", "\xEE\xA0\xBB"},
    {"\xFE\x91", "\xEE\xA1\x95"},
    {"\x95\x32\x90\x31", "\xF0\xA0\x82\x87"},
    {"\x95\x32\x90\x33", "\xF0\xA0\x82\x89"},
    {"\x95\x32\x97\x30", "\xF0\xA0\x83\x8C"},
    {"\x95\x36\xB9\x37", "\xF0\xA1\x97\x97"},
    {"\x96\x30\xBA\x35", "\xF0\xA2\xA6\x8F"},
    {"\x96\x35\xB6\x30", "\xF0\xA4\x87\xBE"},
}};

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
std::optional<std::string> read_character(IconvConverter& converter, std::string_view character) {
    for (const OwnForm& form : kOwnForms) {
        if (character == form.gb18030) {
            return std::string(form.utf8);
        }
    }
    converter.reset();
    char* in = const_cast<char*>(character.data());  // iconv never writes there
    std::size_t in_left = character.size();
    char buffer[8];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    if (converter.convert(&in, &in_left, &out, &out_left) == IconvConverter::kFailed || in_left != 0) {
        return std::nullopt;
    }
    return std::string(buffer, sizeof buffer - out_left);
}

struct Reading {
    std::size_t read = 0;     // bytes read as whole characters
    bool cut_at_end = false;  // the rest is a character cut off by the end
};

// Reads from the start until the first fault; with `replace`, each byte
// where a character cannot be read becomes U+FFFD and reading goes on.
Reading read(std::string_view data, std::string* utf8, bool replace) {
    IconvConverter converter("UTF-8", "GB18030");
    if (!converter.is_open()) {
        throw std::runtime_error("iconv cannot read GB18030");
    }
    std::size_t at = 0;
    while (at < data.size()) {
        const std::string_view rest = data.substr(at);
        const std::size_t length = shape_length(rest);
        std::optional<std::string> character;
        if (length != 0 && length <= rest.size()) {
            character = read_character(converter, rest.substr(0, length));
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
