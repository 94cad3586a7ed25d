#pragma once
// The check of the product's web addresses before a submission pass: a HEAD
// request to each address that can be checked that way. This is the plain
// form the run uses through its LinkValidator hook; the "Validating links"
// window shows the same rows.
#include <string>
#include <vector>

#include "core/net/HttpClient.h"

namespace quillon {

class ProductRecord;

struct LinkCheckRow {
    enum class Result {
        NotChecked,
        Passed,
        Failed,
        Skipped
    };
    std::string label; // "Company WebSite URL", ...
    std::string address; // blanks already turned into "%20"
    Result result = Result::NotChecked;
};

// The ten addresses in the order they are checked, not yet checked.
std::vector<LinkCheckRow> ProductLinks(const ProductRecord& record);

// Whether an address is left out: empty, exactly "http://" or "https://",
// an ftp:// address, or an order page of RegSoft or eSellerate. https://
// addresses are checked like http:// ones (with the certificate checked).
bool SkipsLinkCheck(const LinkCheckRow& row);

// One HEAD request to address with client, limited to timeoutSeconds: a
// request that completes with a status below 400, or 401 or 407, passes.
// outcome (when given) receives how the request ended.
LinkCheckRow::Result CheckLinkAddress(HttpClient& client, const std::string& address, int timeoutSeconds,
                                      HttpOutcome* outcome = nullptr);

// Checks every row with client (each request limited to timeoutSeconds):
// a request that completes with a status below 400, or 401 or 407, passes.
// A request that times out or is aborted fails its row and ends the check
// (the rows after it stay NotChecked). Gives true when no row failed.
bool CheckLinks(std::vector<LinkCheckRow>& rows, HttpClient& client, int timeoutSeconds = 60);

} // namespace quillon
