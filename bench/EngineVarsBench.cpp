// Template variable substitution: a long description text full of
// variables, the 2000-character description itself expanded into a form
// value, and the field list of a typical submission page (value maps read
// through the package member reader on every evaluation).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/ProductRecord.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "engine/TemplateVariables.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "sites/SiteTable.h"

namespace {

namespace fs = std::filesystem;
using namespace quillon;

// The same key enciphers the package members below and is handed to the site table, so the two
// must stay equal for the maps to be read back.
constexpr std::string_view kKey = "bench-key";

// Appends the whole piece until the text holds at least 2000 code units, so it can end up longer
// than 2000 by less than one piece.
std::u16string LongDescription() {
    std::u16string text;
    const std::u16string piece =
        u"|ProgramName| |ProgramVersion| keeps your folders in sync \u2013 schnell und gr\u00fcndlich, "
        u"\u540c\u671f\u30c4\u30fc\u30eb. Download it from |DownloadHTTP| for |Price| (|PriceEuro| EUR) "
        u"and read more at |InfoURL|. ";
    while (text.size() < 2000) text += piece;
    return text;
}

// Everything the benchmarks share, built once: a temporary data folder holding one site and its
// package, a filled record, and a context in which a run and that site have been started.
struct Setup {
    fs::path folder;
    EngineConfig config;
    ProductRecord record{{"Windows 98", "Windows XP", "Linux"}, {"English", "German"}};
    std::unique_ptr<SiteTable> table;
    VariableContext ctx;
    std::u16string text;
    std::vector<std::u16string> names, values;

    Setup() {
        std::string templ = (fs::temp_directory_path() / "quillon-varsbench-XXXXXX").string();
        // mkdtemp returns null on failure, which ends the setup with an exception instead of using
        // an unchanged template path.
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        folder = templ;

        record.Program_Name = "Super Tool 2";
        record.Program_Version = "3.0.1";
        record.Program_Type = "Shareware";
        record.Program_Cost_Dollars = "19.95";
        record.File_Size_Bytes = "1500000";
        record.Program_OS_Support.Choose(0);
        record.Program_OS_Support.Choose(1);
        record.Program_Language.Choose(0);
        record.Secondary_Download_URL = "http://www.example.com/st.zip";
        record.Application_Info_URL = "http://www.example.com/";
        text = LongDescription();
        record.English.Char_Desc_2000 = text;
        record.English.Keywords = u"sync, folder, backup, copy, tool";

        // One site whose package holds the maps a typical page uses.
        const std::vector<std::pair<std::string, Lines>> members{
            {"os", {"Windows 95/98/ME", "1", "Windows XP", "2", "Linux", "3", "Mac", "4"}},
            {"typ", {"Freeware", "f", "Shareware", "s", "Demo", "d"}},
            {"siz", {"0", "s", "1000000", "m", "5000000", "l"}},
            {"cou", {"USA", "us", "Germany", "de"}},
        };
        // Each member is named BenchSite plus its extension, which ties it to the site named
        // BenchSite in sites.dat; its lines are joined and enciphered with kKey.
        std::vector<PackageMember> package;
        for (const auto& [ext, lines] : members) {
            PackageMember m;
            m.name = "BenchSite." + ext;
            m.bytes = *EncipherMember(JoinLines(lines), kKey, 0x41);
            package.push_back(std::move(m));
        }
        fs::create_directories(folder / "Sites");
        SitePackage::Write(folder / "Sites/BenchSite.dat", package);
        // The site list holds exactly one SITE record, so the site loaded and started below is
        // index 0.
        std::ofstream(folder / "Sites/sites.dat")
            << "<SITE>\r\n<SITENAME>BenchSite</SITENAME>\r\n</SITE>\r\n";
        // Order matters here: the sites are loaded first, then the key is set, and only then is
        // the package of site 0 loaded.
        table = std::make_unique<SiteTable>(DataFolder(folder), fs::path());
        table->LoadSites();
        table->SetPackageKey(kKey, "");
        table->LoadSitePackage(0);

        // ctx keeps a pointer to config, which lives in the same Setup; the static in Data() keeps
        // both alive for all benchmarks.
        ctx.config = &config;
        RunInputs in;
        // A fixed today makes the date variables give the same output on every run.
        in.today =
            std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{5}};
        in.dataFolder = folder;
        // The run is started for the record before the site is started with index 0, the only site
        // in the table.
        StartRun(ctx, record, in);
        StartSite(ctx, *table, 0, nullptr);

        // A field list like a submission page: plain values, select values looked up in the
        // package maps, the long description, a limited name and the parts of the date.
        const std::vector<std::pair<std::u16string, std::u16string>> fields{
            {u"name", u"|ProgramName|"},
            {u"version", u"|ProgramVersion|"},
            {u"os", u"|OSSupportSelect|"},
            {u"type", u"|ProgramTypeSelect|"},
            {u"size", u"|SizeSelect|"},
            {u"country", u"|CountrySelect|"},
            {u"short", u"|Desc45|"},
            {u"long", u"|Desc2000|"},
            {u"keywords", u"|KeyWordsSpace|"},
            {u"price", u"|Price|"},
            {u"url", u"|DownloadHTTP|"},
            {u"login", u"|SiteLogin|"},
            {u"email", u"|ContactEmail|"},
            {u"date", u"|TodayMM|/|TodayDD|/|TodayYear|"},
            {u"limit", u"|Limiting(20)ProgramName|"},
            {u"free", u"|ZeroPriceFree|"},
        };
        for (const auto& [n, v] : fields) {
            names.push_back(n);
            values.push_back(v);
        }
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A function-local static, built on first use and shared by all four benchmarks; its destructor
// removes the folder when the program exits.
Setup& Data() {
    static Setup setup;
    return setup;
}

// out lives outside the loop so chars_out can report the length of the last expansion.
void BM_SubstituteLongDescription(benchmark::State& state) {
    Setup& s = Data();
    std::u16string out;
    for (auto _ : state) {
        out = SubstituteVariables(s.text, s.ctx);
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes are counted from the input: UTF-16 code units times two per unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(s.text.size() * sizeof(char16_t)));
    state.counters["chars_in"] = static_cast<double>(s.text.size());
    state.counters["chars_out"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SubstituteLongDescription);

void BM_ExpandDesc2000(benchmark::State& state) {
    Setup& s = Data();
    std::u16string out;
    for (auto _ : state) {
        out = SubstituteVariables(u"description=|Desc2000|", s.ctx);
        benchmark::DoNotOptimize(out.data());
    }
    // Here the bytes are counted from the output, since the input is only a short line holding one
    // variable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(out.size() * sizeof(char16_t)));
}
BENCHMARK(BM_ExpandDesc2000);

// Both the name and the value of each field are substituted, as a page does; items count 16 fields
// per iteration.
void BM_PageFields(benchmark::State& state) {
    Setup& s = Data();
    for (auto _ : state) {
        for (size_t i = 0; i < s.values.size(); ++i) {
            auto name = SubstituteVariables(s.names[i], s.ctx);
            auto value = SubstituteVariables(s.values[i], s.ctx);
            benchmark::DoNotOptimize(name.data());
            benchmark::DoNotOptimize(value.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.values.size()));
    // Reports whether any substitution marked the context as failed, so a broken setup shows up
    // next to the timings.
    state.counters["failed"] = s.ctx.failed ? 1 : 0;
}
BENCHMARK(BM_PageFields);

void BM_PreparePage(benchmark::State& state) {
    Setup& s = Data();
    // PreparePage is called again and again on the same context.
    for (auto _ : state) PreparePage(s.ctx);
}
BENCHMARK(BM_PreparePage);

} // namespace

BENCHMARK_MAIN();
