/*
 * Implements the accessors of VariableContext. Site checks siteIndex against the table, and Member
 * reads the current site's member file through that table. Fail keeps the first failing token as
 * code page text, and Slot maps the 1-based Custom numbers onto the array.
 */
#include "engine/VariableContext.h"

#include "core/text/CodePage.h"
#include "sites/PackageMembers.h"

namespace quillon {

const SitesR* VariableContext::Site() const {
    if (!sites || siteIndex < 0 || siteIndex >= sites->Count()) return nullptr;
    return &(*sites)[siteIndex];
}

Lines VariableContext::Member(std::string_view ext) const {
    const SitesR* s = Site();
    if (!s) return {};
    return sites->ReadMember(MemberFileName(s->SiteName, ext));
}

void VariableContext::Fail(std::u16string_view token) {
    if (!failed) failure = FromWide(token);
    failed = true;
}

void VariableContext::ClearFailure() {
    failed = false;
    failure.clear();
}

std::u16string* VariableContext::Slot(int n) {
    if (n < 1 || n > kCustomSlots) return nullptr;
    return &custom[static_cast<size_t>(n - 1)];
}

} // namespace quillon
