#pragma once
// The account list of the product being edited: one row per site that needs
// an account, the three defaults and the stray accounts, with the two
// `password.dat` files (company and product) they are read from and
// written to. Both files hold passwords: they are written with mode 0600 and
// their contents are never logged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountRecords.h"
#include "accounts/SubmissionImport.h"
#include "core/text/TextHelpers.h"
#include "sites/SitesR.h"

namespace quillon {

class SiteListCells;

class AccountStore {
public:
    static constexpr std::string_view kFileName = "password.dat";
    static constexpr unsigned kFileMode = 0600;
    static constexpr std::string_view kLoadingStatus = "Loading passwords base...";

    // Account kinds of the site index (`<PASSWORD`).
    static constexpr std::string_view kNoAccount = "n/a";
    static constexpr std::string_view kLoginPassword = "LOGINPASSWORD";
    static constexpr std::string_view kMailPassword = "MAILPASSWORD";
    static constexpr std::string_view kPasswordOnly = "PASSWORD";

    // Tags of the account files, in the order written.
    static constexpr std::string_view kCommonLogin = "Common_Login";
    static constexpr std::string_view kCommonEMailLogin = "Common_EMail_Login";
    static constexpr std::string_view kCommonPassword = "Common_Password";
    static constexpr std::string_view kSiteName = "Site_Name";
    static constexpr std::string_view kSiteLogin = "Site_Login";
    static constexpr std::string_view kSitePassword = "Site_Password";
    static constexpr std::string_view kRequested = "Requested";

    // Where the product's and the company's account files are; an empty path
    // means there is no such file to write (no product or company chosen).
    std::function<std::filesystem::path()> productFile;
    std::function<std::filesystem::path()> companyFile;

    // --- The list --------------------------------------------------------------
    // LoadPasswords: one row per site with a name and an account kind other
    // than "n/a" (an empty kind counts as "n/a"), Login, Password and
    // Requested empty, sorted by site name without regard to case.
    void LoadPasswords(const std::vector<SitesR>& table);
    // The row of a site added on its own (used by the loader and by tests
    // that build a list without a site table); keeps the list sorted.
    void AddRow(std::string_view siteName, std::string_view accountKind, bool unique, bool canRequest);

    const std::vector<AccountRow>& Rows() const { return rows_; }
    std::vector<AccountRow>& Rows() { return rows_; }
    const std::vector<Passwordo>& Strays() const { return strays_; }
    AccountDefaults& Defaults() { return defaults_; }
    const AccountDefaults& Defaults() const { return defaults_; }

    // The first row whose name equals siteName exactly; nullptr when none.
    AccountRow* FindRow(std::string_view siteName);
    const AccountRow* FindRow(std::string_view siteName) const;
    // The same without regard to letter case.
    AccountRow* FindRowNoCase(std::string_view siteName);
    int RowIndex(std::string_view siteName) const; // exact; -1 when none

    // Set when an account changes through the Accounts tab or the account
    // dialog, when a product is opened and when an account is stored; the
    // site list takes it (TakeDirty) to refresh its Login and Password cells.
    bool dirty = false;
    bool TakeDirty();

    // Empties Login and Password of every row (ClearPasswords).
    void ClearPasswords();
    // Empties the defaults (part of clearing the product record).
    void ClearDefaults();

    // --- Opening a product's accounts ---------------------------------------------
    // Empties Login and Password of every row and the stray accounts, reads
    // the company account file, then the product account file (missing
    // files are skipped), and sets the dirty flag.
    void OpenAccounts();
    void OpenAccounts(const std::filesystem::path& companyPath, const std::filesystem::path& productPath);
    // The two readers on the lines of a file.
    void ReadCompanyAccounts(const Lines& lines);
    void ReadProductAccounts(const Lines& lines);

    // --- Saving -----------------------------------------------------------------
    // The e-mail login rule: a row whose "Login is" column contains "mail"
    // and whose Login has no "@" loses its Login.
    static void ApplyEMailLoginRule(AccountRow& row);
    // The lines of the product account file (every row, then the strays);
    // applies the e-mail login rule to the rows.
    Lines ProductFileLines(int* rowsWithLogin = nullptr, int* rowsWithPassword = nullptr);
    // The lines of the company account file (the rows not marked Unique,
    // then the strays); applies the e-mail login rule to the written rows.
    // anyValue tells whether a default or a written Login, Password or
    // Requested is set.
    Lines CompanyFileLines(bool* anyValue = nullptr);
    // SaveProgramPasswords: writes the product account file; when it exists
    // and the list holds no login or no password at all, only its first
    // three lines are replaced by the defaults. Throws IoError.
    void SaveProgramPasswords();
    void SaveProgramPasswords(const std::filesystem::path& path);
    // The company save: writes the company account file when it does not
    // exist yet or when the written set holds any value. Throws IoError.
    void SaveCompanyPasswords();
    void SaveCompanyPasswords(const std::filesystem::path& path);

    // --- Accounts from outside ------------------------------------------------------
    // Store account: the row named siteName exactly takes the login and the
    // password that are not empty; the product account file is written
    // whether or not a row matched. Throws IoError.
    void StoreAccount(std::string_view siteName, std::string_view login, std::string_view password);
    // An account a run created at a site of the given account kind: the
    // e-mail login for "MAILPASSWORD", else the login, and the password.
    void StoreRunAccount(std::string_view siteName, std::string_view accountKind, const SiteAccount& account);
    // Merges the account block of a submission data file: each default and
    // each row's Login and Password are filled only where still empty. Gives
    // false when the file has no account block.
    bool ImportSubmission(const Lines& lines);
    bool ImportSubmissionFile(const std::filesystem::path& path);

    // --- Look-up for a run ---------------------------------------------------------
    // The defaults a run starts with: the e-mail login falls back to the
    // product's general e-mail address.
    AccountDefaults RunDefaults(std::string_view generalEmail) const;
    // |SiteLogin|, |SiteEMailLogin| and |SitePassword| for a site.
    SiteAccount LookUp(std::string_view siteName, const AccountDefaults& runDefaults) const;

    // --- The site list and the Site Properties window ---------------------------------
    // PlacePasswordstoSites: when the dirty flag is set and the list shows a
    // Login or a Password column, clears the flag and puts each row's Login
    // and Password ("-" when empty) into the cells of the site-list rows of
    // the same name (letter case ignored).
    void PlacePasswordstoSites(SiteListCells& list);
    // "OK" of the Site Properties window: the row named siteName exactly
    // takes the window's Login and Password ("-" and "n/a", the texts the
    // site list shows for no value, are taken as empty) and the dirty flag
    // is set. Gives false when the site has no row.
    bool SetFromSiteProperties(std::string_view siteName, std::string_view login, std::string_view password);

    // "-" and "n/a" count as no value wherever an account is looked up.
    static bool IsEmptyValue(std::string_view value);

private:
    // The product account file as SaveProgramPasswords last wrote it (or
    // found it written): its text, the list it was made from and the file's
    // identity then. A run stores an account after every login page; while
    // neither the list nor the file changed, nothing is written or read.
    struct WrittenFile {
        std::filesystem::path path;
        std::string text;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0; // nanoseconds
        // The list the text was made from.
        std::vector<AccountRow> rows;
        std::vector<Passwordo> strays;
        AccountDefaults defaults;

        bool SameFile(const WrittenFile& other) const {
            return device == other.device && inode == other.inode && size == other.size &&
                   modified == other.modified && changed == other.changed;
        }
    };
    static bool Identify(const std::filesystem::path& path, WrittenFile& file);

    std::vector<AccountRow> rows_;
    std::vector<Passwordo> strays_;
    AccountDefaults defaults_;
    WrittenFile written_;
};

} // namespace quillon
