#include "text/utf8.h"

#include "text/utf8_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavrin {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;  // text[end] continues the character that began before it
    }
    return text.substr(0, end);
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Below this, blocks of 64 bytes do not pay for themselves.
constexpr std::size_t kBlocksFrom = 128;
constexpr std::size_t kHeadBytes = 16;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The range the byte after `lead` must fall in, and the length of the whole
// character; a length of 0 for a byte that cannot start one.
struct LeadRule {
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
};

LeadRule rule_of(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};  // below A0 would be overlong
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};  // above 9F would be a surrogate
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};  // below 90 would be overlong
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};  // above 8F would pass U+10FFFF
    }
    return {0, 0, 0};
}

// How many bytes from `at` fit the character that `data[at]` begins, at most
// its whole length: the maximal part of a sequence that a decoder takes in
// before it sees the fault. 0 for a byte that begins no character.
std::size_t fitting_bytes(std::string_view data, std::size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const LeadRule rule = rule_of(bytes[at]);
    if (rule.length == 0) {
        return 0;
    }
    std::size_t fit = 1;
    while (fit < rule.length && at + fit < data.size()) {
        const unsigned char byte = bytes[at + fit];
        const bool fits =
            fit == 1 ? byte >= rule.second_low && byte <= rule.second_high : is_continuation(byte);
        if (!fits) {
            break;
        }
        ++fit;
    }
    return fit;
}

}  // namespace

// The bytes before `at` are known to be valid and end where a character
// begins.
CharsetCheck check_utf8_from(std::string_view data, std::size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    while (at < size) {
        // Pages are mostly ASCII markup: eight bytes at a time while none is high.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            at += 8;
        }
        if (at >= size) {
            break;
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Chinese text is mostly three-byte characters that need no look at
        // their second byte beyond its form.
        if (size - at >= 3 && lead >= 0xE1 && lead <= 0xEF && lead != 0xED &&
            is_continuation(bytes[at + 1]) && is_continuation(bytes[at + 2])) {
            at += 3;
            continue;
        }
        const LeadRule rule = rule_of(lead);
        if (rule.length == 0) {
            return {at, false};
        }
        const std::size_t fit = fitting_bytes(data, at);
        if (fit < rule.length) {
            // Short of bytes only at the very end of the data.
            return {at, at + fit == size};
        }
        at += rule.length;
    }
    return {size, false};
}

CharsetCheck check_utf8(std::string_view data) {
    if (data.size() < kBlocksFrom) {
        return check_utf8_from(data, 0);
    }
    // The readers that replace faults call this again after each one, so a
    // fault within the first bytes is found before the blocks are set up.
    const CharsetCheck head = check_utf8_from(data.substr(0, kHeadBytes), 0);
    if (!head.valid(data.substr(0, kHeadBytes)) && !head.cut_at_end) {
        return head;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    return check_utf8_from(data, detail::valid_utf8_blocks(bytes, data.size()));
}

Replaced append_utf8_lossy(std::string_view data, std::string* out, bool cut_at_end) {
    Replaced replaced;
    while (!data.empty()) {
        const CharsetCheck check = check_utf8(data);
        if (out != nullptr) {
            out->append(data.substr(0, check.valid_length));
        }
        data.remove_prefix(check.valid_length);
        if (data.empty() || (cut_at_end && check.cut_at_end)) {
            break;
        }
        // A byte that begins no character is a fault of its own; a character
        // that breaks off is one fault with the bytes taken in before.
        const std::size_t fault = std::max<std::size_t>(1, fitting_bytes(data, 0));
        if (out != nullptr) {
            out->append(kReplacement);
        }
        ++replaced.sequences;
        replaced.bytes += fault;
        data.remove_prefix(fault);
    }
    return replaced;
}

std::string utf8_lossy(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    append_utf8_lossy(data, &out);
    return out;
}

}  // namespace tavrin
