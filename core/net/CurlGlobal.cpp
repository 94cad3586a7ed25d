#include "core/net/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace quillon {

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
        // Deliberately never curl_global_cleanup(): clients may live in static
        // objects whose destructors run after any cleanup hook would.
    });
}

} // namespace quillon
