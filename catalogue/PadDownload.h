#pragma once
// PAD files live at their XML_URL: fetching one over http or https with the
// HTTP client (the configured proxy, certificates checked), refused beyond
// the size a PAD file may have.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/HttpClient.h"

namespace quillon {

struct PadDownloadResult {
    std::string bytes;
    // Why nothing came, empty when the file came.
    std::string error;
};

class PadDownload {
public:
    // The folder of the data folder that keeps the copies of imported addresses.
    static constexpr std::string_view kFolder = "PAD Files";
    // Seconds a download may take; seconds it may stand still.
    static constexpr int kTimeoutSeconds = 60;
    static constexpr int kIdleSeconds = 30;

    // Whether the text is an address to fetch (http:// or https://, any case).
    static bool IsAddress(std::string_view text);
    // GETs the address (redirects followed). An answer other than 2xx, a
    // failed connection or an answer larger than maxBytes gives an error
    // naming the address and what happened.
    static PadDownloadResult Fetch(const std::string& url, const HttpClientConfig& config,
                                   std::int64_t maxBytes);
    // The name of the local copy: the address's host and file name joined
    // by "_", characters other than ASCII letters, digits, '.', '_' and '-'
    // as "_", ".xml" appended when missing ("www.acme.example_pad.xml").
    static std::string LocalName(std::string_view url);
};

} // namespace quillon
