// Site packages from outside: the ZIP reader (member count, reading,
// extraction into a folder), the package member checks and the member
// cipher, and a package loaded into the site table and read back through
// the member reader.

#include <filesystem>

#include "core/DataFolder.h"
#include "core/archive/ZipArchive.h"
#include "fuzz/FuzzSupport.h"
#include "sites/PackageDirectory.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "sites/SiteTable.h"
#include "tests/support/LibzipView.h"

using namespace quillon;

namespace {

const std::filesystem::path& Home() {
    static const std::filesystem::path home = [] {
        const std::filesystem::path h = fuzz::ScratchFolder() / "package-home";
        fuzz::WriteFile(h / "Sites/sites.dat",
                        "<SITE>\r\n<SITENAME>Fz</SITENAME>\r\n<CATEGORIES>YES</CATEGORIES>\r\n</SITE>\r\n");
        return h;
    }();
    return home;
}

void CheckCipher(std::string_view plain, std::string_view key) {
    const auto stored = EncipherMember(plain, key, 'Q');
    if (plain.find('\0') != std::string_view::npos) {
        if (stored) fuzz::Broken("a NUL byte was enciphered");
        return;
    }
    if (!stored) fuzz::Broken("plain bytes without NUL were refused");
    if (DecipherMember(*stored, key) != plain) fuzz::Broken("deciphering does not give the plain bytes back");
}

// What the direct directory reader accepts, libzip must read alike: the same
// entries with the same names, sizes, CRCs, methods and stored bytes.
void CheckDirectoryAgainstLibzip(std::string_view bytes) {
    std::vector<PackageDirectory::Entry> entries;
    if (!PackageDirectory::Read(bytes, entries)) return;
    const auto view = test::LibzipView(bytes);
    if (!view) fuzz::Broken("the directory reader accepted an archive libzip cannot open");
    if (view->size() != entries.size())
        fuzz::Broken("the directory reader counted other entries than libzip");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const test::LibzipEntry& e = (*view)[i];
        if (!e.readable) fuzz::Broken("libzip cannot read an entry the directory reader accepted");
        if (entries[i].name != e.name || entries[i].size != e.size || entries[i].crc != e.crc ||
            entries[i].deflated != e.deflated || e.encrypted)
            fuzz::Broken("the directory reader saw an entry unlike libzip");
        if (entries[i].data != e.data)
            fuzz::Broken("the directory reader found other stored bytes than libzip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::filesystem::path package = Home() / "Sites/Fz.dat";
    fuzz::WriteFile(package, bytes);
    CheckDirectoryAgainstLibzip(bytes);

    ZipArchive zip;
    zip.SetMemberLimit(SitePackage::kMemberLimit);
    (void)zip.MemberCount(package);
    std::string member, error;
    (void)zip.ReadMember(package, "Fz.sub", member, &error);
    const std::filesystem::path out = fuzz::ScratchFolder() / "extracted";
    (void)zip.Extract(package, "*.*", out, &error);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(out, ec)) {
        if (!e.is_regular_file() || e.path().parent_path() != out) fuzz::Broken("extraction left the folder");
    }
    std::filesystem::remove_all(out, ec);

    std::vector<PackageMember> members;
    PackageReport report;
    (void)SitePackage::Problem(package);
    if (SitePackage::ReadMembers(package, "Fz", members, {}, &report)) {
        std::uint64_t total = 0;
        for (const PackageMember& m : members) {
            if (m.bytes.size() > SitePackage::kMemberLimit) fuzz::Broken("a member passed the member limit");
            total += m.bytes.size();
            (void)DecipherMember(m.bytes, kBuiltInPackageKey);
        }
        if (total > SitePackage::kPackageLimit) fuzz::Broken("the members passed the package limit");
    }
    (void)report.Text();

    SiteTable table(DataFolder(Home()), Home() / "temp");
    table.LoadSites();
    table.SetPackageKey("", "");
    if (table.Count() == 1) {
        table.LoadSitePackage(0);
        for (const MemberKind& kind : MemberKinds()) (void)table.ReadMember(MemberFileName("Fz", kind.ext));
        table.LoadSiteCategories(0);
        // The check reuses what the loading found; it must judge as a fresh look does.
        const bool usable = SitePackage::Problem(package).empty();
        table.CheckSites();
        if ((table.Count() == 1) != usable) fuzz::Broken("the package check judged unlike Problem()");
    }

    // The cipher on the input itself, with a key taken from its start.
    const std::string_view key = bytes.substr(0, std::min<std::size_t>(bytes.size(), 7));
    CheckCipher(bytes.substr(key.size()), key);
    (void)DecipherMember(bytes, key);
    return 0;
}
