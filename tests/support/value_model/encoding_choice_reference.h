#pragma once
// The encoding a page is read in, chosen the long way as a browser chooses
// it, written apart from the program's choice (text/page_text.h,
// text/declared_charset.h), whose decision must equal this one:
// 1. a byte order mark;
// 2. the Content-Type's charset when it is a label of the Encoding Standard;
// 3. "<?x" in UTF-16 at the start;
// 4. the first <meta> of the head within the first 64 KiB;
// 5. the HTML standard's prescan of the first 1,024 bytes, then an XML
//    declaration at the start;
// then UTF-8 and GB18030 are read, UTF-16 only by a mark or the bytes of
// step 3; any other encoding declared is named, and the page is guessed:
// UTF-8 when valid (or cut in its last character), else GB18030 when it
// reads without a fault, else the one with fewer faults, UTF-8 on a tie.

#include <string_view>

#include "text/page_text.h"

namespace tavrin::test {

PageDecision choose_page_encoding(std::string_view page, const PageResponse& response);

// The page decoded as the choice says, by the program's decoders.
PageText read_page_as_chosen(std::string_view page, const PageResponse& response);

}  // namespace tavrin::test
