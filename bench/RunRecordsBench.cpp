// What the records of one finished site cost a run: four DetailResult lines,
// one Result line and the resume save that drops the site from the queue,
// with the writes flushed to the disk and with the writes only handed to the
// operating system. The queue holds 200 sites and the lists grow as in a run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/DataFolder.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "engine/RunRecords.h"

namespace fs = std::filesystem;
using namespace quillon;

namespace {

void SiteRecords(benchmark::State& state, RecordSync sync) {
    const fs::path root = fs::temp_directory_path() / ("records-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    DataFolder folder(root);
    RunRecords records(folder, "Tool", RunRecords::Today(), sync);
    records.Start();
    ResumeFiles files(ResumeData::Folder(folder, "Acme", "Tool"), sync);
    ResumeData data;
    int n = 0;
    for (auto _ : state) {
        if (data.queue.empty()) {
            for (int i = 0; i < 200; ++i) data.queue.push_back("Site" + std::to_string(i));
            data.mainSubmit.log.clear();
            data.mainSubmit.details.clear();
        }
        const std::string site = data.queue.front();
        StagePage& page = data.mainSubmit;
        page.log.insert(page.log.begin(), LogRow{RunRecords::ClockTime(), site, " "});
        for (int p = 0; p < 4; ++p) {
            page.details.insert(page.details.begin(),
                                DetailRow{"12:00:00", site, "Submitting PAD file", "Done"});
            records.AppendDetailRecord(page.details.front());
        }
        page.log.front().result = "Done";
        records.AppendResultRecord(page.log.front());
        page.processed = std::to_string(++n);
        data.MarkFinished(site);
        files.SaveResumeInfo(data);
    }
    state.SetLabel("per finished site");
    fs::remove_all(root);
}

void BM_SiteRecordsDisk(benchmark::State& state) { SiteRecords(state, RecordSync::Disk); }
void BM_SiteRecordsSystem(benchmark::State& state) { SiteRecords(state, RecordSync::System); }

} // namespace

BENCHMARK(BM_SiteRecordsDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SiteRecordsSystem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
