#pragma once
// What the fuzz targets share: how a property fails, and small references for
// the two encodings a page comes in, written apart from the code under test.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/escaped_bytes.h"

namespace tavrin::test {

// A failed property ends the run with SIGABRT: libFuzzer then writes the input
// as a reproducer and names its file.
[[noreturn]] inline void property_failed(const char* property, const std::string& detail, const char* file,
                                         int line) {
    std::fprintf(stderr, "\n==== failed property: %s\n     at %s:%d\n", property, file, line);
    if (!detail.empty()) {
        std::fprintf(stderr, "     %s\n", detail.c_str());
    }
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_EXPECT(condition, detail)                                                 \
    do {                                                                               \
        if (!(condition)) {                                                            \
            ::tavrin::test::property_failed(#condition, (detail), __FILE__, __LINE__); \
        }                                                                              \
    } while (false)

// The code points of strictly valid UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF), or nothing when the bytes are not that.
inline std::optional<std::vector<char32_t>> decode_utf8(std::string_view bytes) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t point = 0;
        char32_t lowest = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            point = lead & 0x1F;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            point = lead & 0x0F;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            point = lead & 0x07;
            lowest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > bytes.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (next & 0x3F);
        }
        if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

inline bool is_utf8(std::string_view bytes) {
    return decode_utf8(bytes).has_value();
}

inline bool is_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The bytes without a character cut off at their end: what a transfer that
// broke off inside a character gives to be read. Bytes whose fault is
// anything else come back unchanged.
inline std::string_view without_cut_character(std::string_view bytes) {
    for (std::size_t drop = 1; drop <= 3 && drop <= bytes.size(); ++drop) {
        const std::string_view kept = bytes.substr(0, bytes.size() - drop);
        const auto lead = static_cast<unsigned char>(bytes[kept.size()]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length <= drop || lead > 0xF4 || !is_utf8(kept)) {
            continue;
        }
        // The dropped bytes begin some valid character: complete them with
        // the smallest continuation that is allowed after them.
        std::string completed(bytes.substr(kept.size()));
        while (completed.size() < length) {
            const auto first = static_cast<unsigned char>(completed[0]);
            const bool second = completed.size() == 1;
            completed += static_cast<char>(second && first == 0xE0   ? 0xA0
                                           : second && first == 0xF0 ? 0x90
                                                                     : 0x80);
        }
        if (is_utf8(completed)) {
            return kept;
        }
    }
    return bytes;
}

// Whether the bytes have the shape of GB18030: ASCII, two-byte characters
// (lead 81-FE, trail 40-7E or 80-FE) and four-byte ones (81-FE, 30-39, 81-FE,
// 30-39). A shaped text never has a byte below 0x40 as the second byte of a
// pair, so a quote or a '<' in it is always a character of its own.
inline bool is_gb18030_shaped(std::string_view bytes) {
    auto in = [](unsigned char byte, unsigned low, unsigned high) {
        return byte >= low && byte <= high;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (!in(lead, 0x81, 0xFE) || i + 1 >= bytes.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (in(second, 0x40, 0x7E) || in(second, 0x80, 0xFE)) {
            i += 2;
        } else if (in(second, 0x30, 0x39) && i + 3 < bytes.size() &&
                   in(static_cast<unsigned char>(bytes[i + 2]), 0x81, 0xFE) &&
                   in(static_cast<unsigned char>(bytes[i + 3]), 0x30, 0x39)) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The bytes up to the first zero byte: what a page is as a text.
inline std::string_view up_to_zero(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// A page spelled by a fuzzer's input: with `tokenised`, each input byte below
// `tokens.size()` stands for that token and every other byte for itself, so
// that whole and nearly whole pieces of markup turn up at once; without it,
// the input as it is.
inline std::string page_from(std::string_view input, bool tokenised,
                             std::span<const std::string_view> tokens) {
    if (!tokenised) {
        return std::string(input);
    }
    std::string page;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        page += byte < tokens.size() ? tokens[byte] : std::string_view(&c, 1);
    }
    return page;
}

}  // namespace tavrin::test
