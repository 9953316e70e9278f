#pragma once
// libcurl's handles as values that release themselves, and libcurl's one
// global set-up. Every handle of the program is made here: the page fetcher's
// transfers and the aria2 client's requests alike.

#include <curl/curl.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace tavrin {

// curl_global_init, once per process, from any thread. Throws std::bad_alloc
// when libcurl could not set itself up for want of memory.
void ensure_curl_initialised();

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlHeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Each makes a fresh handle, libcurl set up first; std::bad_alloc when
// libcurl cannot make one.
CurlEasy make_curl_easy();
CurlMulti make_curl_multi();
CurlUrl make_curl_url();

// Header lines for CURLOPT_HTTPHEADER, in their order.
CurlHeaderList make_curl_header_list(std::initializer_list<const char*> lines);

// One part of a URL handle (curl_url_get); none when it has no such part.
// Throws std::bad_alloc when curl runs out of memory.
std::optional<std::string> curl_url_part(CURLU* url, CURLUPart part, unsigned int flags = 0);

}  // namespace tavrin
