// The site index (Sites/sites.dat) from outside: its lines parsed into site
// records, and the same file loaded through the site table.
#include <filesystem>

#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "fuzz/FuzzSupport.h"
#include "sites/SiteTable.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Bytes(data, size);
    std::vector<SiteRefusal> refused;
    const std::vector<SitesR> sites = SiteTable::ParseIndex(SplitLines(text, LineEnds::CrLfOrLf), &refused);
    for (const SitesR& s : sites)
        if (s.SiteName.empty()) fuzz::Broken("a site without a name was taken in");

    static const std::filesystem::path home = fuzz::ScratchFolder() / "index-home";
    fuzz::WriteFile(home / "Sites/sites.dat", text);
    SiteTable table(DataFolder(home), home / "temp");
    table.LoadSites();
    table.CheckSites();
    for (int i = 0; i < table.Count(); ++i)
        (void)table.FindDBIndex(table.Sites()[static_cast<std::size_t>(i)].SiteName);
    return 0;
}
