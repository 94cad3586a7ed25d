#pragma once
// The rules some download sites need besides their scripts: values put
// into the Custom slots (and a few other variables) before every page
// request of the site. Most sites are known by their exact name, some by a
// part of it, and seven by a domain-style name taken from EngineConfig.
#include "engine/VariableContext.h"

namespace quillon {

// Applies every rule whose site matches the context's current site. Reads
// the product values, the category and the site-stage descriptions of the
// context; writes the Custom slots, the category and subcategory and the
// site-stage overrides.
void ApplySiteSpecificRules(VariableContext& ctx);

} // namespace quillon
