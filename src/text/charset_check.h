#pragma once
// Whether bytes read as GB18030, checked without keeping a converted form.

#include <string_view>

#include "text/utf8.h"

namespace tavrin {

// GB18030, which holds GBK and GB2312.
CharsetCheck check_gb18030(std::string_view data);

}  // namespace tavrin
