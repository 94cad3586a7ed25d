// The site list on 1000 generated sites: rebuilding through the filter,
// sorting by columns of each kind, and "Select All" with the icons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "sites/SiteColumns.h"
#include "sites/SiteDates.h"
#include "sites/SiteFilter.h"
#include "sites/SiteListRows.h"
#include "sites/SiteTable.h"

namespace {

using namespace quillon;

// Number of generated sites every benchmark works on.
constexpr int kSites = 1000;
// Reference date number used both to build the Submitted values and as the filter's and context's
// reference date, so the two agree.
constexpr double kRef = 45000.5;

// Replaces the table's sites with kSites generated ones; the moduli on i give a mix of accepted
// types, languages, systems, dates, listings and links.
void Generate(SiteTable& table) {
    auto& sites = table.Sites();
    sites.clear();
    const char* accepts[] = {"All", "Freeware only", "Games only", "Shareware only"};
    const char* languages[] = {"English", "German", "Italian", "French"};
    const char* os[] = {"ALL", "Windows", "Windows, Mac", "Palm"};
    for (int i = 0; i < kSites; ++i) {
        SitesR s;
        // 7919 shares no factor with 100000, so the names for i below 1000 are all different and
        // not in order: i = 1 gives Site7919 and i = 2 gives Site15838.
        s.SiteName = "Site" + std::to_string((i * 7919) % 100000);
        s.Accepts = accepts[i % 4];
        s.Language = languages[(i / 4) % 4];
        s.OsSupport = os[(i / 3) % 4];
        s.HasCategories = i % 5 != 0;
        s.AccountKind = i % 3 == 0 ? "n/a" : "LOGINPASSWORD";
        // Every sixth site has never been submitted; the others get dates between 0 and 39 steps
        // before kRef.
        s.Submitted = i % 6 == 0 ? "" : FormatDateTimeNumber(kRef - (i % 40));
        s.VersionSubmitted = i % 2 ? "1.0" : "2.0";
        s.VersionListed = i % 9 ? "1." + std::to_string(i % 12) : "";
        s.Listed = i % 4 == 0 ? "NO" : (i % 4 == 1 ? "YES" : "");
        s.Downloads = std::to_string((i * 37) % 5000);
        s.Comments = i % 3 ? "Comment " + std::to_string(i) : "";
        s.RegNowAff = i % 7 ? "-" : "supported";
        s.LinkRequired = i % 11 ? "" : "YES";
        s.Url = "http://site" + std::to_string(i) + ".test/";
        sites.push_back(std::move(s));
    }
}

// The product the rows are judged against: its version, type, systems and links page, with the
// same reference date as the sites.
SiteListContext Context() {
    SiteListContext c;
    c.product.version = "2.0";
    c.product.type = "Shareware";
    c.product.systems = "WinXP,Windows 10";
    c.product.linksPage = "http://tool.test/links";
    c.referenceDate = kRef;
    return c;
}

struct Setup {
    // The table is bound to the temporary folder but never loads files; Generate fills it in
    // memory, and the rows get the visible column captions.
    Setup() : table(DataFolder(std::filesystem::temp_directory_path()), {}) {
        Generate(table);
        rows.SetColumns(SiteColumns().VisibleCaptions());
    }
    SiteTable table;
    SiteListRows rows;
    SiteListContext context = Context();
};

void BM_RefreshAll(benchmark::State& state) {
    Setup s;
    // A filter that hides nothing, so each refresh builds a row for every site.
    const FilterR filter = SiteFilter::ShowEverything(kRef);
    for (auto _ : state) {
        s.rows.RefreshSites(s.table, filter, {}, s.context);
        benchmark::DoNotOptimize(s.rows.RowCount());
    }
    state.counters["rows"] = s.rows.RowCount();
}
BENCHMARK(BM_RefreshAll)->Unit(benchmark::kMillisecond);

void BM_RefreshFiltered(benchmark::State& state) {
    Setup s;
    FilterR filter = SiteFilter::ShowEverything(kRef);
    filter.ShowGames = false;
    filter.ShowNotListed = false;
    filter.Languages = "English, Italian, ";
    // These three names are the sites generated for i = 1, 2 and 3, so the blacklist removes
    // exactly three rows.
    const Lines blacklist = {"Site7919", "Site15838", "Site23757"};
    for (auto _ : state) {
        s.rows.RefreshSites(s.table, filter, blacklist, s.context);
        benchmark::DoNotOptimize(s.rows.RowCount());
    }
    state.counters["rows"] = s.rows.RowCount();
}
BENCHMARK(BM_RefreshFiltered)->Unit(benchmark::kMillisecond);

// One column of each sort kind; every iteration sorts both ways.
void BM_Sort(benchmark::State& state, const char* caption) {
    Setup s;
    s.rows.RefreshSites(s.table, SiteFilter::ShowEverything(kRef), {}, s.context);
    const int column = s.rows.ColumnOf(caption);
    for (auto _ : state) {
        s.rows.SortBy(s.table, column, false);
        s.rows.SortBy(s.table, column, true);
        benchmark::DoNotOptimize(s.rows.Row(0).tableIndex);
    }
}
// One registration per caption, each named after its column.
BENCHMARK_CAPTURE(BM_Sort, SiteName, "Site Name")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sort, Submitted, "Submitted")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sort, VersionListed, "Version Listed")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sort, Downloads, "No. Downloads")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sort, ProgramListed, "Program Listed")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sort, Login, "Login")->Unit(benchmark::kMicrosecond);

// Each iteration checks all rows and then unchecks them, so the next iteration starts from none
// checked; after the loop one more SelectAll gives the count for the checked counter.
void BM_SelectAll(benchmark::State& state) {
    Setup s;
    s.rows.RefreshSites(s.table, SiteFilter::ShowEverything(kRef), {}, s.context);
    for (auto _ : state) {
        s.rows.SelectAll(s.table, s.context);
        benchmark::DoNotOptimize(s.rows.CheckedTableIndices().size());
        s.rows.DeselectAll();
    }
    s.rows.SelectAll(s.table, s.context);
    state.counters["checked"] = static_cast<double>(s.rows.CheckedTableIndices().size());
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
