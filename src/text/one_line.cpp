#include "text/one_line.h"

#include <cstdint>
#include <cstring>

namespace tavrin {

const char* find_line_break_or_tab(const char* at, const char* end) {
    // Eight bytes at a time while none is below 0x0E: tab (09), LF (0A) and
    // CR (0D) are, and cells seldom hold any such byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const auto is_break = [](char c) {
        return c == '\r' || c == '\n' || c == '\t';
    };
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (((word - 0x0E * kOnes) & ~word & kHighBits) != 0) {
            for (const char* byte = at; byte != at + 8; ++byte) {
                if (is_break(*byte)) {
                    return byte;
                }
            }
        }
    }
    for (; at != end; ++at) {
        if (is_break(*at)) {
            return at;
        }
    }
    return end;
}

std::string on_one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for_each_one_line_piece(
        text, [&line](std::string_view run) { line += run; }, [&line] { line += ' '; });
    return line;
}

}  // namespace tavrin
