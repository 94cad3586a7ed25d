#include "application/Application.h"

#include <memory>
#include <unordered_map>

#include "accounts/AccountHooks.h"
#include "catalogue/SaveTransaction.h"
#include "categories/CategoryHooks.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"
#include "engine/EngineConfig.h"
#include "engine/ResumeFiles.h"
#include "sites/SiteDates.h"
#include "sites/SiteHooks.h"

namespace quillon {

namespace {

// The session's start, before the site table exists: the desktop program does
// all of it; quillon-cli only reads the settings and lists, so that a
// command leaves nothing behind in the data folder. Gives the temporary
// folder the site table unpacks into (none for quillon-cli).
std::filesystem::path StartCore(AppCore& core, Application::Mode mode) {
    if (mode == Application::Mode::Desktop) {
        core.PrepareSession();
        return core.TempFolder();
    }
    if (core.Folder().Exists(DataFolder::kPrefs)) core.LoadINI();
    CodePage::Set(core.Prefs().Code_Page);
    core.OsList() = LoadLines(core.Path(DataFolder::kOsList));
    core.LanguageList() = LoadLines(core.Path(DataFolder::kLanguageList));
    return {};
}

} // namespace

Application::Application(DataFolder folder, Mode m)
    : mode(m),
      core(std::move(folder)),
      sites(core.Folder(), StartCore(core, m)),
      record(core.OsList(), core.LanguageList()),
      files(core.Folder()),
      catalogue(files, record),
      siteList(core.Folder(), sites) {
    // A save cut short by a crash is finished (or dropped) before anything
    // reads the catalogue.
    SaveTransaction::Recover(files.ProductsFolder());
    // Temporary files of writes cut short by a kill.
    RemoveStaleTempFiles(core.Folder().Root(), false);
    RemoveStaleTempFiles(files.ProductsFolder(), true);
    RemoveStaleTempFiles(core.Path(DataFolder::kSites), false);
    record.padCategoryClassList = LoadLines(core.Path(kPadClassList));
    sites.SetPackageKey(core.Prefs());

    // A language read from a product joins the list for the rest of the run.
    files.hooks.languageAdded = [this](const std::string& name) { core.LanguageList().push_back(name); };
    files.hooks.requestSelectedProduct = [this] {
        core.selectedCompany = files.currentCompany;
        core.selectedProduct = files.currentProduct;
    };
    files.hooks.renamed = [this, lists = files.hooks.renamed](const std::string& company,
                                                              const std::string& product) {
        if (lists) lists(company, product);
        core.selectedCompany = company;
        core.selectedProduct = product;
    };
    ConnectProductHooks(sites, files.hooks, [this] { return ProductFolder(); });
    ConnectAccountHooks(accounts, files, record);
    ConnectCategoryProductHooks(files.hooks, fastCategories, record, nullptr);
    // Declining to resume drops the interrupted submission's resume files.
    catalogue.deleteResumeData = [this] { ResumeFiles::DeleteResumeInfo(files.ProductFile("Resume")); };

    sites.ConnectStartup(startupHooks);
    ConnectAccountStartup(startupHooks, accounts, sites);
    ConnectCategoryStartup(startupHooks, fastCategories);
    ConnectSiteList();
}

void Application::ConnectSiteList() {
    siteList.writeDefaultColumns = mode == Mode::Desktop;
    siteList.blacklist = &core.Blacklist();
    siteList.saveBlacklist = [this] { core.SaveINI(); };
    siteList.context = [this] {
        SiteListContext c;
        c.product = SiteProduct::FromRecord(record);
        c.hasAccountRow = [this](std::string_view name) { return accounts.FindRow(name) != nullptr; };
        // Asked for every site of a refresh: the rows are indexed by their
        // upper-case name on the first question (the first row of a name, the
        // one FindRowNoCase finds, stands for it). The index lives as long
        // as this context, one refresh, during which the rows do not change.
        auto byName = std::make_shared<std::unordered_map<std::string, const AccountRow*>>();
        c.accountValues = [this, byName](std::string_view name) -> std::optional<SiteAccountValues> {
            if (byName->empty())
                for (const AccountRow& row : accounts.Rows())
                    byName->try_emplace(UpperCase(row.siteName), &row);
            const auto found = byName->find(UpperCase(name));
            if (found == byName->end()) return std::nullopt;
            return SiteAccountValues{found->second->login, found->second->password};
        };
        c.autoSelectFailed = core.Prefs().Autocheck;
        c.hideUnsuitable = core.Prefs().Hide_UnSuitable;
        // quillon-cli fixes no reference date: the clock stands in.
        const auto reference = core.ReferenceDate();
        c.referenceDate = DateTimeNumber(reference == Clock::time_point{} ? Clock::now() : reference);
        c.ownVersion = std::string(AppCore::kVersion);
        return c;
    };
    siteList.Connect(startupHooks, files.hooks);
}

Application::~Application() { Close(); }

namespace {
class SilentReporter : public StartupReporter {
public:
    void Status(const std::string&) override {}
    void Count(const std::string&) override {}
    void Percent(int) override {}
};
} // namespace

bool Application::RunStartup(StartupReporter& reporter) { return core.RunStartup(reporter, startupHooks); }

void Application::ReloadSiteDatabase(StartupReporter& reporter) {
    record.ClearProgramData();
    core.Reload(reporter, startupHooks);
}

bool Application::RunStartup() {
    SilentReporter silent;
    return RunStartup(silent);
}

void Application::Close(const CloseHooks& extra) {
    if (closed_) return;
    closed_ = true;
    if (mode == Mode::Headless) return; // nothing was created at start
    CloseHooks hooks = extra;
    if (!hooks.productModified) hooks.productModified = [this] { return record.changed; };
    if (!hooks.productHasNameAndVersion)
        hooks.productHasNameAndVersion = [this] {
            return !record.Program_Name.empty() && !record.Program_Version.empty();
        };
    if (!hooks.saveProduct) hooks.saveProduct = [this] { files.Save(record); };
    core.Close(hooks);
}

void Application::SettingsChanged() {
    CodePage::Set(core.Prefs().Code_Page);
    sites.SetPackageKey(core.Prefs());
}

std::filesystem::path Application::ProductFolder() const {
    if (files.currentCompany.empty() || files.currentProduct.empty()) return {};
    return files.ProductFolder(files.currentCompany, files.currentProduct);
}

void Application::SetUpPadGenerator(PadGenerator& generator) const {
    generator.snapshotOptions.dataFolder = core.Folder().Root();
    generator.snapshotOptions.keywordLimit = AppCore::kKeywordLimit;
    EngineConfig::Load(core.Folder()).ApplyOrderHosts(generator.snapshotOptions);
    generator.addresses = {core.Prefs().PAD_Editor_URL, core.Prefs().PAD_Info_URL};
    // Asked for after Prepare has opened the product and its account files.
    generator.examineOptions = [this] {
        ExamineOptions options;
        options.defaultLogin = accounts.Defaults().login;
        options.defaultPassword = accounts.Defaults().password;
        return options;
    };
}

} // namespace quillon
