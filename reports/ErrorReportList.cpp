#include "reports/ErrorReportList.h"

#include <algorithm>

namespace quillon {

std::vector<ErrorReportList::Row> ErrorReportList::Build(const StagePage& mainPage,
                                                         const StagePage& finalPage,
                                                         const std::vector<Row>& siteErrors,
                                                         const Lines& httpErrors) {
    // Each site's latest word, in the order the sites first appear.
    std::vector<Row> latest;
    for (const StagePage* page : {&mainPage, &finalPage})
        for (auto row = page->log.rbegin(); row != page->log.rend(); ++row) {
            if (row->result.empty() || row->result == " ") continue;
            auto it = std::find_if(latest.begin(), latest.end(),
                                   [&](const Row& l) { return l.first == row->site; });
            if (it == latest.end())
                latest.emplace_back(row->site, row->result);
            else
                it->second = row->result;
        }
    std::vector<Row> rows;
    for (const auto& [site, word] : latest) {
        if (word == "Done" || word == "Pending" || word == "Exists") continue;
        std::string error;
        for (std::size_t i = 0; i + 1 < httpErrors.size(); i += 2)
            if (httpErrors[i] == site) error = httpErrors[i + 1];
        if (error.empty())
            for (const auto& [s, text] : siteErrors)
                if (s == site && !text.empty()) error = text;
        rows.emplace_back(site, error.empty() ? word : error);
    }
    return rows;
}

} // namespace quillon
