#pragma once
// Reading GB18030 (and so GBK and GB2312) as browsers read it: the decoder
// of the WHATWG Encoding Standard. 0x80 is the euro sign, every byte sequence
// that is not a character becomes one U+FFFD, and the rest is read.

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace tavrin {

// Appends `data` decoded to `out` (UTF-8). When `cut_at_end` is set, the
// data ends where a transfer broke off: a character begun at its very end is
// left out instead of replaced. A null `out` only counts.
Replaced append_gb18030_lossy(std::string_view data, std::string* out, bool cut_at_end = false);

}  // namespace tavrin
