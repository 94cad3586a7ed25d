/*
 * Reads a folder's entries once into an exact-name set and a map keyed by ASCII-lower-cased names,
 * then answers lookups from these. Find tries the exact name, then the folded one. Resolve falls
 * back to ResolveNoCase whenever Find cannot decide.
 */
#include "core/text/FolderListing.h"

#include <dirent.h>

#include "core/text/FileIO.h"

namespace quillon {

namespace {

std::string FoldAscii(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool IsAscii(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

FolderListing::FolderListing(const std::filesystem::path& folder) : folder_(folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        names_.emplace(entry);
        // When entries fold alike, e.g. "Readme" and "README", the map keeps the smaller by byte
        // order, "README", as ResolveNoCase's scan does.
        auto [it, fresh] = folded_.try_emplace(FoldAscii(entry), entry);
        if (!fresh && entry < it->second) it->second = std::string(entry);
    }
    ::closedir(dir);
    read_ = true;
}

std::optional<std::string> FolderListing::Find(std::string_view name) const {
    if (!read_ || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos)
        return std::nullopt;
    if (names_.contains(std::string(name))) return std::string(name);
    if (auto it = folded_.find(FoldAscii(name)); it != folded_.end()) return it->second;
    // A non-ASCII name may still match a name in code page bytes.
    if (!IsAscii(name)) return std::nullopt;
    // An ASCII name with no match can have no code page spelling, so "" tells Resolve to keep it
    // as written.
    return std::string();
}

std::filesystem::path FolderListing::Resolve(std::string_view name) const {
    std::optional<std::string> found = Find(name);
    if (!found) return ResolveNoCase(folder_, name);
    return folder_ / (found->empty() ? std::string(name) : *found);
}

} // namespace quillon
