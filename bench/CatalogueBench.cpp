// Saving and opening a product with five description languages.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"

namespace {

using namespace quillon;

// Appends piece to an empty string times times; a count of zero or less gives an empty string.
std::u16string Repeat(std::u16string_view piece, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Builds one record with five operating systems and five languages, all of them chosen, 40 licence
// lines, and six description texts in English plus each of four further languages, so a save or
// open has every part to write or read.
ProductRecord BenchRecord() {
    Lines os{"Windows 98", "Windows XP", "Windows 7", "Linux", "Mac OS X"};
    Lines languages{"English", "German", "French", "Japanese", "Russian"};
    ProductRecord r(os, languages);
    r.Program_Name = "Bench Writer";
    r.Program_Version = "1.0";
    for (size_t i = 0; i < os.size(); ++i) r.Program_OS_Support.Choose(i);
    for (size_t i = 0; i < languages.size(); ++i) r.Program_Language.Choose(i);
    r.EULA = Lines(40, "Licence text line with a few words in it.");
    auto fill = [](DescriptionSet& set, std::u16string_view word) {
        set.Keywords = Repeat(word, 10);
        // substr caps the text at 45 code units; with "writer " (7 units) three repeats make 21,
        // so the cap leaves it whole, as substr returns the whole string when the count is longer.
        set.Char_Desc_45 = Repeat(word, 3).substr(0, 45);
        set.Char_Desc_80 = Repeat(word, 6).substr(0, 80);
        set.Char_Desc_250 = Repeat(std::u16string(word) + u" text\n", 20);
        set.Char_Desc_450 = Repeat(std::u16string(word) + u" more\n\n", 30);
        set.Char_Desc_2000 = Repeat(std::u16string(word) + u" long description\n", 100);
    };
    fill(r.English, u"writer ");
    const std::u16string_view words[] = {u"Schreiber ", u"\u00e9crivain ", u"\u30a8\u30c7\u30a3\u30bf ",
                                         u"\u0440\u0435\u0434\u0430\u043a\u0442\u043e\u0440 "};
    for (int i = 0; i < 4; ++i) {
        DescriptionSet set;
        // Index 0 (English) is skipped because English is filled into r.English above; i from 0 to
        // 3 picks German, French, Japanese and Russian in order.
        set.language = languages[static_cast<size_t>(i) + 1];
        fill(set, words[i]);
        r.furtherLanguages.push_back(set);
    }
    return r;
}

// A fresh temporary folder per benchmark; mkdtemp replaces the XXXXXX in place, which is why the
// writable data() buffer is passed. The destructor removes the folder and all in it, using an
// error_code so a failed removal does not throw.
struct BenchHome {
    BenchHome() {
        std::string templ = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
        root = mkdtemp(templ.data());
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

// Saves the same record into the same company and product on every iteration; the returned message
// is kept from being optimized away.
void BM_SaveProduct(benchmark::State& state) {
    BenchHome home;
    ProductFiles files{DataFolder(home.root)};
    files.currentCompany = "Bench Co";
    files.currentProduct = "Bench Writer";
    ProductRecord record = BenchRecord();
    for (auto _ : state) {
        std::string message = files.Save(record);
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(BM_SaveProduct)->Unit(benchmark::kMicrosecond);

// The product is saved once before timing, so each iteration measures only the open. The record is
// cleared before each open so every read starts from the same state rather than on top of the
// previous read.
void BM_OpenProduct(benchmark::State& state) {
    BenchHome home;
    ProductFiles files{DataFolder(home.root)};
    files.currentCompany = "Bench Co";
    files.currentProduct = "Bench Writer";
    ProductRecord saved = BenchRecord();
    files.Save(saved);
    ProductRecord record = BenchRecord();
    for (auto _ : state) {
        record.ClearProgramData();
        files.OpenProgramData(record);
        benchmark::DoNotOptimize(record.furtherLanguages.size());
    }
}
BENCHMARK(BM_OpenProduct)->Unit(benchmark::kMicrosecond);

// Writes the description lines of saved in memory and reads them straight back into record,
// measuring the description format without any file access.
void BM_DescriptionRoundTripInMemory(benchmark::State& state) {
    ProductRecord saved = BenchRecord();
    ProductRecord record = BenchRecord();
    for (auto _ : state) {
        record.ClearProgramData();
        ProductFiles::ReadDescriptionDat(record, ProductFiles::DescriptionDatLines(saved));
        benchmark::DoNotOptimize(record.furtherLanguages.size());
    }
}
BENCHMARK(BM_DescriptionRoundTripInMemory)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs the three benchmarks registered above.
BENCHMARK_MAIN();
