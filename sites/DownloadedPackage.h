#pragma once
// The check a downloaded site package passes before it replaces the one in
// use: a readable archive, every entry of it a member of its own site (no
// folder parts, no other site's name, no unknown kind), and members that
// the package reader takes without refusing any.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

class DownloadedPackage {
public:
    // Why the file cannot serve as siteName's package; "" when it can.
    static std::string Problem(const std::filesystem::path& package, std::string_view siteName);
};

} // namespace quillon
