/*
 * Builds the two stats exports as lines. XmlLines writes an info block, the summary figures and
 * one SITE element per row, and HtmlLines lays out the same summary and rows as tables. Product
 * and site texts pass through Escape, and the encoding each file names follows the data's code
 * page. Write picks one builder and hands its lines to SaveLines. ProposedName ends the suggested
 * name in a dot, and FinalName drops that dot before adding an extension.
 */
#include "stats/StatsExport.h"

#include <ctime>

#include "core/text/FileIO.h"

namespace quillon {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// localtime_r fills the caller's tm, so exports on different threads do not share the C library's
// static result.
std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Pads with a leading zero to two digits, so 5 gives "05"; a larger number is printed whole.
std::string TwoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// dd mmmm yyyy
std::string LongDate(std::chrono::system_clock::time_point when) {
    const std::tm tm = LocalTime(when);
    // tm_mon runs from 0 to 11 and indexes kMonths directly; tm_year counts from 1900.
    return TwoDigits(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " + std::to_string(tm.tm_year + 1900);
}

// dd mmm yyyy  hh:mm:ss
std::string StampText(std::chrono::system_clock::time_point when) {
    const std::tm tm = LocalTime(when);
    // The short month is the first three letters of the long name, and two blanks separate the
    // date from the time.
    return TwoDigits(tm.tm_mday) + " " + std::string(kMonths[tm.tm_mon]).substr(0, 3) + " " +
           std::to_string(tm.tm_year + 1900) + "  " + TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) +
           ":" + TwoDigits(tm.tm_sec);
}

std::string WindowsName(std::string_view codePage) {
    // Any code page other than "CP1251" is named Windows-1252.
    return codePage == "CP1251" ? "Windows-1251" : "Windows-1252";
}

// Only ASCII A to Z are lowered; code page letters above 0x7F stay as they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The test is case-sensitive; FinalName passes it a name it has already lowered.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::string StatsExport::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above fall through to the default and are copied, since the texts are
        // code page bytes in the encoding the file names. Example: "A&B" becomes "A&amp;B".
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // XML 1.0 has no place for control characters.
            if (u < 0x20 && c != '\t') break;
            if (u == 0x7f) break;
            out += c;
        }
    }
    return out;
}

Lines StatsExport::XmlLines(const StatsExportData& d) {
    const std::string in4(4, ' '), in8(8, ' ');
    auto tag = [](const std::string& indent, std::string_view name, std::string_view value) {
        return indent + "<" + std::string(name) + ">" + Escape(value) + "</" + std::string(name) + ">";
    };
    auto cell = [](const std::string& text) {
        // The not-reported marker becomes an empty element in the XML, while the HTML report shows
        // each cell's text as it is.
        return text == StatsList::kNotReported ? std::string() : text;
    };
    Lines out;
    out.push_back("<?xml version=\"1.0\" encoding=\"" + WindowsName(d.codePage) + "\" ?>");
    out.push_back("<XML_DIZ_INFO>");
    out.push_back("<STATS_INFO>");
    out.push_back(in4 + "<STATS_GENERATOR>Quillon Stats</STATS_GENERATOR>");
    out.push_back(tag(in4, "STATS_PRODUCT", d.productName));
    out.push_back(tag(in4, "STATS_PRODUCT_VERSION", d.productVersion));
    out.push_back(tag(in4, "STATS_DATE", LongDate(d.now)));
    out.push_back("</STATS_INFO>");
    out.push_back("<STATS_SUMMARY>");
    out.push_back(tag(in4, "Total_Downloads", std::to_string(d.summary.totalDownloads)));
    out.push_back(tag(in4, "Listed_On", std::to_string(d.summary.listedOn)));
    out.push_back(tag(in4, "Latest_Version_Listed_On", std::to_string(d.summary.latestListedOn)));
    out.push_back(tag(in4, "Shown_Sites", std::to_string(d.summary.shownSites)));
    out.push_back("</STATS_SUMMARY>");
    out.push_back("<STATS>");
    // Element names by cell position: cell i of a row is written under kTags[i].
    static constexpr std::string_view kTags[] = {
        "Listed",      "Submitted_Version", "Version_Listed", "Number_of_Downloads",
        "Site_Rating", "User_Rating",       "Number_of_Votes"};
    for (const StatsRow& row : d.rows) {
        out.push_back(in4 + "<SITE>");
        out.push_back(tag(in8, "Name", row.site));
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            out.push_back(tag(in8, kTags[i], cell(row.cells[i])));
        out.push_back(in4 + "</SITE>");
    }
    out.push_back("</STATS>");
    out.push_back("</XML_DIZ_INFO>");
    return out;
}

Lines StatsExport::HtmlLines(const StatsExportData& d) {
    // Name and version are escaped once here and used in both the title and the heading.
    const std::string name = Escape(d.productName);
    const std::string version = Escape(d.productVersion);
    const std::string charset = Lower(WindowsName(d.codePage));
    Lines out = {
        "<html>",
        "<head>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">",
        "<meta name=\"GENERATOR\" content=\"\">",
        "<title>Quillon Stats report for " + name + " " + version + "</title>",
        "</head>",
        "<body bgcolor=\"#FFFFFF\">",
        "<center>",
        "<table width=\"100%\" border=\"0\"><tr><td bgcolor=\"#FFFFFF\" align=\"center\">"
        "<b><font size=\"6\" color=\"#000066\">&nbsp;&nbsp;<font face=\"Arial, Helvetica, sans-serif\">Quillon",
        "Stats Report</font></font></b></td></tr></table>",
        "<p align=\"center\"><b><font size=\"5\" color=\"#FF0000\" face=\"Arial, Helvetica, sans-serif\">" +
            name + " v" + version + "</font></b></p>",
        "<p align=\"center\"><b><font size=\"4\" color=\"#000000\" face=\"Arial, Helvetica, sans-serif\">" +
            LongDate(d.now) + "</font></b></p>",
        "<div align=\"left\"><font size=\"2\" color=\"#FF0000\" face=\"Arial, Helvetica, sans-serif\"><br><br>",
        "<table align=\"center\" border=\"0\" cellpadding=\"0\" cellspacing=\"1\" width=\"80%\">",
    };
    auto head = [](std::string_view width, std::string_view text) {
        return "<td width=\"" + std::string(width) + "\" bgcolor=\"#000000\"><font color=\"#FFFFFF\"><b>" +
               std::string(text) + "</b></font></td>";
    };
    out.push_back("<tr>" + head("10%", "Total Downloads") + head("10%", "Listed on") +
                  head("10%", "Latest version listed on") + head("10%", "Sites shown") + "</tr>");
    auto figure = [](long long n) {
        return "<td width=\"10%\" bgcolor=\"D5E9FF\">" + std::to_string(n) + "</td>";
    };
    out.push_back("<tr>" + figure(d.summary.totalDownloads) + figure(d.summary.listedOn) +
                  figure(d.summary.latestListedOn) + figure(d.summary.shownSites) + "</tr>");
    out.push_back("</table></font></div>");
    out.push_back("<br><br>");
    out.push_back("<div align=\"center\">");
    out.push_back("<table border=\"0\" cellpadding=\"0\" cellspacing=\"1\" width=\"100%\">");
    // The site column has its own heading, so the captions start at index 1, and the caption at 1
    // is written as "Listed".
    std::string header = "<tr>" + head("20%", "Site");
    for (std::size_t c = 1; c < StatsList::kCaptions.size(); ++c) {
        const std::string_view caption = c == 1 ? std::string_view("Listed") : StatsList::kCaptions[c];
        // head inserts its text without escaping, so the caption is escaped before it is passed.
        header += head("10%", Escape(caption));
    }
    out.push_back(header + "</tr>");
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
        // Even rows (0, 2, ...) take #91E3BE and odd rows #D5E9FF.
        const std::string colour = r % 2 == 0 ? "#91E3BE" : "#D5E9FF";
        std::string line =
            "<tr><td width=\"20%\" bgcolor=\"" + colour + "\">" + Escape(d.rows[r].site) + "</td>";
        for (const std::string& c : d.rows[r].cells)
            line += "<td width=\"10%\" bgcolor=\"" + colour + "\">" + Escape(c) + "</td>";
        out.push_back(line + "</tr>");
    }
    out.push_back("</table>");
    out.push_back("</div>");
    out.push_back("<br><br><Font size=2>Quillon Stats Report was created " + StampText(d.now) + "</Font>");
    return out;
}

void StatsExport::Write(const std::filesystem::path& file, StatsExportFormat format,
                        const StatsExportData& data) {
    // Any format other than Xml gives the HTML report.
    SaveLines(file, format == StatsExportFormat::Xml ? XmlLines(data) : HtmlLines(data));
}

std::string StatsExport::ProposedName(std::string_view productName, std::string_view productVersion,
                                      std::chrono::system_clock::time_point now) {
    const std::tm tm = LocalTime(now);
    // Unlike StampText, the pieces are joined by '-' with no time, so the name holds no blanks or
    // colons; the trailing '.' is the one FinalName drops.
    return std::string(productName) + "_" + std::string(productVersion) + "_Stats_" + TwoDigits(tm.tm_mday) +
           "-" + std::string(kMonths[tm.tm_mon]).substr(0, 3) + "-" + std::to_string(tm.tm_year + 1900) + ".";
}

std::string StatsExport::FinalName(std::string_view chosen, StatsExportFormat format) {
    std::string name(chosen);
    // Only one trailing dot is dropped, so "report.." becomes "report." and then "report..html"
    // for HTML.
    if (!name.empty() && name.back() == '.') name.pop_back();
    const std::string lower = Lower(name);
    // The suffix test needs no dot: "report.XML" stays as it is whatever the format, and "myhtml"
    // gets no extension either.
    if (!EndsWith(lower, "html") && !EndsWith(lower, "xml"))
        name += format == StatsExportFormat::Xml ? ".xml" : ".html";
    return name;
}

} // namespace quillon
