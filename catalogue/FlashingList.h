#pragma once
// The editor's flagged fields: the ordered list of fields that failed their
// check (no duplicates, in the order they were flagged), the error hint of
// every field, the typing flag, and the tab-page icon states of the blinking.
// Fields and pages are named by keys the editor chooses.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class FlashingList {
public:
    enum class PageIcon {
        None,
        Plain,
        Blink
    };

    const std::vector<std::string>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    bool CheckIfExists(std::string_view field) const;
    void AddFlashingField(std::string_view field);
    // Removes the field (later entries move up), empties its hint, and
    // clears the icon of every page in `pagesOfField`.
    void DeleteFlashingField(std::string_view field, const std::vector<std::string>& pagesOfField = {});
    // Removes every entry and hint and clears every page icon.
    void Clear();
    // Removes the entries for which drop is true (and their hints).
    void RemoveIf(const std::function<bool(const std::string& field)>& drop);

    // The outcome of an examination: an empty error passes (the field is
    // removed as by DeleteFlashingField); otherwise the hint becomes the
    // error and the field is appended unless it is there or the typing flag
    // is set.
    void ApplyResult(std::string_view field, const std::string& error,
                     const std::vector<std::string>& pagesOfField = {});

    // The error hint of a field; empty when it is not flagged.
    std::string Hint(std::string_view field) const;
    bool HasHint(std::string_view field) const { return !Hint(field).empty(); }

    bool typing = false;

    // One blink tick. pagesOfFlagged: every page that holds a flagged
    // field, each once. Each of them turns from the blink icon to the plain
    // icon or from the plain/no icon to the blink icon. Gives true when at
    // least one page received the blink icon (flagged fields are highlighted
    // then).
    bool Tick(const std::vector<std::string>& pagesOfFlagged);
    PageIcon Icon(std::string_view page) const;

private:
    std::vector<std::string> entries_;
    std::map<std::string, std::string, std::less<>> hints_;
    std::map<std::string, PageIcon, std::less<>> icons_;
};

} // namespace quillon
