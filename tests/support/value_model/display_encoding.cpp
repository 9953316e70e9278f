/*
 * Both directions hand off to the value model and replace what they cannot read or write with
 * U+FFFD, so neither conversion fails or stops early.
 */
#include "support/value_model/display_encoding.h"

#include "support/value_model/desktop_gb18030.h"
#include "support/value_model/gb18030_reading.h"

namespace tavrin::test {

std::string gb18030_to_utf8(std::string_view gb18030) {
    return gb18030_to_utf8_replacing(gb18030);
}

Text utf8_to_gb18030(std::string_view utf8) {
    Text gb18030;
    append_desktop_gb18030(utf8, gb18030, true);
    return gb18030;
}

}  // namespace tavrin::test
