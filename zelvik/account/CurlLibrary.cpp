#include "zelvik/account/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace zelvik::account {

namespace {

// libcurl's ABI has kept this name since 7.16.
constexpr const char *kCurlName = "libcurl.so.4";

template<class Fn> void curlEntry(void *handle, const char *name, Fn &slot)
{
    dlerror();
    void *symbol = dlsym(handle, name);
    if (!symbol) {
        const char *error = dlerror();
        throw std::runtime_error(std::string("the HTTP library ") + kCurlName + " has no " + name + " (" +
                                 (error ? error : "not found") + ")");
    }
    slot = reinterpret_cast<Fn>(symbol);
}

} // namespace

const CurlLibrary &curlLibrary()
{
    static std::mutex mutex;
    static CurlLibrary library;
    static bool ready = false;
    std::lock_guard lock(mutex);
    if (ready) return library;
    // Opened for the life of the process: handles and the global state outlive any caller.
    dlerror();
    void *handle = dlopen(kCurlName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        throw std::runtime_error(std::string("the HTTP library could not be loaded: ") + (error ? error : kCurlName));
    }
    CurlLibrary opened;
    CURLcode (*globalInit)(long) = nullptr;
    curlEntry(handle, "curl_global_init", globalInit);
    curlEntry(handle, "curl_easy_init", opened.easyInit);
    curlEntry(handle, "curl_easy_cleanup", opened.easyCleanup);
    curlEntry(handle, "curl_easy_reset", opened.easyReset);
    curlEntry(handle, "curl_easy_setopt", opened.easySetopt);
    curlEntry(handle, "curl_easy_perform", opened.easyPerform);
    curlEntry(handle, "curl_easy_getinfo", opened.easyGetinfo);
    curlEntry(handle, "curl_easy_send", opened.easySend);
    curlEntry(handle, "curl_easy_recv", opened.easyRecv);
    curlEntry(handle, "curl_easy_strerror", opened.easyStrerror);
    curlEntry(handle, "curl_slist_append", opened.slistAppend);
    curlEntry(handle, "curl_slist_free_all", opened.slistFreeAll);
    // The global set-up is not safe beside other libcurl calls: it runs here, under the lock,
    // before any caller can have a handle.
    if (const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        throw std::runtime_error(std::string("the HTTP library could not be set up: ") + opened.easyStrerror(rc));
    library = opened;
    ready = true;
    return library;
}

} // namespace zelvik::account
