/*
 * Loads libcurl at run time and fills a table of its function pointers. curlApi runs the load once
 * under std::call_once and gives every caller the same table, or nullptr for the rest of the run
 * when loading failed.
 */
#include "cloud/curlapi.h"

#include <dlfcn.h>

#include <mutex>

namespace shop::cloud {

namespace {

template <typename F> bool resolve(void* library, const char* name, F& function) {
    // dlsym gives a void pointer, which is cast to the exact pointer type of the field.
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const CurlApi* load() {
    static CurlApi api;
    // RTLD_NOW resolves every symbol at once, and RTLD_LOCAL keeps them out of the global symbol
    // namespace.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    CURLcode (*globalInit)(long) = nullptr;
    // The && chain stops at the first missing symbol, so curl_global_init runs only once every
    // function was found.
    const bool complete = resolve(library, "curl_global_init", globalInit) &&
                          resolve(library, "curl_easy_init", api.easy_init) &&
                          resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                          resolve(library, "curl_easy_perform", api.easy_perform) &&
                          resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                          resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                          resolve(library, "curl_easy_reset", api.easy_reset) &&
                          resolve(library, "curl_easy_strerror", api.easy_strerror) &&
                          resolve(library, "curl_slist_append", api.slist_append) &&
                          resolve(library, "curl_slist_free_all", api.slist_free_all);
    // The library stays loaded for the rest of the run: its global state lives as long as the
    // program.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &api;
}

} // namespace

const CurlApi* curlApi() {
    static std::once_flag once;
    static const CurlApi* api = nullptr;
    // call_once also keeps curl_global_init from running on two threads at once.
    std::call_once(once, [] { api = load(); });
    return api;
}

} // namespace shop::cloud
