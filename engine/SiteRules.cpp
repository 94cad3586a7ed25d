/*
 * Sets site-specific values in the variable context before a page request. ApplySiteSpecificRules
 * walks kRules in table order and calls every rule whose match fits the current site's name, so
 * several rules may act on one site and each later rule sees the earlier ones' writes. Most rules
 * fill Custom slots through Set, which stores the wide form of a narrow text; others change the
 * category, the subcategory or the site's value map. Rules matched by a domain-style name depend
 * on ctx.config and never match without it.
 */
#include "engine/SiteRules.h"

#include "core/text/CodePage.h"

namespace quillon {

namespace {

void Set(VariableContext& ctx, int slot, std::string_view value) { *ctx.Slot(slot) = ToWide(value); }

// An empty ID becomes "0", so the slot never receives an empty value.
std::string OrZero(const std::string& id) { return id.empty() ? std::string("0") : id; }

// The slot pair of a preference list of affiliate programmes: the first
// programme with an ID gives its name and the ID, else the fallback pair.
struct Programme {
    std::string_view name;
    // A pointer into the run snapshot, so the preference list names the IDs without copying them.
    const std::string* id;
};

// The list order decides. Example: regNowId empty and shareItId "123" give slot 6 the second name
// and slot 7 "123"; with every ID empty the fallback name and ID are written instead.
void FirstProgramme(VariableContext& ctx, std::initializer_list<Programme> list, std::string_view noName,
                    std::string_view noId) {
    for (const auto& p : list) {
        if (!p.id->empty()) {
            Set(ctx, 6, p.name);
            Set(ctx, 7, *p.id);
            return;
        }
    }
    Set(ctx, 6, noName);
    Set(ctx, 7, noId);
}

// Each table entry is added at most once, when os holds any of its words (any letter case), and
// the output follows table order, not the order in os.
std::string SystemWords(const std::string& os) {
    struct Word {
        std::string_view text;
        std::initializer_list<std::string_view> when;
    };
    const Word words[] = {
        {"XP /", {"XP"}},
        {"ME /", {"WinME"}},
        {"2000 /", {"2000"}},
        {"2003 /", {"2003"}},
        {"NT /", {"WinNT 3.x", "WinNT 4.x"}},
        {"CE /", {"CE"}},
        {"98 /", {"98"}},
        {"95 /", {"95"}},
        {"3.x ", {"3.1"}},
        {"Palm OS ", {"Palm OS"}},
        {"Macintosh ", {"Mac"}},
        {"UNIX ", {"Unix"}},
        {"OS2 ", {"OS/2"}},
        {"DOS ", {"MS-DOS"}},
    };
    std::string out;
    for (const auto& w : words) {
        for (auto part : w.when) {
            if (ContainsNoCase(os, part)) {
                out += w.text;
                break;
            }
        }
    }
    // The last separator is removed. Example: os holding "XP" and "98" builds "XP /98 /", which
    // becomes "XP /98 " and then "XP /98".
    if (!out.empty() && out.back() == '/') out.pop_back();
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const std::string kNone;

const std::string& FirstLetterSource(const VariableContext& ctx) {
    // An empty program name gives an empty first letter, since substr(0, 1) of an empty text is
    // empty.
    return ctx.snapshot.programName.empty() ? kNone : ctx.snapshot.programName;
}

// --- The rules, one per site -----------------------------------------------------

void TermsInSlot6(VariableContext& ctx, const SitesR&) {
    // Without a configuration slot 6 keeps whatever it held.
    if (ctx.config) Set(ctx, 6, ctx.config->termsText);
}

// Slot of the main category the chosen one belongs to; 0 in the others.
void MainCategorySlots(VariableContext& ctx, const SitesR& site) {
    // Slots 1 to 14 except 8 are reset to "0" first, so only the matched main category's slot
    // holds the category; slot 8 is never written here.
    for (int n = 1; n <= 14; ++n)
        if (n != 8) Set(ctx, n, "0");
    struct Main {
        std::string_view prefix;
        int slot;
    };
    constexpr Main mains[] = {{"Internet -", 1},
                              {"Utilities -", 2},
                              {"Games -", 3},
                              {"Programming -", 4},
                              {"Communications -", 5},
                              {"Graphics -", 6},
                              {"Information Managers -", 7},
                              {"Educational -", 9},
                              {"Production -", 10},
                              {"Shell & Desktop -", 11},
                              {"Security -", 12},
                              {"Multimedia -", 13}};
    // The prefix is searched in the site record's Category, but the value written is the context's
    // category. The first match in table order wins. Example: "Games - Arcade" puts the category
    // into slot 3.
    for (const auto& m : mains) {
        if (ContainsNoCase(site.Category, m.prefix)) {
            Set(ctx, m.slot, ctx.category);
            break;
        }
    }
}

void RegNowIdInSlot10(VariableContext& ctx, const SitesR&) { Set(ctx, 10, OrZero(ctx.snapshot.regNowId)); }

void SystemWordsAndLowerLetter(VariableContext& ctx, const SitesR&) {
    Set(ctx, 10, SystemWords(ctx.snapshot.systemsLong));
    ctx.subCategory = LowerCase(FirstLetterSource(ctx).substr(0, 1));
}

void UpperLetterSubCategory(VariableContext& ctx, const SitesR&) {
    ctx.subCategory = UpperCyr(FirstLetterSource(ctx).substr(0, 1));
}

void ProgrammeLowerNames(VariableContext& ctx, const SitesR&) {
    const RunSnapshot& s = ctx.snapshot;
    FirstProgramme(ctx,
                   {{"regnow", &s.regNowId},
                    {"shareit", &s.shareItId},
                    {"sellshareware", &s.regSoftId},
                    {"esellerate", &s.eSellerateId}},
                   "Select Affilate Program", "");
}

void RegNowAndShareItIds(VariableContext& ctx, const SitesR&) {
    const RunSnapshot& s = ctx.snapshot;
    Set(ctx, 6, OrZero(s.regNowId));
    // With a ShareIt ID slot 7 gets it; without one slot 7 is left as it was and slot 10 gets "0"
    // instead.
    if (!s.shareItId.empty())
        Set(ctx, 7, s.shareItId);
    else
        Set(ctx, 10, "0");
}

void ProgrammeNames(VariableContext& ctx, const SitesR&) {
    const RunSnapshot& s = ctx.snapshot;
    FirstProgramme(ctx,
                   {{"RegNow", &s.regNowId},
                    {"Shareit", &s.shareItId},
                    {"Regsoft", &s.regSoftId},
                    {"eSellerate", &s.eSellerateId}},
                   "None", "9999");
}

void DownloadExtension(VariableContext& ctx, const SitesR&) {
    const std::string& url = ctx.snapshot.primaryDownloadUrl;
    // The last three characters, upper-cased: ".../setup.exe" gives "EXE"; a URL of three
    // characters or fewer is taken whole.
    Set(ctx, 6, UpperCase(url.size() > 3 ? url.substr(url.size() - 3) : url));
}

// A number pair of the configuration, picked at random once per site.
void RandomNumberPair(VariableContext& ctx, const SitesR&) {
    // Because the rule runs before every page request, a filled slot 7 or 8 is what stops a new
    // draw on later pages. An empty pair list returns before pairs.size() - 1 could wrap around.
    if (!ctx.config || ctx.config->numberPairs.empty() || !ctx.Slot(7)->empty() || !ctx.Slot(8)->empty())
        return;
    const auto& pairs = ctx.config->numberPairs;
    std::uniform_int_distribution<size_t> pick(0, pairs.size() - 1);
    const auto& pair = pairs[pick(ctx.random)];
    Set(ctx, 7, pair.first);
    Set(ctx, 8, pair.second);
}

void AnyResellerYesNo(VariableContext& ctx, const SitesR&) {
    const RunSnapshot& s = ctx.snapshot;
    const bool any =
        !s.regNowId.empty() || !s.regSoftId.empty() || !s.shareItId.empty() || !s.eSellerateId.empty();
    Set(ctx, 6, any ? "Yes" : "No");
}

void RegNowAndShareItOrZero(VariableContext& ctx, const SitesR&) {
    Set(ctx, 6, OrZero(ctx.snapshot.regNowId));
    Set(ctx, 7, OrZero(ctx.snapshot.shareItId));
}

// The product IDs as lines of a mail, and the address that mail goes to.
void ProductIdLines(VariableContext& ctx, const SitesR&) {
    const RunSnapshot& s = ctx.snapshot;
    // Slots 1 to 3 are cleared first so that no ID from an earlier call stays behind. The IDs
    // present then fill consecutive slots from 1. Example: regSoftId "5" and shareItId "7" alone
    // give slot 1 "RegSoft Product ID: 5", slot 2 "ShareIt Product ID: 7", and slot 3 empty.
    for (int n = 1; n <= 3; ++n) Set(ctx, n, "");
    int next = 1;
    const std::pair<std::string_view, const std::string*> ids[] = {{"RegNow Product ID: ", &s.regNowId},
                                                                   {"RegSoft Product ID: ", &s.regSoftId},
                                                                   {"ShareIt Product ID: ", &s.shareItId}};
    for (const auto& [label, id] : ids) {
        if (id->empty()) continue;
        Set(ctx, next++, std::string(label) + *id);
    }
    // next above 1 means at least one ID line was written.
    if (ctx.config) Set(ctx, 10, next > 1 ? ctx.config->mailWithIds : ctx.config->mailWithoutIds);
}

void LicenceCode(VariableContext& ctx, const SitesR&) {
    const std::string& type = ctx.programType;
    // "2" is the code when nothing below matches. The first matching test wins, so a type holding
    // both "freeware" and "demo" gives "6". The expiry tests count only when no type word matched.
    std::string_view code = "2";
    if (ContainsNoCase(type, "freeware"))
        code = "6";
    else if (ContainsNoCase(type, "demo"))
        code = "5";
    else if (ContainsNoCase(type, "Commercial"))
        code = "4";
    else if (ContainsNoCase(type, "Adware"))
        code = "7";
    else if (ctx.hasExpire && ctx.expireBasedOn == "Days")
        code = "1";
    else if (ctx.hasExpire && ctx.expireBasedOn == "Uses")
        code = "8";
    Set(ctx, 10, code);
}

void GamesByLicence(VariableContext& ctx, const SitesR&) {
    // Only a category of exactly "Games" is renamed. The new name no longer equals "Games", so
    // later pages of the site leave it alone.
    if (ctx.category != "Games") return;
    const std::string& type = ctx.programType;
    if (ContainsNoCase(type, "freeware"))
        ctx.category = "Freeware Games";
    else if (ContainsNoCase(type, "shareware"))
        ctx.category = "Shareware Games";
    else if (ContainsNoCase(type, "demo"))
        ctx.category = "Games Demo";
}

void ExpiryOrUnlimited(VariableContext& ctx, const SitesR&) {
    const std::string& count = ctx.expireCount;
    // An empty count, "0" or a single blank all give "Unlimited"; any other text is copied as it
    // is.
    Set(ctx, 1, (count.empty() || count == "0" || count == " ") ? std::string("Unlimited") : count);
}

void MajorReleaseCode(VariableContext& ctx, const SitesR&) {
    Set(ctx, 5, ContainsNoCase(ctx.releaseStatus, "major") ? "4" : "2");
}

// The first 150 characters of the 250-character description (a surrogate
// pair is never cut).
void ShortDescription(VariableContext& ctx, const SitesR&) {
    const auto it = ctx.site.find(u"Desc250");
    // A missing Desc250 entry leaves slot 3 empty.
    std::u16string text = it == ctx.site.end() ? std::u16string() : it->second;
    if (text.size() > 150) {
        size_t n = 150;
        // When unit 150 is a high surrogate, the text is cut at 149 units, so that the pair stays
        // whole.
        if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
        text.resize(n);
    }
    *ctx.Slot(3) = text;
}

void PriceOrFreeware(VariableContext& ctx, const SitesR&) {
    const std::string& price = ctx.price;
    // Example: "9.95" gives "$9.95", and an empty price or "0" gives "freeware"; any other text,
    // "0.00" included, gets the dollar sign.
    Set(ctx, 2, (price.empty() || price == "0") ? std::string("freeware") : "$" + price);
}

void ExpiryOrZeros(VariableContext& ctx, const SitesR&) {
    Set(ctx, 3, ctx.expireCount.empty() ? std::string("000") : ctx.expireCount);
}

void NoPrices(VariableContext& ctx, const SitesR&) {
    // insert_or_assign adds each key that is missing, so all four prices exist afterwards, each
    // empty.
    for (std::u16string_view price : {u"Price", u"RoundedPrice", u"FullPrice", u"PriceFull"})
        ctx.site.insert_or_assign(std::u16string(price), std::u16string());
}

// --- Which site each rule is for -------------------------------------------------

enum class Match {
    Exact, // the site's name is the text
    Part, // the site's name holds the text (any letter case)
    Domain, // the site's name is the configured domain-style name
    DomainPart, // the site's name holds the configured domain-style name
};

struct SiteRule {
    Match match;
    std::string_view name; // Exact and Part
    EngineConfig::DomainSite domain = EngineConfig::SiteA; // Domain and DomainPart
    void (*apply)(VariableContext& ctx, const SitesR& site);
};

// In the order they apply; a site that several rules match gets them all.
const SiteRule kRules[] = {
    {Match::Exact, "DownloadThat", {}, TermsInSlot6},
    {Match::Exact, "GoGetFiles", {}, MainCategorySlots},
    {Match::Domain, {}, EngineConfig::SiteA, RegNowIdInSlot10},
    {Match::Exact, "Simply Software", {}, SystemWordsAndLowerLetter},
    {Match::Exact, "Pass The Shareware", {}, UpperLetterSubCategory},
    {Match::Exact, "Perfect Downloads", {}, ProgrammeLowerNames},
    {Match::Domain, {}, EngineConfig::SiteB, RegNowAndShareItIds},
    {Match::Domain, {}, EngineConfig::SiteC, ProgrammeNames},
    {Match::Exact, "WindowsPC", {}, DownloadExtension},
    {Match::Domain, {}, EngineConfig::SiteD, RandomNumberPair},
    {Match::Exact, "Sharewared", {}, AnyResellerYesNo},
    {Match::Domain, {}, EngineConfig::SiteE, RegNowAndShareItOrZero},
    {Match::Domain, {}, EngineConfig::SiteF, ProductIdLines},
    {Match::Part, "Global Shareware", {}, LicenceCode},
    {Match::Part, "SoftPedia Games", {}, GamesByLicence},
    {Match::Part, "MYZIP", {}, ExpiryOrUnlimited},
    {Match::Part, "webattack", {}, MajorReleaseCode},
    {Match::Part, "EASYCAB", {}, ShortDescription},
    {Match::Part, "SHAREWARE KING", {}, PriceOrFreeware},
    {Match::DomainPart, {}, EngineConfig::SiteG, ExpiryOrZeros},
    {Match::Part, "WinSite", {}, NoPrices},
};

// Exact compares with letter case; Part and DomainPart search with any letter case.
bool Matches(const SiteRule& rule, const std::string& name, const VariableContext& ctx) {
    switch (rule.match) {
    case Match::Exact: return name == rule.name;
    case Match::Part: return ContainsNoCase(name, rule.name);
    case Match::Domain:
    case Match::DomainPart: {
        // Without a configuration (or with an empty name) no site matches.
        const std::string& domain = ctx.config ? ctx.config->domainSites[rule.domain] : kNone;
        if (domain.empty()) return false;
        return rule.match == Match::Domain ? name == domain : ContainsNoCase(name, domain);
    }
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

} // namespace

void ApplySiteSpecificRules(VariableContext& ctx) {
    const SitesR* site = ctx.Site();
    // Without a current site no rule runs.
    if (!site) return;
    for (const SiteRule& rule : kRules)
        if (Matches(rule, site->SiteName, ctx)) rule.apply(ctx, *site);
}

} // namespace quillon
