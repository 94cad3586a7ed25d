// Line-file throughput: LoadLines and SaveLines on a 10 MB file of CR LF
// lines of typical catalogue length.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/text/FileIO.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
    fs::path folder;
    fs::path file;
    quillon::Lines lines;
    size_t bytes = 0;

    Sample() {
        std::string templ = (fs::temp_directory_path() / "quillon-textbench-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        folder = templ;
        file = folder / "lines.dat";
        std::string text;
        const size_t target = 10u * 1024 * 1024;
        text.reserve(target + 256);
        for (size_t i = 0; text.size() < target; ++i) {
            if (i) text += "\r\n";
            text += "<Site_Name>Download site number " + std::to_string(i) +
                    "</Site_Name> http://www.example" + std::to_string(i % 977) +
                    ".com/submit.php?id=" + std::to_string(i * 7919);
        }
        bytes = text.size();
        quillon::SaveFileString(file, text);
        lines = quillon::SplitLines(text);
    }
    ~Sample() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Sample& Data() {
    static Sample sample;
    return sample;
}

void BM_LoadLines(benchmark::State& state) {
    Sample& s = Data();
    quillon::Lines lines;
    for (auto _ : state) {
        quillon::LoadLines(s.file, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes));
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond);

void BM_SaveLines(benchmark::State& state) {
    Sample& s = Data();
    const fs::path out = s.folder / "saved.dat";
    for (auto _ : state) quillon::SaveLines(out, s.lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes));
    state.counters["lines"] = static_cast<double>(s.lines.size());
}
BENCHMARK(BM_SaveLines)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    Sample& s = Data();
    const std::string text = quillon::JoinLines(s.lines);
    quillon::Lines lines;
    for (auto _ : state) {
        quillon::SplitLines(text, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
