#pragma once
// The account block of a submission data file (`submission.tmp`), the file
// another submitter leaves beside the PAD files it exported.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

struct SubmissionAccounts {
    struct Site {
        std::string name;
        std::string login;
        std::string password;
        bool operator==(const Site&) const = default;
    };
    std::string defaultLogin; // 3rd line of the block
    std::string defaultPassword; // 4th line of the block
    std::vector<Site> sites; // whole groups of three from the 5th line on
};

constexpr std::string_view kSubmissionFileName = "submission.tmp";

// True for a line whose first five characters are "=====".
bool IsSubmissionSeparator(std::string_view line);

// The lines strictly between the "@" line and the second separator from the
// end: counting separators from the last line towards the first, the block
// ends before the second one; it starts after the first line that is
// exactly "@" met before a third separator. None when there is no such pair.
std::optional<Lines> FindSubmissionAccountBlock(const Lines& lines);

// The block read as defaults and site groups; an incomplete last group is
// left out. None when the file has no account block.
std::optional<SubmissionAccounts> ReadSubmissionAccounts(const Lines& lines);

// A login or password worth taking: not empty, not a single blank, not "None".
bool IsUsableImportedValue(std::string_view value);

// The submission data file beside a PAD file (looked up without regard to
// letter case); empty when there is none.
std::filesystem::path SubmissionFileBeside(const std::filesystem::path& padFile);

} // namespace quillon
