#pragma once
// The check of the product's web addresses before a submission pass, as the
// "Validating links" window runs it: the ten addresses in order, each either
// left out ("Skipped") or asked for with a HEAD request through the
// configured proxy ("Passed" or "Failed"). A request that hangs past the
// time-out (or is aborted) ends the whole check; the rows after it stay
// unchecked.
//
// Validate runs on the calling thread (the window's worker); the observer's
// calls come from that thread, in order. Abort may be called from any thread.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/HttpClient.h"
#include "engine/LinkCheck.h"

namespace quillon {

class ProductRecord;

struct LinkValidationResult {
    std::vector<LinkCheckRow> rows;
    bool allPassed = true; // no row failed and the check ran to its end
    bool timedOut = false; // a request hung (or was aborted); later rows unchecked
    // The error box to show when the check ends; empty: none.
    std::string message;
};

class LinkValidation {
public:
    static constexpr int kTimeoutSeconds = 60;
    static constexpr std::string_view kCaption = "Validating links";
    // The run's current action while the check runs.
    static constexpr std::string_view kAction = "VALIDATE";
    static constexpr std::string_view kIncorrectLinksMessage =
        "One or more of entered links are incorrect. Please return to the \"Product Information\" tab and make "
        "necessary corrections.";
    static constexpr std::string_view kTimedOutMessage =
        "An HTTP session is timed out. Please check your Internet connection and HTTP settings.";

    struct Observer {
        // The marker moves to a row (index into the rows).
        std::function<void(size_t row)> onMarker;
        // A row received its result.
        std::function<void(size_t row, LinkCheckRow::Result result)> onResult;
    };

    // config carries the proxy of the settings; each request is limited to
    // timeoutSeconds.
    explicit LinkValidation(HttpClientConfig config = {}, int timeoutSeconds = kTimeoutSeconds);

    // Checks the record's ten addresses (see ProductLinks).
    LinkValidationResult Validate(const ProductRecord& record, const Observer& observer = {});
    // Checks the given rows in order.
    LinkValidationResult Validate(std::vector<LinkCheckRow> rows, const Observer& observer = {});

    // Ends the running check at once: the current request fails and the check
    // stops as after a time-out. Any thread.
    void Abort();

    // The text of a result box: "Passed", "Failed", "Skipped"; "" unchecked.
    static std::string_view ResultText(LinkCheckRow::Result result);
    // Its colour as "#RRGGBB": green, red, yellow; grey unchecked.
    static std::string_view ResultColour(LinkCheckRow::Result result);

private:
    HttpClientConfig config_;
    int timeoutSeconds_;
    std::atomic<bool> aborted_{false};
    std::mutex mutex_;
    HttpClient* current_ = nullptr; // the client of the running request
};

} // namespace quillon
