#pragma once
// The state the main window owns for the life of the process, as one plain
// object that both the desktop program and quillon-cli create: settings and
// start-up values, the open product and its files, the catalogue, the site
// table with the product's state at every site, the account list and the
// fast categories. Windows hold a reference to it; they own no data.
#include <filesystem>
#include <string>

#include "accounts/AccountStore.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "categories/FastCategories.h"
#include "core/AppCore.h"
#include "core/StartupHooks.h"
#include "sites/SiteList.h"
#include "sites/SiteTable.h"

namespace quillon {

class Application {
public:
    enum class Mode {
        // The desktop program: the whole session start (last-run date,
        // Submits folder, locked instance temporary folder).
        Desktop,
        // quillon-cli: settings, code page and lists only; packages are read
        // straight from their archives and nothing is written at start.
        Headless,
    };

    static constexpr std::string_view kPadClassList = "resources/padclass.txt";

    explicit Application(DataFolder folder, Mode mode = Mode::Desktop);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The loading sequence: columns, filter, site index, packages, accounts,
    // fast categories and the database check, reported step by step.
    bool RunStartup(StartupReporter& reporter);
    // The same without progress output (quillon-cli).
    bool RunStartup();
    // After the site database changed: the loading steps again, so the site
    // table, the site list, the accounts and the fast categories are read
    // afresh. The open product is closed (its state at the sites belonged to
    // the old table); it is opened again from the product list.
    void ReloadSiteDatabase(StartupReporter& reporter);
    // The close sequence (temporary folders removed, the product saved when
    // it has changes). Called by the destructor when not called before.
    void Close(const CloseHooks& extra = {});

    // Applies changed settings to the parts that hold a copy of them
    // (code page, package key). Call after the settings change.
    void SettingsChanged();

    // The open product's folder; empty when no product is current.
    std::filesystem::path ProductFolder() const;

    // Sets up a PAD generation of the selected product as Create PAD and
    // `pad export` both run it: snapshot options, the PAD editor and
    // specification addresses, and the account defaults for the
    // whole-record examination.
    void SetUpPadGenerator(PadGenerator& generator) const;

    Mode mode;
    AppCore core;
    SiteTable sites;
    ProductRecord record;
    ProductFiles files;
    Catalogue catalogue;
    AccountStore accounts;
    FastCategories fastCategories;
    // The Sites page: columns, filter, blacklist and rows over the site table.
    SiteList siteList;
    // The loading sequence's hooks; front ends may add to them (the site
    // list's columns and filter) before RunStartup.
    StartupHooks startupHooks;

private:
    void ConnectSiteList();

    bool closed_ = false;
};

} // namespace quillon
