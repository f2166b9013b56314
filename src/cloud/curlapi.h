// The HTTP library, loaded the first time a request is made: the till's start-up never pays for
// it (libcurl and the TLS and protocol libraries it pulls in cost several megabytes and
// milliseconds), and a till whose cloud services are off never loads it at all.
#pragma once

#include <curl/curl.h>

namespace shop::cloud {

// The library's functions that the client uses, resolved from "libcurl.so.4".
struct CurlApi {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The library, loaded and set up once for the whole program (any thread may ask first);
// nullptr when it cannot be loaded, so that every request fails as one that got no answer.
const CurlApi* curlApi();

} // namespace shop::cloud
