#include "net/curl_handle.h"

#include <openssl/crypto.h>

#include <mutex>
#include <new>

namespace tavrin {

void ensure_curl_initialised() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] {
        // OpenSSL's tables go with the process: freeing them one by one at
        // exit took most of a millisecond at the end of every run.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        result = curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    if (result == CURLE_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
}

CurlEasy make_curl_easy() {
    ensure_curl_initialised();
    CurlEasy easy(curl_easy_init());
    if (!easy) {
        throw std::bad_alloc();
    }
    return easy;
}

CurlMulti make_curl_multi() {
    ensure_curl_initialised();
    CurlMulti multi(curl_multi_init());
    if (!multi) {
        throw std::bad_alloc();
    }
    return multi;
}

CurlUrl make_curl_url() {
    ensure_curl_initialised();
    CurlUrl url(curl_url());
    if (!url) {
        throw std::bad_alloc();
    }
    return url;
}

CurlHeaderList make_curl_header_list(std::initializer_list<const char*> lines) {
    CurlHeaderList list;
    for (const char* line : lines) {
        // curl_slist_append gives a new head only for the first line, and
        // null without touching the list when it runs out of memory.
        curl_slist* grown = curl_slist_append(list.get(), line);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        if (grown != list.get()) {
            list.release();
            list.reset(grown);
        }
    }
    return list;
}

std::optional<std::string> curl_url_part(CURLU* url, CURLUPart part, unsigned int flags) {
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(url, part, &raw, flags);
    if (code == CURLUE_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    if (code != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&curl_free)> owned(raw, &curl_free);
    return std::string(owned.get());
}

}  // namespace tavrin
