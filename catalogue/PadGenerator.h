#pragma once
// Create PAD: writes the product selected in the catalogue as a PAD 3.03
// file (with the Affiliates, ASP and TPA extensions) after the field
// checks have passed. A window presents it in two steps: Prepare (open the
// product, build the snapshot, run the checks; gives the message to show
// or the suggested file name and folder for the save dialog), then Write
// with the name the user chose.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/PadValidator.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "catalogue/RecordExamination.h"
#include "catalogue/RunSnapshot.h"

namespace quillon {

// "Quillon" and the program's version: the editor a generated file names.
inline constexpr std::string_view kPadEditorText = "Quillon " QUILLON_VERSION;

// The two web addresses the file names: the PAD editor's (after the editor
// text of MASTER_PAD_EDITOR, when set) and the PAD specification's (at the
// end of the MASTER_PAD_INFO sentence). They come from the settings.
struct PadAddresses {
    std::string editorUrl;
    std::string specUrl;
    // The editor named in MASTER_PAD_EDITOR.
    std::string editor = std::string(kPadEditorText);
};
inline constexpr std::string_view kPadInfoText =
    "Portable Application Description, or PAD for short, is a data set that is used by shareware "
    "authors to disseminate information to anyone interested in their software products. To "
    "find out more go to ";

// The whole file for a snapshot built in PAD mode: every line ends with
// CR LF, the last one included. Values are UTF-8 as the declaration says
// (the descriptions from their wide texts, every other value converted
// from the code page) and pass through XmlText, except the fixed "Y"/"N"
// of the TPA member mark. Line breaks inside a description
// become CR LF. The TPA member ID and the recent changes come from the
// record.
std::string PadFileText(const RunSnapshot& snapshot, const ProductRecord& record,
                        const PadAddresses& addresses);

// UTF-8 text as XML character data: "&", "<", ">", '"' and "'" as
// references, and the characters XML 1.0 does not allow (controls other
// than tab and line breaks, U+FFFE, U+FFFF) dropped; bytes that are no
// UTF-8 become U+FFFD. The generated file is always well-formed.
std::string XmlText(std::string_view utf8);

// The PAD 4.0 findings (PadValidator) of the file Create PAD would write for
// the record; the record itself is not changed.
PadFindings ProductPadFindings(const ProductRecord& record, const SnapshotOptions& options,
                               const PadAddresses& addresses = {});

// The recent changes as one line: the lines joined by ". " (or by " "
// after a line ending in "." or ","), nothing after the last one.
std::string ChangeInfoLine(const Lines& changes);

// "My Tool: Pro 2.0" -> "My_Tool_Pro_20.xml": blanks become "_"; double
// quotation marks, apostrophes, colons, commas, full stops, slashes and
// backslashes are dropped.
std::string SuggestedPadFileName(std::string_view productName);
// The chosen file with ".xml" appended unless its name contains ".xml"
// (any letter case).
std::filesystem::path WithXmlExtension(const std::filesystem::path& chosen);

class PadGenerator {
public:
    static constexpr std::string_view kNotAllFields =
        "Not all fields were filled out correctly. Return to blinking tabs and make necessary "
        "corrections. The fields that should be corrected are blinking, too. Point them with the "
        "mouse to learn what changes you have to make.";
    static constexpr std::string_view kPadFilesFolder = "PAD Files";
    static constexpr std::string_view kSaveFilter = "XML PAD Files (*.xml)|*.xml";
    static constexpr std::string_view kCreatePadAction = "Create PAD";
    static constexpr std::string_view kCreatePadHint = "Create PAD file using Quillon";
    // The PAD File Generation window.
    static constexpr std::string_view kWindowTitle = "PAD File Generation";
    static constexpr std::string_view kGenerateButton = "Generate PAD";
    static constexpr std::string_view kUploadButton = "Upload to FTP";
    static constexpr std::string_view kContinueButton = "Continue";

    struct Prepared {
        // True when the save dialog is to be shown.
        bool ready = false;
        // The information box to show instead (the checks failed).
        std::string message;
        // The fields that failed their checks, in examination order.
        std::vector<FlaggedField> flagged;
        std::string suggestedName;
        std::filesystem::path initialFolder;
    };

    PadGenerator(ProductFiles& files, ProductRecord& record, Catalogue& catalogue);

    // Snapshot options (data folder, keyword limit, order page hosts); the
    // PAD mode is switched on by Prepare itself.
    SnapshotOptions snapshotOptions;
    PadAddresses addresses;
    // What the whole-record examination needs beyond the record (the
    // account defaults), asked for once the product is open; none when empty.
    std::function<ExamineOptions()> examineOptions;
    // The desktop editor's own flagging (its fields blink), run before the
    // whole-record examination; gives the fields it flagged. The checks that
    // decide are always ExamineRecord's: a finding the editor did not flag
    // (the PAD File Specific Category, the default login) is named in the
    // message after kNotAllFields when this hook is set.
    std::function<std::vector<FlaggedField>(ProductRecord&)> examineErrors;

    // Steps 1 to 6 of Create PAD for the selected product: nothing happens
    // (ready false, no message) with an empty product list or no selected
    // row. Creates the "PAD Files" folder.
    Prepared Prepare();
    // Writes the prepared file under the chosen name (".xml" appended when
    // missing) and gives the path written. Throws IoError when the file
    // cannot be written; std::logic_error when Prepare did not succeed.
    std::filesystem::path Write(const std::filesystem::path& chosen);

private:
    ProductFiles& files_;
    ProductRecord& record_;
    Catalogue& catalogue_;
    std::string text_;
    bool prepared_ = false;
};

} // namespace quillon
