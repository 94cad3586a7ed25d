// quillon-cli product list | new | get | set | delete
#include <functional>
#include <iostream>
#include <utility>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "catalogue/ProductEncodings.h"
#include "catalogue/ProductFields.h"
#include "catalogue/ValueLists.h"
#include "core/text/CodePage.h"

namespace quillon::cli {

namespace {

// Printed for "product --help" or "-h"; set has its own longer text in kSetHelp.
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] product SUBCOMMAND\n"
    "\n"
    "  list --company C\n"
    "      the products: name, version, edit date, submitted version (tab-separated)\n"
    "  new --company C --name N --version V\n"
    "      creates a product\n"
    "  get --company C --product P [FIELD...]\n"
    "      FIELD=value lines, all fields when none is named\n"
    "  set --company C --product P [FIELD=VALUE...] [--delete-language L...]\n"
    "      changes fields and saves the product\n"
    "  delete --company C --product P\n"
    "      removes the product from the company's list; its folder stays on disk\n"
    "\n"
    "Fields are the tags of the product files (Program_Name, Country, ...);\n"
    "descriptions are LANGUAGE.TAG, e.g. English.Char_Desc_80 or German.Keywords.\n"
    "Values are UTF-8; a line break is written \\n and a backslash \\\\.\n";

// Printed for "product set --help".
constexpr const char* kSetHelp =
    "Usage: quillon-cli product set --company C --product P [FIELD=VALUE...]\n"
    "                               [--delete-language LANGUAGE...]\n"
    "Applies the values and saves the product as the editor does. A LANGUAGE.TAG\n"
    "of a language the product lacks adds that language; --delete-language\n"
    "removes one. List fields take an entry's text (or nothing); flags Y or N;\n"
    "PAD_Imported YES or NO; Program_OS_Support and Program_Language their\n"
    "stored forms (such as Win98,WinXP and English,German).\n";

// A field named on the command line: a stored field or a description.
struct FieldName {
    // ResolveField sets either this, for a stored field, or member, for a description; never both.
    const ProductField* field = nullptr;
    std::string language; // code page; descriptions only
    std::string_view tag; // canonical description tag
    // Selects which description text of a DescriptionSet is read or written.
    std::u16string DescriptionSet::*member = nullptr;
};

// A name with a dot is always a description, split at the last dot: "English.Char_Desc_80" gives
// language "English" and tag "Char_Desc_80". A dotted name whose tag is not a description tag, or
// that starts with the dot, is refused and never tried as a stored field. out.tag takes the
// spelling from DescriptionTags, matched without case, so "english.keywords" prints as "Keywords".
FieldName ResolveField(const std::string& name) {
    FieldName out;
    if (auto dot = name.rfind('.'); dot != std::string::npos) {
        const std::string tag = name.substr(dot + 1);
        out.member = DescriptionMember(tag);
        if (!out.member || dot == 0) throw UsageError("unknown field: " + name);
        for (auto t : DescriptionTags())
            if (SameTextNoCase(t, tag)) out.tag = t;
        out.language = ToCodePage(name.substr(0, dot), "the language name");
        return out;
    }
    out.field = FindProductField(name);
    if (!out.field) throw UsageError("unknown field: " + name);
    return out;
}

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

// Appends one LANGUAGE.TAG pair per description tag, in DescriptionTags order, with the wide text
// converted to UTF-8.
void AddDescriptions(FieldPairs& pairs, const DescriptionSet& set) {
    for (auto tag : DescriptionTags())
        pairs.emplace_back(ToUtf8(set.language) + "." + std::string(tag),
                           WideToUtf8(set.*DescriptionMember(tag)));
}

// NAME=value lines with line breaks and backslashes escaped, or one JSON
// object with the values as they are.
void PrintFields(FieldPairs pairs, bool json) {
    // Only text output is escaped; JSON carries the values unchanged.
    if (!json)
        for (auto& pair : pairs) pair.second = Escape(pair.second);
    RecordPrinter::PrintPairs(std::cout, json, pairs);
}

// Selects the company and product and opens the product into session.record; every field read or
// write goes through here.
void OpenSelected(Session& session, const ParsedArgs& parsed) {
    session.SelectCompany(parsed.Required("company"));
    session.SelectProduct(parsed.Required("product"));
    // No question can be answered here: a resume offer is declined without
    // touching the resume data (reading or editing fields must never drop an
    // interrupted submission).
    auto keepResumeData = std::exchange(session.catalogue.deleteResumeData, nullptr);
    const Outcome opened = session.catalogue.EditProduct([](const std::string&) { return false; });
    // Restored before the outcome is checked, so the catalogue keeps its handler even when opening
    // fails.
    session.catalogue.deleteResumeData = std::move(keepResumeData);
    if (!opened.done) throw Refused("the product could not be opened");
}

// Prints one row per product with four columns: name, version, edit date and submitted version.
int List(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company"});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli product list --company C\n"
                     "One line per product: name, version, edit date, submitted version.\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("product list takes no arguments");
    const std::string& company = parsed.Required("company");
    Session session(options);
    session.SelectCompany(company);
    RecordPrinter out(options.json, {{"name"}, {"version"}, {"edit_date"}, {"submitted_version"}});
    for (const auto& row : session.catalogue.Products())
        out.Add({ToUtf8(row.name), ToUtf8(row.version), ToUtf8(row.editDate), ToUtf8(row.versionSubmitted)});
    out.Print(std::cout);
    return 0;
}

int New(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "name", "version"});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli product new --company C --name N --version V\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("product new takes no positional arguments");
    const std::string name = ToCodePage(parsed.Required("name"), "the product name");
    const std::string version = ToCodePage(parsed.Required("version"), "the version");
    const std::string& company = parsed.Required("company");
    // Emptiness is checked after conversion; the name must also survive RIS, while the version
    // only has to be non-empty.
    if (name.empty() || version.empty() || RIS(name).empty())
        throw UsageError("the product name and version must not be empty");
    Session session(options);
    session.SelectCompany(company);
    const Outcome outcome = session.catalogue.NewProduct(name, version);
    if (!outcome.done)
        throw Refused(outcome.message.empty() ? "product not created" : ToUtf8(outcome.message));
    // The product is saved whole, as leaving the editor does, so that it is
    // stored as entered by hand (the minimal file says nothing about that).
    const std::string message = session.files.Save(session.record);
    if (!message.empty()) throw Refused(ToUtf8(message));
    return 0;
}

// Prints stored fields and descriptions as pairs, either all of them or those named, in the order
// named.
int Get(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli product get --company C --product P [FIELD...]\n"
                     "Prints FIELD=value lines (all stored fields when none is named).\n";
        return 0;
    }
    std::vector<FieldName> names;
    // Field names are resolved before the session opens, so an unknown name fails without touching
    // any data.
    for (const auto& name : parsed.positional) names.push_back(ResolveField(name));
    parsed.Required("company");
    parsed.Required("product");
    Session session(options);
    OpenSelected(session, parsed);
    const ProductRecord& record = session.record;

    FieldPairs pairs;
    if (names.empty()) {
        // With no names, the descriptions (English, then each further language) are inserted once,
        // just before the first field that is not a product-file field; a field counts as one when
        // its pointer lies inside the ProductDatFields span.
        bool descriptionsDone = false;
        const auto productFields = ProductDatFields();
        for (const ProductField* field : AllProductFields()) {
            const bool inProduct =
                field >= productFields.data() && field < productFields.data() + productFields.size();
            if (!inProduct && !descriptionsDone) {
                AddDescriptions(pairs, record.English);
                for (const auto& set : record.furtherLanguages) AddDescriptions(pairs, set);
                descriptionsDone = true;
            }
            pairs.emplace_back(std::string(field->tag), ToUtf8(FieldText(record, *field)));
        }
        PrintFields(std::move(pairs), options.json);
        return 0;
    }
    // Named fields come out in the order given; a name given twice is printed twice.
    for (const FieldName& name : names) {
        if (name.field) {
            pairs.emplace_back(std::string(name.field->tag), ToUtf8(FieldText(record, *name.field)));
            continue;
        }
        const DescriptionSet* set = record.FindLanguage(name.language);
        // Asking for a description of a language the product lacks is a usage error.
        if (!set) throw UsageError("the product has no " + ToUtf8(name.language) + " description");
        pairs.emplace_back(ToUtf8(set->language) + "." + std::string(name.tag),
                           WideToUtf8(set->*name.member));
    }
    PrintFields(std::move(pairs), options.json);
    return 0;
}

// Refuses CR, LF, '<' and '>' in a value meant for a single line.
void CheckOneLine(std::string_view value, const std::string& name) {
    if (value.find_first_of("\r\n<>") != std::string_view::npos)
        throw UsageError(name + " cannot hold a line break, '<' or '>'");
}

// Derived fields are refused; Block fields keep LF line breaks but refuse CR; every other kind is
// converted and must fit on one line.
void SetStoredField(ProductRecord& record, const ProductField& field, const std::string& utf8) {
    const std::string name(field.tag);
    switch (field.kind) {
    case FieldKind::Derived: throw UsageError(name + " is written from other fields and cannot be set");
    case FieldKind::Block: {
        const std::string value = ToCodePage(utf8, name);
        if (value.find('\r') != std::string::npos) throw UsageError(name + " cannot hold a CR");
        ApplyStoredValue(record, field, value);
        return;
    }
    default: break;
    }
    const std::string value = ToCodePage(utf8, name);
    CheckOneLine(value, name);
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::FastCategory: record.*field.text = value; break;
    case FieldKind::List:
    case FieldKind::ClassList: {
        // List fields match against their fixed list and ClassList fields against the record's
        // class list. An empty value stores the field's cleared text; otherwise the matching
        // entry's own spelling is stored, matched without case when listNoCase is set, and an
        // empty match means no entry fits.
        const Lines& list = field.kind == FieldKind::List ? field.list() : record.padCategoryClassList;
        if (value.empty()) {
            record.*field.text = std::string(field.cleared);
        } else {
            const std::string entry = MatchEntry(list, value, field.listNoCase);
            if (entry.empty()) throw UsageError(name + ": '" + utf8 + "' is not an entry of its list");
            record.*field.text = entry;
        }
        break;
    }
    case FieldKind::Flag:
        // Only an exact "Y" or "N" is accepted; "y" is refused.
        if (value != "Y" && value != "N") throw UsageError(name + " takes Y or N");
        record.*field.flag = value == "Y";
        break;
    case FieldKind::PadImported:
        if (value != "YES" && value != "NO") throw UsageError(name + " takes YES or NO");
        record.padImported = value == "YES";
        break;
    case FieldKind::OsList:
    case FieldKind::LanguageList:
        (record.*field.choice).UnchooseAll();
        ApplyStoredValue(record, field, value);
        break;
    default: break;
    }
    // Any assignment to Program_Version sets versionChanged, even one that stores the same
    // version.
    if (field.text == &ProductRecord::Program_Version) record.versionChanged = true;
}

// Writes one description, adding its language to the product first when it is missing.
void SetDescription(Session& session, const FieldName& name, const std::string& utf8) {
    const std::string label = ToUtf8(name.language) + "." + std::string(name.tag);
    std::u16string value = ToWideChecked(utf8, label);
    DescriptionSet* set = session.record.FindLanguage(name.language);
    if (!set) {
        const Outcome added = session.catalogue.AddLanguage(name.language);
        // A failed add with no message means the name is not a language; one with a message is
        // refused with that message.
        if (!added.done && added.message.empty())
            throw UsageError("not a language name: " + ToUtf8(name.language));
        if (!added.done) throw Refused(ToUtf8(added.message));
        set = session.record.FindLanguage(name.language);
    }
    const bool english = set == &session.record.English;
    // Keywords and both short descriptions must fit on one line; the other descriptions may hold
    // LF but never CR.
    const bool oneLine = name.tag == "Keywords" || name.tag == "Char_Desc_45" || name.tag == "Char_Desc_80";
    if (oneLine && value.find_first_of(u"\r\n<>") != std::u16string::npos)
        throw UsageError(label + " cannot hold a line break, '<' or '>'");
    if (value.find(u'\r') != std::u16string::npos) throw UsageError(label + " cannot hold a CR");
    // The limit counts UTF-16 code units: 46 of them in Char_Desc_45 are refused, and the other
    // tags have no limit.
    const size_t limit = name.tag == "Char_Desc_45" ? 45 : name.tag == "Char_Desc_80" ? 80 : 0;
    if (limit && value.size() > limit)
        throw UsageError(label + " holds more than " + std::to_string(limit) + " characters");
    // The English descriptions are stored in the code page.
    if (const auto lacking = english ? FirstUnconvertible(value) : std::nullopt)
        throw UsageError(label + ": " + UnconvertibleMessage(*lacking));
    set->*name.member = std::move(value);
}

// Applies FIELD=VALUE assignments and language deletions to the opened product, then saves it only
// if the record passes the storage check.
int Set(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "delete-language"});
    if (parsed.help) {
        std::cout << kSetHelp;
        return 0;
    }
    struct Assignment {
        FieldName name;
        std::string value; // UTF-8, unescaped
    };
    std::vector<Assignment> assignments;
    for (const auto& arg : parsed.positional) {
        const auto eq = arg.find('=');
        if (eq == std::string::npos) throw UsageError("expected FIELD=VALUE, got: " + arg);
        // The split is at the first '=', so "Program_Name=a=b" sets Program_Name to "a=b"; the
        // value is unescaped before it is applied.
        assignments.push_back({ResolveField(arg.substr(0, eq)), Unescape(arg.substr(eq + 1))});
    }
    const std::vector<std::string> deletions = parsed.All("delete-language");
    // A call with neither assignments nor deletions is refused before any session is opened.
    if (assignments.empty() && deletions.empty()) throw UsageError("nothing to set");
    parsed.Required("company");
    parsed.Required("product");

    Session session(options);
    OpenSelected(session, parsed);
    // Everything is applied to the record first; the product is saved only
    // when every value was accepted.
    for (const Assignment& a : assignments) {
        if (a.name.field)
            SetStoredField(session.record, *a.name.field, a.value);
        else
            SetDescription(session, a.name, a.value);
    }
    // Deletions run after all assignments, so setting a description and deleting its language in
    // one call leaves the language deleted.
    for (const auto& language : deletions) {
        const std::string name = ToCodePage(language, "the language name");
        const Outcome removed =
            session.catalogue.DeleteLanguage(name, [](const std::string&) { return true; });
        // A failure with a message is refused with that message; one without is taken to mean the
        // language is absent.
        if (!removed.done) {
            if (!removed.message.empty()) throw Refused(ToUtf8(removed.message));
            throw UsageError("the product has no " + language + " description");
        }
    }
    // What is accepted here must read back unchanged: a value the files
    // cannot hold as it is refuses the whole command (nothing is written).
    const Lines problems = ProductFiles::StorageProblems(session.record);
    if (!problems.empty()) throw Refused(ToUtf8(ProductFiles::ProblemText(problems)));
    // Marks the record changed before saving.
    session.record.changed = true;
    const std::string message = session.files.Save(session.record);
    if (!message.empty()) throw Refused(ToUtf8(message));
    return 0;
}

// Removes the product from its company's list and prints the folder whose files are left in place.
int Delete(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli product delete --company C --product P\n"
                     "Removes the product from the company's product list, as the Product\n"
                     "tab's Delete does. Its folder and files stay on disk: a product of\n"
                     "the same name created later takes them up again.\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("product delete takes no arguments");
    Session session(options);
    session.SelectCompany(parsed.Required("company"));
    session.SelectProduct(parsed.Required("product"));
    // The folder is computed before deletion, while the selected indices still name the product.
    const auto folder = session.files.ProductFolder(
        session.catalogue.Companies()[static_cast<size_t>(session.catalogue.SelectedCompany())],
        session.catalogue.Products()[static_cast<size_t>(session.catalogue.SelectedProduct())].name);
    const Outcome deleted = session.catalogue.DeleteProduct([](const std::string&) { return true; });
    if (!deleted.done) throw Refused("the product could not be deleted");
    // Echoes the product name as typed, not as it was stored.
    std::cout << "Deleted " << parsed.Required("product") << " from the product list; its files stay in "
              << folder.string() << "\n";
    return 0;
}

} // namespace

// Dispatches to list, new, get, set or delete; anything else is a usage error.
int RunProductCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("product needs a subcommand (see product --help)");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    if (args[0] == "list") return List(rest, options);
    if (args[0] == "new") return New(rest, options);
    if (args[0] == "get") return Get(rest, options);
    if (args[0] == "set") return Set(rest, options);
    if (args[0] == "delete") return Delete(rest, options);
    throw UsageError("unknown product subcommand: " + args[0]);
}

} // namespace quillon::cli
