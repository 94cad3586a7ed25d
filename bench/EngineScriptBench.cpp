// The page commands of a typical script page run on a 200 KB answer page:
// the working page is built, the product's row is found, a form is picked
// and values are copied into the Custom slots; plus the outcome check.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/text/FileIO.h"
#include "engine/ScriptInterpreter.h"

namespace {

using namespace quillon;

// About 200 KB of a listing page: a header with a login form, a long table
// of programs with versions, entities and line breaks, the product's own
// row near the end, and a submission form with hidden fields.
std::string AnswerPage() {
    std::string page =
        "<html>\r\n<head><title>Software &amp; Games</title></head>\r\n<body>\r\n"
        "<form action=\"/login.php\" method=\"post\">\r\n<input type=\"text\" name=\"user\" value=\"\">\r\n"
        "<input type=\"password\" name=\"pass\" value=\"\">\r\n</form>\r\n<table>\r\n";
    int row = 0;
    while (page.size() < 199 * 1024) {
        page += "<tr>\r\n\t<td class=\"name\"><a href=\"/program.php?id=" + std::to_string(row) +
                "\">Program " + std::to_string(row) + "</a>&nbsp;Pro " + std::to_string(row % 9) + "." +
                std::to_string(row % 7) + "</td>\r\n\t<td>Downloads:&nbsp;" + std::to_string(row * 37) +
                "</td>\r\n\t<td>&quot;Rated&quot; &amp; reviewed</td>\r\n</tr>\r\n";
        ++row;
    }
    page +=
        "<tr><td><b>MyTool</b> Pro 9.9</td></tr>\r\n"
        "<tr><td>MyTool 2.4.1 beta</td><td>Downloads: 1234</td><td>Rating: 4.5 (of 5)</td></tr>\r\n"
        "</table>\r\n<p>Your program   <b>was</b> listed.</p>\r\n"
        "<form action=\"/submit.php\" method=\"post\">\r\n"
        "<input type=\"hidden\" name=\"sid\" value=\"a81c9e\">\r\n"
        "<input type=\"hidden\" name=\"step\" value=\"2\">\r\n"
        "<input type=\"text\" name=\"title\" value=\"\">\r\n</form>\r\n</body>\r\n</html>\r\n";
    return page;
}

const Lines kCommands = {
    "REMOVEAMPS",        "",
    "UNSMART",           "Your program was listed",
    "EXTRACTVERSION",    "MyTool |Custom1|",
    "CLEANEXTRACTTEXT",  "Downloads: |Custom2|",
    "EXTRACTTEXTBEFORE", "Rating: |Custom3|",
    "FINDFORM",          "2",
    "EXTRACT",           "sid |Custom4|",
    "SMARTFINDTEXT",     "MyTool 2.4.1",
    "FINDTEXT",          "Rating",
};

void BM_PageCommands(benchmark::State& state) {
    const std::string answer = AnswerPage();
    VariableContext ctx;
    ScriptInterpreter interp(ctx);
    for (auto _ : state) {
        interp.names.clear();
        interp.values.clear();
        CommandsOutcome outcome = interp.RunCommandsOnAnswer(kCommands, answer);
        if (outcome != CommandsOutcome::Succeeded) state.SkipWithError("the command list failed");
        benchmark::DoNotOptimize(interp.WorkingPage().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    state.counters["answer_KB"] = static_cast<double>(answer.size()) / 1024.0;
}
BENCHMARK(BM_PageCommands)->Unit(benchmark::kMillisecond);

void BM_WorkingPage(benchmark::State& state) {
    const std::string answer = AnswerPage();
    for (auto _ : state) benchmark::DoNotOptimize(ScriptInterpreter::MakeWorkingPage(answer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_WorkingPage)->Unit(benchmark::kMillisecond);

void BM_OutcomeCheck(benchmark::State& state) {
    const std::string answer = AnswerPage();
    const auto file =
        std::filesystem::temp_directory_path() / ("quillon-bench-" + std::to_string(::getpid()) + ".htm1");
    SaveFileString(file, answer);
    VariableContext ctx;
    ScriptInterpreter interp(ctx);
    for (auto _ : state) benchmark::DoNotOptimize(interp.CheckOutcome(file, "was listed", "Error"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    std::filesystem::remove(file);
}
BENCHMARK(BM_OutcomeCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
