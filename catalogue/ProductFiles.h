#pragma once
// The product's files on disk: saving the whole record, creating a minimal
// product, and opening a product into the record. Paths are built from the
// current company and product names through RIS and looked up without
// regard to letter case under the data folder.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue/ProductHooks.h"
#include "catalogue/ProductRecord.h"
#include "catalogue/SaveTransaction.h"
#include "core/DataFolder.h"
#include "core/text/TextHelpers.h"

namespace quillon {

class ProductFiles {
public:
    static constexpr std::string_view kEnterNameAndVersion = "Enter program name and version.";
    static constexpr std::string_view kCompanyFirst = "Company must be created first.";
    static constexpr std::string_view kCompanyNameTaken =
        "A company with the name you have entered already exists";
    // The refusals of names that cannot be saved.
    static std::string NameTooLong(std::string_view what);
    static std::string ProductNameTaken(std::string_view name);

    explicit ProductFiles(DataFolder folder);

    const DataFolder& Folder() const { return folder_; }

    ProductHooks hooks;
    // Today as "dd-mm-yyyy" (local time); replaceable for reproducible files.
    std::function<std::string()> today;

    // The current company and product (set by RequestSelectedProduct).
    std::string currentCompany;
    std::string currentProduct;
    // Account files are saved only after a product has been opened for
    // editing since start-up.
    bool accountSaveEnabled = false;

    // Products/, and the folders of a company and a product (names on disk
    // are DiskName of the names, found without regard to letter case).
    std::filesystem::path ProductsFolder() const;
    std::filesystem::path CompanyFolder(std::string_view company) const;
    std::filesystem::path ProductFolder(std::string_view company, std::string_view product) const;
    // A file of the current product's folder.
    std::filesystem::path ProductFile(std::string_view name) const;
    // A file of the current company's folder.
    std::filesystem::path CompanyFile(std::string_view name) const;

    // Writes the whole record as one unit (SaveTransaction): a changed
    // Program Name renames the product folder and a changed Company Name the
    // company folder, with everything in them. Gives the message to show
    // when nothing could be written (empty name or version, no company, a
    // name another product or company uses, a name too long for a folder),
    // else the empty text; a refused name is put back in the record. A file
    // that cannot be written throws IoError and leaves the product as it was.
    std::string Save(ProductRecord& record);
    // Creates the product folder, its products.dat line and a three-line
    // product.dat from the record's name and version.
    void SaveProgramInfo(const ProductRecord& record);
    // Reads the current product's files into the record (cleared by the
    // caller); missing files are skipped.
    void OpenProgramData(ProductRecord& record);

    // Adds name to the company's products.dat unless a line equal to it
    // without regard to case is there; creates the file when missing.
    void AddToProductsList(std::string_view company, std::string_view name) const;
    // The listed product of company (other than except) whose folder name
    // would also be name's, letter case ignored; empty when none.
    std::string OtherProductInFolder(std::string_view company, std::string_view name,
                                     std::string_view except = {}) const;

    // The file contents as written.
    static Lines ProductDatLines(const ProductRecord& record, std::string_view editDate);
    static Lines AwardsDatLines(const ProductRecord& record);
    static Lines DescriptionDatLines(const ProductRecord& record);
    static Lines CompanyDatLines(const ProductRecord& record);
    static Lines CompanyFolderDatLines(const ProductRecord& record);
    static Lines AffiliateDatLines(const ProductRecord& record);
    static Lines RegKeyDatLines(const ProductRecord& record);
    static Lines CategoryDatLines(const ProductRecord& record);
    static Lines FastCatDatLines(const ProductRecord& record);
    static Lines UrlsDatLines(const ProductRecord& record);

    // The lines of product.dat that are not inside a value block (the ones
    // that can carry a field; block lines are text that may quote any tag).
    static Lines ProductDatFieldLines(const Lines& lines);

    // The readers; each gives the language names appended to the list.
    static Lines ReadProductDat(ProductRecord& record, const Lines& lines);
    static void ReadAwardsDat(ProductRecord& record, const Lines& lines);
    static void ReadDescriptionDat(ProductRecord& record, const Lines& lines);
    static void ReadCompanyDat(ProductRecord& record, const Lines& lines);
    static void ReadAffiliateDat(ProductRecord& record, const Lines& lines);
    static void ReadRegKeyDat(ProductRecord& record, const Lines& lines);
    static void ReadCategoryDat(ProductRecord& record, const Lines& lines);
    static void ReadUrlsDat(ProductRecord& record, const Lines& lines);

    // --- Values that read back as themselves --------------------------------
    // Every field and description whose value would not read back as itself
    // after a save, as "FIELD cannot be stored as it is: ..."; none when the
    // whole record can be stored. Save refuses a record that has any.
    static Lines StorageProblems(const ProductRecord& record);
    // The problems as one message, a line each.
    static std::string ProblemText(const Lines& problems);
    // Gives the descriptions the form they read back in (trailing blanks
    // and line breaks dropped, the English 250-character description
    // without empty lines, the English 45 and 80 cut to their length), as
    // the editor and PAD import store them.
    static void NormaliseDescriptions(ProductRecord& record);
    // Why a company or product name cannot name a folder (a control
    // character, such as NUL); "" when it can.
    static std::string NameProblem(std::string_view what, std::string_view name);

    // Today's local date as "dd-mm-yyyy".
    static std::string TodayText();

private:
    // Why the record cannot be saved as it is; "" when it can.
    std::string RefusalBeforeSave(ProductRecord& record);
    // Where the company's and the product's folders go; a refused name is
    // put back in the record and its message given, else "".
    std::string PlanCompanyFolder(ProductRecord& record, const std::string& companyName,
                                  SaveTransaction::Folders& folders);
    std::string PlanProductFolder(ProductRecord& record, SaveTransaction::Folders& folders);
    // Every file of the product and its company, staged for one commit.
    void StageFiles(SaveTransaction& save, ProductRecord& record, const std::string& companyName,
                    const std::string& productName, const std::string& date);

    DataFolder folder_;
};

} // namespace quillon
