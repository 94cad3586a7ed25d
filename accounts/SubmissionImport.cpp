/*
 * Reads the account data another submitter leaves in a submission file. FindSubmissionAccountBlock
 * walks the lines backwards, counting separator lines, and ReadSubmissionAccounts turns the block
 * it returns into a default login, a default password and site triples. SubmissionFileBeside finds
 * that file next to a PAD file.
 */
#include "accounts/SubmissionImport.h"

#include "core/text/FileIO.h"

namespace quillon {

bool IsSubmissionSeparator(std::string_view line) { return line.substr(0, 5) == "====="; }

std::optional<Lines> FindSubmissionAccountBlock(const Lines& lines) {
    int separators = 0;
    std::ptrdiff_t end = -1;
    // Example: a, =====, @, x, y, =====, z, ===== sets end to 5 at the second separator from the
    // end, then meets "@" at index 2 and returns x, y.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(lines.size()) - 1; i >= 0; --i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        if (IsSubmissionSeparator(line)) {
            ++separators;
            if (separators == 2) end = i;
            if (separators == 3) break;
            continue;
        }
        if (end >= 0 && line == "@") return Lines(lines.begin() + i + 1, lines.begin() + end);
    }
    return std::nullopt;
}

bool IsUsableImportedValue(std::string_view value) {
    return !value.empty() && value != " " && value != "None";
}

std::optional<SubmissionAccounts> ReadSubmissionAccounts(const Lines& lines) {
    auto block = FindSubmissionAccountBlock(lines);
    if (!block) return std::nullopt;
    SubmissionAccounts out;
    if (block->size() >= 3) out.defaultLogin = (*block)[2];
    if (block->size() >= 4) out.defaultPassword = (*block)[3];
    for (size_t i = 4; i + 3 <= block->size(); i += 3)
        out.sites.push_back({(*block)[i], (*block)[i + 1], (*block)[i + 2]});
    return out;
}

std::filesystem::path SubmissionFileBeside(const std::filesystem::path& padFile) {
    auto path = ResolveNoCase(padFile.parent_path(), kSubmissionFileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    return path;
}

} // namespace quillon
