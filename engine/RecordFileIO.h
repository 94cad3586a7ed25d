#pragma once
// Writing the files of a run: record lines appended one at a time and whole
// files replaced by rename. How far each write is carried is chosen by the
// caller: to the disk (fsync: the data survives a power loss) or to the
// operating system only (the data survives the program being killed, which
// is enough for tests and for runs that trade durability for speed).
#include <filesystem>
#include <string_view>

namespace quillon {

enum class RecordSync {
    Disk, // every write is flushed to the disk before the call returns
    System, // every write is handed to the operating system before the call returns
};

// Appends text to path in one write call (creating the file when missing).
// Throws IoError when the file cannot be opened or written.
void AppendRecordText(const std::filesystem::path& path, std::string_view text, RecordSync sync);
// The same on a file already open for appending (fd); path names it in the
// error text.
void AppendRecordText(int fd, const std::filesystem::path& path, std::string_view text, RecordSync sync);

// Flushes the data of an existing file to the disk (lines appended earlier
// with RecordSync::System). Throws IoError when it cannot be opened or
// flushed.
void SyncRecordFile(const std::filesystem::path& path);

// Replaces path by a new file holding text: a temporary file in the same
// folder, renamed over the target. With RecordSync::Disk the temporary file
// and the folder are flushed. Throws IoError; the former file then stays.
void ReplaceRecordFile(const std::filesystem::path& path, std::string_view text, RecordSync sync);

// Writes text over the file at path in place (created when missing) and cuts
// it to text's length: no new file, no rename, and the blocks of an earlier
// file of about the same size are reused rather than freed, which keeps the
// write cheap where freeing blocks is not (file systems mounted with
// discard). The file's former contents are not kept: a program killed during
// the write leaves a mixture. For scratch files only (page files), or files
// a sound copy elsewhere repairs (the resume files beside their snapshot). A
// symbolic link in the file's place is replaced, never followed. Throws
// IoError.
void OverwriteRecordFile(const std::filesystem::path& path, std::string_view text);

// Flushes a folder's entries (new and renamed names) to the disk.
void SyncFolder(const std::filesystem::path& folder);

} // namespace quillon
