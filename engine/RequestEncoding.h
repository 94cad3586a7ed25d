#pragma once
// How the form fields of a script page are put on the wire: check-box
// options, url-encoded form bodies and query texts, and multipart bodies
// with file parts. Names and values are code page byte strings that have
// already been through the variable substitution.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

using FieldList = std::vector<std::string>;

// The markers the template variables give for an upload file that does not
// exist: sent as a file part without file name and without content.
inline constexpr std::string_view kEmptyTextPart = "-empty text-";
inline constexpr std::string_view kEmptyBinaryPart = "-empty binary-";

// Check-box options: a field whose name holds '+' becomes the part of the
// name before the first '+' with the part after it as its value, and is kept
// only when its value was "on" (any letter case). Other fields pass
// unchanged. Applying the rule twice changes nothing more.
void ApplyCheckBoxRule(FieldList& names, FieldList& values);

// Removes the fields whose name and value are both empty.
void DropEmptyFields(FieldList& names, FieldList& values);

// name=value pairs joined with '&': the name url-encoded with blanks as '+',
// the value with blanks as "%20" when blanksAsPercent20 is set, else as '+'.
// Lists of unequal length are read up to the shorter one.
std::string FormBody(const FieldList& names, const FieldList& values, bool blanksAsPercent20);

// Every blank of text as "%20" (the path of a site that wants it so).
std::string BlanksToPercent20(std::string_view text);

// --- Multipart ---------------------------------------------------------------

// What a multipart value stands for.
enum class PartKind {
    Text,
    File,
    EmptyFile
};

// A value holding ":\" names a file (sent without content unless it is an
// allowed file), and so does an absolute path that is one of the allowed
// files (the product's own upload files, existing or not); the two
// empty-file markers give an empty file part; anything else, other paths of
// this system included, is text.
PartKind ClassifyPartValue(std::string_view value, const std::vector<std::filesystem::path>& allowedFiles);

// The Content-Type header value for the delimiter line D:
// "multipart/form-data; boundary=" and D without its first two hyphens.
std::string MultipartContentType(std::string_view delimiter);

// Gives the bytes of a file part's file, or nothing when it may not or
// cannot be read (the part is then sent without content).
using PartFileReader = std::function<std::optional<std::string>(std::string_view fileName)>;

// The multipart body: per field CR LF, D, CR LF and the part; a text part is
// Content-Disposition: form-data; name="N", CR LF, CR LF and the value; a
// file part adds ; filename="F", CR LF, Content-Type: application/octet-stream,
// CR LF, CR LF and the file's bytes. The body ends with CR LF, D, "--", CR LF.
std::string MultipartBody(const FieldList& names, const FieldList& values, std::string_view delimiter,
                          const std::vector<std::filesystem::path>& allowedFiles,
                          const PartFileReader& readFile);

// The reader that reads a file only when it is one of allowedFiles (compared
// after resolving both to their canonical form), up to maxBytes; any other
// path, a missing file or a larger one gives nothing.
PartFileReader AllowedFilesReader(std::vector<std::filesystem::path> allowedFiles,
                                  std::uintmax_t maxBytes = std::uintmax_t(2) << 30);

} // namespace quillon
