#include "text/gb18030.h"

#include <stdexcept>

#include "text/gb18030_bridge.h"

namespace tavrin {

Gb18030 encode_gb18030(std::string_view utf8) {
    std::string encoded;
    if (!append_utf8_as_gb18030(utf8, encoded)) {
        // Only when the system has no converter between the two at all.
        throw std::runtime_error("iconv cannot convert UTF-8 to GB18030");
    }
    return Gb18030(std::move(encoded));
}

}  // namespace tavrin
