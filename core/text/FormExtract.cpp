/*
 * Picks INPUT names and values out of HTML by scanning for '<' and '>', without a parser.
 * ExtractForm walks the page tag by tag and opens a form at a tag containing FORM and ACTION. On
 * the form's closing tag it hands the form's text to ExtractValues, which calls
 * ExtractValueFromTag for NAME= and VALUE= on each qualifying tag, keeping the two lists parallel.
 */
#include "core/text/FormExtract.h"

#include "core/text/TextHelpers.h"

#include <algorithm>

namespace quillon {

namespace {

// Attribute values end at a blank; a line break or tab between attributes
// ends them too, since pages often split long tags over several lines.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string ExtractValueFromTag(std::string_view tagText, std::string_view key) {
    if (key.empty()) return {};
    const std::string upper = UpperCase(tagText);
    const std::string upperKey = UpperCase(key);
    std::string collected;
    // The key is found in an upper-case copy, but characters are copied from tagText, so the value
    // keeps its case; e.g. `name="User"` with key "NAME=" gives "User".
    size_t pos = upper.find(upperKey);
    if (pos == std::string::npos) return {};
    // Each match runs to the next blank, and all matches are concatenated before quotes are
    // removed. The search resumes at pos + 1 at the least, so a key starting with a blank cannot
    // loop forever.
    while (pos != std::string::npos) {
        size_t end = pos;
        while (end < tagText.size() && !IsSpace(tagText[end])) ++end;
        collected.append(tagText.substr(pos, end - pos));
        // The stretch just taken is not searched again.
        pos = upper.find(upperKey, std::max(end, pos + 1));
    }
    std::string unquoted;
    unquoted.reserve(collected.size());
    for (char c : collected)
        if (c != '"' && c != '\'') unquoted += c;
    return unquoted.size() > key.size() ? unquoted.substr(key.size()) : std::string();
}

void ExtractValues(std::string_view formText, std::vector<std::string>& names,
                   std::vector<std::string>& values) {
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < formText.size(); ++i) {
        if (formText[i] == '<') {
            // A later '<' before the '>' restarts the tag, so only the last '<' counts.
            start = i + 1;
        } else if (formText[i] == '>' && start != std::string_view::npos) {
            std::string_view tag = formText.substr(start, i - start);
            start = std::string_view::npos;
            bool input = ContainsNoCase(tag, "INPUT");
            // Inputs with SRC= are skipped unless they are hidden; each kept tag adds one entry to
            // each list, "" where the attribute is missing.
            if (input && (!ContainsNoCase(tag, "SRC=") || ContainsNoCase(tag, "HIDDEN"))) {
                names.push_back(ExtractValueFromTag(tag, "NAME="));
                values.push_back(ExtractValueFromTag(tag, "VALUE="));
            }
        }
    }
}

FormInfo ExtractForm(std::string_view page, std::vector<std::string>& names, std::vector<std::string>& values,
                     int formNumber) {
    names.clear();
    values.clear();
    FormInfo info;
    int counter = 0;
    bool inForm = false;
    size_t formStart = 0; // first character of the form's text
    size_t tagStart = std::string_view::npos; // position of the current tag's '<'
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '<') {
            tagStart = i;
            continue;
        }
        if (page[i] != '>' || tagStart == std::string_view::npos) continue;
        std::string_view tag = page.substr(tagStart + 1, i - tagStart - 1);
        size_t lt = tagStart;
        tagStart = std::string_view::npos;
        if (!inForm) {
            if (ContainsNoCase(tag, "FORM") && ContainsNoCase(tag, "ACTION")) {
                ++counter;
                info.action = ExtractValueFromTag(tag, "ACTION=");
                info.method = ExtractValueFromTag(tag, "METHOD=");
                inForm = true;
                formStart = i + 1;
            }
            continue;
        }
        std::string_view trimmed = tag;
        while (!trimmed.empty() && IsSpace(trimmed.front())) trimmed.remove_prefix(1);
        while (!trimmed.empty() && IsSpace(trimmed.back())) trimmed.remove_suffix(1);
        // Only the closing tag ends a form; a FORM tag inside an open form is ignored. Inputs of
        // every closed form are appended, so with formNumber 2 the lists hold forms 1 and 2 and
        // info is form 2's. A formNumber never reached collects all forms and returns the last
        // one's info.
        if (SameTextNoCase(trimmed, "/FORM")) {
            ExtractValues(page.substr(formStart, lt - formStart), names, values);
            inForm = false;
            if (counter == formNumber) return info;
        }
    }
    // A form left open runs to the end of the page, as browsers read it.
    if (inForm) ExtractValues(page.substr(formStart), names, values);
    return info;
}

} // namespace quillon
