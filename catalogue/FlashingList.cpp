/*
 * Tracks flagged fields in three stores: the ordered entry list, a hint per field and an icon
 * state per page. ApplyResult feeds in the outcome of each check, adding or removing the field,
 * and Tick flips the icons of the pages the caller names once per blink.
 */
#include "catalogue/FlashingList.h"

#include <algorithm>

namespace quillon {

bool FlashingList::CheckIfExists(std::string_view field) const {
    return std::find(entries_.begin(), entries_.end(), field) != entries_.end();
}

void FlashingList::AddFlashingField(std::string_view field) {
    if (!CheckIfExists(field)) entries_.emplace_back(field);
}

void FlashingList::DeleteFlashingField(std::string_view field, const std::vector<std::string>& pagesOfField) {
    auto it = std::find(entries_.begin(), entries_.end(), field);
    if (it != entries_.end()) entries_.erase(it);
    if (auto h = hints_.find(field); h != hints_.end()) hints_.erase(h);
    // Icons are set to None rather than erased, and Icon reads None for an absent page too.
    for (const auto& page : pagesOfField) icons_[page] = PageIcon::None;
}

void FlashingList::Clear() {
    entries_.clear();
    hints_.clear();
    icons_.clear();
    // The typing flag is reset here as well.
    typing = false;
}

void FlashingList::RemoveIf(const std::function<bool(const std::string& field)>& drop) {
    std::erase_if(entries_, drop);
    // Page icons are left as they are; only entries and hints go.
    std::erase_if(hints_, [&](const auto& kv) { return drop(kv.first); });
}

void FlashingList::ApplyResult(std::string_view field, const std::string& error,
                               const std::vector<std::string>& pagesOfField) {
    if (error.empty()) {
        DeleteFlashingField(field, pagesOfField);
        return;
    }
    hints_.insert_or_assign(std::string(field), error);
    // While typing, a failing field gets its new hint but is not added; a field already listed
    // stays.
    if (!typing) AddFlashingField(field);
}

std::string FlashingList::Hint(std::string_view field) const {
    auto it = hints_.find(field);
    return it == hints_.end() ? std::string() : it->second;
}

bool FlashingList::Tick(const std::vector<std::string>& pagesOfFlagged) {
    bool blinked = false;
    for (const auto& page : pagesOfFlagged) {
        // operator[] inserts a missing page as None, the enum's first value, so it turns to Blink
        // and counts as blinked.
        PageIcon& icon = icons_[page];
        if (icon == PageIcon::Blink) {
            icon = PageIcon::Plain;
        } else {
            icon = PageIcon::Blink;
            blinked = true;
        }
    }
    return blinked;
}

FlashingList::PageIcon FlashingList::Icon(std::string_view page) const {
    auto it = icons_.find(page);
    return it == icons_.end() ? PageIcon::None : it->second;
}

} // namespace quillon
