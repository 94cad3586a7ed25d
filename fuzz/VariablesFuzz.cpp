// Template variables over a site with hostile members: the value maps
// (.os .typ .siz .exp .lan ...), the category lists and the saved values
// come from the input, the product from the demo PAD file. The input's
// first part is a line with the site name, then the text to substitute;
// each further part is a member: its extension on the first line, then its
// plain text.
#include <filesystem>

#include "catalogue/PadReader.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "engine/EngineConfig.h"
#include "engine/TemplateVariables.h"
#include "engine/ValueMaps.h"
#include "engine/VariableContext.h"
#include "fuzz/FuzzSupport.h"
#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

using namespace quillon;

namespace {

// The table is given this key, and the non-plain members are enciphered with this same key below.
constexpr std::string_view kKey = "fuzz-key";

// Holds the work every input shares: engine config, site table and a variable context prepared
// once by StartRun from the demo PAD product and fixed run inputs.
struct Run {
    // The table is built over the seeded data folder, and its second argument is left empty.
    Run() : table(DataFolder(fuzz::SeededDataFolder()), {}) {
        config = EngineConfig::FromLines(LoadLines(fuzz::SourcePath("data/defaults/engine.ini")));
        table.SetPackageKey(kKey, "");
        // The product record starts from the default OS and language lists, then takes the demo
        // PAD file's text; the apply result is not checked.
        ProductRecord record(fuzz::DefaultOsList(), fuzz::DefaultLanguageList());
        (void)ApplyPadText(record, ReadPadFile(fuzz::SourcePath("data/demo/quillon-demo.xml")));
        ctx.config = &config;
        // Fixed run inputs, so every fuzz input starts from the same context.
        RunInputs in;
        in.today =
            std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{5}};
        in.accounts = {"superuser", "", "commonpass"};
        in.userName = "ann";
        in.localIPs = {"0.0.0.0", "192.168.1.20"};
        in.dataFolder = fuzz::SeededDataFolder();
        StartRun(ctx, record, in);
        // Snapshot taken once; each input copies it back into ctx before touching the site.
        fixed = ctx;
    }
    EngineConfig config;
    SiteTable table;
    VariableContext ctx;
    VariableContext fixed; // as StartRun left it
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Function-local static: the config load, PAD read and StartRun happen on the first call only.
    static Run run;
    const std::string_view input = fuzz::Bytes(data, size);
    std::vector<std::string> parts;
    // Splits on kPartSeparator; input without a separator gives one part, and empty input gives
    // one empty part, so parts[0] always exists. For example, "a", separator, "b", separator gives
    // "a", "b" and "".
    for (std::size_t from = 0;;) {
        const std::size_t at = input.find(fuzz::kPartSeparator, from);
        parts.emplace_back(
            input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + fuzz::kPartSeparator.size();
    }

    // The site name is parts[0] up to its first newline; a trailing CR is dropped so CR LF input
    // names the same site.
    const std::size_t nameEnd = parts[0].find('\n');
    std::string siteName = parts[0].substr(0, nameEnd);
    if (!siteName.empty() && siteName.back() == '\r') siteName.pop_back();
    // Empty, over-long or non-plain names fall back to "Fz", so the site name stays a plain file
    // name within the table's limit.
    if (siteName.empty() || siteName.size() > SiteTable::kSiteNameLimit || !IsPlainFileName(siteName))
        siteName = "Fz";
    // With no newline there is no text to substitute.
    const std::string text = nameEnd == std::string::npos ? std::string() : parts[0].substr(nameEnd + 1);

    SitesR site;
    site.SiteName = siteName;
    site.HasCategories = true;
    // Parts whose first line is not a known member extension are skipped.
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::size_t eol = parts[p].find('\n');
        std::string ext = parts[p].substr(0, eol);
        if (!ext.empty() && ext.back() == '\r') ext.pop_back();
        const auto kind = FindMemberKind(ext);
        if (!kind) continue;
        std::string plain = eol == std::string::npos ? std::string() : parts[p].substr(eol + 1);
        // Plain members are stored as given; the others get NULs turned into blanks and are
        // enciphered, and an encipher failure stores an empty string.
        if (kind->plain) {
            if (std::string* stored = MemberText(site, *kind)) *stored = plain;
            continue;
        }
        for (char& c : plain)
            if (c == '\0') c = ' ';
        std::string* stored = MemberText(site, *kind);
        if (!stored) continue;
        *stored = EncipherMember(plain, kKey, 'K').value_or(std::string());
    }
    // The table holds only this site, so StartSite's index 0 always names it.
    site.PackageLoaded = true;
    run.table.Sites().clear();
    run.table.Sites().push_back(site);

    // Restoring the snapshot keeps state from an earlier input from leaking into this one.
    run.ctx = run.fixed;
    StartSite(run.ctx, run.table, 0, nullptr);
    const std::u16string out = SubstituteBytes(text, run.ctx);
    // Output may be at most twice kMaxSubstitutedChars plus the input length; anything longer is
    // reported as broken.
    if (out.size() > VariableContext::kMaxSubstitutedChars * 2 + text.size())
        fuzz::Broken("a substitution passed its bound");
    (void)ApplyZam(run.ctx);
    (void)ReferrerFor(1, run.ctx);
    // Each CR LF line of the text becomes a name, paired with the same placeholder value.
    Lines names = SplitLines(text, LineEnds::CrLf);
    Lines values(names.size(), "|OSSupportSelectM|");
    ExpandOSSupportSelectM(names, values, run.ctx);
    StoreSavedValues(run.ctx, run.table.Sites()[0]);

    // The map helpers on the same members.
    for (const char* ext : {"os", "typ", "siz", "exp", "lan", "rel", "ins", "cou"}) {
        const Lines lines = run.ctx.Member(ext);
        const std::vector<MapPair> pairs = MapPairs(lines);
        (void)BestLabelChoice(pairs, OsSelectTokens(text, HasNtLabels(pairs)));
        (void)SizeChoice(pairs, DigitsToInt(text));
        (void)ExpireChoice(pairs, text);
        (void)ExpireBaseValue(lines, text);
    }
    (void)LanguageTokens(text);
    (void)TypeTokens(text, 1);
    (void)CountryToken(text);
    long long number = 0;
    (void)ParseWholeNumber(text, number);
    return 0;
}
