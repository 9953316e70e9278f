/*
 * Byte-string helpers for the tests' value model: a 32-bit length, an unsigned byte order,
 * joining, and cutting at the first zero byte.
 */
#include "support/value_model/values.h"

#include <cstring>

namespace tavrin::test {

std::int32_t text_length(std::string_view text) {
    return static_cast<std::int32_t>(text.size());
}

int text_compare(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    // memcmp orders bytes as unsigned char; it is skipped when nothing is shared, because an empty
    // view's data may be null.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) {
        return order < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

Text text_concat(std::initializer_list<std::string_view> parts) {
    std::size_t total = 0;
    for (std::string_view part : parts) {
        total += part.size();
    }
    Text joined;
    joined.reserve(total);
    for (std::string_view part : parts) {
        joined.append(part);
    }
    return joined;
}

Text text_from_bytes(std::string_view bytes) {
    // With no zero byte, find gives npos and substr keeps all the bytes.
    const std::size_t zero = bytes.find('\0');
    return Text(bytes.substr(0, zero));
}

}  // namespace tavrin::test
