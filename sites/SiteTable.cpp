/*
 * Keeps the table of download sites: ParseIndex turns the index file's tagged lines into SitesR
 * records and drops disabled, badly named, overlong or repeated ones, and CheckSites then drops
 * sites whose package is missing or holds no member. Package members go into the records on
 * demand, either straight from the archive (LoadSitePackage, LoadSiteCategories) or through files
 * in the temporary folder (UnpackSite, LoadTheSite). From LoadSites until CheckSites, the Sites
 * folder is listed once and ReadPackage stores what each read found by path in checks_, so
 * CheckSites can judge a package without opening it again; CheckSites then clears both. The open
 * product's per-site state is written as tagged lines by SaveSites and read back by
 * ApplySiteState, and the site list is reached only through the optional functions in list.
 */
#include "sites/SiteTable.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/FolderOps.h"
#include "core/Settings.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"

namespace quillon {

namespace {

// Record bounds are found with ==, so only lines that are exactly these texts count; a line with
// other letter case or extra spaces is read as an ordinary line.
constexpr std::string_view kSiteOpen = "<SITE>";
constexpr std::string_view kSiteClose = "</SITE>";

// One line of an index record; the first matching test takes the line.
void ApplyIndexLine(SitesR& r, const std::string& line, bool& disabled) {
    // The tag may sit anywhere in the line, with letter case ignored, and the first test that
    // matches wins; tags that begin another tag's name ("<CAPTCHA>", "<OS_Cat>", "<STATS>") are
    // tested with their closing bracket so they do not take the longer tags.
    auto has = [&](std::string_view tag) { return ContainsNoCase(line, tag); };
    if (has("<SITENAME"))
        r.SiteName = TagContent(line);
    else if (has("<SITECOMMENTS"))
        r.Comments = TagContent(line);
    else if (has("<ACCEPTS") || has("<ACEEPTS"))
        r.Accepts = ShortText(TagContent(line));
    else if (has("<PASSWORD"))
        r.AccountKind = TagContent(line);
    else if (has("<AFFILIATE"))
        r.Affiliate = ShortText(TagContent(line));
    else if (has("<REGNOWAF"))
        r.RegNowAff = ShortText(TagContent(line));
    else if (has("<SHAREIT"))
        r.ShareItAff = ShortText(TagContent(line));
    else if (has("<REGSOFTAF"))
        r.RegSoftAff = ShortText(TagContent(line));
    else if (has("<EsellerateAf"))
        r.EsellerateAff = ShortText(TagContent(line));
    else if (has("<LinkRequired"))
        r.LinkRequired = ShortText(TagContent(line));
    else if (has("<PADSupport"))
        r.PadSupport = TagContent(line);
    else if (has("<OSSupport"))
        r.OsSupport = TagContent(line);
    else if (has("<URL"))
        r.Url = TagContent(line);
    else if (has("<CREATE_URL"))
        r.CreateUrl = TagContent(line);
    else if (has("<MINIMUM_VERSION"))
        r.MinimumVersion = TagContent(line);
    else if (has("<CAPTCHA>")) {
        // These flags are only ever set and the test is case-sensitive, so a later "NO" line or a
        // "yes" leaves the flag as it was.
        if (TagContent(line) == "YES") r.Captcha = true;
    } else if (has("<CAPTCHA_REFRESH"))
        r.CaptchaRefresh = TagContent(line);
    else if (has("<CAPTCHA_SUBMIT"))
        r.CaptchaSubmit = TagContent(line);
    else if (has("<CAPTCHA_IMG"))
        r.CaptchaImage = TagContent(line);
    else if (has("<OS_Cat>")) {
        if (TagContent(line) == "YES") r.OsCategories = true;
    } else if (has("<STATS>")) {
        if (TagContent(line) == "YES") r.Stats = true;
    } else if (has("<LANGUAGE"))
        r.Language = TagContent(line);
    else if (has("<VALIDATE"))
        r.Validate = ShortText(TagContent(line));
    else if (has("<STATS_SUM"))
        r.StatsSum = TagContent(line);
    else if (has("<Votes"))
        r.Votes = TagContent(line);
    else if (has("<CATEGORIES"))
        r.HasCategories = TagContent(line) == "YES";
    else if (has("<DISABLED")) {
        if (TagContent(line) == "YES") disabled = true;
    } else if (has("<UNIQUE"))
        r.Unique = TagContent(line) == "YES";
    else if (has("<STATS_INFO")) {
        // Each digit 1 to 5 found anywhere in the line sets its slot; for example
        // "<STATS_INFO>1,3</STATS_INFO>" sets slots 0 and 2, because the tag name itself has no
        // digits.
        for (int n = 1; n <= 5; ++n)
            if (line.find(static_cast<char>('0' + n)) != std::string::npos)
                r.StatsInfo[static_cast<std::size_t>(n - 1)] = true;
    } else if (has("<REQUEST")) {
        // Unlike the other YES flags, the whole line is searched with letter case ignored, so
        // "yes" also counts.
        if (ContainsNoCase(line, "YES")) r.CanRequest = true;
    }
}

// Decimal text of a number, with either separator (after ToLocaleDecimal the
// separator is the locale's; both are accepted here).
bool IsDecimalNumber(std::string_view text) {
    // The comma becomes a dot first, so "3,5" and "3.5" both pass; the fixed format rejects
    // exponent forms, end must reach the last character so trailing text fails, and isfinite
    // rejects inf and nan.
    std::string t = CommaToDot(text);
    if (t.empty()) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

// For example, Tagged("Votes", "12") gives "<Votes>12</Votes>"; the reserve covers the five
// bracket and slash characters.
std::string Tagged(std::string_view tag, std::string_view value) {
    std::string line;
    line.reserve(2 * tag.size() + value.size() + 5);
    line.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
    return line;
}

// Takes the members' bytes into the record (moved, not copied).
void ApplyMembers(SitesR& site, std::vector<PackageMember>& members, bool whole) {
    // Only a whole-package read recomputes HasPrb; a read of one member kind cannot show that the
    // .prb member is absent, so it leaves the flag alone.
    if (whole) site.HasPrb = false;
    for (PackageMember& member : members) {
        auto kind = FindMemberKind(member.ext);
        // Members whose extension is not a known kind are skipped.
        if (!kind) continue;
        if (kind->ext == "prb") {
            if (whole) site.HasPrb = true;
            continue;
        }
        // Bytes are moved out, so members is left holding empty byte strings afterwards; a kind
        // with no text field in the record is dropped.
        if (std::string* text = MemberText(site, *kind)) *text = std::move(member.bytes);
    }
}

} // namespace

// Until SetPackageKey is called, the key is the effective key of two empty keys.
SiteTable::SiteTable(DataFolder folder, std::filesystem::path tempFolder)
    : folder_(std::move(folder)), tempFolder_(std::move(tempFolder)), key_(EffectivePackageKey({}, {})) {}

void SiteTable::SetPackageKey(std::string_view packageKey, std::string_view defaultKey) {
    key_ = EffectivePackageKey(packageKey, defaultKey);
}

void SiteTable::SetPackageKey(const Settings& settings) {
    SetPackageKey(settings.Package_Key, settings.Package_Default_Key);
}

// --- Site index -------------------------------------------------------------

std::vector<SitesR> SiteTable::ParseIndex(const Lines& lines, std::vector<SiteRefusal>* refused) {
    std::vector<SitesR> sites;
    // Upper-cased names of the records kept so far, so repeated names are found with letter case
    // ignored.
    std::unordered_set<std::string> names;
    // Upper-case name -> (its entry in refused, records dropped).
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> dropped;
    // Without a refused vector, records are still dropped but nothing is reported.
    auto refuse = [&](const std::string& site, std::string reason) {
        if (refused) refused->push_back({site, std::move(reason)});
    };
    const std::size_t n = lines.size();
    // Records are large: they are built in their slot, never moved, so the
    // table is sized up front (up to kReserveLimit records; a larger index
    // grows as it is read).
    const auto opened = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), kSiteOpen));
    // The count of exact "<SITE>" lines is an upper bound on the records, since each record needs
    // one.
    sites.reserve(std::min(opened, kReserveLimit));
    for (std::size_t i = 0; i < n; ++i) {
        if (lines[i] != kSiteOpen) continue;
        // The scan stops at the first close line, so a "<SITE>" line inside an unclosed record is
        // read as an ordinary line of the enclosing record.
        std::size_t end = i + 1;
        while (end < n && lines[end] != kSiteClose) ++end;
        if (end == n) break; // the file ends inside a record
        SitesR& record = sites.emplace_back();
        bool disabled = false;
        std::string tooLong;
        for (std::size_t k = i + 1; k < end; ++k) {
            // The limit allows 64 characters for tag text around a value of kIndexValueLimit; only
            // the first overlong line is kept to name in the refusal, and no overlong line is ever
            // parsed.
            if (lines[k].size() > kIndexValueLimit + 64 && tooLong.empty()) {
                tooLong = lines[k].substr(0, std::min<std::size_t>(lines[k].find('>') + 1, 40));
                continue;
            }
            ApplyIndexLine(record, lines[k], disabled);
        }
        // The loop's ++i then resumes after the close line.
        i = end;
        const bool keep = [&] {
            // Disabled records, like records whose name is not a plain file name below, are
            // dropped without a refusal entry.
            if (disabled) return false;
            const std::string name =
                record.SiteName.empty() ? "(no name)" : record.SiteName.substr(0, kSiteNameLimit);
            if (!tooLong.empty()) {
                refuse(name, "the record's line " + tooLong + " is longer than " +
                                 std::to_string(kIndexValueLimit) + " characters");
                return false;
            }
            if (record.SiteName.size() > kSiteNameLimit) {
                refuse(name,
                       "the site name is longer than " + std::to_string(kSiteNameLimit) + " characters");
                return false;
            }
            if (!IsPlainFileName(record.SiteName)) return false;
            std::string key = UpperCase(record.SiteName);
            if (names.contains(key)) {
                // Said once per name, with the count of records dropped.
                auto [it, first] = dropped.try_emplace(std::move(key), std::size_t{0}, std::size_t{0});
                ++it->second.second;
                if (first) {
                    it->second.first = refused ? refused->size() : 0;
                    refuse(record.SiteName, {});
                }
                if (refused)
                    (*refused)[it->second.first].reason =
                        std::to_string(it->second.second) + " further record" +
                        (it->second.second == 1 ? "" : "s") + " of this site name dropped; the first is kept";
                return false;
            }
            names.insert(std::move(key));
            return true;
        }();
        if (!keep) {
            // record is always the last element here, so pop_back removes exactly it.
            sites.pop_back(); // its slot takes the next record
            continue;
        }
        // A record without an OSSupport line counts as a Windows site.
        if (record.OsSupport.empty()) record.OsSupport = "Windows";
    }
    return sites;
}

void SiteTable::LoadSites() {
    // Refusals and stored package checks from an earlier load are dropped before the folder is
    // listed afresh.
    refusals_.clear();
    checks_.clear();
    packageFolder_ = FolderListing(folder_.Path(DataFolder::kSites));
    const std::filesystem::path index = folder_.Path(kIndexFile);
    std::error_code ec;
    // With error_code, a missing or unreadable file sets ec instead of throwing, and the index is
    // then still passed to ParseIndex.
    const std::uintmax_t size = std::filesystem::file_size(index, ec);
    // The size is checked before reading, so an oversized index is never loaded into memory.
    if (!ec && size > kIndexFileLimit) {
        sites_.clear();
        refusals_.push_back({std::string(kIndexFile),
                             "the site index is " + std::to_string(size) + " bytes, more than the limit of " +
                                 std::to_string(kIndexFileLimit) + "; it was not read"});
    } else {
        sites_ = ParseIndex(LoadLines(index), &refusals_);
    }
    if (list.rebuild) list.rebuild();
}

std::string SiteTable::RefusalOf(std::string_view name) const {
    for (const SiteRefusal& r : refusals_)
        if (SameTextNoCase(r.site, name)) return r.reason;
    return {};
}

void SiteTable::CheckSites() {
    // Walking from the end means the record swapped into a removed slot has always been checked
    // already, so none is skipped or checked twice.
    for (int i = Count() - 1; i >= 0; --i) {
        const auto slot = static_cast<std::size_t>(i);
        const std::filesystem::path package = PackagePath(sites_[slot].SiteName);
        // Keys are native path strings, the same form ReadPackage stores them in.
        const auto known = checks_.find(package.native());
        std::string problem = known == checks_.end() ? SitePackage::Problem(package)
                                                     : SitePackage::Problem(package, known->second);
        if (!problem.empty() && packageFolder_.Read()) {
            // The folder may have changed since it was listed.
            const std::filesystem::path now = PackagePathNow(sites_[slot].SiteName);
            // The retry happens only when the listing was used and the fresh lookup gives a
            // different path.
            if (now != package) problem = SitePackage::Problem(now);
        }
        if (problem.empty()) continue;
        refusals_.push_back({sites_[slot].SiteName, std::move(problem)});
        // Removal swaps in the last record, so surviving records can change table index and the
        // index order no longer holds after this.
        if (slot + 1 != sites_.size()) sites_[slot] = std::move(sites_.back());
        sites_.pop_back();
    }
    // Later lookups see the folder as it is then.
    checks_.clear();
    packageFolder_ = FolderListing();
}

int SiteTable::FindDBIndex(std::string_view name) const {
    // Exact, case-sensitive match, unlike RefusalOf and the name lookup in ApplySiteState.
    for (std::size_t i = 0; i < sites_.size(); ++i)
        if (sites_[i].SiteName == name) return static_cast<int>(i);
    return -1;
}

int SiteTable::FindDBIndexBySiteIndex(int row) const {
    if (row < 0 || !list.rowIndexCell) return -1;
    const std::string cell = list.rowIndexCell(row);
    int index = -1;
    // The whole cell must be decimal digits: "12" gives 12, while "12 " or "" give -1.
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), index);
    if (ec != std::errc() || end != cell.data() + cell.size()) return -1;
    // The range is checked against the table as it is now, since a row can hold an index the table
    // no longer has.
    if (index < 0 || index >= Count()) return -1;
    return index;
}

// --- Product site state -------------------------------------------------------

void SiteTable::ClearSites() {
    for (SitesR& s : sites_) {
        // "-" stands for no category; SaveSites skips "-" cells and ApplySiteState never takes
        // "-", so it stays until a real category is set.
        s.Category = "-";
        s.Listed.clear();
        s.VersionSubmitted.clear();
        s.VersionListed.clear();
        s.Submitted.clear();
        s.Downloads.clear();
        s.SiteRating.clear();
        s.UserRating.clear();
        s.Votes.clear();
        s.MustBeChecked.clear();
        s.Skipped = false;
    }
    if (list.clearCells) list.clearCells();
}

Lines SiteTable::SiteStateLines() const {
    Lines lines;
    // Each site gives at most twelve lines; Must_Be_Checked is written only when set.
    lines.reserve(sites_.size() * 12);
    for (const SitesR& s : sites_) {
        lines.push_back(Tagged("Site_Name", s.SiteName));
        lines.push_back(Tagged("Category", s.Category));
        lines.push_back(Tagged("Submitted", s.Submitted));
        lines.push_back(Tagged("Version_Submitted", s.VersionSubmitted));
        lines.push_back(Tagged("Version_Listed", s.VersionListed));
        lines.push_back(Tagged("Listed", s.Listed));
        lines.push_back(Tagged("Downloads", s.Downloads));
        lines.push_back(Tagged("Site_Rating", s.SiteRating));
        lines.push_back(Tagged("User_Rating", s.UserRating));
        lines.push_back(Tagged("Votes", s.Votes));
        // Only "YES" is kept; any other value is not written and so reads back as empty.
        if (s.MustBeChecked == "YES") lines.push_back(Tagged("Must_Be_Checked", s.MustBeChecked));
        lines.push_back(Tagged("Skipped", s.Skipped ? "YES" : "NO"));
    }
    return lines;
}

void SiteTable::SaveSites(const std::filesystem::path& stateFile) {
    if (list.categoryCells) {
        // Cells map to records by table index; an out-of-range index or a "-" cell leaves that
        // record's Category as it was.
        for (const auto& [index, cell] : list.categoryCells()) {
            if (index < 0 || index >= Count() || cell == "-") continue;
            sites_[static_cast<std::size_t>(index)].Category = cell;
        }
    }
    // Unchanged state (a site that ended as before) is not written again.
    SaveLinesIfChanged(stateFile, SiteStateLines());
}

Lines SiteTable::CategoryNames(int index) const {
    Lines names;
    if (index < 0 || index >= Count()) return names;
    // The .cat member holds name lines alternating with other lines; for "Games\r\n12\nTools\n13"
    // this gives Games and Tools, with either line end accepted.
    Lines lines = SplitLines(sites_[static_cast<std::size_t>(index)].Cat, LineEnds::CrLfOrLf);
    for (std::size_t i = 0; i < lines.size(); i += 2) names.push_back(std::move(lines[i]));
    return names;
}

void SiteTable::ApplySiteState(const Lines& lines) {
    // Keys are upper-cased so state-file names match records with letter case ignored.
    std::unordered_map<std::string, int> byName;
    byName.reserve(sites_.size());
    for (std::size_t i = 0; i < sites_.size(); ++i)
        byName.emplace(UpperCase(sites_[i].SiteName), static_cast<int>(i));

    SitesR* current = nullptr;
    int currentIndex = -1;
    for (const std::string& line : lines) {
        auto has = [&](std::string_view tag) { return ContainsNoCase(line, tag); };
        // A Site_Name line starts a block; an unknown name makes current null, so every line up to
        // the next Site_Name is ignored, as are lines before the first one.
        if (has("<Site_Name>")) {
            auto it = byName.find(UpperCase(TagContent(line)));
            currentIndex = it == byName.end() ? -1 : it->second;
            current = currentIndex < 0 ? nullptr : &sites_[static_cast<std::size_t>(currentIndex)];
        }
        if (!current) continue;
        if (has("<Category>")) {
            std::string value = TagContent(line);
            // A category is taken only when it is one of the names in the site's .cat member, so
            // with no .cat text loaded the stored category is ignored.
            if (!value.empty() && value != "-" && value != " " &&
                value.find("Not Available") == std::string::npos) {
                for (const std::string& name : CategoryNames(currentIndex))
                    if (name == value) {
                        current->Category = value;
                        break;
                    }
            }
        }
        if (has("<Submitted>")) {
            std::string value = TagContent(line);
            if (!value.empty() && value != "-") {
                // Submitted is kept in the locale's decimal form, and only when it then reads as a
                // finite decimal number.
                std::string local = ToLocaleDecimal(value);
                if (IsDecimalNumber(local)) current->Submitted = local;
            }
        }
        if (has("<Version_Submitted>")) current->VersionSubmitted = ShortText(TagContent(line));
        if (has("<Version_Listed>")) current->VersionListed = ShortText(TagContent(line));
        if (has("<Listed>")) current->Listed = ShortText(TagContent(line));
        if (has("<Downloads>")) current->Downloads = TagContent(line);
        if (has("<Votes>")) current->Votes = TagContent(line);
        if (has("<Site_Rating>")) current->SiteRating = TagContent(line);
        if (has("<User_Rating>")) current->UserRating = TagContent(line);
        // Must_Be_Checked is cut to its first five characters.
        if (has("<Must_Be_Checked>")) current->MustBeChecked = TagContent(line).substr(0, 5);
        if (has("<Skipped>")) current->Skipped = TagContent(line) == "YES";
    }
}

void SiteTable::LoadSiteState(const std::filesystem::path& stateFile) {
    ApplySiteState(LoadLines(stateFile));
}

// --- Packages -----------------------------------------------------------------

std::filesystem::path SiteTable::PackagePath(std::string_view siteName) const {
    // While the start-up listing exists, the name is resolved in it instead of in the folder.
    if (packageFolder_.Read()) {
        std::string file(siteName);
        file.append(kPackageExt);
        return packageFolder_.Resolve(file);
    }
    return PackagePathNow(siteName);
}

std::filesystem::path SiteTable::PackagePathNow(std::string_view siteName) const {
    std::string relative(DataFolder::kSites);
    relative.append(siteName).append(kPackageExt);
    return folder_.Path(relative);
}

void SiteTable::ReadPackage(const std::string& siteName, std::vector<PackageMember>& members,
                            std::string_view ext, PackageReport* report) {
    std::filesystem::path package = PackagePath(siteName);
    PackageCheck check;
    SitePackage::ReadMembers(package, siteName, members, ext, report, &check);
    // Checks are stored only while the listing is in use, since only CheckSites reads them and it
    // clears them.
    if (!packageFolder_.Read()) return;
    // An inode of 0 is taken to mean the file was not found at the listed path.
    if (check.inode == 0) {
        // Not found where the listing said: the folder changed since.
        const std::filesystem::path now = PackagePathNow(siteName);
        if (now != package) {
            package = now;
            SitePackage::ReadMembers(package, siteName, members, ext, report, &check);
        }
    }
    // The check is stored under the path last read; CheckSites looks up PackagePath's result, so
    // after a retry it opens the package itself.
    checks_[package.native()] = std::move(check);
}

void SiteTable::UnpackSite(std::string_view siteName) { UnpackSiteFile(siteName, {}); }

void SiteTable::UnpackSiteFile(std::string_view siteName, std::string_view memberFile) {
    // Without a temporary folder, or with a site name that is not a plain file name, nothing is
    // extracted.
    if (tempFolder_.empty() || !IsPlainFileName(siteName)) return;
    std::string ext;
    if (!memberFile.empty()) {
        if (!IsPlainFileName(memberFile)) return;
        std::string site;
        // The member file must belong to this site (letter case ignored) and carry an extension,
        // which then limits the read to that kind; an empty memberFile reads every member.
        if (!SplitMemberFileName(memberFile, site, ext) || !SameTextNoCase(site, siteName)) return;
        if (ext.empty()) return;
    }
    std::vector<PackageMember> members;
    if (!SitePackage::ReadMembers(PackagePath(siteName), siteName, members, ext)) return;
    try {
        // The folder is created only when there is something to write into it.
        if (!members.empty()) ForceFolders(tempFolder_);
        // An IoError ends the loop, so members after a failing one are not written either.
        for (const PackageMember& member : members)
            SaveFileString(tempFolder_ / MemberFileName(siteName, member.ext), member.bytes);
    } catch (const IoError&) {
        // Extraction failures are not reported; the member stays absent.
    }
}

void SiteTable::LoadTheSite(int index) {
    if (index < 0 || index >= Count() || tempFolder_.empty()) return;
    SitesR& site = sites_[static_cast<std::size_t>(index)];
    for (const MemberKind& kind : MemberKinds()) {
        const std::filesystem::path file =
            ResolveNoCase(tempFolder_, MemberFileName(site.SiteName, kind.ext));
        std::error_code ec;
        const bool present = std::filesystem::is_regular_file(file, ec);
        if (kind.ext == "prb") {
            // HasPrb follows the file's presence either way, unlike the text members, which an
            // absent file leaves unchanged.
            site.HasPrb = present;
            continue;
        }
        if (present)
            if (std::string* text = MemberText(site, kind)) *text = LoadFileAsString(file);
    }
    site.PackageLoaded = true;
}

void SiteTable::LoadTheCategory(int index) {
    if (index < 0 || index >= Count() || tempFolder_.empty()) return;
    SitesR& site = sites_[static_cast<std::size_t>(index)];
    const std::filesystem::path file = ResolveNoCase(tempFolder_, MemberFileName(site.SiteName, "cat"));
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) site.Cat = LoadFileAsString(file);
}

void SiteTable::LoadSitePackage(int index) {
    if (index < 0 || index >= Count()) return;
    SitesR& site = sites_[static_cast<std::size_t>(index)];
    std::vector<PackageMember> members;
    PackageReport report;
    // An empty extension reads every member of the package.
    ReadPackage(site.SiteName, members, {}, &report);
    ApplyMembers(site, members, true);
    site.PackageProblems = report.Text();
    site.PackageLoaded = true;
}

void SiteTable::LoadSiteCategories(int index) {
    if (index < 0 || index >= Count()) return;
    SitesR& site = sites_[static_cast<std::size_t>(index)];
    std::vector<PackageMember> members;
    PackageReport report;
    ReadPackage(site.SiteName, members, "cat", &report);
    ApplyMembers(site, members, false);
    // A category-only read keeps an earlier whole-package report and supplies its own only when
    // none is there.
    if (site.PackageProblems.empty()) site.PackageProblems = report.Text();
}

void SiteTable::LoadCurrentSite(std::string_view siteName) {
    const int index = FindDBIndex(siteName);
    // Each record's package is loaded at most once; LoadSites makes fresh records with the flag
    // clear again.
    if (index < 0 || sites_[static_cast<std::size_t>(index)].PackageLoaded) return;
    LoadSitePackage(index);
    if (!tempFolder_.empty()) ClearTemp(tempFolder_);
}

std::string SiteTable::ReadMemberText(std::string_view memberFile, std::string_view key) const {
    std::string siteName, ext;
    if (!SplitMemberFileName(memberFile, siteName, ext)) return {};
    const int index = FindDBIndex(siteName);
    if (index < 0) return {};
    auto kind = FindMemberKind(ext);
    if (!kind) return {};
    const std::string* text = MemberText(sites_[static_cast<std::size_t>(index)], *kind);
    if (!text) return {};
    // Plain kinds are returned as stored; every other kind is deciphered with the given key.
    return kind->plain ? *text : DecipherMember(*text, key);
}

Lines SiteTable::ReadMember(std::string_view memberFile, std::string_view key) const {
    // The category lists are plain text that site makers edit by hand; the
    // other members keep an LF inside a line as a character.
    std::string siteName, ext;
    // The three category kinds split on CR LF or a bare LF; other members split only on CR LF, so
    // a lone LF stays inside its line.
    const bool categoryList =
        SplitMemberFileName(memberFile, siteName, ext) &&
        (SameTextNoCase(ext, "cat") || SameTextNoCase(ext, "ca0") || SameTextNoCase(ext, "caa"));
    return SplitLines(ReadMemberText(memberFile, key), categoryList ? LineEnds::CrLfOrLf : LineEnds::CrLf);
}

Lines SiteTable::ReadMember(std::string_view memberFile) const { return ReadMember(memberFile, key_); }

// --- Start-up -------------------------------------------------------------------

std::vector<StartupSite> SiteTable::StartupList() const {
    std::vector<StartupSite> startup;
    startup.reserve(sites_.size());
    for (const SitesR& s : sites_) {
        StartupSite site;
        site.name = s.SiteName;
        // Only an exact, upper-case "YES" counts.
        site.linkRequired = s.LinkRequired == "YES";
        site.osCat = s.OsCategories;
        site.accepts = s.Accepts;
        startup.push_back(std::move(site));
    }
    return startup;
}

void SiteTable::ConnectStartup(StartupHooks& hooks) {
    // Each hook captures this, so the table must outlive the hooks it fills.
    hooks.loadSites = [this] { LoadSites(); };
    hooks.listSites = [this] { return StartupList(); };
    hooks.loadSitePackage = [this](int index) { LoadSitePackage(index); };
    hooks.loadSiteCategories = [this](int index) {
        // The index is checked here because the table can shrink during CheckSites and only sites
        // with HasCategories have a .cat member to read.
        if (index >= 0 && index < Count() && sites_[static_cast<std::size_t>(index)].HasCategories)
            LoadSiteCategories(index);
    };
    hooks.checkSites = [this] { CheckSites(); };
}

} // namespace quillon
