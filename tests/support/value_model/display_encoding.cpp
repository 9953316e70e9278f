#include "support/value_model/display_encoding.h"

#include <stdexcept>

#include "text/gb18030_bridge.h"

namespace tavrin::test {

namespace {

using Append = BridgeResult (*)(std::string_view, std::string*, InvalidInput);

std::string convert_for_display(Append append, std::string_view input, const char* what) {
    std::string output;
    if (!append(input, &output, InvalidInput::replace).ok) {
        // Only when the system has no converter between the two at all.
        throw std::runtime_error(std::string("iconv cannot convert ") + what);
    }
    return output;
}

}  // namespace

std::string gb18030_to_utf8(std::string_view gb18030) {
    if (gb18030.empty()) {
        return {};
    }
    return convert_for_display(append_gb18030_as_utf8, gb18030, "GB18030 to UTF-8");
}

Text utf8_to_gb18030(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    return convert_for_display(append_utf8_as_gb18030, utf8, "UTF-8 to GB18030");
}

}  // namespace tavrin::test
