#pragma once
// The download address of a lesson page cut the long way, in the GB18030
// model: from the page's text in GB18030, walked by two-byte units.

#include <string_view>

#include "support/value_model/values.h"
#include "text/page_text.h"

namespace tavrin::test {

// From the first `prefix` at a unit start to the next double quote at a unit
// start, or, when a single quote stands right before the prefix, to the next
// single or double quote at a unit start, whichever comes first. The text
// ends at its first zero byte. When the prefix stands inside an attribute's
// value, as the page's markup read from its start puts it
// (markup_reference.h), the character references of what was cut are
// resolved as a browser resolves them in an attribute.
Text cut_download_address_by_units(std::string_view page_text, std::string_view prefix);

// The page decoded in the encoding a browser chooses
// (encoding_choice_reference.h) and brought into GB18030, then cut as above.
Text find_download_address_through_gb18030(std::string_view page, const PageResponse& response,
                                           std::string_view prefix);

}  // namespace tavrin::test
