#pragma once
// Site databases on the loopback database server (tools/dbserver, started
// by the ctest fixture): each test builds its own database folder below
// the server's root from plain-text site sources, with the server's own
// builder and the quillon-cli of this build, and reaches it at
// DBSERVER_BASE/FOLDER.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/SubmitTestSupport.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestServers.h"

namespace quillon::test {

// One site of a database: its index record says name and revision ("" for
// no <UPDATE> line); with package set it has a script page and a category
// list.
struct DbSite {
    DbSite(std::string n, std::string rev = "1", bool pkg = true, std::string more = {})
        : name(std::move(n)), revision(std::move(rev)), package(pkg), extra(std::move(more)) {}
    std::string name;
    std::string revision;
    bool package;
    std::string extra; // further index lines ("<URL>...</URL>\n")
};

inline std::string DbRecord(const DbSite& site) {
    std::string text = "<SITE>\n<SITENAME>" + site.name + "</SITENAME>\n" + site.extra;
    if (!site.revision.empty()) text += "<UPDATE>" + site.revision + "</UPDATE>\n";
    return text + "</SITE>\n";
}

// Writes the sources of sites into folder (one sub-folder per site).
inline void WriteDbSources(const std::filesystem::path& folder, const std::vector<DbSite>& sites,
                           const std::string& version = "1.853 (test database)") {
    WriteRaw(folder / "version.inf", version + "\n");
    for (const auto& site : sites) {
        const auto dir = folder / site.name;
        WriteRaw(dir / "index.txt", DbRecord(site));
        if (!site.package) continue;
        WriteRaw(dir / (site.name + ".sub"), site.name + "\n\n\nHTTP\nwww." + site.name +
                                                 ".test\n/\nGET\nOpening\n@\n\n-2\nError\n\n\n-1\nOK\n");
        WriteRaw(dir / (site.name + ".cat"), "Games\n1\nTools\n2\n");
    }
}

// Builds the database folder DBSERVER_ROOT/db from sites (sources in
// scratch) and gives its address; "" (and a test failure) when it fails.
inline std::string BuildDb(const std::filesystem::path& scratch, const std::string& db,
                           const std::vector<DbSite>& sites,
                           const std::string& version = "1.853 (test database)") {
    const std::string root = TestServer("DBSERVER_ROOT");
    if (root.empty()) {
        ADD_FAILURE() << "the database server fixture is not running";
        return {};
    }
    const auto sources = scratch / ("src-" + db);
    std::filesystem::remove_all(sources);
    WriteDbSources(sources, sites, version);
    const auto log = scratch / ("build-" + db + ".log");
    const int code = RunProgram({"python3", SourceDir() + "/tools/dbserver/dbserver.py", "build", "--sources",
                                 sources.string(), "--out", root + "/" + db, "--cli", Cli()},
                                log);
    if (code != 0) {
        ADD_FAILURE() << "dbserver.py build failed: " << ReadAll(log);
        return {};
    }
    return TestServer("DBSERVER_BASE") + "/" + db;
}

inline std::filesystem::path DbFolder(const std::string& db) {
    return std::filesystem::path(TestServer("DBSERVER_ROOT")) / db;
}

// Gives the data folder at home the sites as its local database: the index
// records and, for sites with a package, the package the server serves.
inline void InstallLocal(const std::filesystem::path& home, const std::string& db,
                         const std::vector<DbSite>& sites) {
    std::string index;
    for (const auto& site : sites) {
        index += DbRecord(site);
        if (!site.package) continue;
        std::string lower = site.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::create_directories(home / "Sites");
        std::filesystem::copy_file(DbFolder(db) / "packages" / (lower + ".dat"),
                                   home / "Sites" / (site.name + ".dat"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    WriteRaw(home / "Sites/sites.dat", index);
}

} // namespace quillon::test
