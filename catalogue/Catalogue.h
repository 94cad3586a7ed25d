#pragma once
// The company list and the selected company's product list as the Product
// tab shows them, and the actions on companies, products and description
// languages. Each action gives the text of the information box it shows
// (empty when none) and asks its questions through a callback, whose
// answer true means Yes (or OK). Refused actions leave the disk unchanged.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"

namespace quillon {

struct ProductRow {
    std::string name;
    std::string version;
    std::string editDate;
    std::string versionSubmitted;

    bool operator==(const ProductRow&) const = default;
};

// What an action did: done when it took effect; message is the information
// box text to show, empty when there is none.
struct Outcome {
    bool done = false;
    std::string message;
};

using Ask = std::function<bool(const std::string& question)>;

class Catalogue {
public:
    static constexpr std::string_view kHintNoCompany =
        "Click \"New Company\" button to enter your company information or \"Import\" button "
        "to import data from PAD file.";
    static constexpr std::string_view kHintNoProduct =
        "Click \"New Product\" button to enter your product information or \"Import\" button "
        "to import product data from PAD file.";
    static constexpr std::string_view kCompanyDialogTitle = "Enter Company Name";
    static constexpr std::string_view kCompanyDialogLabel = "Company Name:";
    static constexpr std::string_view kProductDialogTitle = "Enter product name and version";
    static constexpr std::string_view kProductNameLabel = "Product Name:";
    static constexpr std::string_view kProductVersionLabel = "Product Version:";
    static constexpr std::string_view kLanguageDialogTitle = "Add Language";
    static constexpr std::string_view kCompanyExists =
        "A company with the name you have entered already exists";
    static constexpr std::string_view kCompanyFirst = "Company must be created first.";
    static constexpr std::string_view kProductExists =
        "A product with the same name already exists. Please use the \"Edit\" button instead.";
    static constexpr std::string_view kAskDownloadDatabase =
        "A new site database should be downloaded before you can submit your products. Would "
        "you like to download it now?";
    static constexpr std::string_view kAskDeleteProduct = "Are you sure?";
    static constexpr std::string_view kEnglishNotDeletable = "English language cannot be deleted";
    static constexpr std::string_view kAskDeleteLanguage = "Are you sure you want to delete this language?";
    static constexpr std::string_view kDescriptionExistsSuffix = " description is already created.";
    static constexpr std::string_view kLanguageInListSuffix = " language already is in the list.";
    static constexpr std::string_view kEditingPrefix = "Editing ";

    static std::string DeleteCompanyQuestion(std::string_view company);
    static std::string ResumeQuestion(std::string_view name, std::string_view version);

    // Installs itself as the files' RequestSelectedProduct.
    Catalogue(ProductFiles& files, ProductRecord& record);

    const std::vector<std::string>& Companies() const { return companies_; }
    const std::vector<ProductRow>& Products() const { return products_; }
    int SelectedCompany() const { return selectedCompany_; }
    int SelectedProduct() const { return selectedProduct_; }
    // The position of the entry with exactly this text, -1 when none.
    int FindCompany(std::string_view name) const;
    int FindProduct(std::string_view name) const;

    // Clicking the company list: selects it, rebuilds the product list and
    // selects its first row.
    void SelectCompany(int index);
    void SelectProduct(int index);

    // The Product tab's display: both lists rebuilt from disk, the former
    // positions selected again (or the first entries). Gives the status hint.
    std::string ShowProductTab();
    void ShowListOfProducts();
    // The status hint for the lists as they are.
    std::string StatusHint() const;
    // The status line text the last action left.
    const std::string& Status() const { return status_; }

    // The selected company and product become the current ones.
    void RequestSelectedProduct();

    Outcome NewCompany(std::string name);
    Outcome DeleteCompany(const Ask& ask);
    Outcome NewProduct(const std::string& name, const std::string& version);
    // Opens the selected product into the record.
    Outcome EditProduct(const Ask& ask);
    Outcome DeleteProduct(const Ask& ask);

    // Description languages of the open product.
    Outcome AddLanguage(const std::string& name);
    Outcome DeleteLanguage(std::string_view name, const Ask& ask);
    // A new entry of the Supported Languages list, for the rest of the run.
    Outcome AddNewLanguage(const std::string& name);

    // Hooks of later subsystems; each is optional.
    std::function<bool()> siteTableEmpty; // no site database yet
    std::function<void()> startDatabaseUpdate;
    std::function<void()> resumeSubmission;
    std::function<void()> deleteResumeData;
    std::function<void(std::string_view language)> languageRemoved; // flashing marks
    std::function<void()> removeFlashMarks; // of the editor

private:
    std::filesystem::path CompanyFile(std::string_view company, std::string_view name) const;
    void BuildCompanyList();

    ProductFiles& files_;
    ProductRecord& record_;
    std::vector<std::string> companies_;
    std::vector<ProductRow> products_;
    int selectedCompany_ = -1;
    int selectedProduct_ = -1;
    std::string status_;
};

} // namespace quillon
