/*
 * Carries out the Product tab's two PAD imports on a shared ProductFiles, ProductRecord and
 * Catalogue. ImportPad runs a fixed chain: it refuses names the code page cannot hold, checks the
 * file's size and PAD markers, and clears the record. It then reads the file, bases it on a known
 * product of the same company and name, applies the file and refuses values that cannot be stored.
 * Finally it selects or creates the company and either overwrites an existing product (after Ask
 * says yes) or creates a new one and merges accounts found beside the file. ImportPadFromAddress
 * downloads into a local copy and feeds it through ImportPad; ImportCompany creates only a
 * company.
 */
#include "catalogue/PadImport.h"

#include <functional>
#include <utility>

#include "catalogue/PadReader.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

// Resolved by ResolveNoCase in the folder of the imported PAD file; when present, its accounts go
// to importAccounts.
constexpr std::string_view kSubmissionFile = "submission.tmp";
// Site password file kept per product and per company; CopyCompanyPasswords copies the company's
// file to a product that has none.
constexpr std::string_view kPasswordFile = "password.dat";

// Errors such as a missing file or no permission count as "not a regular file" instead of
// throwing, because the error_code overload is used.
bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Absolute, lexically normalised text of a path; when absolute() fails, the path is used as given.
// This text becomes Upload_PAD_Location and the base of XmlDirOf.
std::string PathText(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    return absolute.lexically_normal().string();
}

// Restores a flag of the record or the files when the scope ends, also when
// a write fails.
class FlagGuard {
public:
    // Sets the flag to value now and to restore when the scope ends; restore is a fixed value, not
    // the flag's earlier one.
    FlagGuard(bool& flag, bool value, bool restore) : flag_(flag), restore_(restore) { flag_ = value; }
    ~FlagGuard() { flag_ = restore_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool restore_;
};

} // namespace

std::string PadImport::OverwriteQuestion(std::string_view currentVersion, std::string_view newVersion) {
    std::string q = "A product with the same name already exists. Would you like to overwrite it?";
    q += "\n\nCurrent Version: ";
    q += currentVersion;
    q += "\nNew Version: ";
    q += newVersion;
    return q;
}

std::string PadImport::XmlDirOf(const std::filesystem::path& file) {
    // PathText makes the path absolute first, so a relative file still gives a full folder;
    // trailing '/' are stripped only while more than one character remains, so a root folder stays
    // "/".
    std::string folder = std::filesystem::path(PathText(file)).parent_path().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Program_Language has its own wording because LanguagesValue leaves out whole languages instead
// of putting '?' in them. Otherwise count 1 gives "1 character was replaced", and count 3 gives "3
// characters were replaced".
std::string PadImport::LossLine(const PadLoss& loss) {
    std::string line = loss.field + ": " + UnconvertibleMessage(loss.lost.first) + "; ";
    if (loss.field == "Program_Language")
        line += "the languages holding such characters were left out";
    else
        line += std::to_string(loss.lost.count) +
                (loss.lost.count == 1 ? " character was" : " characters were") + " replaced by \"?\"";
    return line;
}

// Returns empty for a missing file or one without the PAD markers, leaving Prepare to report
// those. Only Program_Name (when product is true) and Company_Name are checked; each unholdable
// name adds a line, and the text ends with "Nothing was imported."
std::string PadImport::UnstorableNames(const std::filesystem::path& file, bool product) {
    if (!IsRegularFile(file)) return {};
    const std::string raw = LoadFileAsString(file);
    if (!LooksLikePadText(PadFileBytes(raw))) return {};
    const PadNames names = PrescanPad(PreparePadText(raw));
    std::string refusal;
    auto refuse = [&](std::string_view field, const Unconvertible& lost) {
        if (!lost.Any()) return;
        if (!refusal.empty()) refusal += "\n";
        refusal += std::string(field) + ": " + UnconvertibleMessage(lost.first) + ".";
    };
    if (product) refuse("Program_Name", names.programNameLost);
    refuse("Company_Name", names.companyNameLost);
    if (!refusal.empty()) refusal += "\nNothing was imported.";
    return refusal;
}

PadImport::PadImport(ProductFiles& files, ProductRecord& record, Catalogue& catalogue)
    : files_(files), record_(record), catalogue_(catalogue) {}

// Walks every company and keeps the last case-insensitive match, so among names that differ only
// in letter case the later one wins; -1 when none matches.
int PadImport::LastCompanyNoCase(std::string_view name) const {
    int found = -1;
    const auto& companies = catalogue_.Companies();
    for (size_t i = 0; i < companies.size(); ++i)
        if (SameTextNoCase(companies[i], name)) found = static_cast<int>(i);
    return found;
}

// Same rule over the rows of the catalogue's product list; -1 when none matches.
int PadImport::LastProductNoCase(std::string_view name) const {
    int found = -1;
    const auto& products = catalogue_.Products();
    for (size_t i = 0; i < products.size(); ++i)
        if (SameTextNoCase(products[i].name, name)) found = static_cast<int>(i);
    return found;
}

bool PadImport::Prepare(const std::filesystem::path& file, PadImportOutcome& outcome) {
    if (!IsRegularFile(file)) return false;
    // Refused before it is read: a PAD file describes one program in a few
    // kilobytes.
    std::error_code ec;
    // When the size cannot be read, ec is set and the file goes on to the content check instead of
    // being refused.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kPadFileLimit) {
        outcome.message = "The PAD file is " + std::to_string(size) + " bytes long, more than the " +
                          std::to_string(kPadFileLimit) + " bytes a PAD file may have; it was not imported.";
        return false;
    }
    // The check runs on the decoded bytes, so UTF-16 files marked by a byte-order mark or their
    // declaration are recognised.
    if (!LooksLikePadText(PadFileBytes(LoadFileAsString(file)))) {
        outcome.message = std::string(kNotPad);
        return false;
    }
    // Only after both checks pass are the open product and the site state cleared, so a refused
    // file leaves the record untouched.
    record_.ClearProgramData();
    if (files_.hooks.clearSites) files_.hooks.clearSites();
    return true;
}

// Clears the record and fills it again from the product files, so it shows what was saved rather
// than what was read.
void PadImport::ReopenProduct() {
    record_.ClearProgramData();
    files_.OpenProgramData(record_);
}

// Does nothing unless the company and, under it, the product name already exist (any letter case).
// Then the stored product is opened and ClearSomeProgramData runs before the file is applied, so
// the values that call keeps survive the import.
void PadImport::BaseOnKnownProduct(const PadText& pad, const std::string& location) {
    const PadNames names = PrescanPad(pad);
    const int knownCompany = LastCompanyNoCase(names.companyName);
    if (knownCompany < 0) return;
    catalogue_.SelectCompany(knownCompany);
    const int knownProduct = LastProductNoCase(names.programName);
    if (knownProduct < 0) return;
    catalogue_.SelectProduct(knownProduct);
    catalogue_.RequestSelectedProduct();
    files_.OpenProgramData(record_);
    record_.ClearSomeProgramData();
    // Set again because opening the stored product fills the record, which may replace the
    // location ImportPad set.
    record_.Upload_PAD_Location = location;
}

// Each language ApplyPadText reports as added goes to languageAdded when that hook is set;
// versionChanged is reset to false after applying, whatever the applied Program_Version did to it.
void PadImport::ApplyFile(const PadText& pad, PadImportOutcome& outcome) {
    for (const std::string& name : ApplyPadText(record_, pad, &outcome.lost))
        if (files_.hooks.languageAdded) files_.hooks.languageAdded(name);
    record_.versionChanged = false;
}

// Checks in order and stops at the first failure: empty name or version, name empty after RIS,
// company empty after RIS. StorageProblems runs only when both names pass NameProblem.
std::string PadImport::ImportRefusal() {
    if (record_.Program_Name.empty() || record_.Program_Version.empty() || RIS(record_.Program_Name).empty())
        return std::string(ProductFiles::kEnterNameAndVersion);
    if (RIS(record_.Company_Name).empty()) return std::string(kNoCompanyName);
    // A value that would not read back as itself is refused before anything
    // is created; descriptions take the form they are read back in.
    ProductFiles::NormaliseDescriptions(record_);
    Lines problems;
    for (const auto& [what, name] :
         {std::pair<const char*, const std::string*>{"Program_Name", &record_.Program_Name},
          {"Company_Name", &record_.Company_Name}})
        if (std::string p = ProductFiles::NameProblem(what, *name); !p.empty())
            problems.push_back(std::move(p));
    if (problems.empty()) problems = ProductFiles::StorageProblems(record_);
    if (!problems.empty()) return std::string(kNotImported) + "\n" + ProductFiles::ProblemText(problems);
    return {};
}

// outcome.company is taken from the catalogue's selected entry, so an existing company keeps the
// catalogue's spelling rather than the file's. A failed NewCompany without a message shows
// kNoCompanyName.
bool PadImport::SelectOrCreateCompany(PadImportOutcome& outcome) {
    const int company = LastCompanyNoCase(record_.Company_Name);
    if (company >= 0) {
        catalogue_.SelectCompany(company);
    } else {
        const Outcome created = catalogue_.NewCompany(record_.Company_Name);
        if (!created.done) {
            outcome.message = created.message.empty() ? std::string(kNoCompanyName) : created.message;
            return false;
        }
        outcome.companyCreated = true;
    }
    outcome.company = catalogue_.Companies()[static_cast<size_t>(catalogue_.SelectedCompany())];
    return true;
}

// The row is copied before the catalogue changes. A missing Ask counts as No. The product is
// selected and its Version_Submitted restored whatever the answer, so on No the record keeps the
// file's values with the stored submitted version, and nothing is written.
void PadImport::OverwriteProduct(int existing, const Ask& ask, PadImportOutcome& outcome) {
    const ProductRow row = catalogue_.Products()[static_cast<size_t>(existing)];
    const bool yes = ask && ask(OverwriteQuestion(row.version, record_.Program_Version));
    catalogue_.SelectProduct(existing);
    record_.Version_Submitted = row.versionSubmitted;
    outcome.product = row.name;
    if (!yes) return;
    record_.padImported = true;
    {
        // importSave is true only during this save and false afterwards, even when Save throws.
        FlagGuard importSave(record_.importSave, true, false);
        outcome.message = files_.Save(record_);
    }
    // A non-empty Save result stays as the message, and done stays false.
    if (!outcome.message.empty()) return;
    catalogue_.ShowListOfProducts();
    // The product is looked up again by name in the refreshed list, since its row index may have
    // moved.
    catalogue_.SelectProduct(LastProductNoCase(record_.Program_Name));
    outcome.done = true;
    outcome.product = record_.Program_Name;
    outcome.status = std::string(kImported);
}

bool PadImport::CreateProduct(PadImportOutcome& outcome) {
    // Written whole by one save: a crash leaves all of it or none of it
    // (never a listed product without its descriptions).
    record_.padImported = true;
    files_.currentCompany = outcome.company;
    files_.currentProduct = record_.Program_Name;
    {
        // Every file except the account files. The current names are the
        // new product's, which the lists do not show yet.
        FlagGuard noAccounts(files_.accountSaveEnabled, false, true);
        // Empties requestSelectedProduct for the save and puts it back when the scope ends, so any
        // call of it during Save finds it empty while the new product is not listed yet.
        struct KeepSelection {
            std::function<void()>& hook;
            std::function<void()> saved = std::exchange(hook, nullptr);
            ~KeepSelection() { hook = std::move(saved); }
        } keep{files_.hooks.requestSelectedProduct};
        outcome.message = files_.Save(record_);
    }
    if (!outcome.message.empty()) return false;
    // Only after a successful save is the list refreshed, the new product selected and requested,
    // the company passwords copied and the record reloaded from what was saved.
    catalogue_.ShowListOfProducts();
    catalogue_.SelectProduct(LastProductNoCase(record_.Program_Name));
    catalogue_.RequestSelectedProduct();
    CopyCompanyPasswords();
    outcome.done = true;
    outcome.productCreated = true;
    outcome.product = files_.currentProduct;
    outcome.status = std::string(kImported);
    ReopenProduct();
    return true;
}

// Copies only when the product has no password file and the company has one; the copy is written
// with mode 0600.
void PadImport::CopyCompanyPasswords() {
    const auto productPasswords = files_.ProductFile(kPasswordFile);
    const auto companyPasswords = files_.CompanyFile(kPasswordFile);
    if (!IsRegularFile(productPasswords) && IsRegularFile(companyPasswords))
        SaveFileString(productPasswords, LoadFileAsString(companyPasswords), 0600);
}

// All four conditions are needed: lookForAccounts_ (false during ImportPadFromAddress), the
// importAccounts hook, the file, and the hook reporting an account block. The save that follows
// replaces outcome.message with its own result.
void PadImport::ImportAccountsBeside(const std::string& location, PadImportOutcome& outcome) {
    const auto submission = ResolveNoCase(std::filesystem::path(location).parent_path(), kSubmissionFile);
    if (lookForAccounts_ && importAccounts && IsRegularFile(submission) && importAccounts(submission)) {
        outcome.accountsImported = true;
        outcome.message = files_.Save(record_);
        ReopenProduct();
    }
}

PadImportOutcome PadImport::ImportPad(const std::filesystem::path& file, const Ask& ask) {
    PadImportOutcome outcome;
    // A name with '?' in place of characters would file the product under
    // another name, or over another product.
    outcome.refusedUtf8 = UnstorableNames(file, true);
    if (!outcome.refusedUtf8.empty()) return outcome;
    if (!Prepare(file, outcome)) return outcome;
    const PadText pad = ReadPadFile(file);
    const std::string location = PathText(file);
    // Set before the base is chosen, so a new product also records where its file came from.
    record_.Upload_PAD_Location = location;

    BaseOnKnownProduct(pad, location);
    ApplyFile(pad, outcome);
    outcome.message = ImportRefusal();
    if (!outcome.message.empty()) return outcome;

    if (!SelectOrCreateCompany(outcome)) return outcome;
    // Cleared so a new product starts without a submitted version; OverwriteProduct restores it
    // from the existing row.
    record_.Version_Submitted.clear();
    // An existing product of that name (any letter case) ends the import here, whether or not it
    // is overwritten.
    if (const int existing = LastProductNoCase(record_.Program_Name); existing >= 0) {
        OverwriteProduct(existing, ask, outcome);
        return outcome;
    }
    // Accounts are looked for only after a new product was created and saved.
    if (CreateProduct(outcome)) ImportAccountsBeside(location, outcome);
    return outcome;
}

PadImportOutcome PadImport::ImportPadFromAddress(const std::string& url, const Ask& ask,
                                                 const HttpClientConfig& http) {
    PadImportOutcome outcome;
    // Fetch is limited to kPadFileLimit bytes; its error text is passed on, and nothing is stored
    // or changed.
    const PadDownloadResult download = PadDownload::Fetch(url, http, kPadFileLimit);
    if (!download.error.empty()) {
        outcome.message = download.error;
        outcome.downloadFailed = true;
        return outcome;
    }
    // Checked before the copy is written, so a page that is not PAD leaves no file behind.
    if (!LooksLikePadText(PadFileBytes(download.bytes))) {
        outcome.message = std::string(kNotPad);
        return outcome;
    }
    const std::filesystem::path folder = files_.Folder().Path(PadDownload::kFolder);
    ForceFolders(folder);
    // ImportPad records this copy's path, not the address, as the PAD file location.
    const std::filesystem::path copy = folder / PadDownload::LocalName(url);
    SaveFileString(copy, download.bytes);
    // Accounts beside a downloaded copy are not looked for; the guard sets lookForAccounts_ back
    // to true after ImportPad returns.
    FlagGuard noAccounts(lookForAccounts_, false, true);
    return ImportPad(copy, ask);
}

PadImportOutcome PadImport::ImportCompany(const std::filesystem::path& file) {
    PadImportOutcome outcome;
    outcome.refusedUtf8 = UnstorableNames(file, false);
    if (!outcome.refusedUtf8.empty()) return outcome;
    // Prepare also clears the open product, so the company import leaves it empty.
    if (!Prepare(file, outcome)) return outcome;
    const PadText pad = ReadPadFile(file);
    std::string name;
    // The last line holding <Company_Name> decides the name, with trailing blanks removed.
    for (size_t i = 0; i < pad.lines.size(); ++i)
        if (ContainsNoCase(pad.lines[i], "<Company_Name>"))
            name = TrimTrailing(PadElementValue(pad, i, "Company_Name"));
    outcome.company = name;
    // Checked in order: a name problem, then a company FindCompany already finds, then creation.
    // The status line is set to the catalogue's hint in every case.
    if (std::string problem = ProductFiles::NameProblem("Company_Name", name); !problem.empty()) {
        outcome.message = problem;
    } else if (catalogue_.FindCompany(name) >= 0) {
        outcome.message = std::string(Catalogue::kCompanyExists);
    } else {
        const Outcome created = catalogue_.NewCompany(name);
        outcome.done = outcome.companyCreated = created.done;
        if (!created.done) outcome.message = std::string(kNoCompanyName);
    }
    outcome.status = catalogue_.StatusHint();
    return outcome;
}

} // namespace quillon
