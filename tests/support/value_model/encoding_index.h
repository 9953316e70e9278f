#pragma once
// The Encoding Standard's gb18030 indexes as published
// (third_party/whatwg-encoding), read when a test first asks for them: the
// reference the program's GB18030 tables are held against, read apart from
// the program's own reading of them.

#include <cstdint>
#include <map>

namespace tavrin::test {

// pointer -> code point, as the file lists them.
using EncodingIndex = std::map<std::uint32_t, char32_t>;

const EncodingIndex& gb18030_index();         // index-gb18030.txt
const EncodingIndex& gb18030_ranges_index();  // index-gb18030-ranges.txt

}  // namespace tavrin::test
