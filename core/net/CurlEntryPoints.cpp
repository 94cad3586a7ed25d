// The libcurl functions the clients call, defined here and forwarded to
// libcurl, which is loaded when the first of them is called (see
// LazyLibrary): a command that makes no network client never loads libcurl
// and the TLS, Kerberos, LDAP ... libraries it depends on. The first call is
// curl_global_init (EnsureCurlGlobalInit, before any client makes a handle).
#include <curl/curl.h>

#include <cstdarg>

#include "core/LazyLibrary.h"

#ifndef QUILLON_CURL_SONAME
#define QUILLON_CURL_SONAME "libcurl.so.4"
#endif

namespace {
QUILLON_LAZY_LIBRARY(Curl, QUILLON_CURL_SONAME)
} // namespace

// The library's function of the same name, looked up once.
#define QUILLON_CURL_REAL(name) QUILLON_LAZY_REAL(Curl(), name)

// curl_easy_setopt and curl_easy_getinfo take an enum before their "...", as
// libcurl declares (and defines) them; clang warns about va_start on an
// enum, whose promoted type is the int it is made of here.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
    QUILLON_CURL_REAL(curl_global_init);
    return real(flags);
}

CURL* curl_easy_init(void) {
    QUILLON_CURL_REAL(curl_easy_init);
    return real();
}

void curl_easy_cleanup(CURL* curl) {
    QUILLON_CURL_REAL(curl_easy_cleanup);
    real(curl);
}

void curl_easy_reset(CURL* curl) {
    QUILLON_CURL_REAL(curl_easy_reset);
    real(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
    QUILLON_CURL_REAL(curl_easy_perform);
    return real(curl);
}

// The option's number tells the type of its value (long, object pointer,
// function pointer, curl_off_t or blob pointer); the value is passed on as
// that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    QUILLON_CURL_REAL(curl_easy_setopt);
    using Callback = void (*)();
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(args, Callback));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(args, curl_off_t));
    else
        result = real(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    QUILLON_CURL_REAL(curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real(curl, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
    QUILLON_CURL_REAL(curl_easy_strerror);
    return real(code);
}

char* curl_easy_escape(CURL* handle, const char* string, int length) {
    QUILLON_CURL_REAL(curl_easy_escape);
    return real(handle, string, length);
}

void curl_free(void* p) {
    QUILLON_CURL_REAL(curl_free);
    real(p);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data) {
    QUILLON_CURL_REAL(curl_slist_append);
    return real(list, data);
}

void curl_slist_free_all(struct curl_slist* list) {
    QUILLON_CURL_REAL(curl_slist_free_all);
    real(list);
}

CURLM* curl_multi_init(void) {
    QUILLON_CURL_REAL(curl_multi_init);
    return real();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    QUILLON_CURL_REAL(curl_multi_cleanup);
    return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    QUILLON_CURL_REAL(curl_multi_add_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    QUILLON_CURL_REAL(curl_multi_remove_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    QUILLON_CURL_REAL(curl_multi_perform);
    return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
    QUILLON_CURL_REAL(curl_multi_poll);
    return real(multi, extraFds, extraCount, timeoutMs, ready);
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    QUILLON_CURL_REAL(curl_multi_wakeup);
    return real(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    QUILLON_CURL_REAL(curl_multi_info_read);
    return real(multi, queued);
}

CURLU* curl_url(void) {
    QUILLON_CURL_REAL(curl_url);
    return real();
}

void curl_url_cleanup(CURLU* handle) {
    QUILLON_CURL_REAL(curl_url_cleanup);
    real(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    QUILLON_CURL_REAL(curl_url_get);
    return real(handle, what, part, flags);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    QUILLON_CURL_REAL(curl_url_set);
    return real(handle, what, part, flags);
}

} // extern "C"
