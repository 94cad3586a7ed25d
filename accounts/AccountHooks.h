#pragma once
// Connects the account store to start-up and to the product's save, open
// and clear operations.
#include "catalogue/ProductHooks.h"
#include "core/StartupHooks.h"

namespace quillon {

class AccountPanel;
class AccountStore;
class ProductFiles;
class ProductRecord;
class SiteTable;

// Start-up step "Loading passwords base...": the account list is built
// from the site table.
void ConnectAccountStartup(StartupHooks& hooks, AccountStore& store, const SiteTable& table);

// The account files of the current company and product (password.dat in
// their folders), the save hooks (product file, then company file), the
// open hook, and the record's clear, which empties the defaults and the
// panel's fields (when a panel is given). Hooks already set are replaced,
// except the record's clear, which is kept and called first.
void ConnectAccountHooks(AccountStore& store, ProductFiles& files, ProductRecord& record,
                         AccountPanel* panel = nullptr);

} // namespace quillon
