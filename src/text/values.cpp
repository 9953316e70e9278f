/*
 * Implements the shared text helpers: a fatal error path that reports through an installed
 * reporter, or standard error without one, then ends the process at once with no cleanup, plus
 * byte-level length, ordering, joining, zero-truncation and ASCII checks. The reporter lives in
 * one file-local pointer that set_fatal_error_reporter replaces and fatal_value_error reads.
 */
#include "text/values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavrin {

namespace {
FatalErrorReporter g_reporter = nullptr;
}

void set_fatal_error_reporter(FatalErrorReporter reporter) {
    g_reporter = reporter;
}

void fatal_value_error(const std::string& message) {
    if (g_reporter != nullptr) {
        g_reporter(message);
    } else {
        std::fprintf(stderr, "tavrin-links: fatal error: %s\n", message.c_str());
    }
    // The program state is deliberately not released on this road.
    std::_Exit(-1);
}

std::int32_t text_length(std::string_view text) {
    return static_cast<std::int32_t>(text.size());
}

int text_compare(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    // An empty view may carry a null data pointer, which memcmp must not get even with a zero
    // count; with common 0 the length check decides.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) {
        return order < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // For example "ab" against "abc": the two common bytes match, so the shorter text is -1.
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
    // With no zero byte, find gives npos and substr keeps every byte.
    const std::size_t zero = bytes.find('\0');
    return Text(bytes.substr(0, zero));
}

bool text_is_ascii(std::string_view text) {
    for (const char byte : text) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace tavrin
