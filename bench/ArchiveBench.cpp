// ZIP throughput: extracting a site-package-like archive, reading a member
// into memory and creating an archive. Figures are uncompressed bytes/s.
#include "core/archive/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using quillon::ZipArchive;

namespace {

// 16 members of 1 MiB each, so a full extract or create moves 16 MiB of uncompressed data per
// iteration.
constexpr int kFiles = 16;
constexpr size_t kFileSize = 1024 * 1024;

// Built once, on first use, through TheCorpus. The process id in the folder name keeps concurrent
// bench runs from sharing a folder.
struct Corpus {
    fs::path dir;
    std::vector<fs::path> deflated; // .txt files
    std::vector<fs::path> stored; // .gz files (stored without compression)
    fs::path deflatedZip, storedZip;

    Corpus() {
        dir = fs::temp_directory_path() / ("archive-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        static const char* words[] = {"site ",  "category ", "submit ", "page\r\n",
                                      "value=", "|Name| ",   "Games ",  "Utilities "};
        // The fixed seed gives the same text on every run, and repeating these few words makes it
        // well compressible for the deflated archive.
        std::mt19937 gen(42);
        for (int i = 0; i < kFiles; ++i) {
            std::string text;
            while (text.size() < kFileSize) text += words[gen() % 8];
            // Trims the last appended word so each member is exactly kFileSize bytes.
            text.resize(kFileSize);
            for (const char* ext : {".txt", ".gz"}) {
                fs::path p = dir / "in" / ("member" + std::to_string(i) + ext);
                std::ofstream(p, std::ios::binary) << text;
                (std::string(ext) == ".txt" ? deflated : stored).push_back(p);
            }
        }
        deflatedZip = dir / "deflated.zip";
        storedZip = dir / "stored.zip";
        ZipArchive zip;
        // The results of Add are not checked here; a failure shows up later as the benchmarks'
        // error messages.
        zip.Add(deflatedZip, deflated);
        zip.Add(storedZip, stored);
    }
    // The corpus is a function-local static, so the folder is removed at program exit.
    ~Corpus() { fs::remove_all(dir); }
};

Corpus& TheCorpus() {
    static Corpus c;
    return c;
}

void BM_ExtractAll(benchmark::State& state) {
    Corpus& c = TheCorpus();
    // Argument 0 benchmarks the deflated archive and argument 1 the stored one.
    const fs::path& archive = state.range(0) ? c.storedZip : c.deflatedZip;
    ZipArchive zip;
    for (auto _ : state) {
        // Every iteration extracts into the same out folder and overwrites the previous files.
        if (!zip.Extract(archive, "*.*", c.dir / "out")) state.SkipWithError("extract failed");
    }
    // Throughput counts uncompressed bytes: iterations times 16 MiB, whatever the archive's
    // storage method.
    state.SetBytesProcessed(state.iterations() * int64_t(kFiles * kFileSize));
    state.SetLabel(state.range(0) ? "stored" : "deflated");
}
BENCHMARK(BM_ExtractAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMember(benchmark::State& state) {
    Corpus& c = TheCorpus();
    ZipArchive zip;
    std::string bytes;
    // bytes is reused across iterations; DoNotOptimize keeps the read from being optimised away.
    for (auto _ : state) {
        if (!zip.ReadMember(c.deflatedZip, "member3.txt", bytes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFileSize));
}
BENCHMARK(BM_ReadMember)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateDeflated(benchmark::State& state) {
    Corpus& c = TheCorpus();
    ZipArchive zip;
    for (auto _ : state) {
        // Every iteration writes made.zip again at the same path.
        if (!zip.Add(c.dir / "made.zip", c.deflated)) state.SkipWithError("add failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFiles * kFileSize));
}
BENCHMARK(BM_CreateDeflated)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
