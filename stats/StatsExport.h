#pragma once
// The stats exports: the stats list with its summary as an XML file (in
// the PAD style, root XML_DIZ_INFO) or as an HTML report. Files are text
// lines ending in CR LF in the configured code page, written atomically.
// Every text taken from the product or the sites is escaped, so a name
// holding "&" or "<" keeps both files well-formed.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"
#include "stats/StatsList.h"

namespace quillon {

struct StatsExportData {
    std::string productName; // code page bytes
    std::string productVersion;
    StatsSummary summary;
    std::vector<StatsRow> rows; // in list order
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::string codePage = "CP1252"; // "CP1252" or "CP1251"
};

enum class StatsExportFormat {
    Html,
    Xml
};

class StatsExport {
public:
    static Lines XmlLines(const StatsExportData& data);
    static Lines HtmlLines(const StatsExportData& data);
    // Writes the file; throws IoError when it cannot be written.
    static void Write(const std::filesystem::path& file, StatsExportFormat format,
                      const StatsExportData& data);

    // The file name the save dialog proposes: name_version_Stats_dd-mmm-yyyy.
    static std::string ProposedName(std::string_view productName, std::string_view productVersion,
                                    std::chrono::system_clock::time_point now);
    // The chosen name as it is written: a trailing "." dropped; the type's
    // extension appended unless the name ends with "html" or "xml" (any case).
    static std::string FinalName(std::string_view chosen, StatsExportFormat format);

    // Text escaped for XML and HTML: & < > " ' as references, control
    // characters other than tab dropped.
    static std::string Escape(std::string_view text);
};

} // namespace quillon
