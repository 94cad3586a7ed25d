#pragma once
// What saving and opening a product need of the subsystems built on top of
// the catalogue (accounts, site state, site list, categories, the window).
// Every hook is optional; an empty one does nothing.
#include <functional>
#include <string>

namespace quillon {

struct ProductHooks {
    // Takes the company and product selected in the lists as the current
    // ones (RequestSelectedProduct).
    std::function<void()> requestSelectedProduct;
    // The current product name changed through a rename: the caption follows.
    std::function<void(const std::string& productName)> captionChanged;
    // A save renamed the current company or product (the lists follow).
    std::function<void(const std::string& company, const std::string& product)> renamed;
    // The account files: the product's, then the company's.
    std::function<void()> saveProductAccounts;
    std::function<void()> saveCompanyAccounts;
    std::function<void()> loadAccounts;
    // The product's site-state file and the site table's product state.
    std::function<void()> saveSites;
    std::function<void()> clearSites;
    std::function<void()> loadSites;
    // The Log and Details lists of the Submit tab.
    std::function<void()> clearRunLogs;
    // Site list refresh, fast category, category display, keyword grid.
    std::function<void()> refreshSiteList;
    std::function<void()> applyFastCategory;
    std::function<void()> clearKeywordGrid;
    // A language name read from a product was appended to the language list.
    std::function<void(const std::string& language)> languageAdded;
};

} // namespace quillon
