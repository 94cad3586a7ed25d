/*
 * Turns a ProductRecord into an AppStream component id and a metainfo XML document. AppStreamId
 * takes the host of the company web address, or else of the program's info address, reverses its
 * dot-separated labels into cleaned id parts and appends the cleaned program name;
 * AppStreamMetainfo reuses that id for both the id and the launchable. Record text is converted to
 * UTF-8 and passed through XmlText before it is written. Optional elements (developer, homepage,
 * screenshot, release) are written only when their source fields pass the checks below. The
 * document is built line by line with LF endings and two-space indentation per level.
 */
#include "catalogue/AppStream.h"

#include <vector>

#include "catalogue/PadGenerator.h"
#include "catalogue/PadReader.h"
#include "catalogue/ValueLists.h"
#include "core/text/CodePage.h"

namespace quillon {

namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

// Only http and https addresses count, letter case ignored; any other address gives no host, no
// homepage and no screenshot.
bool IsWebAddress(std::string_view url) {
    return StartsNoCase(url, "http://") || StartsNoCase(url, "https://");
}

// Lower-case ASCII letters and digits; runs of anything else as one "_".
std::string IdPart(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    // An id part must start with a letter, so a leading digit gets an "x": "2go" becomes "x2go".
    if (!out.empty() && !(out[0] >= 'a' && out[0] <= 'z')) out.insert(0, "x");
    return out;
}

std::string Host(std::string_view url) {
    if (!IsWebAddress(url)) return {};
    std::string_view rest = url.substr(url.find("://") + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    rest = rest.substr(0, rest.find(':'));
    if (StartsNoCase(rest, "www.")) rest.remove_prefix(4);
    return std::string(rest);
}

std::string Utf8(std::string_view codePage) { return CodePageToUtf8(codePage); }

// Only spaces, tabs and LF are stripped, from both ends.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.pop_back();
    size_t a = 0;
    while (a < text.size() && (text[a] == ' ' || text[a] == '\t' || text[a] == '\n')) ++a;
    return text.substr(a);
}

// Blocks of non-empty lines, each joined by blanks.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    size_t start = 0;
    // The loop runs while start <= size, so the last line is read even without a final LF; start
    // then moves past the end. For example, "a\n b\n\nc" gives {"a b", "c"}.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = Trimmed(text.substr(start, nl - start));
        if (line.empty()) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += (current.empty() ? "" : " ") + line;
        }
        start = nl + 1;
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// "2009-03-05", or empty unless day, month and year are all set.
std::string ReleaseDate(const ProductRecord& r) {
    const int month = EntryIndex(MonthList(), r.Program_Release_Month);
    const int day = EntryIndex(DayList(), r.Program_Release_Day);
    // A list position below 1 in any of the three lists leaves the date empty. The month and day
    // numbers are their list positions passed through PadDay, while the year is used as written.
    if (month < 1 || day < 1 || EntryIndex(YearList(), r.Program_Release_Year) < 1) return {};
    return r.Program_Release_Year + "-" + PadDay(std::to_string(month)) + "-" + PadDay(std::to_string(day));
}

} // namespace

std::string AppStreamId(const ProductRecord& r) {
    std::string host = Host(r.Company_WebSite_URL);
    // The program's info address is used only when the company address gives no host.
    if (host.empty()) host = Host(r.Application_Info_URL);
    std::vector<std::string> parts;
    size_t start = 0;
    // Each dot-separated label is inserted at the front, which reverses their order, and labels
    // that clean to nothing are dropped. For example, "acme-soft.example" gives {"example",
    // "acme_soft"}. std::min turns npos into the end of the last label.
    while (start <= host.size() && !host.empty()) {
        const size_t dot = std::min(host.find('.', start), host.size());
        if (std::string part = IdPart(host.substr(start, dot - start)); !part.empty())
            parts.insert(parts.begin(), part);
        start = dot + 1;
    }
    // With no host, or a host of a single label such as "localhost", the id falls back to
    // "local.<company>".
    if (parts.size() < 2) {
        std::string company = IdPart(Utf8(r.Company_Name));
        parts = {"local", company.empty() ? std::string("publisher") : company};
    }
    std::string product = IdPart(Utf8(r.Program_Name));
    if (product.empty()) product = "program";
    std::string id;
    for (const std::string& p : parts) id += p + ".";
    return id + product;
}

std::string AppStreamMetainfo(const ProductRecord& r) {
    const std::string id = AppStreamId(r);
    const std::string name = Utf8(Trimmed(r.Program_Name));
    std::string summary = Trimmed(WideToUtf8(r.English.Char_Desc_45));
    if (summary.empty()) summary = Trimmed(WideToUtf8(r.English.Char_Desc_80));
    while (!summary.empty() && (summary.back() == '.' || summary.back() == ' ')) summary.pop_back();
    if (summary.empty()) summary = name;
    std::u16string longest = r.English.Char_Desc_2000;
    // longest changes only while it is still blank. The first non-blank text in the order 2000,
    // 450, 250, 80 is kept.
    for (const std::u16string* d :
         {&r.English.Char_Desc_450, &r.English.Char_Desc_250, &r.English.Char_Desc_80})
        if (Trimmed(WideToUtf8(longest)).empty()) longest = *d;
    std::vector<std::string> paragraphs = Paragraphs(WideToUtf8(longest));
    // With no description at all, the summary is used as the single paragraph, with its full stop
    // restored.
    if (paragraphs.empty()) paragraphs.push_back(summary + ".");

    std::string x;
    auto line = [&](std::string_view indent, std::string_view text) {
        x += indent;
        x += text;
        x += '\n';
    };
    line("", R"(<?xml version="1.0" encoding="UTF-8"?>)");
    line("", R"(<component type="desktop-application">)");
    line("  ", "<id>" + XmlText(id) + "</id>");
    line("  ", R"(<metadata_license>CC0-1.0</metadata_license>)");
    line("  ", std::string("<project_license>") +
                   (r.Program_Type == "Freeware" ? "LicenseRef-freeware" : "LicenseRef-proprietary") +
                   "</project_license>");
    line("  ", "<name>" + XmlText(name) + "</name>");
    line("  ", "<summary>" + XmlText(summary) + "</summary>");
    line("  ", "<description>");
    for (const std::string& p : paragraphs) line("    ", "<p>" + XmlText(p) + "</p>");
    line("  ", "</description>");
    line("  ", R"(<launchable type="desktop-id">)" + XmlText(id) + ".desktop</launchable>");
    if (const std::string company = Utf8(Trimmed(r.Company_Name)); !company.empty())
        line("  ", "<developer_name>" + XmlText(company) + "</developer_name>");
    std::string homepage = Trimmed(r.Application_Info_URL);
    // The program's info address is preferred for the homepage; the company address is used only
    // when the first is not http(s).
    if (!IsWebAddress(homepage)) homepage = Trimmed(r.Company_WebSite_URL);
    if (IsWebAddress(homepage)) line("  ", R"(<url type="homepage">)" + XmlText(Utf8(homepage)) + "</url>");
    if (const std::string shot = Trimmed(r.Application_Screenshot_URL); IsWebAddress(shot)) {
        line("  ", "<screenshots>");
        line("    ", R"(<screenshot type="default">)");
        line("      ", "<caption>" + XmlText(summary) + "</caption>");
        line("      ", "<image>" + XmlText(Utf8(shot)) + "</image>");
        line("    ", "</screenshot>");
        line("  ", "</screenshots>");
    }
    const std::string version = Trimmed(r.Program_Version), date = ReleaseDate(r);
    // A release is written only when both the version and the complete date are present.
    if (!version.empty() && !date.empty()) {
        line("  ", "<releases>");
        line("    ", R"(<release version=")" + XmlText(Utf8(version)) + R"(" date=")" + date + R"("/>)");
        line("  ", "</releases>");
    }
    line("", "</component>");
    return x;
}

} // namespace quillon
