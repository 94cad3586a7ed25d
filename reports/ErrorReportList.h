#pragma once
// The rows of the error report page: one per site that did not end in
// success, with the error met there. A site's latest word counts (the final
// submit's over the main submit's), so a site that failed first and was
// submitted later is not listed; a site met by both an HTTP error and a
// kept error text is listed once, with the HTTP error's text.
#include <string>
#include <utility>
#include <vector>

#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"

namespace quillon {

class ErrorReportList {
public:
    using Row = std::pair<std::string, std::string>; // site, error

    // siteErrors: (site, error text) as the runs kept them; httpErrors:
    // site, reason, site, reason, ...; the sites and their words come from
    // both pages' Log lists. A site whose latest word is Done, Pending or
    // Exists is not listed; one without any kept error gets its word.
    static std::vector<Row> Build(const StagePage& mainPage, const StagePage& finalPage,
                                  const std::vector<Row>& siteErrors, const Lines& httpErrors);
};

} // namespace quillon
