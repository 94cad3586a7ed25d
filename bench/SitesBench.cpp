// Site database start-up: a generated database of 1000 sites (index plus one
// package per site, each with a category list), loaded as start-up does it:
// the index, whole packages for the third of the sites that require a back
// link, the category list for the others, then the package check.
// Prints the time of one full load and the peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "sites/SiteTable.h"

namespace {

namespace fs = std::filesystem;
using namespace quillon;

constexpr int kSites = 1000;

std::string Page(int site, int page) {
    std::string text = "Script page " + std::to_string(page) + " of site " + std::to_string(site) +
                       "\r\n\r\n\r\nHTTP\r\nwww.site" + std::to_string(site) + ".example\r\n/submit" +
                       std::to_string(page) + ".php\r\nPOST\r\nSending PAD file...";
    for (int f = 0; f < 20; ++f)
        text += "\r\nfield" + std::to_string(f) + "\r\n|Custom" + std::to_string(f % 10 + 1) + "|";
    text += "\r\n@\r\n\r\n-2\r\nerror\r\n\r\n\r\n-1\r\nthank you\r\n\r\nFINDTEXT\r\n<form";
    return text;
}

std::string Categories(int site) {
    std::string text;
    for (int c = 0; c < 60; ++c) {
        if (c) text += "\r\n";
        text += "Category " + std::to_string(c) + " of site " + std::to_string(site) + "\r\n" +
                std::to_string(100 + c);
    }
    return text;
}

struct Database {
    fs::path root;
    Database() {
        std::string templ = (fs::temp_directory_path() / "quillon-sitesbench-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        root = templ;
        fs::create_directories(root / "Sites");
        const std::string key(kBuiltInPackageKey);
        Lines index;
        for (int i = 0; i < kSites; ++i) {
            const std::string name = "Site" + std::to_string(i);
            const bool whole = i % 3 == 0;
            index.insert(index.end(),
                         {"<SITE>", "<SITENAME>" + name + "</SITENAME>", "<ACCEPTS>All</ACCEPTS>",
                          "<PASSWORD>LOGINPASSWORD</PASSWORD>", "<CATEGORIES>YES</CATEGORIES>",
                          std::string("<LinkRequired>") + (whole ? "YES" : "NO") + "</LinkRequired>",
                          "<URL>http://www.site" + std::to_string(i) + ".example/</URL>",
                          "<LANGUAGE>English</LANGUAGE>", "<STATS_INFO>1,2,3</STATS_INFO>",
                          "<UPDATE>1.0</UPDATE>", "</SITE>"});
            std::vector<PackageMember> members;
            auto add = [&](const std::string& ext, const std::string& plain) {
                PackageMember m;
                m.name = name + "." + ext;
                m.ext = ext;
                m.bytes = IsPlainMemberExt(ext) ? plain
                                                : *EncipherMember(plain, key, static_cast<unsigned char>(i));
                members.push_back(std::move(m));
            };
            add("cat", Categories(i));
            add("ca0", Categories(i + 1));
            add("sub", Page(i, 0));
            for (int p = 1; p <= 8; ++p) add(std::to_string(p), Page(i, p));
            add("zam", "Freeware\r\n1\r\nShareware\r\n2");
            add("err", "text\r\nreason\r\nsolution");
            add("sss", "a\r\n0\r\nb\r\n0");
            if (!SitePackage::Write(root / "Sites" / (name + ".dat"), members))
                throw std::runtime_error("package not written");
        }
        SaveLines(root / "Sites/sites.dat", index);
    }
    ~Database() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Database& Db() {
    static Database db;
    return db;
}

// One start-up load; returns the number of sites kept.
int LoadAsStartup(SiteTable& table) {
    table.LoadSites();
    for (int i = 0; i < table.Count(); ++i) {
        const SitesR& s = table[i];
        if (s.LinkRequired == "YES" || s.OsCategories)
            table.LoadSitePackage(i);
        else if (s.HasCategories)
            table.LoadSiteCategories(i);
    }
    table.CheckSites();
    return table.Count();
}

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_SiteDatabaseStartup(benchmark::State& state) {
    Database& db = Db();
    for (auto _ : state) {
        SiteTable table(DataFolder(db.root), db.root / "Temp00000");
        benchmark::DoNotOptimize(LoadAsStartup(table));
    }
    state.counters["sites"] = kSites;
    state.counters["peak_rss_kB"] = static_cast<double>(PeakKb());
}
BENCHMARK(BM_SiteDatabaseStartup)->Unit(benchmark::kMillisecond);

void BM_ReadMemberDecipher(benchmark::State& state) {
    Database& db = Db();
    SiteTable table(DataFolder(db.root), {});
    table.LoadSites();
    table.LoadSitePackage(0);
    for (auto _ : state) benchmark::DoNotOptimize(table.ReadMember("Site0.sub"));
}
BENCHMARK(BM_ReadMemberDecipher);

} // namespace

int main(int argc, char** argv) {
    Database& db = Db();
    const long before = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    int kept = 0;
    {
        SiteTable table(DataFolder(db.root), db.root / "Temp00000");
        kept = LoadAsStartup(table);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "Site database start-up: %d sites indexed, %d kept, %d loaded whole: %.3f s, "
            "peak RSS %ld kB (%ld kB before loading)\n",
            kSites, kept, (kSites + 2) / 3, seconds, PeakKb(), before);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
