#include "engine/SiteRules.h"

#include "core/text/CodePage.h"

namespace quillon {

namespace {

void Set(VariableContext& ctx, int slot, std::string_view value) { *ctx.Slot(slot) = ToWide(value); }

std::string OrZero(const std::string& id) { return id.empty() ? std::string("0") : id; }

// The slot pair of a preference list of affiliate programmes: the first
// programme with an ID gives its name and the ID, else the fallback pair.
struct Programme {
    std::string_view name;
    const std::string* id;
};

void FirstProgramme(VariableContext& ctx, std::initializer_list<Programme> list,
                    std::string_view noName, std::string_view noId) {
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

std::string SystemWords(const std::string& os) {
    struct Word {
        std::string_view text;
        std::initializer_list<std::string_view> when;
    };
    const Word words[] = {
        {"XP /", {"XP"}},        {"ME /", {"WinME"}},    {"2000 /", {"2000"}},
        {"2003 /", {"2003"}},    {"NT /", {"WinNT 3.x", "WinNT 4.x"}},
        {"CE /", {"CE"}},        {"98 /", {"98"}},       {"95 /", {"95"}},
        {"3.x ", {"3.1"}},       {"Palm OS ", {"Palm OS"}}, {"Macintosh ", {"Mac"}},
        {"UNIX ", {"Unix"}},     {"OS2 ", {"OS/2"}},     {"DOS ", {"MS-DOS"}},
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
    if (!out.empty() && out.back() == '/') out.pop_back();
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

} // namespace

void ApplySiteSpecificRules(VariableContext& ctx) {
    const SitesR* site = ctx.Site();
    if (!site) return;
    const std::string& name = site->SiteName;
    const RunSnapshot& s = ctx.snapshot;
    static const std::string kNone;
    auto domain = [&ctx](EngineConfig::DomainSite d) -> const std::string& {
        return ctx.config ? ctx.config->domainSites[d] : kNone;
    };
    auto is = [&name](std::string_view exact) { return !exact.empty() && name == exact; };
    auto has = [&name](std::string_view part) { return ContainsNoCase(name, part); };
    const std::string& firstLetter = s.programName.empty() ? kNone : s.programName;

    if (is("DownloadThat") && ctx.config) Set(ctx, 6, ctx.config->termsText);

    if (is("GoGetFiles")) {
        for (int n = 1; n <= 14; ++n)
            if (n != 8) Set(ctx, n, "0");
        struct Main {
            std::string_view prefix;
            int slot;
        };
        constexpr Main mains[] = {
            {"Internet -", 1},   {"Utilities -", 2},     {"Games -", 3},
            {"Programming -", 4}, {"Communications -", 5}, {"Graphics -", 6},
            {"Information Managers -", 7}, {"Educational -", 9}, {"Production -", 10},
            {"Shell & Desktop -", 11}, {"Security -", 12},  {"Multimedia -", 13}};
        for (const auto& m : mains) {
            if (ContainsNoCase(site->Category, m.prefix)) {
                Set(ctx, m.slot, ctx.category);
                break;
            }
        }
    }

    if (is(domain(EngineConfig::SiteA))) Set(ctx, 10, OrZero(s.regNowId));

    if (is("Simply Software")) {
        Set(ctx, 10, SystemWords(s.systemsLong));
        ctx.subCategory = LowerCase(firstLetter.substr(0, 1));
    }

    if (is("Pass The Shareware")) ctx.subCategory = UpperCyr(firstLetter.substr(0, 1));

    if (is("Perfect Downloads"))
        FirstProgramme(ctx,
                       {{"regnow", &s.regNowId}, {"shareit", &s.shareItId},
                        {"sellshareware", &s.regSoftId}, {"esellerate", &s.eSellerateId}},
                       "Select Affilate Program", "");

    if (is(domain(EngineConfig::SiteB))) {
        Set(ctx, 6, OrZero(s.regNowId));
        if (!s.shareItId.empty())
            Set(ctx, 7, s.shareItId);
        else
            Set(ctx, 10, "0");
    }

    if (is(domain(EngineConfig::SiteC)))
        FirstProgramme(ctx,
                       {{"RegNow", &s.regNowId}, {"Shareit", &s.shareItId},
                        {"Regsoft", &s.regSoftId}, {"eSellerate", &s.eSellerateId}},
                       "None", "9999");

    if (is("WindowsPC")) {
        const std::string& url = s.primaryDownloadUrl;
        Set(ctx, 6, UpperCase(url.size() > 3 ? url.substr(url.size() - 3) : url));
    }

    if (is(domain(EngineConfig::SiteD)) && ctx.config && !ctx.config->numberPairs.empty() &&
        ctx.Slot(7)->empty() && ctx.Slot(8)->empty()) {
        const auto& pairs = ctx.config->numberPairs;
        std::uniform_int_distribution<size_t> pick(0, pairs.size() - 1);
        const auto& pair = pairs[pick(ctx.random)];
        Set(ctx, 7, pair.first);
        Set(ctx, 8, pair.second);
    }

    if (is("Sharewared")) {
        const bool any = !s.regNowId.empty() || !s.regSoftId.empty() || !s.shareItId.empty() ||
                         !s.eSellerateId.empty();
        Set(ctx, 6, any ? "Yes" : "No");
    }

    if (is(domain(EngineConfig::SiteE))) {
        Set(ctx, 6, OrZero(s.regNowId));
        Set(ctx, 7, OrZero(s.shareItId));
    }

    if (is(domain(EngineConfig::SiteF))) {
        for (int n = 1; n <= 3; ++n) Set(ctx, n, "");
        int next = 1;
        const std::pair<std::string_view, const std::string*> ids[] = {
            {"RegNow Product ID: ", &s.regNowId},
            {"RegSoft Product ID: ", &s.regSoftId},
            {"ShareIt Product ID: ", &s.shareItId}};
        for (const auto& [label, id] : ids) {
            if (id->empty()) continue;
            Set(ctx, next++, std::string(label) + *id);
        }
        if (ctx.config) Set(ctx, 10, next > 1 ? ctx.config->mailWithIds : ctx.config->mailWithoutIds);
    }

    if (has("Global Shareware")) {
        const std::string& type = ctx.programType;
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

    if (has("SoftPedia Games") && ctx.category == "Games") {
        const std::string& type = ctx.programType;
        if (ContainsNoCase(type, "freeware"))
            ctx.category = "Freeware Games";
        else if (ContainsNoCase(type, "shareware"))
            ctx.category = "Shareware Games";
        else if (ContainsNoCase(type, "demo"))
            ctx.category = "Games Demo";
    }

    if (has("MYZIP")) {
        const std::string& count = ctx.expireCount;
        Set(ctx, 1, (count.empty() || count == "0" || count == " ") ? std::string("Unlimited") : count);
    }

    if (has("webattack")) Set(ctx, 5, ContainsNoCase(ctx.releaseStatus, "major") ? "4" : "2");

    if (has("EASYCAB")) {
        const auto it = ctx.site.find(u"Desc250");
        std::u16string text = it == ctx.site.end() ? std::u16string() : it->second;
        if (text.size() > 150) {
            size_t n = 150;
            if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
            text.resize(n);
        }
        *ctx.Slot(3) = text;
    }

    if (has("SHAREWARE KING")) {
        const std::string& price = ctx.price;
        Set(ctx, 2, (price.empty() || price == "0") ? std::string("freeware") : "$" + price);
    }

    if (!domain(EngineConfig::SiteG).empty() && has(domain(EngineConfig::SiteG)))
        Set(ctx, 3, ctx.expireCount.empty() ? std::string("000") : ctx.expireCount);

    if (has("WinSite"))
        for (std::u16string_view price : {u"Price", u"RoundedPrice", u"FullPrice", u"PriceFull"})
            ctx.site.insert_or_assign(std::u16string(price), std::u16string());
}

} // namespace quillon
