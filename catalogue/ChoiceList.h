#pragma once
// A list of entries of which any number may be chosen: the supported
// operating systems and languages of a product. The entries come from the
// resource lists; the language list may grow while the program runs.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

class ChoiceList {
public:
    ChoiceList() = default;
    explicit ChoiceList(Lines entries);

    const Lines& Entries() const { return entries_; }
    size_t Size() const { return entries_.size(); }
    bool IsChosen(size_t index) const { return index < chosen_.size() && chosen_[index]; }
    void Choose(size_t index, bool chosen = true);
    void UnchooseAll();
    // Appends an entry (chosen or not) and gives its position.
    size_t Append(std::string entry, bool chosen);
    // Replaces the entries, keeping the choice of entries whose text stays.
    void SetEntries(Lines entries);
    // Texts of the chosen entries, in list order.
    Lines ChosenTexts() const;
    // Position of the first entry equal to text without regard to ASCII case.
    int FindNoCase(std::string_view text) const;

    bool operator==(const ChoiceList&) const = default;

private:
    Lines entries_;
    std::vector<bool> chosen_;
};

} // namespace quillon
