#include "text/gb18030.h"

#include <array>
#include <cstdint>
#include <memory>

#include "text/gb18030_index.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

// The private-use code points that GB18030-2022 moved to four-byte codes, with
// the older two-byte codes the standard's encoder still gives them (its own
// table). Each takes the four-byte code of the character the index now reads
// at that older code (text/gb18030.h).
struct MovedCode {
    char16_t code_point;
    unsigned char lead;
    unsigned char trail;
};
constexpr std::array<MovedCode, 18> kMovedCodes{{
    {0xE78D, 0xA6, 0xD9}, {0xE78E, 0xA6, 0xDA}, {0xE78F, 0xA6, 0xDB}, {0xE790, 0xA6, 0xDC},
    {0xE791, 0xA6, 0xDD}, {0xE792, 0xA6, 0xDE}, {0xE793, 0xA6, 0xDF}, {0xE794, 0xA6, 0xEC},
    {0xE795, 0xA6, 0xED}, {0xE796, 0xA6, 0xF3}, {0xE81E, 0xFE, 0x59}, {0xE826, 0xFE, 0x61},
    {0xE82B, 0xFE, 0x66}, {0xE82C, 0xFE, 0x67}, {0xE832, 0xFE, 0x6D}, {0xE843, 0xFE, 0x7E},
    {0xE854, 0xFE, 0x90}, {0xE864, 0xFE, 0xA0},
}};

// U+E5E5 is A3 A0 in GB18030, which the index reads as U+3000.
constexpr char32_t kE5e5 = 0xE5E5;

constexpr std::uint32_t two_byte_pointer(unsigned char lead, unsigned char trail) {
    return (lead - 0x81u) * 190 + (trail - (trail < 0x7F ? 0x40u : 0x41u));
}

// The two-byte pointer of each code point from U+0080 to U+FFFF that has one,
// plus one (0 for none), made once from the index.
class TwoByteForms {
public:
    TwoByteForms() {
        // From the last pointer to the first, so that the first one stays.
        for (std::uint32_t pointer = gb18030_index::kTwoBytePointers; pointer-- > 0;) {
            pointers_[gb18030_index::kTwoByte[pointer]] = static_cast<std::uint16_t>(pointer + 1);
        }
        pointers_[kE5e5] = static_cast<std::uint16_t>(two_byte_pointer(0xA3, 0xA0) + 1);
    }

    std::uint16_t operator[](char32_t c) const { return pointers_[c]; }

private:
    std::array<std::uint16_t, 0x10000> pointers_{};
};

const TwoByteForms& two_byte_forms() {
    static const auto forms = std::make_unique<const TwoByteForms>();
    return *forms;
}

void append_two_byte(std::string& out, std::uint32_t pointer) {
    out += static_cast<char>(0x81 + pointer / 190);
    const std::uint32_t trail = pointer % 190;
    out += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
}

void append_four_byte(std::string& out, std::uint32_t pointer) {
    char bytes[4];
    bytes[3] = static_cast<char>(0x30 + pointer % 10);
    pointer /= 10;
    bytes[2] = static_cast<char>(0x81 + pointer % 126);
    pointer /= 126;
    bytes[1] = static_cast<char>(0x30 + pointer % 10);
    bytes[0] = static_cast<char>(0x81 + pointer / 10);
    out.append(bytes, 4);
}

// The four-byte pointer of a code point without a two-byte form.
std::uint32_t four_byte_pointer(char32_t c) {
    for (const MovedCode& moved : kMovedCodes) {
        if (moved.code_point == c) {
            return gb18030_index::ranges_pointer(gb18030_index::kTwoByte[two_byte_pointer(moved.lead, moved.trail)]);
        }
    }
    return gb18030_index::ranges_pointer(c);
}

void append_character(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (const std::uint16_t pointer = c < 0x10000 ? two_byte_forms()[c] : 0; pointer != 0) {
        append_two_byte(out, pointer - 1u);
    } else {
        append_four_byte(out, four_byte_pointer(c));
    }
}

// The code point of the valid UTF-8 character of `length` bytes at `at`.
char32_t utf8_code_point(const unsigned char* at, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = at[0] & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        c = c << 6 | (at[i] & 0x3F);
    }
    return c;
}

std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

Gb18030 encode_gb18030(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t valid = check_utf8(utf8).valid_length;
        const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
        for (std::size_t at = 0; at < valid;) {
            const std::size_t length = utf8_length(bytes[at]);
            append_character(out, utf8_code_point(bytes + at, length));
            at += length;
        }
        if (valid < utf8.size()) {
            append_character(out, 0xFFFD);  // one for each byte that begins no character
            utf8.remove_prefix(valid + 1);
        } else {
            utf8 = {};
        }
    }
    return Gb18030(std::move(out));
}

}  // namespace tavrin
