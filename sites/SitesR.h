#pragma once
// One download site of the site table: the fixed properties read from the
// site index (Sites/sites.dat), the open product's state at the site (read
// from and written to the product's own sites.dat), the values a run keeps
// for the site, and the stored texts of the site package's members.
//
// All texts are code page byte strings. "Short" texts are cut to 255
// characters where they are taken in (ShortText); MustBeChecked is kept to
// at most 7. Member texts are kept exactly as stored in the package
// (enciphered for every kind but the category lists and .cod); read them
// through SiteTable::ReadMember, which deciphers.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sites/ScriptPages.h"

namespace quillon {

struct SitesR {
    // Declared here, defaulted in PackageMembers.cpp: a record made with
    // SitesR() is then built by its member initialisers alone, without
    // first zeroing all of its bytes.
    SitesR();

    static constexpr std::size_t kShortText = 255;
    static constexpr std::size_t kMustBeCheckedMax = 7;
    static constexpr int kPageCount = static_cast<int>(ScriptPages::kCount); // pages 0 to 200

    // --- From the site index, the product file and runs (declared order) ---
    std::string SiteName;
    std::string Validate; // "VALIDATE" when new accounts are validated
    bool Unique = false;
    std::string Category = "-"; // chosen category name, "-" for none
    bool HasCategories = false;
    std::string Accepts = "All";
    std::string Submitted = "0"; // date-time number as decimal text
    std::string MinimumVersion = "1.0";
    std::string Listed;
    std::string VersionSubmitted;
    std::string VersionListed;
    std::string Affiliate = "-";
    std::string RegNowAff = "-";
    std::string ShareItAff = "-";
    std::string RegSoftAff = "-";
    std::string EsellerateAff = "-";
    std::string LinkRequired;
    std::string CaptchaRefresh;
    std::string CaptchaSubmit;
    std::string CaptchaImage;
    std::array<std::string, 6> SavedValues{};
    std::string Cookie;
    std::string AccountKind = "n/a"; // "n/a", "LOGINPASSWORD", "MAILPASSWORD", "PASSWORD"
    std::string PadSupport;
    std::string Comments;
    bool OsCategories = false;
    std::string OsSupport; // "Windows" when the index gives none
    bool Captcha = false;
    bool Skipped = false;
    std::string Downloads;
    std::string MustBeChecked; // "YES" after a failed submission
    std::string SiteRating;
    std::string UserRating;
    std::string Url;
    std::string CreateUrl;
    std::string Votes;
    bool CanRequest = false;
    std::string Language = "English";
    bool Stats = false;
    // StatsInfo[n - 1] is stats flag n, n = 1 to 5.
    std::array<bool, 5> StatsInfo{};

    // --- From the site package ---
    bool PackageLoaded = false;
    // What loading the package refused and why ("" when nothing was).
    std::string PackageProblems;
    // Script pages: .sub is page 0; .1 to .30, .98, .99, .150 to .159 the
    // pages of that number; the other slots stay empty. A record whose
    // package was not loaded whole holds no room for them.
    ScriptPages Pages;
    std::string Zam;
    std::string Sss;
    std::string Aff;
    std::string StatsSum; // from the index (<STATS_SUM)
    std::string Cod; // plain text
    std::string Ref;
    std::string Cat; // plain text
    std::string Ca0; // plain text
    std::string Caa; // plain text
    std::string Exb;
    std::string Are;
    std::string Scr;
    std::string Os;
    std::string Typ;
    std::string Ins;
    std::string Cou;
    std::string Rel;
    std::string Sta;
    std::string Err;
    std::string Lng;
    bool HasPrb = false; // the package holds a .prb member
    std::string Exp;
    std::string Val;
    std::string Siz;
    std::string Mon;
    std::string Lan;
    std::string Bet;

    bool StatsInfoFlag(int n) const { return n >= 1 && n <= 5 && StatsInfo[static_cast<std::size_t>(n - 1)]; }
    // Empties every member text and page and clears HasPrb and PackageLoaded.
    void ClearPackage();
};

// The first 255 characters of text.
inline std::string ShortText(std::string_view text) {
    return std::string(text.substr(0, SitesR::kShortText));
}

} // namespace quillon
