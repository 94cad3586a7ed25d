/*
 * Decides whether a text is an http or https address, downloads it through HttpClient with fixed
 * time limits and a byte cap, and turns each failure into one readable message. It also derives a
 * file-system-safe name for the local copy.
 */
#include "catalogue/PadDownload.h"

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    // The length check comes first, so a text shorter than the prefix is never compared.
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool PadDownload::IsAddress(std::string_view text) {
    return StartsNoCase(text, "http://") || StartsNoCase(text, "https://");
}

PadDownloadResult PadDownload::Fetch(const std::string& url, const HttpClientConfig& config,
                                     std::int64_t maxBytes) {
    PadDownloadResult out;
    HttpClient client(config);
    HttpRequest request = HttpRequest::Get(url);
    request.timeoutSeconds = kTimeoutSeconds;
    request.idleSeconds = kIdleSeconds;
    request.maxAnswerBytes = maxBytes;
    const HttpResult result = client.Perform(request);
    const std::string lead = "The PAD file could not be downloaded from " + url + ": ";
    // A body over the cap is reported as too large before the outcome or the status is looked at.
    if (result.answerTooLarge) {
        out.error = "The PAD file at " + url + " is larger than the " + std::to_string(maxBytes) +
                    " bytes a PAD file may have; it was not imported.";
    } else if (result.outcome != HttpOutcome::Completed) {
        // HttpOutcomeName supplies the message when the client gave no error text.
        out.error = lead + (result.error.empty() ? HttpOutcomeName(result.outcome) : result.error);
    } else if (result.statusCode < 200 || result.statusCode > 299) {
        // A 404 with the reason Not Found reads "...: the server answered 404 Not Found"; with no
        // reason phrase only the number follows.
        out.error = lead + "the server answered " + std::to_string(result.statusCode) +
                    (result.reasonPhrase.empty() ? "" : " " + result.reasonPhrase);
    } else {
        out.bytes = result.body;
    }
    return out;
}

std::string PadDownload::LocalName(std::string_view url) {
    // Without "://" the whole text is taken as host and path.
    std::string_view rest = url.substr(url.find("://") == std::string_view::npos ? 0 : url.find("://") + 3);
    const size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    const size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    std::string_view file = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    while (!file.empty() && file.back() == '/') file.remove_suffix(1);
    if (const size_t last = file.rfind('/'); last != std::string_view::npos) file = file.substr(last + 1);
    // Host "host:8080" with path "dir/get.php" gives "host:8080_get.php", which the loop turns
    // into "host_8080_get.php" and the last step into "host_8080_get.php.xml"; a path that is
    // empty or only slashes gives "pad".
    std::string name = std::string(host) + "_" + std::string(file.empty() ? "pad" : file);
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    while (!name.empty() && name.front() == '.') name[0] = '_';
    // The check ignores case, so a name ending in ".XML" gets nothing appended.
    if (name.size() < 4 || !SameTextNoCase(name.substr(name.size() - 4), ".xml")) name += ".xml";
    return name;
}

} // namespace quillon
