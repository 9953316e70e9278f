#include "text/charset_check.h"

#include "text/gb18030_bridge.h"

namespace tavrin {

namespace {

// Whether `tail` is the start of a GB18030 character and no more: a lead
// byte, then the digit and the second lead of a four-byte form. The system's
// converter calls any short tail cut, "81 30 22" included.
bool begins_a_gb18030_character(std::string_view tail) {
    const auto byte = [tail](std::size_t at) {
        return static_cast<unsigned char>(tail[at]);
    };
    if (tail.empty() || tail.size() > 3 || byte(0) < 0x81 || byte(0) > 0xFE) {
        return false;
    }
    if (tail.size() >= 2 && (byte(1) < 0x30 || byte(1) > 0x39)) {
        return false;
    }
    return tail.size() < 3 || (byte(2) >= 0x81 && byte(2) <= 0xFE);
}

}  // namespace

CharsetCheck check_gb18030(std::string_view data) {
    const BridgeResult result = append_gb18030_as_utf8(data, nullptr, InvalidInput::fail);
    if (result.ok) {
        return {data.size(), false};
    }
    return {result.stopped_at,
            result.cut_at_end && begins_a_gb18030_character(data.substr(result.stopped_at))};
}

}  // namespace tavrin
