/*
 * Runs the link check for the validation window, telling the observer of each marker move and
 * result, and lets Abort end the check from another thread. Each checked row gets its own
 * HttpClient, published in current_ under mutex_ while its request runs, so Abort can end that
 * request. aborted_ also stops the loop before the next request and, through the progress event,
 * ends a transfer that starts after Abort. ResultText and ResultColour give a result's box text
 * and colour.
 */
#include "engine/LinkValidation.h"

#include <memory>

#include "catalogue/ProductRecord.h"

namespace quillon {

LinkValidation::LinkValidation(HttpClientConfig config, int timeoutSeconds)
    : config_(std::move(config)), timeoutSeconds_(timeoutSeconds) {}

LinkValidationResult LinkValidation::Validate(const ProductRecord& record, const Observer& observer) {
    return Validate(ProductLinks(record), observer);
}

LinkValidationResult LinkValidation::Validate(std::vector<LinkCheckRow> rows, const Observer& observer) {
    using Result = LinkCheckRow::Result;
    // Cleared at the start, so an Abort of an earlier check does not end this one.
    aborted_.store(false);
    LinkValidationResult out;
    // Any results the given rows carried are reset, and rows after a break stay NotChecked.
    for (auto& row : rows) row.result = Result::NotChecked;

    for (size_t i = 0; i < rows.size(); ++i) {
        LinkCheckRow& row = rows[i];
        // The marker moves before the skip test, so a skipped row also gets its marker call before
        // onResult.
        if (observer.onMarker) observer.onMarker(i);
        if (SkipsLinkCheck(row)) {
            row.result = Result::Skipped;
            if (observer.onResult) observer.onResult(i, row.result);
            continue;
        }
        // A fresh client for every request, so that nothing of an earlier
        // answer (cookies, a half-closed connection) carries over.
        auto client = std::make_unique<HttpClient>(config_);
        HttpEvents events;
        HttpClient* raw = client.get();
        // Closes the gap between Abort() and the start of the transfer.
        events.onProgress = [this, raw](std::int64_t, std::int64_t) {
            if (aborted_.load()) raw->Abort();
        };
        client->SetEvents(std::move(events));
        {
            // Uses the same mutex as Abort: either Abort sees current_ and aborts this client, or
            // this test sees aborted_ and nothing is sent.
            std::lock_guard lock(mutex_);
            if (aborted_.load()) {
                out.timedOut = true; // this row and the rest stay unchecked
                break;
            }
            current_ = raw;
        }
        HttpOutcome outcome = HttpOutcome::Failed;
        row.result = CheckLinkAddress(*client, row.address, timeoutSeconds_, &outcome);
        {
            std::lock_guard lock(mutex_);
            // Cleared before the client is destroyed at the end of the iteration, so Abort cannot
            // reach a destroyed client.
            current_ = nullptr;
        }
        if (outcome == HttpOutcome::TimedOut || outcome == HttpOutcome::Aborted) out.timedOut = true;
        if (row.result == Result::Failed) out.allPassed = false;
        if (observer.onResult) observer.onResult(i, row.result);
        if (out.timedOut) break;
    }
    // A time-out fails the check even if every row so far passed, and its message takes precedence
    // over the incorrect-links one.
    if (out.timedOut) out.allPassed = false;
    if (out.timedOut)
        out.message = kTimedOutMessage;
    else if (!out.allPassed)
        out.message = kIncorrectLinksMessage;
    out.rows = std::move(rows);
    return out;
}

void LinkValidation::Abort() {
    std::lock_guard lock(mutex_);
    aborted_.store(true);
    if (current_) current_->Abort();
}

std::string_view LinkValidation::ResultText(LinkCheckRow::Result result) {
    switch (result) {
    case LinkCheckRow::Result::Passed: return "Passed";
    case LinkCheckRow::Result::Failed: return "Failed";
    case LinkCheckRow::Result::Skipped: return "Skipped";
    case LinkCheckRow::Result::NotChecked: break;
    }
    return "";
}

std::string_view LinkValidation::ResultColour(LinkCheckRow::Result result) {
    switch (result) {
    case LinkCheckRow::Result::Passed: return "#00FF00";
    case LinkCheckRow::Result::Failed: return "#FF0000";
    case LinkCheckRow::Result::Skipped: return "#FFFF00";
    case LinkCheckRow::Result::NotChecked: break;
    }
    return "#C0C0C0";
}

} // namespace quillon
