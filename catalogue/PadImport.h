#pragma once
// The two import actions of the Product tab: Import PAD (product, company
// and descriptions from a PAD file, creating or updating them in the
// catalogue) and Import (a company from a PAD file). Windows present them:
// the file dialog chooses the path, the overwrite question goes through the
// Ask callback, and the outcome names the box and the status line to show.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/PadDownload.h"
#include "catalogue/PadReader.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"

namespace quillon {

struct PadImportOutcome {
    // The product was saved (created, or overwritten after Yes); for the
    // company import: the company was created.
    bool done = false;
    bool productCreated = false; // a new product (not an overwritten one)
    bool companyCreated = false;
    bool accountsImported = false; // submission.tmp accounts were merged
    // Import PAD from an address: the file did not come; message (UTF-8,
    // it names the address) says why. Nothing was changed.
    bool downloadFailed = false;
    // The text of the box to show (error or information), empty when none.
    std::string message;
    // The status line text, empty when it stays as it is.
    std::string status;
    // The company and product the import selected (code page texts).
    std::string company;
    std::string product;
    // Set (instead of message) when the file names a company or product
    // that the code page cannot hold; UTF-8, since it names the character.
    // Nothing was changed then.
    std::string refusedUtf8;
    // The fields whose values lost characters the code page lacks, in file
    // order; they were imported with '?' in their place (see PadLoss).
    PadLosses lost;
};

class PadImport {
public:
    static constexpr std::string_view kNotPad = "Selected file is not correct PAD XML.";
    // Largest PAD file read (bytes).
    static constexpr std::uintmax_t kPadFileLimit = 2u * 1024 * 1024;
    static constexpr std::string_view kNotImported =
        "The PAD file was not imported: these values cannot be stored as they are.";
    static constexpr std::string_view kImported =
        "Product information is successfully imported from PAD file.";
    // When the file names no company, there is nothing to file the product under.
    static constexpr std::string_view kNoCompanyName =
        "The PAD file does not name a company (Company_Name is empty).";
    static constexpr std::string_view kDialogTitle = "Open XML PAD file";
    static constexpr std::string_view kDialogFilter = "XML PAD file (*.xml)|*.xml";
    static constexpr std::string_view kImportPadAction = "Import PAD";
    static constexpr std::string_view kImportPadHint = "Import product information from PAD file";
    static constexpr std::string_view kImportCompanyAction = "Import";
    static constexpr std::string_view kImportCompanyHint = "Import company data from PAD file";

    // "A product with the same name already exists. Would you like to
    // overwrite it?", an empty line, the current and the new version.
    static std::string OverwriteQuestion(std::string_view currentVersion, std::string_view newVersion);
    // The folder the file dialog remembers (XML_Dir) after a file was
    // chosen: the file's folder without a trailing separator.
    static std::string XmlDirOf(const std::filesystem::path& file);

    PadImport(ProductFiles& files, ProductRecord& record, Catalogue& catalogue);

    // Merges the accounts of a submission data file into the open product's
    // account list; true when the file had an account block. Optional: the
    // account store provides it.
    std::function<bool(const std::filesystem::path& submissionFile)> importAccounts;

    // Lead-in of the list of fields that lost characters.
    static constexpr std::string_view kLostIntro =
        "These values of the PAD file hold characters that could not be imported:";

    // One line of that list (UTF-8): the field, the first character lost,
    // and how many were lost.
    static std::string LossLine(const PadLoss& loss);

    // Import PAD. A missing file does nothing; a file that is no PAD file
    // gives kNotPad and changes nothing; a file whose company or product
    // name the code page cannot hold gives refusedUtf8 and changes nothing. Otherwise the open product is
    // cleared and filled from the file, and the product is created, or
    // overwritten when ask answers Yes to the overwrite question. On No, or
    // when the file lacks what the catalogue needs (program name and version,
    // company name), nothing is written and the record keeps the values read.
    PadImportOutcome ImportPad(const std::filesystem::path& file, const Ask& ask);

    // Import PAD from an address (http:// or https://): the file is fetched
    // with the client of the given settings (at most kPadFileLimit bytes),
    // kept as a copy under "PAD Files" of the data folder (which becomes the
    // product's PAD file location) and imported as ImportPad imports a file;
    // site accounts are not looked for beside it. A download that fails
    // gives its reason as the message and changes nothing.
    PadImportOutcome ImportPadFromAddress(const std::string& url, const Ask& ask,
                                          const HttpClientConfig& http);

    // Import (company only): creates the company the file names, unless a
    // company of exactly that name exists (or its name cannot be stored:
    // refusedUtf8, nothing changes). The open product is left empty.
    PadImportOutcome ImportCompany(const std::filesystem::path& file);

private:
    // Clears the product and the site state; false (with the outcome set)
    // when the file is missing or is no PAD file.
    bool Prepare(const std::filesystem::path& file, PadImportOutcome& outcome);
    // The refusal of names the code page cannot hold (UTF-8), empty when
    // both can be stored. Only the names the import would store are asked.
    static std::string UnstorableNames(const std::filesystem::path& file, bool product);
    // The steps of Import PAD, in order.
    // Opens the product of the file's company and name, when the catalogue
    // has it, as the base: its local file paths, affiliate data and
    // registration codes stay.
    void BaseOnKnownProduct(const PadText& pad, const std::string& location);
    // Fills the record from the file; languages it adds are announced.
    void ApplyFile(const PadText& pad, PadImportOutcome& outcome);
    // Why the values read cannot be imported, empty when they can: no
    // program name, version or company name, or a value that would not read
    // back as itself (the descriptions are normalised first).
    std::string ImportRefusal();
    // Selects the record's company, or creates it as New company does;
    // false (with the message set) when it cannot be created.
    bool SelectOrCreateCompany(PadImportOutcome& outcome);
    // The product exists: saved over it only when ask answers Yes.
    void OverwriteProduct(int existing, const Ask& ask, PadImportOutcome& outcome);
    // A new product, written whole by one save; false when the save failed.
    bool CreateProduct(PadImportOutcome& outcome);
    // The company's site passwords, for a product that has none of its own.
    void CopyCompanyPasswords();
    // Site accounts left beside the PAD file by a submission data file.
    void ImportAccountsBeside(const std::string& location, PadImportOutcome& outcome);

    int LastCompanyNoCase(std::string_view name) const;
    int LastProductNoCase(std::string_view name) const;
    void ReopenProduct();

    ProductFiles& files_;
    ProductRecord& record_;
    bool lookForAccounts_ = true;
    Catalogue& catalogue_;
};

} // namespace quillon
