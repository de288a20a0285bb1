#pragma once

#include <curl/curl.h>

namespace zelvik::account {

// libcurl, opened when the account first talks to its server. Linked, it and the twenty-odd
// libraries it needs (TLS, LDAP, Kerberos, RTMP, IDN) were loaded and set up at every start of
// the app, tens of milliseconds before the first window, though most starts never reach the
// server. The entry points the sync client and the server watch use, by their libcurl names.
struct CurlLibrary {
    CURL *(*easyInit)() = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    void (*easyReset)(CURL *) = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    CURLcode (*easySend)(CURL *, const void *, size_t, size_t *) = nullptr;
    CURLcode (*easyRecv)(CURL *, void *, size_t, size_t *) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    curl_slist *(*slistAppend)(curl_slist *, const char *) = nullptr;
    void (*slistFreeAll)(curl_slist *) = nullptr;
};

// Opens libcurl and runs its global set-up, once for the process (a later call after a failure
// tries again). Throws std::runtime_error saying why when the library cannot be opened or set up.
const CurlLibrary &curlLibrary();

// Deleters for unique_ptr over libcurl's objects; only a handle made through the library reaches them.
struct CurlEasyCleanup {
    void operator()(CURL *handle) const { curlLibrary().easyCleanup(handle); }
};
struct CurlSlistFree {
    void operator()(curl_slist *list) const { curlLibrary().slistFreeAll(list); }
};

} // namespace zelvik::account
