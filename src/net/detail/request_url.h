#pragma once
// A URL as it goes out on the wire, or why it does not.

#include <string>
#include <string_view>

#include "net/fetch_result.h"

namespace tavrin::detail {

struct PreparedUrl {
    std::string url;  // empty when refused
    FetchFailure refusal = FetchFailure::none;
    std::string detail;
};

// `url` (UTF-8) as it goes out: in GB18030, trailing white space removed,
// each space after the URL's start sent as %20 (as browsers send a link with
// a space), the fragment cut, "." and ".." segments resolved. Refused when
// empty, holding a control character, without a scheme, malformed, or not
// http or https.
PreparedUrl prepare_url(std::string_view url);

// The result for a refused URL: the empty byte set, nothing sent.
FetchResult refused_result(const PreparedUrl& prepared);

}  // namespace tavrin::detail
