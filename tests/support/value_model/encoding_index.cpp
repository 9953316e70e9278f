/*
 * Loads the published gb18030 index files into maps from pointer to code point. Each file is
 * parsed once, on its first request, into a function-local static; a missing file or a malformed
 * or duplicate line throws.
 */
#include "support/value_model/encoding_index.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tavrin::test {

namespace {

// Lines of "pointer<TAB>0xCODE<TAB>name"; "#" lines and blank ones say nothing.
EncodingIndex read_index(const std::string& name) {
    const std::string path = std::string(TAVRIN_WHATWG_ENCODING_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path + ": cannot be read");
    }
    EncodingIndex index;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::uint32_t pointer = 0;
        std::string code_point;
        // A repeated pointer fails emplace and throws like an unreadable line; the code point is
        // read as hex, so "0x4E2D" gives 0x4E2D.
        if (!(fields >> pointer >> code_point) || !index.emplace(pointer, std::stoul(code_point, nullptr, 16)).second) {
            throw std::runtime_error(path + ": cannot read the line \"" + line + "\"");
        }
    }
    return index;
}

}  // namespace

const EncodingIndex& gb18030_index() {
    // A function-local static is initialized once, even under threads; if reading throws, it stays
    // uninitialized and the next call tries again.
    static const EncodingIndex index = read_index("index-gb18030.txt");
    return index;
}

const EncodingIndex& gb18030_ranges_index() {
    static const EncodingIndex index = read_index("index-gb18030-ranges.txt");
    return index;
}

}  // namespace tavrin::test
