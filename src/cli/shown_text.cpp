#include "cli/shown_text.h"

#include "text/display_encoding.h"

namespace tavrin {

std::string shown_text(std::string_view gb18030) {
    return gb18030_to_utf8(gb18030);
}

std::string json_text(std::string_view gb18030) {
    return gb18030_to_utf8(gb18030);
}

}  // namespace tavrin
