/*
 * Holds text entries beside a parallel vector of chosen flags, one flag per entry; every method
 * keeps the two the same length, and SetEntries carries choices over to a new list by exact text.
 */
#include "catalogue/ChoiceList.h"

namespace quillon {

// entries_ is declared before chosen_, so it is filled first and chosen_ gets one false flag per
// entry.
ChoiceList::ChoiceList(Lines entries) : entries_(std::move(entries)), chosen_(entries_.size()) {}

void ChoiceList::Choose(size_t index, bool chosen) {
    // An index past the end is ignored.
    if (index < chosen_.size()) chosen_[index] = chosen;
}

void ChoiceList::UnchooseAll() { chosen_.assign(entries_.size(), false); }

size_t ChoiceList::Append(std::string entry, bool chosen) {
    entries_.push_back(std::move(entry));
    chosen_.push_back(chosen);
    return entries_.size() - 1;
}

void ChoiceList::SetEntries(Lines entries) {
    Lines keep = ChosenTexts();
    entries_ = std::move(entries);
    chosen_.assign(entries_.size(), false);
    // Matching is exact and case-sensitive; a kept text that appears twice in the new list chooses
    // both.
    for (size_t i = 0; i < entries_.size(); ++i)
        for (const auto& k : keep)
            if (entries_[i] == k) chosen_[i] = true;
}

Lines ChoiceList::ChosenTexts() const {
    Lines out;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (chosen_[i]) out.push_back(entries_[i]);
    return out;
}

int ChoiceList::FindNoCase(std::string_view text) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (SameTextNoCase(entries_[i], text)) return static_cast<int>(i);
    return -1;
}

} // namespace quillon
