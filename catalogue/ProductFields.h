#pragma once
// The table of stored fields: for every file of a product, its tagged
// lines in the order written, with the record member each one holds. The
// file reader and writer and the command line all go through it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/ProductRecord.h"

namespace quillon {

enum class ProductFile {
    Product,
    Awards,
    Description,
    Company,
    Affiliate,
    RegKey,
    Category,
    FastCat,
    Urls
};

enum class FieldKind {
    Text, // free text on one line
    List, // one entry of a fixed value list
    ClassList, // one entry of the record's PAD category class list
    Flag, // "Y" / "N"
    Block, // a value block of lines
    OsList, // chosen systems, stored as tokens
    LanguageList, // chosen languages, stored joined by ","
    Derived, // written from other fields, never read back
    PadImported, // the PAD-imported flag
    FastCategory, // the fast category
};

struct ProductField {
    std::string_view tag;
    FieldKind kind;
    std::string ProductRecord::*text = nullptr; // Text, List, ClassList, FastCategory, Derived
    bool ProductRecord::*flag = nullptr; // Flag
    Lines ProductRecord::*block = nullptr; // Block
    ChoiceList ProductRecord::*choice = nullptr; // OsList, LanguageList
    const Lines& (*list)() = nullptr; // List
    bool listNoCase = false; // List, ClassList
    std::string_view cleared = {}; // value of the empty product
};

// The lines of each file in the order written.
std::span<const ProductField> ProductDatFields();
std::span<const ProductField> CompanyDatFields(); // the 25 company lines
std::span<const ProductField> AffiliateDatFields();
std::span<const ProductField> RegKeyDatFields();
std::span<const ProductField> CategoryDatFields();
std::span<const ProductField> UrlsDatFields();

// Every field of the record once, in file order (product.dat, company.dat,
// affiliate.dat, regkey.dat, category.dat, urls.dat).
std::span<const ProductField* const> AllProductFields();
const ProductField* FindProductField(std::string_view tag); // exact tag, any case

// The description tags, in the order of a description.dat section.
std::span<const std::string_view> DescriptionTags();
std::u16string DescriptionSet::*DescriptionMember(std::string_view tag); // any case

// The field's value as stored in its file (code page text). Blocks give
// their lines joined by '\n'.
std::string FieldText(const ProductRecord& record, const ProductField& field);

// Applies a value as the reader of its file does: a list value that is no
// entry resets the field to its cleared value; a flag is set only by "Y".
// Derived and PadImported fields are left alone. Returns the language
// names appended to the language list.
Lines ApplyStoredValue(ProductRecord& record, const ProductField& field, std::string_view value);

// The tagged line "<tag>value</tag>". Characters the format cannot hold in a
// value ('<', '>', CR, LF) are kept out: line breaks become blanks and the
// angle brackets are dropped.
std::string TaggedLine(std::string_view tag, std::string_view value);
// A value block: the opening tag, the lines, the closing tag. A line that
// would close the block early loses the angle brackets of that tag.
void AppendBlock(Lines& out, std::string_view tag, const Lines& lines);

} // namespace quillon
