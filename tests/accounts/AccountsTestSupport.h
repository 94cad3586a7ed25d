#pragma once
// Shared helpers of the account tests: the hand-written files under data/,
// file modes, and an account list of four sites.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "accounts/AccountStore.h"
#include "core/text/FileIO.h"

namespace quillon::test {

inline std::filesystem::path AccountData(const std::string& name) {
    return std::filesystem::path(QUILLON_SOURCE_DIR) / "tests/accounts/data" / name;
}

inline unsigned ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Alpha Files (login and password), beta.com (e-mail), Gamma (password
// only, unique), Omega (login and password), added out of order.
inline void AddFourRows(AccountStore& store) {
    store.AddRow("Omega", AccountStore::kLoginPassword, false, true);
    store.AddRow("Gamma", AccountStore::kPasswordOnly, true, false);
    store.AddRow("beta.com", AccountStore::kMailPassword, false, true);
    store.AddRow("Alpha Files", AccountStore::kLoginPassword, false, false);
}

} // namespace quillon::test
