#pragma once
// What start-up and close need of the subsystems that load and keep data
// (site list, site index, packages, accounts, categories, the open product).
// Each hook is optional; a step whose hook is empty only reports itself.
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// What the loading loop needs to know of one site of the index.
struct StartupSite {
    std::string name;
    bool linkRequired = false; // "LinkRequired" is YES
    bool osCat = false; // "OS_Cat" is YES
    std::string accepts; // "ACCEPTS"
};

// Receives the progress of the loading sequence.
class StartupReporter {
public:
    virtual ~StartupReporter() = default;
    virtual void Status(const std::string& text) = 0;
    virtual void Count(const std::string& text) = 0;
    virtual void Percent(int percent) = 0;
};

struct StartupHooks {
    std::function<void()> loadColumns; // LoadColumns, defaults when none
    std::function<void()> loadFilter; // LoadFilter
    std::function<void()> loadSites; // LoadSites + RefreshSites
    std::function<std::vector<StartupSite>()> listSites; // the index, in order
    std::function<void(int index)> loadSitePackage; // UnpackSite + LoadTheSite
    std::function<void(int index)> loadSiteCategories; // UnpackSiteFile(.cat) + LoadTheCategory
    std::function<void()> loadPasswords; // LoadPasswords
    std::function<void()> loadFastCats; // LoadFastCats
    std::function<void()> checkSites; // CheckSitesComplexity
};

struct CloseHooks {
    std::function<bool()> productModified; // unsaved changes
    std::function<bool()> productHasNameAndVersion;
    std::function<bool()> onOtherTab; // neither Product nor Submit tab
    std::function<void()> saveProduct;
    std::function<void()> stopSound;
    std::function<void()> abortRequests;
    std::function<void()> releaseLists;
};

} // namespace quillon
