#pragma once
// What the fetcher tells about a page besides its bytes, for the decision on
// how they are read (text/page_charset.h).

#include "net/fetcher.h"
#include "text/page_charset.h"

namespace tavrin {

// Refers to `fetched`'s Content-Type, so `fetched` must outlive the result.
inline PageResponse page_response(const FetchResult& fetched) {
    return PageResponse{fetched.content_type, fetched.failure == FetchFailure::none};
}

}  // namespace tavrin
