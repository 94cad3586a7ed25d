// quillon-cli categories auto | show: the product's category at every site
// with categories, chosen by keywords as Auto-Select does, and listed.
#include <iostream>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "categories/CategoryGrid.h"
#include "categories/KeywordSearch.h"
#include "sites/SiteTable.h"

namespace quillon::cli {

namespace {

// Printed for --help at the group level or after a subcommand. The Min. Score default it states is
// KeywordSearch::kDefaultMinScore.
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] categories SUBCOMMAND\n"
    "\n"
    "  auto --company C --product P [--keyword WORD=WEIGHT ...] [--min-score N]\n"
    "                   chooses a category at every site with categories and no\n"
    "                   choice yet, as Auto-Select does: each keyword occurring\n"
    "                   in a category name adds its weight (a whole number,\n"
    "                   negative to exclude), the highest score above 0 and\n"
    "                   above the Min. Score (default 15) wins. Without\n"
    "                   --keyword the words of the product's PAD Category Class\n"
    "                   are the keywords, each of weight 10. Saves the product\n"
    "                   and prints one line per chosen site (site, category,\n"
    "                   score, separated by tabs), then the count\n"
    "  show --company C --product P\n"
    "                   every site with categories and the product's choice\n"
    "                   there (\"-\" for none), separated by a tab, sorted by\n"
    "                   site name\n";

// --keyword WORD=WEIGHT, split at the last "=".
KeywordSearch::Row KeywordRow(const std::string& option) {
    // The split is at the last "=", so a word may itself hold "=": "a=b=5" gives the word "a=b"
    // and the weight "5". A leading "=" leaves no word and is refused. The weight is kept as text
    // once ParseWeight accepts it, and the word is converted to the code page.
    const auto eq = option.rfind('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("a keyword is WORD=WEIGHT: " + option);
    const std::string weight = option.substr(eq + 1);
    if (!KeywordSearch::ParseWeight(weight)) throw UsageError("not a whole number: " + option);
    return {ToCodePage(option.substr(0, eq), "the keyword"), weight};
}

int Auto(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "keyword", "min-score"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("categories auto takes no arguments");
    const std::vector<std::string> keywords = parsed.All("keyword");
    // search.rows has kRowCount slots, filled by index below, so more keywords than that are
    // refused here rather than written past the end.
    if (keywords.size() > static_cast<std::size_t>(KeywordSearch::kRowCount))
        throw UsageError("at most " + std::to_string(KeywordSearch::kRowCount) + " keywords");
    // --min-score uses the same whole-number parsing as the weights. Without it, the default
    // applies.
    int minScore = KeywordSearch::kDefaultMinScore;
    const std::vector<std::string> minScores = parsed.All("min-score");
    if (minScores.size() > 1) throw UsageError("--min-score given twice");
    if (!minScores.empty()) {
        const auto value = KeywordSearch::ParseWeight(minScores.front());
        if (!value) throw UsageError("--min-score is not a whole number: " + minScores.front());
        minScore = *value;
    }
    KeywordSearch search;
    for (std::size_t i = 0; i < keywords.size(); ++i) search.rows[i] = KeywordRow(keywords[i]);

    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    // With no --keyword, the product's PAD Category Class supplies the keywords. An empty class is
    // refused before any search runs.
    if (keywords.empty()) {
        if (session.record.Program_Category_Class.empty())
            throw Refused(std::string(KeywordSearch::kNoClassError));
        search.PrepareFromClass(session.record.Program_Category_Class);
    }
    // As Auto-Select: no confirmation, only sites without a choice.
    search.options = {false, true, minScore};
    const KeywordSearch::Result result = search.Run(session.application.sites);
    // Nothing is saved when no site got a choice. Otherwise the result lines are printed only
    // after a successful save, so a failed save prints just the error.
    if (!result.choices.empty()) {
        // Saving takes the site list's Category cells over the table's: they
        // show the new choices first.
        for (const auto& choice : result.choices)
            session.application.siteList.ShowCategory(session.application.sites.FindDBIndex(choice.site));
        const std::string message = session.files.Save(session.record);
        if (!message.empty()) throw Refused(message);
    }
    // One tab-separated line per chosen site. The closing message is printed even when nothing was
    // chosen.
    for (const auto& choice : result.choices)
        std::cout << ToUtf8(choice.site) << '\t' << ToUtf8(choice.category) << '\t' << choice.score << '\n';
    std::cout << KeywordSearch::SelectedMessage(result.automatic) << '\n';
    return 0;
}

int Show(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("categories show takes no arguments");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    CategoryGrid grid(session.application.sites);
    grid.Fill();
    // "-" stands for no choice; JSON gives an empty text instead.
    RecordPrinter out(options.json, {{"site"}, {"category", RecordPrinter::Kind::Text, "-"}});
    // The rows come from the grid, which Fill loads from the site table.
    for (const auto& row : grid.Rows())
        out.Add({ToUtf8(row.siteName), row.category == "-" ? std::string() : ToUtf8(row.category)});
    out.Print(std::cout);
    return 0;
}

} // namespace

int RunCategoriesCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("categories needs a subcommand (see categories --help)");
    // Help is recognised only as the first argument here. A later --help is left to the
    // subcommand's ParseArgs.
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "auto") return Auto(rest, options);
    if (args[0] == "show") return Show(rest, options);
    throw UsageError("unknown categories subcommand: " + args[0]);
}

} // namespace quillon::cli
