/*
 * Builds a product's ten labelled link rows and checks them with HEAD requests. ProductLinks fixes
 * the order and turns blanks into %20. SkipsLinkCheck picks the rows to leave out, and
 * CheckLinkAddress sends one request and classes its result. CheckLinks walks the rows and writes
 * each result in place.
 */
#include "engine/LinkCheck.h"

#include "catalogue/ProductRecord.h"
#include "core/text/TextHelpers.h"

namespace quillon {

std::vector<LinkCheckRow> ProductLinks(const ProductRecord& r) {
    // The labels double as keys: SkipsLinkCheck finds the order-page row by its label text, so the
    // two strings must stay equal.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Company WebSite URL", &r.Company_WebSite_URL},
        {"Application Info URL", &r.Application_Info_URL},
        {"Order Page URL", &r.Application_Order_URL},
        {"Screenshot URL", &r.Application_Screenshot_URL},
        {"Program Icon URL", &r.Application_Icon_URL},
        {"PAD XML file URL", &r.Application_XML_File_URL},
        {"Primary Download URL", &r.Primary_Download_URL},
        {"Secondary Download URL", &r.Secondary_Download_URL},
        {"Additional Download URL1", &r.Additional_Download_URL_1},
        {"Additional Download URL2", &r.Additional_Download_URL_2},
    };
    std::vector<LinkCheckRow> rows;
    for (const auto& [label, value] : fields) rows.push_back({label, SpacesToPercent20(*value)});
    return rows;
}

bool SkipsLinkCheck(const LinkCheckRow& row) {
    const std::string& a = row.address;
    if (a.empty() || SameTextNoCase(a, "http://") || SameTextNoCase(a, "https://")) return true;
    if (ContainsNoCase(a, "ftp://")) return true;
    // Matched by label, so the two host words skip only the order-page row; the same words in any
    // other address are still checked.
    return row.label == std::string("Order Page URL") &&
           (ContainsNoCase(a, "RegSoft") || ContainsNoCase(a, "eSellerate"));
}

LinkCheckRow::Result CheckLinkAddress(HttpClient& client, const std::string& address, int timeoutSeconds,
                                      HttpOutcome* outcome) {
    HttpRequest request;
    request.method = HttpMethod::Head;
    request.url = address;
    request.timeoutSeconds = timeoutSeconds;
    const HttpResult result = client.Perform(request);
    if (outcome) *outcome = result.outcome;
    // Any status below 400 passes, 3xx included, and so do 401 and 407, where the server or proxy
    // answered but asks for credentials. A 404 or 500 fails, as does any request that did not
    // complete.
    const bool passed = result.outcome == HttpOutcome::Completed &&
                        (result.statusCode < 400 || result.statusCode == 401 || result.statusCode == 407);
    return passed ? LinkCheckRow::Result::Passed : LinkCheckRow::Result::Failed;
}

bool CheckLinks(std::vector<LinkCheckRow>& rows, HttpClient& client, int timeoutSeconds) {
    bool allPassed = true;
    for (auto& row : rows) {
        if (SkipsLinkCheck(row)) {
            row.result = LinkCheckRow::Result::Skipped;
            continue;
        }
        HttpOutcome outcome = HttpOutcome::Failed;
        row.result = CheckLinkAddress(client, row.address, timeoutSeconds, &outcome);
        // Once false it stays false; skipped rows leave it unchanged.
        allPassed = allPassed && row.result == LinkCheckRow::Result::Passed;
        // A hung or aborted request ends the check; later rows stay unchecked.
        if (outcome == HttpOutcome::TimedOut || outcome == HttpOutcome::Aborted) break;
    }
    return allPassed;
}

} // namespace quillon
