/*
 * Splits an index file's lines into per-site entries, mends a last entry cut short, joins entries
 * back into lines, and compares a local entry list with a server one. Parse takes each entry's
 * name and revision through Revision, and Compare looks names up with Find, which returns the
 * first match, so a name listed twice counts once on either side.
 */
#include "sites/UpdateIndex.h"

#include <charconv>

namespace quillon {

namespace {

// The text without blanks and tabs around it (a line of blanks gives "").
std::string Trimmed(std::string_view text) {
    // Only blanks and tabs are trimmed, so a line holding just a CR is not empty here.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool IsEndLine(std::string_view line) { return SameTextNoCase(Trimmed(line), "</SITE>"); }

// The last entry of a file loses its empty lines and is closed.
void Mend(UpdateEntry& entry) {
    Lines kept;
    kept.reserve(entry.lines.size() + 1);
    for (auto& line : entry.lines)
        if (!Trimmed(line).empty()) kept.push_back(std::move(line));
    // Example: the lines "<SITE>", "<SITENAME>A</SITENAME>" and "" keep their first two and gain a
    // closing "</SITE>".
    if (kept.empty() || !IsEndLine(kept.back())) kept.emplace_back("</SITE>");
    entry.lines = std::move(kept);
}

} // namespace

double UpdateIndex::Revision(std::string_view text) {
    std::string number = Trimmed(text);
    for (char& c : number)
        if (c == ',') c = '.';
    if (number.empty()) return 0;
    double value = 0;
    const char* end = number.data() + number.size();
    // from_chars in fixed format takes no exponent and no leading '+', so "1e2" leaves characters
    // unread and "+2" fails; both give 0.
    auto [at, ec] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
    // value != value is true only for NaN, which also gives 0.
    if (ec != std::errc() || at != end || value != value) return 0;
    return value;
}

std::vector<UpdateEntry> UpdateIndex::Parse(const Lines& lines) {
    std::vector<UpdateEntry> entries;
    for (const auto& line : lines) {
        // "</SITE>" holds "SITE>" but not "<SITE>", so closing lines stay in their entry.
        if (ContainsNoCase(line, "<SITE>")) entries.emplace_back();
        if (entries.empty()) continue;
        UpdateEntry& entry = entries.back();
        entry.lines.push_back(line);
        // A line holding both tags sets only the name, and a later <SITENAME> line in the same
        // entry replaces the earlier name.
        if (ContainsNoCase(line, "<SITENAME>"))
            entry.name = TagContent(line);
        else if (ContainsNoCase(line, "<UPDATE>"))
            entry.revision = Revision(TagContent(line));
    }
    if (!entries.empty()) Mend(entries.back());
    return entries;
}

Lines UpdateIndex::Join(const std::vector<UpdateEntry>& entries) {
    Lines out;
    for (const auto& entry : entries) out.insert(out.end(), entry.lines.begin(), entry.lines.end());
    return out;
}

UpdateEntry* UpdateIndex::Find(std::vector<UpdateEntry>& entries, std::string_view name) {
    for (auto& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

const UpdateEntry* UpdateIndex::Find(const std::vector<UpdateEntry>& entries, std::string_view name) {
    for (const auto& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

UpdateDiff UpdateIndex::Compare(const std::vector<UpdateEntry>& local,
                                const std::vector<UpdateEntry>& server) {
    UpdateDiff diff;
    for (const auto& entry : server) {
        // A name listed twice counts once.
        if (Find(server, entry.name) != &entry) continue;
        const UpdateEntry* mine = Find(local, entry.name);
        if (!mine)
            diff.added.push_back(entry.name);
        else if (entry.revision > mine->revision)
            diff.updated.push_back(entry.name);
    }
    for (const auto& entry : local)
        if (Find(local, entry.name) == &entry && !Find(server, entry.name))
            diff.outdated.push_back(entry.name);
    return diff;
}

} // namespace quillon
