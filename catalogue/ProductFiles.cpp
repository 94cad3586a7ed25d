/*
 * Reads and writes the .dat files that hold one product under its company's folder, and carries
 * out a save. Writers turn a ProductRecord into lines through the field tables, and readers apply
 * tagged lines back through ReadTagged. Save first checks that a record read back from its own
 * lines equals it, then plans any folder renames, stages every file in a SaveTransaction and
 * commits them together. currentCompany and currentProduct name the folders that ProductFile and
 * CompanyFile resolve, and Save updates both after committing. Every hook is optional and is
 * tested before each call.
 */
#include "catalogue/ProductFiles.h"

#include <cstdio>
#include <ctime>
#include <functional>

#include "catalogue/ProductEncodings.h"
#include "catalogue/ProductFields.h"
#include "catalogue/SaveTransaction.h"
#include "core/FolderOps.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

// First line of description.dat. Only when this marker is present are the further-language
// sections decoded as UTF-8.
constexpr std::string_view kUtf8Marker = "UTF-8";

std::string Open(std::string_view tag) { return "<" + std::string(tag) + ">"; }
std::string Close(std::string_view tag) { return "</" + std::string(tag) + ">"; }

// Reads the tagged lines and value blocks of fields from lines; the last
// occurrence of a tag wins. Gives the language names appended to the list.
// onLine, when given, sees every line that is not inside a value block.
Lines ReadTagged(ProductRecord& record, const Lines& lines, std::span<const ProductField> fields,
                 const std::function<void(const std::string&)>& onLine = {}) {
    // Block tags are checked first. The opening line's own text is dropped, and the lines up to,
    // but not including, one that contains the closing tag become the value; the outer ++i then
    // skips the closing line. Any other line applies every field whose opening tag it contains, so
    // later lines override earlier ones. Searching with both angle brackets keeps
    // Program_Cost_Other from matching a Program_Cost_Other_Code line.
    Lines added;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const ProductField* block = nullptr;
        for (const auto& f : fields) {
            if (f.kind == FieldKind::Block && ContainsNoCase(line, Open(f.tag))) {
                block = &f;
                break;
            }
        }
        if (block) {
            // The lines after the opening one, up to the closing tag or the
            // end of the file.
            const std::string close = Close(block->tag);
            Lines value;
            for (++i; i < lines.size() && !ContainsNoCase(lines[i], close); ++i) value.push_back(lines[i]);
            record.*block->block = std::move(value);
            continue;
        }
        if (onLine) onLine(line);
        for (const auto& f : fields) {
            if (f.kind == FieldKind::Block || !ContainsNoCase(line, Open(f.tag))) continue;
            Lines more = ApplyStoredValue(record, f, TagContent(line));
            added.insert(added.end(), more.begin(), more.end());
        }
    }
    return added;
}

// Writes the fields in table order: blocks through AppendBlock, everything else as one tagged
// line.
void AppendTagged(Lines& out, const ProductRecord& record, std::span<const ProductField> fields) {
    for (const auto& f : fields) {
        if (f.kind == FieldKind::Block)
            AppendBlock(out, f.tag, record.*f.block);
        else
            out.push_back(TaggedLine(f.tag, FieldText(record, f)));
    }
}

// The lines of an editor text ('\n' between lines); none for an empty text.
std::vector<std::u16string> TextLines(const std::u16string& text) {
    // Splits at '\n' and drops a CR before each break, so "a\r\nb\n" gives a, b and a trailing
    // empty line.
    std::vector<std::u16string> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find(u'\n', start);
        std::u16string line = text.substr(start, nl == std::u16string::npos ? nl : nl - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        out.push_back(std::move(line));
        if (nl == std::u16string::npos) break;
        start = nl + 1;
    }
    return out;
}

// Trailing CR, LF and blanks go (and with them trailing empty lines).
void TrimTrailingBreaks(std::u16string& text) {
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
}

// English text is encoded with FromWide and every other language as UTF-8, matching the decoder in
// ReadDescriptionSection. Keywords and the two short descriptions are single tagged lines, so
// their line breaks become blanks.
void AppendDescriptionSection(Lines& out, const DescriptionSet& set, bool english) {
    auto enc = [english](std::u16string_view text) { return english ? FromWide(text) : WideToUtf8(text); };
    // With trailingEmpty, a final empty line is dropped and one empty line is appended for any
    // non-empty text, so "x" and "x\n" both write x followed by an empty line. The reader's
    // trimming removes that line again. Only the English 450-character block asks for this.
    auto block = [&](std::string_view tag, const std::u16string& text, bool trailingEmpty) {
        Lines lines;
        auto textLines = TextLines(text);
        if (trailingEmpty && !textLines.empty() && textLines.back().empty()) textLines.pop_back();
        for (const auto& l : textLines) lines.push_back(enc(l));
        if (trailingEmpty && !text.empty()) lines.emplace_back();
        AppendBlock(out, tag, lines);
    };
    out.push_back(Open(set.language));
    out.push_back(TaggedLine("Keywords", enc(set.Keywords)));
    out.push_back(TaggedLine("Char_Desc_45", enc(set.Char_Desc_45)));
    out.push_back(TaggedLine("Char_Desc_80", enc(set.Char_Desc_80)));
    block("Char_Desc_250", set.Char_Desc_250, false);
    block("Char_Desc_450", set.Char_Desc_450, english);
    block("Char_Desc_2000", set.Char_Desc_2000, false);
    out.push_back(Close(set.language));
}

// Reads one section from lines[i] on, up to the line holding close.
void ReadDescriptionSection(DescriptionSet& set, const Lines& lines, size_t& i, bool english, bool utf8) {
    auto dec = [english, utf8](std::string_view text) {
        return (!english && utf8) ? Utf8ToWide(text) : ToWide(text);
    };
    const std::string close = Close(set.language);
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (ContainsNoCase(line, close)) return;
        bool isBlock = false;
        for (std::string_view tag : {"Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"}) {
            if (!ContainsNoCase(line, Open(tag))) continue;
            isBlock = true;
            const std::string blockClose = Close(tag);
            const bool perLine = english && tag == "Char_Desc_250";
            std::u16string text;
            bool first = true;
            for (; i < lines.size() && !ContainsNoCase(lines[i], blockClose); ++i) {
                // For the English 250-character block, a break is added only after text already
                // collected, and the text is trimmed after every line. So lines a, empty, b give
                // "a\nb". Every other block joins all its lines with one break each.
                if (perLine ? !text.empty() : !first) text += u'\n';
                first = false;
                text += dec(lines[i]);
                // Empty lines of this description disappear line by line.
                if (perLine) TrimTrailingBreaks(text);
            }
            // Skips the closing tag's line; at the end of the file there is none to skip.
            if (i < lines.size()) ++i; // the closing tag's line
            TrimTrailingBreaks(text);
            // tag comes from the fixed list above, so DescriptionMember never yields nullptr here.
            set.*DescriptionMember(tag) = std::move(text);
            break;
        }
        if (isBlock) continue;
        if (ContainsNoCase(line, "<Keywords>")) set.Keywords = dec(TagContent(line));
        if (ContainsNoCase(line, "<Char_Desc_45>")) {
            set.Char_Desc_45 = dec(TagContent(line));
            // Counts UTF-16 units, so the English short descriptions are cut to 45 and 80 units
            // when read.
            if (english && set.Char_Desc_45.size() > 45) set.Char_Desc_45.resize(45);
        }
        if (ContainsNoCase(line, "<Char_Desc_80>")) {
            set.Char_Desc_80 = dec(TagContent(line));
            if (english && set.Char_Desc_80.size() > 80) set.Char_Desc_80.resize(80);
        }
    }
}

} // namespace

// today starts as TodayText. Save and SaveProgramInfo call TodayText directly if today has been
// emptied.
ProductFiles::ProductFiles(DataFolder folder) : today(&ProductFiles::TodayText), folder_(std::move(folder)) {}

// Gives the local date as day-month-year, zero-padded to two, two and four digits. tm_mon counts
// from 0 and tm_year from 1900, hence the corrections. localtime_r is the POSIX reentrant form.
std::string ProductFiles::TodayText() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

std::filesystem::path ProductFiles::ProductsFolder() const { return folder_.Path(DataFolder::kProducts); }

std::filesystem::path ProductFiles::CompanyFolder(std::string_view company) const {
    return folder_.Path(std::string(DataFolder::kProducts) + DiskName(company));
}

std::filesystem::path ProductFiles::ProductFolder(std::string_view company, std::string_view product) const {
    return folder_.Path(std::string(DataFolder::kProducts) + DiskName(company) + "/" + DiskName(product));
}

// ProductFile and CompanyFile resolve against currentCompany and currentProduct, so they point at
// a product only once those are set.
std::filesystem::path ProductFiles::ProductFile(std::string_view name) const {
    return folder_.Path(std::string(DataFolder::kProducts) + DiskName(currentCompany) + "/" +
                        DiskName(currentProduct) + "/" + std::string(name));
}

std::filesystem::path ProductFiles::CompanyFile(std::string_view name) const {
    return folder_.Path(std::string(DataFolder::kProducts) + DiskName(currentCompany) + "/" +
                        std::string(name));
}

// --- Writing -------------------------------------------------------------------

Lines ProductFiles::ProductDatLines(const ProductRecord& record, std::string_view editDate) {
    Lines out;
    for (const auto& f : ProductDatFields()) {
        if (f.kind == FieldKind::PadImported) {
            if (!record.padImported) out.push_back(TaggedLine(f.tag, "NO"));
        } else if (f.tag == "Edit_Date") {
            out.push_back(TaggedLine(f.tag, editDate));
        } else if (f.kind == FieldKind::Block) {
            AppendBlock(out, f.tag, record.*f.block);
        } else {
            out.push_back(TaggedLine(f.tag, FieldText(record, f)));
        }
    }
    return out;
}

// Program_Awards is also a block of product.dat; awards.dat carries it alone.
Lines ProductFiles::AwardsDatLines(const ProductRecord& record) {
    Lines out;
    AppendBlock(out, "Program_Awards", record.Program_Awards);
    return out;
}

Lines ProductFiles::DescriptionDatLines(const ProductRecord& record) {
    Lines out{std::string(kUtf8Marker)};
    AppendDescriptionSection(out, record.English, true);
    for (const auto& set : record.furtherLanguages) AppendDescriptionSection(out, set, false);
    return out;
}

Lines ProductFiles::CompanyDatLines(const ProductRecord& record) {
    Lines out;
    AppendTagged(out, record, CompanyDatFields());
    return out;
}

// The company folder's copy adds the two company affiliate IDs after the company lines, and
// ReadCompanyDat reads them in a second pass.
Lines ProductFiles::CompanyFolderDatLines(const ProductRecord& record) {
    Lines out = CompanyDatLines(record);
    out.push_back(TaggedLine("ESellerateCompanyAff", record.ESellerateCompanyAff));
    out.push_back(TaggedLine("ShareItCompanyAff", record.ShareItCompanyAff));
    return out;
}

Lines ProductFiles::AffiliateDatLines(const ProductRecord& record) {
    Lines out;
    AppendTagged(out, record, AffiliateDatFields());
    return out;
}

Lines ProductFiles::RegKeyDatLines(const ProductRecord& record) {
    Lines out;
    AppendTagged(out, record, RegKeyDatFields());
    return out;
}

// An import save writes no Fast_Category line, and Save stages no fastcat.dat in that case either.
Lines ProductFiles::CategoryDatLines(const ProductRecord& record) {
    Lines out;
    for (const auto& f : CategoryDatFields()) {
        if (f.kind == FieldKind::FastCategory && record.importSave) continue;
        out.push_back(TaggedLine(f.tag, FieldText(record, f)));
    }
    return out;
}

// One tagged line; OpenProgramData reads it through ReadCategoryDat.
Lines ProductFiles::FastCatDatLines(const ProductRecord& record) {
    return {TaggedLine("Fast_Category", record.Fast_Category)};
}

Lines ProductFiles::UrlsDatLines(const ProductRecord& record) {
    Lines out;
    AppendTagged(out, record, UrlsDatFields());
    return out;
}

namespace {

// Any filesystem error counts as no folder.
bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// products.dat with name added unless a line equal to it without regard to
// case is there.
Lines WithProductName(Lines lines, std::string_view name) {
    for (const auto& line : lines)
        if (SameTextNoCase(line, name)) return lines;
    lines.emplace_back(name);
    return lines;
}

// File systems refuse longer names (NAME_MAX bytes).
constexpr size_t kLongestName = 255;

} // namespace

std::string ProductFiles::NameTooLong(std::string_view what) {
    return "The " + std::string(what) + " is too long to name a folder on disk. Please use a shorter name.";
}

std::string ProductFiles::ProductNameTaken(std::string_view name) {
    return "Another product of this company is already named \"" + std::string(name) +
           "\". Please choose another name.";
}

// The list is rewritten only when the name was appended or the file did not exist. A list that
// already holds the name, in any letter case, is left as it is.
void ProductFiles::AddToProductsList(std::string_view company, std::string_view name) const {
    const auto file = folder_.Path(std::string(DataFolder::kProducts) + DiskName(company) + "/products.dat");
    const Lines lines = LoadLines(file);
    Lines updated = WithProductName(lines, name);
    if (updated.size() != lines.size() || !std::filesystem::exists(file)) SaveLines(file, updated);
}

std::string ProductFiles::OtherProductInFolder(std::string_view company, std::string_view name,
                                               std::string_view except) const {
    // Two names collide when their disk names agree without regard to case, because they would
    // share one folder. Blank entries and the folder of except (the product being renamed) are
    // passed over. A listed name counts only if its folder holds a product.dat, found regardless
    // of case. Returns the name as listed, or empty when there is no clash.
    const std::string wanted = DiskName(name);
    const auto exceptFolder = except.empty() ? std::filesystem::path() : ProductFolder(company, except);
    for (const auto& listed :
         LoadLines(folder_.Path(std::string(DataFolder::kProducts) + DiskName(company) + "/products.dat"))) {
        if (RIS(listed).empty() || !SameTextNoCase(DiskName(listed), wanted)) continue;
        const auto folder = ProductFolder(company, listed);
        if (!exceptFolder.empty() && folder == exceptFolder) continue;
        std::error_code ec;
        if (std::filesystem::is_regular_file(ResolveNoCase(folder, "product.dat"), ec)) return listed;
    }
    return {};
}

std::string ProductFiles::RefusalBeforeSave(ProductRecord& record) {
    // A name that RIS reduces to nothing would name the company folder itself.
    if (record.Program_Name.empty() || record.Program_Version.empty() || RIS(record.Program_Name).empty())
        return std::string(kEnterNameAndVersion);
    // Nothing is written unless every value reads back as itself.
    const std::string name = NameProblem("Program_Name", record.Program_Name);
    if (!name.empty()) return name;
    NormaliseDescriptions(record);
    const Lines problems = StorageProblems(record);
    if (!problems.empty()) return ProblemText(problems);
    if (hooks.requestSelectedProduct) hooks.requestSelectedProduct();
    if (RIS(currentCompany).empty()) return std::string(kCompanyFirst);
    return {};
}

std::string ProductFiles::PlanCompanyFolder(ProductRecord& record, const std::string& companyName,
                                            SaveTransaction::Folders& folders) {
    // On a refusal, the Company Name field reverts to currentCompany. A rename (companyFrom) is
    // planned only when the company's folder exists directly under the products folder; otherwise
    // only the target name is set.
    const auto companyNow = CompanyFolder(currentCompany);
    const std::string companyTo = DiskName(companyName);
    if (companyTo.size() > kLongestName) {
        record.Company_Name = currentCompany;
        return NameTooLong("company name");
    }
    folders.companyTo = companyTo;
    if (!IsFolder(companyNow) || companyNow.parent_path() != ProductsFolder()) return {};
    const std::string companyFrom = companyNow.filename().string();
    if (SameTextNoCase(companyFrom, companyTo)) {
        // Names that differ only in letter case share one folder.
        folders.companyTo = companyFrom;
        return {};
    }
    // The folder found for the new name may be this company's own (one
    // named by an older version in code page bytes).
    if (const auto target = CompanyFolder(companyName);
        target != companyNow && std::filesystem::exists(target)) {
        record.Company_Name = currentCompany;
        return std::string(kCompanyNameTaken);
    }
    folders.companyFrom = companyFrom;
    return {};
}

// Renaming: the product folder moves with everything in it (accounts, site
// states, resume data); no other product's folder is taken.
std::string ProductFiles::PlanProductFolder(ProductRecord& record, SaveTransaction::Folders& folders) {
    // A refused name reverts to currentProduct, unless this is a new product with no name yet. A
    // new product gets only productTo. An existing product whose folder sits inside the company
    // folder keeps that folder when the names differ only in letter case, and is renamed from it
    // otherwise.
    const std::string productTo = DiskName(record.Program_Name);
    if (productTo.size() > kLongestName) {
        if (!currentProduct.empty()) record.Program_Name = currentProduct;
        return NameTooLong("product name");
    }
    if (const std::string other = OtherProductInFolder(currentCompany, record.Program_Name, currentProduct);
        !other.empty()) {
        if (!currentProduct.empty()) record.Program_Name = currentProduct;
        return ProductNameTaken(other);
    }
    folders.productTo = productTo;
    if (RIS(currentProduct).empty()) return {};
    const auto companyNow = CompanyFolder(currentCompany);
    const auto productNow = ProductFolder(currentCompany, currentProduct);
    if (IsFolder(productNow) && productNow.parent_path() == companyNow) {
        const std::string productFrom = productNow.filename().string();
        if (SameTextNoCase(productFrom, productTo))
            folders.productTo = productFrom; // letter case only: same folder
        else
            folders.productFrom = productFrom;
    }
    return {};
}

void ProductFiles::StageFiles(SaveTransaction& save, ProductRecord& record, const std::string& companyName,
                              const std::string& productName, const std::string& date) {
    // Every file is staged before any is written, and import saves leave awards.dat and
    // fastcat.dat as they are. NormaliseCountry changes the record's country and state before
    // either company.dat is built, so both copies carry the normalised values.
    const auto companyNow = CompanyFolder(currentCompany);
    save.StageCompanyFile("products.dat",
                          WithProductName(LoadLines(ResolveNoCase(companyNow, "products.dat")), productName));
    save.StageProductFile("product.dat", ProductDatLines(record, date));
    if (!record.importSave) {
        save.StageProductFile("awards.dat", AwardsDatLines(record));
        save.StageProductFile("fastcat.dat", FastCatDatLines(record));
    }
    save.StageProductFile("description.dat", DescriptionDatLines(record));
    NormaliseCountry(record.Country, record.State_Province, folder_.Root());
    save.StageProductFile("company.dat", CompanyDatLines(record));
    save.StageProductFile("affiliate.dat", AffiliateDatLines(record));
    save.StageProductFile("regkey.dat", RegKeyDatLines(record));
    // The company keeps its name when the field is empty.
    Lines companyLines = CompanyFolderDatLines(record);
    // With an empty Company Name field, only the company folder's copy gets the name the company
    // keeps; the product's company.dat keeps the empty field.
    if (RIS(record.Company_Name).empty())
        for (auto& line : companyLines)
            if (ContainsNoCase(line, "<Company_Name>")) line = TaggedLine("Company_Name", companyName);
    save.StageCompanyFile("company.dat", companyLines);
    save.StageProductFile("category.dat", CategoryDatLines(record));
    save.StageProductFile("urls.dat", UrlsDatLines(record));
}

std::string ProductFiles::Save(ProductRecord& record) {
    // Order matters here. Refusals and folder plans come first and may revert name fields. The
    // files are then committed as one unit, and only after that do Edit_Date, the current names
    // and the hooks change. changed is cleared last, after the account and site hooks.
    if (std::string refused = RefusalBeforeSave(record); !refused.empty()) return refused;

    // Where the company and the product live now, and where they go. The
    // company follows its Company Name field; an empty field keeps it.
    const std::string companyName = RIS(record.Company_Name).empty() ? currentCompany : record.Company_Name;
    SaveTransaction::Folders folders;
    if (std::string refused = PlanCompanyFolder(record, companyName, folders); !refused.empty())
        return refused;
    if (std::string refused = PlanProductFolder(record, folders); !refused.empty()) return refused;

    // Changing only what RIS drops keeps the product's name in the list.
    const std::string productName =
        RIS(record.Program_Name) != RIS(currentProduct) ? record.Program_Name : currentProduct;
    const std::string date = today ? today() : TodayText();
    SaveTransaction save(ProductsFolder(), folders);
    StageFiles(save, record, companyName, productName, date);
    save.Commit();
    record.Edit_Date = date;

    // Both flags compare the names before they are replaced. captionChanged fires only when the
    // product name itself changed.
    const bool productRenamed = currentProduct != productName;
    const bool renamed = productRenamed || currentCompany != companyName;
    currentCompany = companyName;
    currentProduct = productName;
    if (renamed && hooks.renamed) hooks.renamed(currentCompany, currentProduct);
    if (productRenamed && hooks.captionChanged) hooks.captionChanged(currentProduct);
    // The account files and the site states follow the unit: a save
    // interrupted here leaves the product with the ones it had.
    if (!record.importSave && accountSaveEnabled) {
        if (hooks.saveProductAccounts) hooks.saveProductAccounts();
        if (hooks.saveCompanyAccounts) hooks.saveCompanyAccounts();
    }
    if (!record.importSave && hooks.saveSites) hooks.saveSites();
    record.changed = false;
    return {};
}

void ProductFiles::SaveProgramInfo(const ProductRecord& record) {
    // Writes a product.dat of only name, version and edit date, after creating the folders and
    // listing the product. Unlike Save, it runs none of the storage checks and plans no renames.
    ForceFolders(ProductFolder(currentCompany, currentProduct));
    AddToProductsList(currentCompany, currentProduct);
    const std::string date = today ? today() : TodayText();
    SaveLines(ProductFile("product.dat"),
              {TaggedLine("Program_Name", record.Program_Name),
               TaggedLine("Program_Version", record.Program_Version), TaggedLine("Edit_Date", date)});
}

// --- Values that read back as themselves -----------------------------------------

namespace {

// A record read back from the lines a save writes (account and site files
// aside), as opening the product would.
ProductRecord ReadBack(const ProductRecord& record) {
    // The readers are fed exactly the lines a save writes for these files. The company folder's
    // company.dat is used so that the two company IDs take part in the round trip. awards.dat and
    // fastcat.dat are not read back.
    ProductRecord copy = record;
    copy.onClear = nullptr;
    copy.ClearProgramData();
    ProductFiles::ReadProductDat(copy, ProductFiles::ProductDatLines(record, record.Edit_Date));
    ProductFiles::ReadDescriptionDat(copy, ProductFiles::DescriptionDatLines(record));
    ProductFiles::ReadCompanyDat(copy, ProductFiles::CompanyFolderDatLines(record));
    ProductFiles::ReadAffiliateDat(copy, ProductFiles::AffiliateDatLines(record));
    ProductFiles::ReadRegKeyDat(copy, ProductFiles::RegKeyDatLines(record));
    ProductFiles::ReadCategoryDat(copy, ProductFiles::CategoryDatLines(record));
    ProductFiles::ReadUrlsDat(copy, ProductFiles::UrlsDatLines(record));
    return copy;
}

// The value shown in a message: line breaks as \n, at most 60 characters.
std::string Shown(std::string_view value) {
    std::string out;
    for (char c : value.substr(0, 60)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += "\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 15]) + "0123456789abcdef"[c & 15];
        else
            out += c;
    }
    if (value.size() > 60) out += "...";
    return out;
}

std::string Problem(std::string_view field, std::string_view now, std::string_view after) {
    return std::string(field) + " cannot be stored as it is: \"" + Shown(now) + "\" would read back as \"" +
           Shown(after) + "\"";
}

} // namespace

Lines ProductFiles::StorageProblems(const ProductRecord& record) {
    Lines problems;
    // Compares each field's stored text before and after the round trip. Derived fields,
    // Fast_Category (always reset on reading) and Edit_Date (written from the date argument) are
    // skipped. The two company affiliate IDs, read from both the company folder's company.dat and
    // affiliate.dat, are also compared member to member. A language that does not come back is
    // compared as empty text.
    const ProductRecord back = ReadBack(record);
    for (const ProductField* f : AllProductFields()) {
        if (f->kind == FieldKind::Derived || f->kind == FieldKind::FastCategory || f->tag == "Edit_Date")
            continue;
        if (f->kind == FieldKind::PadImported) {
            if (back.padImported != record.padImported)
                problems.push_back(std::string(f->tag) +
                                   " cannot be stored as it is: another value would turn it " +
                                   (back.padImported ? "on" : "off"));
            continue;
        }
        const std::string now = FieldText(record, *f);
        const std::string after = FieldText(back, *f);
        if (now != after) problems.push_back(Problem(f->tag, now, after));
    }
    for (const char* id : {"ESellerateCompanyAff", "ShareItCompanyAff"}) {
        const std::string ProductRecord::*member = std::string_view(id) == "ESellerateCompanyAff"
                                                       ? &ProductRecord::ESellerateCompanyAff
                                                       : &ProductRecord::ShareItCompanyAff;
        if (record.*member != back.*member) problems.push_back(Problem(id, record.*member, back.*member));
    }
    const auto sets = record.DescriptionSets();
    for (const DescriptionSet* set : sets) {
        const DescriptionSet* other = back.FindLanguage(set->language);
        for (std::string_view tag : DescriptionTags()) {
            const std::u16string& now = set->*DescriptionMember(tag);
            const std::u16string after = other ? other->*DescriptionMember(tag) : std::u16string();
            if (now != after)
                problems.push_back(set->language + "." + std::string(tag) +
                                   " cannot be stored as it is: it would read back changed (blanks and line "
                                   "breaks at its end, empty lines in the English 250-character description, "
                                   "and a line break, '<' or '>' in keywords and the short descriptions are "
                                   "not kept)");
        }
    }
    // A differing number of sets means a language did not come back as a section of its own.
    if (back.DescriptionSets().size() != sets.size())
        problems.push_back(
            "The description languages cannot be stored as they are: a language name holds a tag");
    const std::string company = NameProblem("Company_Name", record.Company_Name);
    if (!company.empty()) problems.push_back(company);
    return problems;
}

// Joins the problems with '\n'; no problems give empty text.
std::string ProductFiles::ProblemText(const Lines& problems) {
    std::string text;
    for (const std::string& p : problems) {
        if (!text.empty()) text += '\n';
        text += p;
    }
    return text;
}

void ProductFiles::NormaliseDescriptions(ProductRecord& record) {
    // Round-trips only the description blocks. The record's sets are written, read into a copy
    // with fresh description sets, and the 250, 450 and 2000 blocks are copied back. Trailing
    // breaks and the English 250 block's empty lines are therefore dropped silently rather than
    // reported by StorageProblems. The English short descriptions are cut here to the lengths the
    // reader keeps, and a language the copy lacks is left unchanged.
    ProductRecord copy = record;
    copy.onClear = nullptr;
    copy.English = DescriptionSet{};
    copy.English.language = std::string(ProductRecord::kEnglish);
    copy.furtherLanguages.clear();
    ReadDescriptionDat(copy, DescriptionDatLines(record));
    auto take = [](DescriptionSet& into, const DescriptionSet* from) {
        if (!from) return;
        for (std::string_view tag : {"Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"})
            into.*DescriptionMember(tag) = from->*DescriptionMember(tag);
    };
    // The English short descriptions are read back cut to their length.
    if (record.English.Char_Desc_45.size() > 45) record.English.Char_Desc_45.resize(45);
    if (record.English.Char_Desc_80.size() > 80) record.English.Char_Desc_80.resize(80);
    take(record.English, &copy.English);
    for (DescriptionSet& set : record.furtherLanguages) take(set, copy.FindLanguage(set.language));
}

std::string ProductFiles::NameProblem(std::string_view what, std::string_view name) {
    // Reports the first byte below 0x20 or equal to 0x7f, with a 1-based position, so a tab as the
    // third byte gives 0x09 at position 3. Empty text gives no problem.
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", c);
            return std::string(what) + " holds the control character 0x" + code + " at position " +
                   std::to_string(i + 1) + ": it cannot name a folder";
        }
    }
    return {};
}

// --- Reading -------------------------------------------------------------------

Lines ProductFiles::ReadProductDat(ProductRecord& record, const Lines& lines) {
    // Unless a PAD_Imported line says exactly NO, the product counts as imported. PAD_Imported and
    // Edit_Date are taken through onLine because ApplyStoredValue ignores both kinds.
    record.padImported = true;
    // Lines inside the value blocks are text, never flags (a licence may
    // quote any tag).
    return ReadTagged(record, lines, ProductDatFields(), [&record](const std::string& line) {
        if (ContainsNoCase(line, "<PAD_Imported>")) record.padImported = TagContent(line) != "NO";
        if (ContainsNoCase(line, "<Edit_Date>")) record.Edit_Date = TagContent(line);
    });
}

Lines ProductFiles::ProductDatFieldLines(const Lines& lines) {
    // Returns the lines outside value blocks, leaving out each block's opening and closing lines,
    // by running the reader on a throwaway record.
    Lines out;
    ProductRecord scratch;
    ReadTagged(scratch, lines, ProductDatFields(), [&out](const std::string& line) { out.push_back(line); });
    return out;
}

void ProductFiles::ReadAwardsDat(ProductRecord& record, const Lines& lines) {
    // Cleared first, so a file without the block leaves no awards; the single field is read
    // through a one-element span.
    record.Program_Awards.clear();
    static const ProductField awards{
        .tag = "Program_Awards", .kind = FieldKind::Block, .block = &ProductRecord::Program_Awards};
    ReadTagged(record, lines, std::span<const ProductField>(&awards, 1));
}

void ProductFiles::ReadDescriptionDat(ProductRecord& record, const Lines& lines) {
    size_t i = 0;
    bool utf8 = false;
    // The marker must be the whole first line, exactly as written.
    if (!lines.empty() && lines[0] == kUtf8Marker) {
        utf8 = true;
        i = 1;
    }
    // Sets are not cleared here, so a value the file lacks keeps what the record already held.
    while (i < lines.size()) {
        const std::string& header = lines[i++];
        // A section header is "<name>"; anything else between sections is
        // skipped rather than taken for a language.
        if (header.size() < 3 || header.front() != '<' || header.back() != '>' || header[1] == '/') continue;
        const std::string name = header.substr(1, header.size() - 2);
        // The comparison is case-sensitive, so only the exact English name fills record.English.
        const bool english = name == ProductRecord::kEnglish;
        DescriptionSet* set = nullptr;
        if (english) {
            set = &record.English;
        } else {
            // A language read twice fills the same set; the later values win.
            for (auto& s : record.furtherLanguages)
                if (s.language == name) set = &s;
            if (!set) {
                DescriptionSet added;
                added.language = name;
                record.furtherLanguages.push_back(std::move(added));
                // The pointer stays valid while the section is read, because
                // ReadDescriptionSection adds no sets.
                set = &record.furtherLanguages.back();
            }
        }
        ReadDescriptionSection(*set, lines, i, english, utf8);
    }
}

void ProductFiles::ReadCompanyDat(ProductRecord& record, const Lines& lines) {
    // Two passes over the same lines: first the company fields, then the two company affiliate IDs
    // carried by the company folder's copy.
    ReadTagged(record, lines, CompanyDatFields());
    static const ProductField ids[] = {
        {.tag = "ESellerateCompanyAff",
         .kind = FieldKind::Text,
         .text = &ProductRecord::ESellerateCompanyAff},
        {.tag = "ShareItCompanyAff", .kind = FieldKind::Text, .text = &ProductRecord::ShareItCompanyAff},
    };
    ReadTagged(record, lines, ids);
}

void ProductFiles::ReadAffiliateDat(ProductRecord& record, const Lines& lines) {
    ReadTagged(record, lines, AffiliateDatFields());
}

void ProductFiles::ReadRegKeyDat(ProductRecord& record, const Lines& lines) {
    ReadTagged(record, lines, RegKeyDatFields());
}

void ProductFiles::ReadCategoryDat(ProductRecord& record, const Lines& lines) {
    ReadTagged(record, lines, CategoryDatFields());
}

void ProductFiles::ReadUrlsDat(ProductRecord& record, const Lines& lines) {
    ReadTagged(record, lines, UrlsDatFields());
}

void ProductFiles::OpenProgramData(ProductRecord& record) {
    // 1.
    if (hooks.requestSelectedProduct) hooks.requestSelectedProduct();
    if (hooks.clearRunLogs) hooks.clearRunLogs();
    record.versionChanged = false;
    auto load = [this](std::string_view name, auto&& reader) {
        const auto path = ProductFile(name);
        if (std::filesystem::is_regular_file(path)) reader(LoadLines(path));
    };
    // 2.
    load("product.dat", [&](const Lines& lines) {
        // Each language name that reading product.dat appended to the list is reported through
        // languageAdded.
        for (const auto& added : ReadProductDat(record, lines))
            if (hooks.languageAdded) hooks.languageAdded(added);
    });
    // 3.
    load("awards.dat", [&](const Lines& lines) { ReadAwardsDat(record, lines); });
    // 4.
    load("description.dat", [&](const Lines& lines) { ReadDescriptionDat(record, lines); });
    // 5.
    load("company.dat", [&](const Lines& lines) { ReadCompanyDat(record, lines); });
    // 6.
    if (hooks.loadAccounts) hooks.loadAccounts();
    // 7.
    load("fastcat.dat", [&](const Lines& lines) { ReadCategoryDat(record, lines); });
    load("category.dat", [&](const Lines& lines) { ReadCategoryDat(record, lines); });
    // 8.
    if (hooks.clearSites) hooks.clearSites();
    if (hooks.loadSites) hooks.loadSites();
    // 9.
    load("affiliate.dat", [&](const Lines& lines) { ReadAffiliateDat(record, lines); });
    load("regkey.dat", [&](const Lines& lines) { ReadRegKeyDat(record, lines); });
    load("urls.dat", [&](const Lines& lines) { ReadUrlsDat(record, lines); });
    // 10.
    if (hooks.refreshSiteList) hooks.refreshSiteList();
    if (hooks.applyFastCategory) hooks.applyFastCategory();
    if (hooks.clearKeywordGrid) hooks.clearKeywordGrid();
}

} // namespace quillon
