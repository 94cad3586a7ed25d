#pragma once
// Template variables: a name between two '|' characters in a site script,
// replaced by its value just before a request is composed. The stage
// functions fill a VariableContext; SubstituteVariables and VariableValue
// read it (and may change the Custom slots, the affiliate values and the
// failure flag).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountRecords.h"
#include "catalogue/ProductRecord.h"
#include "core/text/TextHelpers.h"
#include "engine/VariableContext.h"

namespace quillon {

class AccountStore;

// What a run knows besides the product when it starts.
struct RunInputs {
    std::chrono::year_month_day today{}; // the run's date
    AccountDefaults accounts; // the product's common login,
        // e-mail login and password
    std::string userName; // database server account name
    Lines localIPs; // the machine's local addresses
    std::filesystem::path dataFolder; // for states.dat
    int keywordLimit = 12; // FirstItems limit (11 items)
};

// --- Stages -------------------------------------------------------------------
// Product and run stages: builds the run snapshot (GetValues, with the
// order hosts of ctx.config) and every derived value, empties the Custom
// slots, the affiliate values, the CAPTCHA answer and the failure flag.
// GetValues also applies the USA rule to the record's country and state.
void StartRun(VariableContext& ctx, ProductRecord& record, const RunInputs& inputs);

// Site stage at the start of a site: Custom slots 1 to 10 emptied, the
// failure flag cleared, the site account (accounts may be null: every site
// then gets the common login and password), the category values, then
// PreparePage.
void StartSite(VariableContext& ctx, const SiteTable& sites, int siteIndex, const AccountStore* accounts);
// Per page: category and subcategory from the .cat and .ca0 lists, the
// description language (.lan), descriptions and keyword forms, then the
// site-specific rules.
void PreparePage(VariableContext& ctx);
// The site-specific rules alone (the run applies them again after a
// listing check).
void ApplySiteRules(VariableContext& ctx);
// The account values of a site: |SiteLogin|, |SiteEMailLogin|,
// |SitePassword| and their cut forms.
void SetSiteAccount(VariableContext& ctx, const SiteAccount& account);

// --- Substitution ---------------------------------------------------------------
// Replaces every |Name| token of text by VariableValue; "||" stays; a bar
// never closed leaves the rest of the text as it is.
std::u16string SubstituteVariables(std::u16string_view text, VariableContext& ctx);
// The same on a code page text (widened first).
std::u16string SubstituteBytes(std::string_view text, VariableContext& ctx);
// The value of one token, bars included ("|ProgramName|"). A token naming
// no variable gives itself. A failing variable gives the empty text and
// sets ctx.failed.
std::u16string VariableValue(std::u16string_view token, VariableContext& ctx);

// --- Field lists and request helpers ----------------------------------------------
// |OSSupportSelectM|: every field whose value is exactly that token (any
// case) is replaced in place by one field of the same name per matching
// (label, token) pair of the .os map, valued with the label's value. The
// lists must have equal length.
void ExpandOSSupportSelectM(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                            VariableContext& ctx);
void ExpandOSSupportSelectM(Lines& names, Lines& values, VariableContext& ctx);
// The referrer for a request of page `page` from the .ref map (the last
// pair labelled with that number, substituted); nullopt for none.
std::optional<std::u16string> ReferrerFor(int page, VariableContext& ctx);
// The .zam map on Custom slots 1 to 10 (after a successful listing check).
// Gives false when the site has no .zam map (the slots stay as they are).
bool ApplyZam(VariableContext& ctx);

// --- CAPTCHA runs ---------------------------------------------------------------
// Slots 1 to 6 from and to the site record's SavedValues (code page texts).
void LoadSavedValues(VariableContext& ctx, const SitesR& site);
void StoreSavedValues(const VariableContext& ctx, SitesR& site);

} // namespace quillon
