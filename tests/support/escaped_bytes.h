#pragma once
// Bytes as a failure message shows them: exactly, whatever they are.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tavrin::test {

// The bytes with everything outside printable ASCII (and the backslash)
// written as \xNN; bytes past `limit` are left out and counted (a failure
// message shows the start of a large input; its reproducer holds all of it).
inline std::string escaped(std::string_view bytes, std::size_t limit = 200) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    if (bytes.size() > limit) {
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

}  // namespace tavrin::test
