/*
 * Holds the company and product lists that mirror the products folder on disk, the selected
 * positions in them (-1 when none), and the actions that change both. ShowProductTab rebuilds the
 * lists from disk, first the companies, then the products of the selected company, and restores
 * the selection. RequestSelectedProduct copies the selection into the files' current company and
 * product, which the product actions read before they touch any file. The constructor installs
 * hooks into ProductFiles, so the files can pull the selection and report renames back. Both lists
 * insert each entry at the front, so the order shown is the reverse of the reading order.
 */
#include "catalogue/Catalogue.h"

#include <algorithm>
#include <system_error>

#include "catalogue/ValueLists.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Copies source to target unless target exists; a missing source is ignored.
void CopyIfMissing(const std::filesystem::path& source, const std::filesystem::path& target, unsigned mode) {
    // An existing target is never overwritten. mode is passed through to SaveFileString, and the
    // password file gets 0600.
    if (IsFile(target) || !IsFile(source)) return;
    SaveFileString(target, LoadFileAsString(source), mode);
}

// File systems refuse longer names (NAME_MAX bytes).
constexpr size_t kLongestName = 255;

std::string LastTagValue(const Lines& lines, std::string_view tag) {
    std::string value;
    // The tag is matched case-insensitively and a later line wins. The result is empty when no
    // line holds the tag.
    for (const auto& line : lines)
        if (ContainsNoCase(line, "<" + std::string(tag) + ">")) value = TagContent(line);
    return value;
}

} // namespace

std::string Catalogue::DeleteCompanyQuestion(std::string_view company) {
    return "Are you sure you want to delete " + std::string(company) + " company?";
}

std::string Catalogue::ResumeQuestion(std::string_view name, std::string_view version) {
    return "The last submission was not finished. Would you like to resume the last "
           "submission?\n\nProduct Name: " +
           std::string(name) + "\nProduct Version: " + std::string(version) +
           "\n\nWarning! If you choose \"No\", the resume data will be lost!";
}

Catalogue::Catalogue(ProductFiles& files, ProductRecord& record) : files_(files), record_(record) {
    // The hooks capture this, so the Catalogue must outlive any use of them by files_.
    files_.hooks.requestSelectedProduct = [this] { RequestSelectedProduct(); };
    files_.hooks.renamed = [this](const std::string& company, const std::string& product) {
        // A rename updates the selected entries in place, without rereading the disk.
        if (selectedCompany_ >= 0) companies_[static_cast<size_t>(selectedCompany_)] = company;
        if (selectedProduct_ >= 0) products_[static_cast<size_t>(selectedProduct_)].name = product;
    };
}

std::filesystem::path Catalogue::CompanyFile(std::string_view company, std::string_view name) const {
    return files_.Folder().Path(std::string(DataFolder::kProducts) + DiskName(company) + "/" +
                                std::string(name));
}

int Catalogue::FindCompany(std::string_view name) const {
    for (size_t i = 0; i < companies_.size(); ++i)
        if (companies_[i] == name) return static_cast<int>(i);
    return -1;
}

int Catalogue::FindProduct(std::string_view name) const {
    for (size_t i = 0; i < products_.size(); ++i)
        if (products_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Catalogue::SelectCompany(int index) {
    // An index out of range clears the selection. The product list is then rebuilt, empty for -1,
    // and its first row is selected.
    selectedCompany_ = (index >= 0 && index < static_cast<int>(companies_.size())) ? index : -1;
    ShowListOfProducts();
    selectedProduct_ = products_.empty() ? -1 : 0;
}

void Catalogue::SelectProduct(int index) {
    selectedProduct_ = (index >= 0 && index < static_cast<int>(products_.size())) ? index : -1;
}

void Catalogue::BuildCompanyList() {
    companies_.clear();
    const auto root = files_.Folder().Path(DataFolder::kProducts);
    std::error_code ec;
    std::vector<std::filesystem::path> folders;
    // A listing error ends the loop quietly, and a missing products folder gives an empty company
    // list.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // Dot folders are the catalogue's own (saves under way); company
        // folder names never begin with a dot.
        if (it->path().filename().string().starts_with(".")) continue;
        if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) folders.push_back(it->path());
    }
    // The listing order is made reproducible: by name, then shown reversed.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        const auto file = ResolveNoCase(folder, "company.dat");
        // A folder without company.dat is not a company. The name is taken from the last line that
        // mentions Company_Name, and it may be empty.
        if (!IsFile(file)) continue;
        std::string name;
        for (const auto& line : LoadLines(file))
            if (ContainsNoCase(line, "Company_Name")) name = TagContent(line);
        companies_.insert(companies_.begin(), name);
    }
}

std::string Catalogue::ShowProductTab() {
    if (removeFlashMarks) removeFlashMarks();
    // The selection is found again by its names, which a rename or another
    // company's folder may have moved; else by its former positions.
    const int oldCompany = selectedCompany_;
    const int oldProduct = selectedProduct_;
    const std::string oldCompanyName =
        oldCompany >= 0 ? companies_[static_cast<size_t>(oldCompany)] : std::string();
    const std::string oldProductName =
        oldProduct >= 0 ? products_[static_cast<size_t>(oldProduct)].name : std::string();
    products_.clear();
    BuildCompanyList();
    const int companyByName = oldCompanyName.empty() ? -1 : FindCompany(oldCompanyName);
    if (companies_.empty())
        selectedCompany_ = -1;
    else if (companyByName >= 0)
        selectedCompany_ = companyByName;
    else if (oldCompany >= 0 && oldCompany < static_cast<int>(companies_.size()))
        selectedCompany_ = oldCompany;
    else
        selectedCompany_ = 0;
    ShowListOfProducts();
    const int productByName =
        (companyByName >= 0 && !oldProductName.empty()) ? FindProduct(oldProductName) : -1;
    if (products_.empty())
        selectedProduct_ = -1;
    else if (productByName >= 0)
        selectedProduct_ = productByName;
    else if (oldProduct >= 0 && oldProduct < static_cast<int>(products_.size()))
        selectedProduct_ = oldProduct;
    else
        selectedProduct_ = 0;
    status_ = StatusHint();
    return status_;
}

std::string Catalogue::StatusHint() const {
    if (companies_.empty() && products_.empty()) return std::string(kHintNoCompany);
    if (!companies_.empty() && products_.empty()) return std::string(kHintNoProduct);
    return {};
}

void Catalogue::ShowListOfProducts() {
    products_.clear();
    if (selectedCompany_ < 0) return;
    // selectedCompany_ is either -1, which returned above, or a position kept within range by its
    // setters.
    const std::string& company = companies_[selectedCompany_];
    const auto list = CompanyFile(company, "products.dat");
    if (!IsFile(list)) return;
    for (const auto& name : LoadLines(list)) {
        // Lines whose RIS is empty are skipped, as are names with no product.dat file.
        if (RIS(name).empty()) continue;
        const auto file = ResolveNoCase(files_.ProductFolder(company, name), "product.dat");
        if (!IsFile(file)) continue;
        const Lines lines = ProductFiles::ProductDatFieldLines(LoadLines(file));
        ProductRow row{LastTagValue(lines, "Program_Name"), LastTagValue(lines, "Program_Version"),
                       LastTagValue(lines, "Edit_Date"), LastTagValue(lines, "Version_Submitted")};
        // Rows without a name or a version are left out of the list.
        if (row.name.empty() || row.version.empty()) continue;
        products_.insert(products_.begin(), std::move(row));
    }
}

void Catalogue::RequestSelectedProduct() {
    // A selection of -1 makes the current name empty.
    files_.currentCompany = selectedCompany_ >= 0 ? companies_[selectedCompany_] : std::string();
    files_.currentProduct = selectedProduct_ >= 0 ? products_[selectedProduct_].name : std::string();
}

Outcome Catalogue::NewCompany(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The dialog accepts no empty name, nor one that names no folder.
    if (name.empty() || RIS(name).empty()) return {};
    if (std::string problem = ProductFiles::NameProblem("The company name", name); !problem.empty())
        return {false, problem};
    // The exact-text duplicate check comes before the disk check below, which also catches names
    // that differ only in letter case.
    if (FindCompany(name) >= 0) return {false, std::string(kCompanyExists)};
    // A listed company whose folder the name would share (letter case, or
    // characters folder names drop): its company data would be replaced.
    if (IsFile(CompanyFile(name, "company.dat"))) return {false, std::string(kCompanyExists)};
    if (DiskName(name).size() > kLongestName) return {false, ProductFiles::NameTooLong("company name")};
    // Both folders are created if needed, and the company file holds the single Company_Name line.
    ForceFolders(files_.Folder().Path(DataFolder::kProducts));
    ForceFolders(files_.CompanyFolder(name));
    SaveLines(CompanyFile(name, "company.dat"), {"<Company_Name>" + name + "</Company_Name>"});
    // The new company goes first and is selected, which also rebuilds its (empty) product list.
    companies_.insert(companies_.begin(), name);
    SelectCompany(0);
    status_ = StatusHint();
    return {true, {}};
}

Outcome Catalogue::DeleteCompany(const Ask& ask) {
    if (companies_.empty()) return {};
    RequestSelectedProduct();
    const std::string company = files_.currentCompany;
    // Without an ask callback the deletion counts as refused.
    if (!ask || !ask(DeleteCompanyQuestion(company))) return {};
    for (auto it = companies_.begin(); it != companies_.end(); ++it) {
        // Only the first entry that matches case-insensitively is removed from the list.
        if (SameTextNoCase(*it, company)) {
            companies_.erase(it);
            break;
        }
    }
    const auto file = CompanyFile(company, "company.dat");
    std::error_code ec;
    // Only company.dat is removed; the folder and its products stay. BuildCompanyList skips a
    // folder without company.dat, so the company drops out of the list. A removal error throws
    // IoError.
    if (IsFile(file)) std::filesystem::remove(file, ec);
    if (ec) throw IoError("Cannot delete " + file.string() + ": " + ec.message());
    selectedCompany_ = companies_.empty() ? -1 : 0;
    selectedProduct_ = -1;
    // The lists are rebuilt from disk with the first company selected.
    ShowProductTab();
    return {true, {}};
}

Outcome Catalogue::NewProduct(const std::string& name, const std::string& version) {
    if (companies_.empty() || selectedCompany_ < 0) return {false, std::string(kCompanyFirst)};
    if (name.empty() || version.empty() || RIS(name).empty()) return {};
    if (std::string problem = ProductFiles::NameProblem("The product name", name); !problem.empty())
        return {false, problem};
    if (FindProduct(name) >= 0) return {false, std::string(kProductExists)};
    // Another product whose folder the name would share would be replaced.
    if (!files_.OtherProductInFolder(companies_[static_cast<size_t>(selectedCompany_)], name).empty())
        return {false, std::string(kProductExists)};
    if (DiskName(name).size() > kLongestName) return {false, ProductFiles::NameTooLong("product name")};
    // 1.
    record_.padImported = false;
    record_.versionChanged = false;
    // 2.
    products_.insert(products_.begin(), ProductRow{name, version, {}, {}});
    selectedProduct_ = 0;
    record_.Version_Submitted.clear();
    // 3.
    record_.ClearProgramData();
    if (files_.hooks.clearSites) files_.hooks.clearSites();
    record_.Program_Name = name;
    record_.Program_Version = version;
    // 4.
    RequestSelectedProduct();
    // The record is saved under the current names just set by RequestSelectedProduct.
    files_.SaveProgramInfo(record_);
    // 5.
    CopyIfMissing(CompanyFile(files_.currentCompany, "password.dat"), files_.ProductFile("password.dat"),
                  0600);
    CopyIfMissing(CompanyFile(files_.currentCompany, "company.dat"), files_.ProductFile("company.dat"), 0);
    // 6. The minimal product.dat carries no PAD_Imported line, so the open
    // would take the product for an imported one; it was entered by hand.
    files_.OpenProgramData(record_);
    record_.padImported = false;
    // The new row takes its edit date from the record that was just reopened.
    products_[0].editDate = record_.Edit_Date;
    return {true, {}};
}

Outcome Catalogue::EditProduct(const Ask& ask) {
    // The record is cleared even when the action stops early.
    record_.ClearProgramData();
    // While there is no site database, the product is not opened; only the download is offered.
    if (siteTableEmpty && siteTableEmpty()) {
        if (ask && ask(std::string(kAskDownloadDatabase)) && startDatabaseUpdate) startDatabaseUpdate();
        return {};
    }
    if (selectedProduct_ < 0) return {};
    // The row is copied so its name and version are still at hand for the status line and the
    // question.
    const ProductRow row = products_[selectedProduct_];
    // 1.
    RequestSelectedProduct();
    files_.OpenProgramData(record_);
    status_ = std::string(kEditingPrefix) + row.name;
    files_.accountSaveEnabled = true;
    // 2.
    const auto resume = files_.ProductFile("Resume");
    // Resume is offered only when both files exist. Answering No deletes the resume data.
    if (IsFile(ResolveNoCase(resume, "sites.dat")) && IsFile(ResolveNoCase(resume, "resume.dat"))) {
        if (ask && ask(ResumeQuestion(row.name, row.version))) {
            if (resumeSubmission) resumeSubmission();
        } else if (deleteResumeData) {
            deleteResumeData();
        }
    }
    return {true, {}};
}

Outcome Catalogue::DeleteProduct(const Ask& ask) {
    // The current names are taken before the check for an empty list.
    RequestSelectedProduct();
    if (products_.empty()) return {};
    if (!ask || !ask(std::string(kAskDeleteProduct))) return {};
    const auto list = CompanyFile(files_.currentCompany, "products.dat");
    if (IsFile(list)) {
        Lines lines = LoadLines(list);
        // Lines matching the product name are removed case-insensitively. The product folder
        // itself is left on disk.
        std::erase_if(lines, [&](const std::string& l) { return SameTextNoCase(l, files_.currentProduct); });
        SaveLines(list, lines);
    }
    if (selectedProduct_ >= 0) products_.erase(products_.begin() + selectedProduct_);
    // After a deletion, the selection returns to the first row.
    selectedProduct_ = products_.empty() ? -1 : 0;
    return {true, {}};
}

Outcome Catalogue::AddLanguage(const std::string& name) {
    // The name heads a section of description.dat: it cannot hold a line
    // break or an angle bracket.
    if (name.empty() || name.find_first_of("\r\n<>") != std::string::npos) return {};
    if (record_.FindLanguage(name)) return {false, name + std::string(kDescriptionExistsSuffix)};
    DescriptionSet set;
    set.language = name;
    record_.furtherLanguages.push_back(std::move(set));
    record_.changed = true;
    return {true, {}};
}

Outcome Catalogue::DeleteLanguage(std::string_view name, const Ask& ask) {
    if (SameTextNoCase(name, ProductRecord::kEnglish)) return {false, std::string(kEnglishNotDeletable)};
    auto it = std::find_if(record_.furtherLanguages.begin(), record_.furtherLanguages.end(),
                           [&](const DescriptionSet& s) { return SameTextNoCase(s.language, name); });
    if (it == record_.furtherLanguages.end()) return {};
    if (!ask || !ask(std::string(kAskDeleteLanguage))) return {};
    // The hook runs before the erase, while it->language is still valid.
    if (languageRemoved) languageRemoved(it->language);
    record_.furtherLanguages.erase(it);
    record_.changed = true;
    return {true, {}};
}

Outcome Catalogue::AddNewLanguage(const std::string& name) {
    if (name.empty()) return {};
    // The check against English and against the listed languages ignores letter case.
    if (SameTextNoCase(name, ProductRecord::kEnglish) || record_.Program_Language.FindNoCase(name) >= 0)
        return {false, name + std::string(kLanguageInListSuffix)};
    record_.Program_Language.Append(name, false);
    if (files_.hooks.languageAdded) files_.hooks.languageAdded(name);
    return {true, {}};
}

} // namespace quillon
