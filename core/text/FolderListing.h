#pragma once
// The names in one folder, read once, to look many names up in it without
// regard to letter case as ResolveNoCase does, but without touching the
// file system for each: an exact name wins, else the smallest name that
// differs only in ASCII letter case. What the listing cannot settle (a name
// with a folder part, a non-ASCII name without such a match, which
// ResolveNoCase may still find in code page bytes) is left to ResolveNoCase.
//
// A listing shows the folder as it was when read; files made or removed
// later are not in it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillon {

class FolderListing {
public:
    // An empty listing: every lookup is left to ResolveNoCase.
    FolderListing() = default;
    // Reads the names in folder; when it cannot be read the listing stays
    // empty (Read() is false).
    explicit FolderListing(const std::filesystem::path& folder);

    bool Read() const { return read_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // folder / the name that name stands for, as ResolveNoCase(folder, name)
    // gives it when the folder has not changed since it was read.
    std::filesystem::path Resolve(std::string_view name) const;

private:
    // The listed name name resolves to; "" for none; nullopt when the
    // listing cannot tell.
    std::optional<std::string> Find(std::string_view name) const;

    std::filesystem::path folder_;
    bool read_ = false;
    std::unordered_set<std::string> names_;
    // ASCII-lower-case name -> the smallest listed name of that spelling.
    std::unordered_map<std::string, std::string> folded_;
};

} // namespace quillon
