#pragma once
// Whole-file reading and writing. Reading never fails (a missing or unreadable
// file is an empty text or list); writing replaces the file atomically and
// throws IoError on failure, leaving the former file intact.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far a saved file is carried before SaveFileString returns. Either way
// the file is replaced atomically: readers see the old or the new content,
// never a part of it.
enum class Durability {
    Disk, // flushed to the disk with the rename: survives a power loss
    System, // handed to the system only: survives the program being killed,
        // not a power loss (scratch files that can be made again)
};

std::string LoadFileAsString(const std::filesystem::path& path);
// Writes to a temporary file in the same folder, flushes it (per durability)
// and renames it over the target. When mode is non-zero the file gets exactly
// those permission bits (0600 for files that hold passwords); with mode 0 an
// existing file keeps its permission bits and a new one gets 0666 less the
// umask. Throws IoError naming the path and the system error.
void SaveFileString(const std::filesystem::path& path, std::string_view text, unsigned mode = 0,
                    Durability durability = Durability::Disk);
// SaveFileString, unless the file already holds exactly text (and, when mode
// is non-zero, has exactly those permission bits): then it is left as it is.
// Returns whether the file was written.
bool SaveFileStringIfChanged(const std::filesystem::path& path, std::string_view text, unsigned mode = 0,
                             Durability durability = Durability::Disk);
// What ends a line when a text is cut into lines. Either way a CR directly
// before the line end belongs to it, any other CR is dropped, an empty line
// counts, and a last line without a line end is kept when it is not empty.
enum class LineEnds {
    // Only CR LF; a lone LF stays in the line as a character. For texts
    // whose lines may carry an LF of their own (run and resume records,
    // site package members).
    CrLf,
    // CR LF or a lone LF. For the files a user may edit by hand (settings,
    // lists, the site index, product and account files), which an editor
    // may have saved with LF line ends.
    CrLfOrLf,
};
void SplitLines(std::string_view text, Lines& lines, LineEnds ends = LineEnds::CrLf);
Lines SplitLines(std::string_view text, LineEnds ends = LineEnds::CrLf);
// LoadFileAsString, then SplitLines with LF line ends accepted as well.
void LoadLines(const std::filesystem::path& path, Lines& lines, LineEnds ends = LineEnds::CrLfOrLf);
Lines LoadLines(const std::filesystem::path& path, LineEnds ends = LineEnds::CrLfOrLf);
// Lines joined with CR LF, none after the last.
std::string JoinLines(const Lines& lines);
void SaveLines(const std::filesystem::path& path, const Lines& lines, unsigned mode = 0);
// SaveLines through SaveFileStringIfChanged.
bool SaveLinesIfChanged(const std::filesystem::path& path, const Lines& lines, unsigned mode = 0);
// Makes path an empty file, in place: an existing file is truncated (keeping
// its permission bits), a missing one is created with 0666 less the umask.
// Not flushed to the disk; meant for scratch files about to be rewritten.
// Throws IoError naming the path and the system error.
void EmptyFile(const std::filesystem::path& path);
// Appends one line (with CR LF before it when the file is not empty) and
// flushes it to disk; used by run records.
void AppendLine(const std::filesystem::path& path, std::string_view line);

// Takes every permission of the group and of others away from an existing
// file (a password file written by hand with 0644 becomes 0600). A missing
// file, or one this user may not change, is left as it is.
void KeepPrivate(const std::filesystem::path& path);

long long FileSizeOf(const std::filesystem::path& path); // -1 when missing
// Modification time; the epoch when it cannot be read.
std::chrono::system_clock::time_point FileDateOf(const std::filesystem::path& path);
void ForceFolders(const std::filesystem::path& path); // throws IoError
bool LooksLikePad(const std::filesystem::path& path);
std::string StripBeforeZip(std::string_view data);

// Looks up relative (a '/'-separated relative name) under base without regard
// to letter case: every existing component is matched case-insensitively
// (an exact match is preferred); components that do not exist yet are kept
// as written. Both '/' and '\\' separate components; empty, "." and ".."
// components are dropped, so the result never leaves base. A non-ASCII
// component also matches an existing name in code page bytes that spells it
// (folders written before names on disk were UTF-8). The result is
// base / the resolved name.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, std::string_view relative);

// Removes the temporary files that SaveFileString left in folder (and its
// sub-folders when recursive) when its writer was killed: those whose writer
// process is gone, and those of the older unmarked form an hour old. Gives
// the number removed.
int RemoveStaleTempFiles(const std::filesystem::path& folder, bool recursive);

// The name on disk of a folder or file named after a code page text (a
// company or product name): RIS of the text, in UTF-8. ResolveNoCase still
// finds folders that older versions named in code page bytes.
std::string DiskName(std::string_view text);

// `states.dat` pairs: replacement of name, or name itself.
std::string StateLookup(const std::filesystem::path& dataFolder, std::string_view name);

} // namespace quillon
