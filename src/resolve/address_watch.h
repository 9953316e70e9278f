#pragma once
// Ending a lesson page's download once its address is decided.

#include <memory>
#include <string_view>

#include "net/fetcher.h"

namespace tavrin {

// A watch for one lesson page that says, while the page arrives, when the
// rest of it can no longer change the address cut out of it, so that its
// transfer can stop there (see `BodyWatch`).
//
// The address depends only on the page up to the double quote that closes it
// (or up to the first zero byte, where the page text ends). But where the
// prefix and the quote are found depends on how the page is read: as
// characters once it is converted from UTF-8, or by two-byte units on its raw
// bytes (GBK, or bytes that convert from neither), and which reading applies
// is decided on the whole page. So the watch follows both readings and
// decides only when both found the same ASCII address, or both found none
// before a zero byte. A page where the two differ, or whose address holds
// other bytes, is read to its end as before.
std::unique_ptr<BodyWatch> watch_for_download_address(std::string_view resource_prefix);

}  // namespace tavrin
