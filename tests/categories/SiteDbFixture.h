#pragma once
// A temporary data folder holding a small site database: the index
// Sites/sites.dat and one package per site, built from plain member texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "sites/SiteTable.h"
#include "tests/support/TempTree.h"

namespace quillon::test {

// A data folder is a temporary folder of its own.
using TempDataFolder = TempTree;

// One site of the index: its tagged lines (SITENAME added first).
struct IndexSite {
    std::string name;
    std::vector<std::string> tags; // whole lines, e.g. "<CATEGORIES>YES</CATEGORIES>"
};

inline void WriteIndex(const std::filesystem::path& root, const std::vector<IndexSite>& sites) {
    Lines lines;
    for (const auto& site : sites) {
        lines.push_back("<SITE>");
        lines.push_back("<SITENAME>" + site.name + "</SITENAME>");
        for (const auto& tag : site.tags) lines.push_back(tag);
        lines.push_back("</SITE>");
    }
    std::filesystem::create_directories(root / "Sites");
    SaveLines(root / "Sites/sites.dat", lines);
}

// Writes Sites/<site>.dat holding the given members (extension -> plain
// lines), enciphering the kinds that are stored enciphered.
inline void WritePackage(const std::filesystem::path& root, const std::string& site,
                         const std::map<std::string, Lines>& members,
                         std::string_view key = kBuiltInPackageKey) {
    std::vector<PackageMember> stored;
    for (const auto& [ext, lines] : members) {
        std::string text = JoinLines(lines);
        if (!IsPlainMemberExt(ext)) text = EncipherMember(text, key, 0x41).value();
        stored.push_back({MemberFileName(site, ext), ext, text});
    }
    std::filesystem::create_directories(root / "Sites");
    ASSERT_TRUE(SitePackage::Write(root / "Sites" / (site + ".dat"), stored));
}

// Loads the index and every package whole, as the run would.
inline void LoadWholeTable(SiteTable& table) {
    table.SetPackageKey(kBuiltInPackageKey, kBuiltInDefaultKey);
    table.LoadSites();
    for (int i = 0; i < table.Count(); ++i) table.LoadSitePackage(i);
}

} // namespace quillon::test
