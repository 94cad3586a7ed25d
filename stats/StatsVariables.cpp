/*
 * Resolves |Name| tokens for the stats run. IsRow checks a name against a fixed set of row names,
 * or the Limiting( prefix. Value strips the bars, returns any token that is not a row unchanged,
 * maps a few rows in its own way and hands the rest to VariableValue with the same context.
 * Install points ctx.valueOf at Value, so substitutions through that context resolve through this
 * table.
 */
#include "stats/StatsVariables.h"

#include <unordered_set>

#include "engine/TemplateVariables.h"

namespace quillon {

namespace {

// Built once on the first call and reused after that; lookups are case-sensitive on the exact
// name.
const std::unordered_set<std::u16string>& Rows() {
    static const std::unordered_set<std::u16string> rows = {
        u"#Days",
        u"#Uses",
        u"ASPMemberWinSite",
        u"ASPMemberYN",
        u"ASPMemberYesNo",
        u"ASPNumber",
        u"Add-Update",
        u"Add-Update-ABCdatos",
        u"Add-Update-GrassHeap",
        u"Add-Update-Rad",
        u"Add-Update-Slaughter",
        u"Add-Update-StuffAll",
        u"Address1",
        u"Address2",
        u"Category",
        u"City",
        u"Company",
        u"CompanyWebSite",
        u"ContactFax",
        u"ContactFirstName",
        u"ContactLastName",
        u"ContactPhone",
        u"Country",
        u"Custom1",
        u"Custom2",
        u"Custom3",
        u"Custom4",
        u"Custom5",
        u"Custom6",
        u"Custom7",
        u"Custom8",
        u"Custom9",
        u"Custom10",
        u"Custom11",
        u"Custom12",
        u"Custom13",
        u"Custom14",
        u"CutPADURL",
        u"Desc45",
        u"Desc80",
        u"Desc250",
        u"Desc450",
        u"Desc2000",
        u"Download1",
        u"Download2",
        u"Download3",
        u"Download4",
        u"EULA",
        u"ExpireBasedOn",
        u"ExpireCount",
        u"ExpireDD",
        u"ExpireMM",
        u"ExpireMonthWinSite",
        u"ExpireOtherInfo",
        u"ExpireY",
        u"ExpiresAfterAndBasedOn",
        u"ExtraLanguagesWinSite",
        u"FunctionLimitWinSite",
        u"GeneralEmail",
        u"GeneralFileName",
        u"GeneralPhone",
        u"IconURL",
        u"InfoURL",
        u"InstallSupport",
        u"IsBeta",
        u"IsNew",
        u"IsUpdate",
        u"KeyWords",
        u"KeyWordsSpace",
        u"LanguageProgramLanguages",
        u"LocalIP",
        u"OSSupport",
        u"OrderURL",
        u"PADPath",
        u"PADURL",
        u"Permissions",
        u"PostalZip",
        u"PriceCents",
        u"PriceDollars",
        u"ProgramChangeInfo",
        u"ProgramLanguages",
        u"ProgramLimitations",
        u"ProgramName",
        u"ProgramName10",
        u"ProgramName20",
        u"ProgramName30",
        u"ProgramNameDefis",
        u"ProgramNameDefisSmall",
        u"ProgramNameExact",
        u"ProgramNameFirstLetter",
        u"ProgramNameSpecial",
        u"ProgramType",
        u"ProgramVersion",
        u"Province",
        u"RMonth",
        u"RYear",
        u"ReceivedAwards",
        u"RegKey",
        u"RegKeyWinPicks",
        u"RegNowID",
        u"RegNowOrRegSoftID",
        u"RegSoftID",
        u"ReleaseD",
        u"ReleaseDD",
        u"ReleaseM",
        u"ReleaseMM",
        u"ReleaseStatus",
        u"ReleaseYY",
        u"RequestEmail",
        u"RequestLogin",
        u"ShotURL",
        u"SiteEMailLogin",
        u"SiteLogin",
        u"SitePassword",
        u"SizeB",
        u"SizeK",
        u"SizeM",
        u"SoftwareType",
        u"SubCategory",
        u"SysReq",
        u"TPAMemberWinSite",
        u"TPAMemberYesNo",
        u"TimeLimitWinSite",
        u"TodayD",
        u"TodayDD",
        u"TodayM",
        u"TodayMM",
        u"TodayY",
        u"TodayYY",
        u"TodayYear",
        u"TopDownloadsCat",
        u"UpdateBool",
        u"UploadIcon",
        u"UploadShot",
        u"WebAtPrice",
        u"eSellerateID",
    };
    return rows;
}

// Only this opening part is matched; the count and the inner name are not checked here.
constexpr std::u16string_view kLimiting = u"Limiting(";

} // namespace

bool StatsVariables::IsRow(std::u16string_view name) {
    // Any name starting with the prefix counts as a row, whatever follows it.
    if (name.substr(0, kLimiting.size()) == kLimiting) return true;
    // The set is keyed by std::u16string, so the view is copied into one for the lookup.
    return Rows().count(std::u16string(name)) != 0;
}

std::u16string StatsVariables::Value(std::u16string_view token, VariableContext& ctx) {
    // A token needs at least three characters with a bar at each end; plain text, |x and || come
    // back unchanged.
    if (token.size() < 3 || token.front() != u'|' || token.back() != u'|') return std::u16string(token);
    // Drops the two bars: |City| gives City.
    const std::u16string_view name = token.substr(1, token.size() - 2);
    if (!IsRow(name)) return std::u16string(token);
    // |Limiting(N)Name|: the first N characters of Name's value in the
    // submission's table.
    if (name.substr(0, kLimiting.size()) == kLimiting) return VariableValue(token, ctx);
    // The rows with this prefix are Custom1 to Custom14, so the rest of the name is digits. The
    // value comes from the run's own slot, and is empty when Slot returns null.
    if (name.substr(0, 6) == u"Custom") {
        int n = 0;
        // Folds the decimal digits from left to right: Custom12 gives 1*10+2 = 12.
        for (char16_t c : name.substr(6)) n = n * 10 + (c - u'0');
        const std::u16string* slot = ctx.Slot(n);
        return slot ? *slot : std::u16string();
    }
    // Asks again with a different token, so the usual rule for ProgramLanguages applies.
    if (name == u"LanguageProgramLanguages") return VariableValue(u"|ProgramLanguages|", ctx);
    // Only the exact name Add-Update is emptied; its suffixed rows fall through to VariableValue.
    if (name == u"Add-Update" || name == u"UploadIcon" || name == u"UploadShot") return {};
    if (name == u"SiteEMailLogin") return VariableValue(u"|SiteLogin|", ctx);
    return VariableValue(token, ctx);
}

// Value is static, so its address fits valueOf without an object.
void StatsVariables::Install(VariableContext& ctx) { ctx.valueOf = &StatsVariables::Value; }

} // namespace quillon
