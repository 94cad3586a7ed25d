#pragma once
// The variable table of the stats run: a subset of the submission's
// template variables, resolved by the same rules, with a few rows of its
// own (the run's own Custom slots, |LanguageProgramLanguages| as
// |ProgramLanguages|, |SiteEMailLogin| as |SiteLogin|, and |Add-Update|,
// |UploadIcon| and |UploadShot| always empty). A token that names no row
// stays in the text unchanged.
#include <string>
#include <string_view>

#include "engine/VariableContext.h"

namespace quillon {

class StatsVariables {
public:
    // Whether name (without the bars) is a row of the stats table; the
    // Limiting form counts for any name.
    static bool IsRow(std::u16string_view name);
    // The value of one token, bars included.
    static std::u16string Value(std::u16string_view token, VariableContext& ctx);
    // Makes every substitution through ctx use the stats table.
    static void Install(VariableContext& ctx);
};

} // namespace quillon
