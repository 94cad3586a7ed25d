// Script pages and the page commands over hostile answers. The input holds
// a script page, then (after a separator line) the answer the site gave.
// The page is parsed; its commands run on the answer, with the variables
// of a site context; the text searches and the outcome check read the
// answer too.
#include <filesystem>

#include "core/text/FileIO.h"
#include "engine/EngineConfig.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ScriptPage.h"
#include "engine/VariableContext.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const EngineConfig config;
    const std::vector<std::string> parts = fuzz::Parts(data, size, 2);
    const Lines pageLines = SplitLines(parts[0], LineEnds::CrLf);
    const std::string& answer = parts[1];

    (void)ParseListingCheckSettings(pageLines);
    const std::optional<ScriptPage> page = ParseScriptPage(pageLines);

    VariableContext ctx;
    ctx.config = &config;
    ctx.fixed[u"ProgramName"] = u"Fuzz Tool";
    ctx.fixed[u"SiteLogin"] = u"ann";
    ScriptInterpreter interp(ctx);
    if (page) {
        (void)page->CreatesAccount();
        (void)page->SendsPad();
        interp.BeginPage(*page);
        (void)interp.RunCommandsOnAnswer(page->commands, answer);
        if (interp.names.size() > 100000 || interp.values.size() > 100000)
            fuzz::Broken("field lists ran away");
        static const std::filesystem::path answerFile = fuzz::ScratchFolder() / "answer.htm";
        fuzz::WriteFile(answerFile, answer);
        (void)interp.CheckOutcome(answerFile, page->successText, page->failureText);
    } else {
        // The commands alone, in pairs, as a page would carry them.
        (void)interp.RunCommandsOnAnswer(pageLines, answer);
    }

    const std::string working = ScriptInterpreter::MakeWorkingPage(answer);
    (void)ScriptInterpreter::JoinAnswer(answer);
    const std::string needle = pageLines.empty() ? std::string() : pageLines.front();
    (void)SmartFind(working, needle, false);
    (void)SmartFind(working, needle, true);
    (void)Unsmart(working, needle);
    (void)FindVersion(working, needle);
    for (std::size_t from : {std::size_t{0}, working.size() / 2, working.size()}) {
        const std::string value = ValueAfter(working, from, 255);
        if (value.size() > 255) fuzz::Broken("ValueAfter passed its length");
        (void)CleanValue(value);
    }
    return 0;
}
