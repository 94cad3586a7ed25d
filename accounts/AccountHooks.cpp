/*
 * Connects an AccountStore to start-up, to the save and open hooks of ProductFiles and to the
 * clear of ProductRecord. Each hook is a lambda that captures the store, files or table by
 * reference, so those objects must outlive the hooks that hold them.
 */
#include "accounts/AccountHooks.h"

#include "accounts/AccountPanel.h"
#include "accounts/AccountStore.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "sites/SiteTable.h"

namespace quillon {

void ConnectAccountStartup(StartupHooks& hooks, AccountStore& store, const SiteTable& table) {
    hooks.loadPasswords = [&store, &table] { store.LoadPasswords(table.Sites()); };
}

void ConnectAccountHooks(AccountStore& store, ProductFiles& files, ProductRecord& record,
                         AccountPanel* panel) {
    store.productFile = [&files]() -> std::filesystem::path {
        // An empty path makes the store skip saving. The product file needs both a company and a
        // product chosen; the company file needs only a company.
        if (RIS(files.currentCompany).empty() || RIS(files.currentProduct).empty()) return {};
        return files.ProductFile(AccountStore::kFileName);
    };
    store.companyFile = [&files]() -> std::filesystem::path {
        if (RIS(files.currentCompany).empty()) return {};
        return files.CompanyFile(AccountStore::kFileName);
    };
    files.hooks.saveProductAccounts = [&store] { store.SaveProgramPasswords(); };
    files.hooks.saveCompanyAccounts = [&store] { store.SaveCompanyPasswords(); };
    files.hooks.loadAccounts = [&store] { store.OpenAccounts(); };
    // The earlier clear handler moves into the new lambda and runs first. Connecting twice
    // therefore chains both clears instead of dropping one.
    record.onClear = [previous = std::move(record.onClear), &store, panel] {
        if (previous) previous();
        store.ClearDefaults();
        if (panel) panel->ClearFields();
    };
}

} // namespace quillon
