/*
 * Checks PAD fields against the published rule table. Rules builds the table once, widening the
 * Program_OS_Support systems, and CompiledRule compiles every rule once in that order, so a rule
 * is found by its position. Validate parses the bytes and lets Walk map each leaf to a rule by
 * section and name, recording failures. It then reports as missing each core rule that was not
 * seen and refuses the empty value. Passes matches a value either character by character for
 * simple class-and-length rules or as a whole expression.
 */
#include "catalogue/PadValidator.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <utility>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

constexpr std::string_view kRoot = "XML_DIZ_INFO";
constexpr std::string_view kDescriptions = "Program_Descriptions";

// Values longer than this are not given to the regular expression engine
// (it recurses per character); no rule that needs it allows such a length.
constexpr size_t kLongestMatched = 4000;

// Fields the format added after PAD 3, and those of the ASP
// extension: checked only when present.
constexpr std::string_view kLaterFields[] = {
    "CERTIFIED",
    "CERTIFICATE_ID",
    "CERTIFICATE_LICENSE",
    "PublisherID",
    "AppID",
    "GooglePlusPage",
    "LinkedinPage",
    "TwitterCompanyPage",
    "FacebookCompanyPage",
    "CompanyStorePage",
    "FacebookProductPage",
    "GooglePlusProductPage",
    "Video_Link_1_URL",
    "Video_Link_2_URL",
};
constexpr std::string_view kLaterSections[] = {"Press_Release", "NewsFeed", "ASP"};

// "XML_DIZ_INFO/Program_Info/Program_Name" gives three parts, so Section is "Program_Info" and
// Name "Program_Name"; a path without a slash has an empty section.
std::vector<std::string_view> PathParts(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string_view Section(const PadRule& rule) {
    const auto parts = PathParts(rule.path);
    return parts.size() > 1 ? parts[1] : std::string_view();
}

std::string_view Name(const PadRule& rule) { return PathParts(rule.path).back(); }

// The lead byte gives the length: for C3 A9, C3 has top bits 110, so length 2, c starts as C3 &
// 0x1F = 3 and becomes 3 << 6 | 0x29 = 0xE9. A bad lead byte, a cut-off sequence or a
// non-continuation byte gives U+FFFD and advances one byte.
std::wstring Wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t length = b < 0x80           ? 1
                              : (b >> 5) == 0x6  ? 2
                              : (b >> 4) == 0xE  ? 3
                              : (b >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > utf8.size()) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? b : (b & (0x7F >> length));
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        out += valid ? static_cast<wchar_t>(c) : L'\xFFFD';
        i += valid ? length : 1;
    }
    return out;
}

// A rule made ready for matching. Rules of the form ^[class]{m,n}\Z (or
// ^([class]{m,n}|)\Z) are checked character by character, any length;
// the others by the whole expression.
struct Compiled {
    // When simple, oneChar holds the bracket class and least..most bound the length, and emptyToo
    // also admits the empty value; otherwise whole holds the full expression.
    bool simple = false;
    std::optional<std::wregex> whole;
    std::optional<std::wregex> oneChar;
    size_t least = 0, most = 0;
    bool emptyToo = false;
};

Compiled Compile(std::string_view expression) {
    Compiled c;
    // Matches "^[A-Za-z0-9 ]{1,40}\Z" (class, 1, 40) and "^([0-9]{0,10}|)\Z", the form with the
    // empty alternative; the group's opening and closing parts must both be present or both
    // absent.
    static const std::regex simple(R"(^\^(\()?\[([^\]]+)\]\{(\d+),(\d+)\}(\|\))?\\Z$)");
    std::smatch m;
    const std::string text(expression);
    if (std::regex_match(text, m, simple) && m[1].matched == m[5].matched) {
        c.simple = true;
        c.oneChar.emplace(Wide("[" + m[2].str() + "]"));
        c.least = std::stoul(m[3].str());
        c.most = std::stoul(m[4].str());
        c.emptyToo = m[5].matched;
        return c;
    }
    // ECMAScript lacks Perl's \Z, so a trailing one becomes $; regex_match demands the whole value
    // anyway.
    std::string ecma = text;
    if (ecma.size() >= 2 && ecma.substr(ecma.size() - 2) == "\\Z") ecma.replace(ecma.size() - 2, 2, "$");
    c.whole.emplace(Wide(ecma));
    return c;
}

const Compiled& CompiledRule(size_t index) {
    // Built once in Rules() order, so entry i belongs to Rules()[i].
    static const std::vector<Compiled> compiled = [] {
        std::vector<Compiled> all;
        for (const PadRule& rule : PadValidator::Rules()) all.push_back(Compile(rule.expression));
        return all;
    }();
    return compiled[index];
}

// A pointer difference, so rule must be an element of the Rules() vector itself, not a copy.
size_t IndexOf(const PadRule& rule) { return static_cast<size_t>(&rule - PadValidator::Rules().data()); }

bool IsLater(const PadRule& rule) {
    const std::string_view name = Name(rule), section = Section(rule);
    return std::any_of(std::begin(kLaterFields), std::end(kLaterFields),
                       [&](std::string_view f) { return f == name; }) ||
           std::any_of(std::begin(kLaterSections), std::end(kLaterSections),
                       [&](std::string_view s) { return s == section; });
}

// The rule for an element of a section, or null.
const PadRule* RuleFor(std::string_view section, std::string_view name) {
    // The first rule whose section and name both match, ignoring letter case.
    for (const PadRule& rule : PadValidator::Rules())
        if (SameTextNoCase(Section(rule), section) && SameTextNoCase(Name(rule), name)) return &rule;
    return nullptr;
}

std::string Quoted(std::string_view value) {
    // Values over 80 characters are left out of the message; shorter ones are quoted with a
    // trailing blank before "breaks".
    if (value.size() > 80) return {};
    return "\"" + std::string(value) + "\" ";
}

// The rule's documentation, its first sentence when it goes on.
std::string Documentation(const PadRule& rule) {
    const std::string_view doc = rule.documentation;
    // Cuts at the first ". "; a one-sentence documentation is kept whole.
    const size_t stop = doc.find(". ");
    return std::string(stop == std::string_view::npos ? doc : doc.substr(0, stop));
}

std::string Breaks(const PadRule& rule, std::string_view value) {
    return Quoted(value) + "breaks the PAD 4.0 rule for " + std::string(rule.title) + ": " +
           Documentation(rule);
}

struct Walk {
    PadFindings findings;
    // seen holds every rule matched at least once, in any language or place, so Validate can tell
    // which fields are missing.
    std::set<const PadRule*> seen;

    // field is the reported name, with the language prefix under Program_Descriptions, while the
    // rule is looked up by the element's own name.
    void Leaf(const PadXmlNode& node, std::string_view section, const std::string& field) {
        const PadRule* rule = RuleFor(section, node.name);
        if (!rule) return;
        seen.insert(rule);
        if (PadValidator::Passes(*rule, node.text)) return;
        findings.push_back({field, node.text, Breaks(*rule, node.text), node.line});
    }

    // section is empty at the root; language is the first element nested in Program_Descriptions
    // and stays set for everything deeper.
    void Under(const PadXmlNode& node, std::string_view section, const PadXmlNode* language) {
        for (const PadXmlNode& child : node.children) {
            if (section.empty()) {
                // Directly under the root: a section, or a field out of place.
                if (!child.children.empty()) {
                    Under(child, child.name, nullptr);
                } else if (const PadRule* rule = PadValidator::RuleOf(child.name)) {
                    Leaf(child, Section(*rule), child.name);
                }
                continue;
            }
            if (child.children.empty()) {
                const std::string field = language ? language->name + "." + child.name : child.name;
                Leaf(child, section, field);
            } else {
                const bool descriptions = SameTextNoCase(section, kDescriptions);
                Under(child, section, descriptions && !language ? &child : language);
            }
        }
    }
};

} // namespace

const std::vector<PadRule>& PadValidator::Rules() {
    static const std::vector<PadRule> rules = [] {
        std::vector<PadRule> all = {
#include "catalogue/Pad40Rules.inc"
        };
        // Systems: the list of PAD 4.0, and Win10 and Win11, which PAD
        // editors write for the systems that came after it.
        static const std::string systems = [&] {
            for (const PadRule& rule : all)
                if (Name(rule) == "Program_OS_Support") {
                    // rule.expression is a string_view, so the widened text lives in a static
                    // string; "(Android|" becomes "(Win10|Win11|Android|", and without that
                    // alternation the expression is copied unchanged.
                    std::string expression(rule.expression);
                    const size_t at = expression.find("(Android|");
                    if (at != std::string::npos) expression.insert(at + 1, "Win10|Win11|");
                    return expression;
                }
            return std::string();
        }();
        for (PadRule& rule : all)
            if (Name(rule) == "Program_OS_Support") rule.expression = systems;
        return all;
    }();
    return rules;
}

const PadRule* PadValidator::RuleOf(std::string_view element) {
    // There are two Keywords rules and the Program_Descriptions one is chosen; otherwise the first
    // rule in published order with that name.
    if (SameTextNoCase(element, "Keywords")) return RuleFor(kDescriptions, element);
    for (const PadRule& rule : Rules())
        if (SameTextNoCase(Name(rule), element)) return &rule;
    return nullptr;
}

bool PadValidator::Passes(const PadRule& rule, std::string_view value) {
    // Perl's \Z also allows one line break at the very end.
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    const std::wstring wide = Wide(value);
    const Compiled& c = CompiledRule(IndexOf(rule));
    if (c.simple) {
        // Length counts wide characters: with least 1 an empty value fails unless emptyToo; then
        // each character alone is matched against the class, so the engine never sees a long
        // value.
        if (wide.empty() && c.emptyToo) return true;
        if (wide.size() < c.least || wide.size() > c.most) return false;
        return std::all_of(wide.begin(), wide.end(),
                           [&](wchar_t ch) { return std::regex_match(std::wstring(1, ch), *c.oneChar); });
    }
    // Longer values fail outright rather than reach the recursive matcher.
    if (wide.size() > kLongestMatched) return false;
    return std::regex_match(wide, *c.whole);
}

PadFindings PadValidator::Validate(std::string_view bytes) {
    std::string error;
    const std::optional<PadXmlNode> root = PadXml::Parse(bytes, &error);
    if (!root) return {{std::string(kRoot), "", std::string(kNotXml) + " (" + error + ")", 0}};
    return Validate(*root);
}

PadFindings PadValidator::Validate(const PadXmlNode& root) {
    Walk walk;
    if (!SameTextNoCase(root.name, kRoot))
        return {
            {root.name, "", "the root element is " + root.name + ", not " + std::string(kRoot), root.line}};
    walk.Under(root, {}, nullptr);
    for (const PadRule& rule : Rules()) {
        // Seen rules, later and ASP rules and description rules are skipped; a rule whose
        // expression accepts "" is not required.
        if (walk.seen.count(&rule) || IsLater(rule) || SameTextNoCase(Section(rule), kDescriptions)) continue;
        if (Passes(rule, "")) continue;
        walk.findings.push_back(
            {std::string(Name(rule)), "",
             "missing; the PAD 4.0 rule for " + std::string(rule.title) + ": " + Documentation(rule), 0});
    }
    return walk.findings;
}

std::string PadValidator::FindingLine(const PadFinding& finding) {
    return finding.field + ": " + finding.message;
}

} // namespace quillon
