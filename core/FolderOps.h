#pragma once
// Removing temporary and obsolete folders. None of these follows a symbolic
// link: a link is removed as an entry, its target is never touched. None
// throws; each returns true when everything it set out to remove is gone.
#include <filesystem>

namespace quillon {

// Deletes every entry directly in the instance temporary folder that is not
// a folder; the folder itself stays.
bool ClearTemp(const std::filesystem::path& tempFolder);

// Deletes every file in folder and in all its sub-folders, then removes
// folder itself when it is empty; sub-folders are not removed (so a folder
// with sub-folders stays, emptied of files). A folder that is itself a
// symbolic link is removed as a link.
bool DeleteFolder(const std::filesystem::path& folder);

// For every folder directly in dataFolder whose name begins with "Temp" (any
// letter case): deletes its files and those of its sub-folders, then removes
// it when empty. Links named Temp* are left alone. A folder that another
// running instance holds (FolderLock) is spared; ownTemp, when given, is the
// calling instance's own folder and is always cleaned. Failures to remove a
// folder are ignored.
void FindUnnecessaryFiles(const std::filesystem::path& dataFolder, const std::filesystem::path& ownTemp = {});

// True when a FolderLock holds folder (flock on the folder itself).
// (An open descriptor of this process counts as another holder too.)
bool FolderInUse(const std::filesystem::path& folder);

} // namespace quillon
