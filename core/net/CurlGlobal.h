#pragma once
// libcurl's process-wide set-up, done once before the first handle is made.

namespace quillon {

// Calls curl_global_init(CURL_GLOBAL_DEFAULT) exactly once per process; safe to
// call from any thread and as often as wanted. Every client calls it before
// creating a curl handle.
void EnsureCurlGlobalInit();

} // namespace quillon
