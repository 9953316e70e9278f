#include "support/value_model/display_encoding.h"

#include <stdexcept>

#include "support/value_model/gb18030_reading.h"
#include "text/gb18030_bridge.h"

namespace tavrin::test {

std::string gb18030_to_utf8(std::string_view gb18030) {
    return gb18030_to_utf8_replacing(gb18030);
}

Text utf8_to_gb18030(std::string_view utf8) {
    Text gb18030;
    if (!append_utf8_as_gb18030(utf8, gb18030)) {
        // Only when the system has no converter between the two at all.
        throw std::runtime_error("iconv cannot convert UTF-8 to GB18030");
    }
    return gb18030;
}

}  // namespace tavrin::test
