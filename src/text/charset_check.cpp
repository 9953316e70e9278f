#include "text/charset_check.h"

#include <cstdint>
#include <cstring>

#include "text/gb18030_bridge.h"

namespace tavrin {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The range the byte after `lead` must fall in, and the length of the whole
// character; a length of 0 for a byte that cannot start one.
struct LeadRule {
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

LeadRule rule_of(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};  // below A0 would be overlong
    if (lead == 0xED)
        return {3, 0x80, 0x9F};  // above 9F would be a surrogate
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};  // below 90 would be overlong
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};  // above 8F would pass U+10FFFF
    return {0, 0, 0};
}

// Whether `tail` is the start of a GB18030 character and no more: a lead
// byte, then the digit and the second lead of a four-byte form. The system's
// converter calls any short tail cut, "81 30 22" included.
bool begins_a_gb18030_character(std::string_view tail) {
    const auto byte = [tail](std::size_t at) {
        return static_cast<unsigned char>(tail[at]);
    };
    if (tail.empty() || tail.size() > 3 || byte(0) < 0x81 || byte(0) > 0xFE)
        return false;
    if (tail.size() >= 2 && (byte(1) < 0x30 || byte(1) > 0x39))
        return false;
    return tail.size() < 3 || (byte(2) >= 0x81 && byte(2) <= 0xFE);
}

}  // namespace

CharsetCheck check_utf8(std::string_view data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::size_t at = 0;
    while (at < size) {
        // Pages are mostly ASCII markup: eight bytes at a time while none is high.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            at += 8;
        }
        if (at >= size)
            break;
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Chinese text is mostly three-byte characters that need no look at
        // their second byte beyond its form.
        if (size - at >= 3 && lead >= 0xE1 && lead <= 0xEF && lead != 0xED && is_continuation(bytes[at + 1]) &&
            is_continuation(bytes[at + 2])) {
            at += 3;
            continue;
        }
        const LeadRule rule = rule_of(lead);
        if (rule.length == 0)
            return {at, false};
        // Every byte that is there must fit; a character may only be short
        // of bytes at the very end of the data.
        const std::size_t present = size - at < static_cast<std::size_t>(rule.length)
                                        ? size - at
                                        : static_cast<std::size_t>(rule.length);
        if (present >= 2 && (bytes[at + 1] < rule.second_low || bytes[at + 1] > rule.second_high))
            return {at, false};
        for (std::size_t k = 2; k < present; ++k) {
            if (!is_continuation(bytes[at + k]))
                return {at, false};
        }
        if (present < static_cast<std::size_t>(rule.length))
            return {at, true};
        at += static_cast<std::size_t>(rule.length);
    }
    return {size, false};
}

CharsetCheck check_gb18030(std::string_view data) {
    const BridgeResult result = append_gb18030_as_utf8(data, nullptr, InvalidInput::fail);
    if (result.ok)
        return {data.size(), false};
    return {result.stopped_at,
            result.cut_at_end && begins_a_gb18030_character(data.substr(result.stopped_at))};
}

}  // namespace tavrin
