/*
 * Turns a page's paired name and value lists into wire text. ApplyCheckBoxRule and DropEmptyFields
 * rewrite the lists in place before FormBody or MultipartBody joins them, and MultipartBody asks
 * ClassifyPartValue what each value stands for. File paths are matched in canonical form by
 * IsAllowed, which both ClassifyPartValue and AllowedFilesReader use, so the two agree on which
 * files may be read when built from the same list. Every function reads only the first min(names,
 * values) pairs.
 */
#include "engine/RequestEncoding.h"

#include "core/text/TextHelpers.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace quillon {

namespace {

// The number of complete pairs; a name or value without a partner is ignored, e.g. 3 names and 2
// values give 2 fields.
std::size_t PairCount(const FieldList& names, const FieldList& values) {
    return std::min(names.size(), values.size());
}

// When resolving fails, the lexical normal form is used, so a comparison still takes place instead
// of an error.
std::filesystem::path Canonical(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

// An empty value never matches, and empty entries of the allowed list are skipped, so an empty
// path is never taken as an allowed file.
bool IsAllowed(std::string_view value, const std::vector<std::filesystem::path>& allowedFiles) {
    if (value.empty()) return false;
    const std::filesystem::path asked = Canonical(std::filesystem::path(std::string(value)));
    return std::any_of(allowedFiles.begin(), allowedFiles.end(), [&](const std::filesystem::path& allowed) {
        return !allowed.empty() && Canonical(allowed) == asked;
    });
}

} // namespace

// "opt+red" with value "ON" becomes name "opt" and value "red", and with any other value it is
// dropped. Only the first '+' splits, so "a+b+c" with "on" gives "a" and "b+c". The output lists
// always have equal length.
void ApplyCheckBoxRule(FieldList& names, FieldList& values) {
    const std::size_t n = PairCount(names, values);
    FieldList outNames, outValues;
    outNames.reserve(n);
    outValues.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = names[i];
        const std::size_t plus = name.find('+');
        if (plus == std::string::npos) {
            outNames.push_back(name);
            outValues.push_back(values[i]);
        } else if (SameTextNoCase(values[i], "on")) {
            outNames.push_back(name.substr(0, plus));
            outValues.push_back(name.substr(plus + 1));
        }
    }
    names = std::move(outNames);
    values = std::move(outValues);
}

// The rebuilt lists have equal length, and any unpaired tail of the longer input list is gone.
void DropEmptyFields(FieldList& names, FieldList& values) {
    const std::size_t n = PairCount(names, values);
    FieldList outNames, outValues;
    for (std::size_t i = 0; i < n; ++i) {
        if (names[i].empty() && values[i].empty()) continue;
        outNames.push_back(names[i]);
        outValues.push_back(values[i]);
    }
    names = std::move(outNames);
    values = std::move(outValues);
}

// '&' only goes between pairs, so empty lists give an empty body and one pair gives no '&' at all.
std::string FormBody(const FieldList& names, const FieldList& values, bool blanksAsPercent20) {
    std::string body;
    const std::size_t n = PairCount(names, values);
    for (std::size_t i = 0; i < n; ++i) {
        if (i) body += '&';
        body += UrlEncode(names[i], false);
        body += '=';
        body += UrlEncode(values[i], blanksAsPercent20);
    }
    return body;
}

std::string BlanksToPercent20(std::string_view text) { return SpacesToPercent20(text); }

// The markers are tested first, so they always give EmptyFile. A value holding ":\" is File
// whatever the allowed list says. A '/' path holding a NUL byte is never resolved and stays Text.
PartKind ClassifyPartValue(std::string_view value, const std::vector<std::filesystem::path>& allowedFiles) {
    if (value == kEmptyTextPart || value == kEmptyBinaryPart) return PartKind::EmptyFile;
    if (value.find(":\\") != std::string_view::npos) return PartKind::File;
    // Only the product's own upload files: any other path is the text the
    // page sends (a site must not learn which paths exist here).
    if (!value.empty() && value.front() == '/' && value.find('\0') == std::string_view::npos &&
        IsAllowed(value, allowedFiles))
        return PartKind::File;
    return PartKind::Text;
}

// A delimiter shorter than two characters gives an empty boundary.
std::string MultipartContentType(std::string_view delimiter) {
    std::string_view boundary = delimiter.size() >= 2 ? delimiter.substr(2) : std::string_view();
    return "multipart/form-data; boundary=" + std::string(boundary);
}

// Each part begins with CR LF before its delimiter, so the body opens with CR LF. Empty lists give
// only the closing delimiter line.
std::string MultipartBody(const FieldList& names, const FieldList& values, std::string_view delimiter,
                          const std::vector<std::filesystem::path>& allowedFiles,
                          const PartFileReader& readFile) {
    std::string body;
    const std::size_t n = PairCount(names, values);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& value = values[i];
        body += "\r\n";
        body += delimiter;
        body += "\r\nContent-Disposition: form-data; name=\"";
        body += names[i];
        body += '"';
        const PartKind kind = ClassifyPartValue(value, allowedFiles);
        if (kind == PartKind::Text) {
            body += "\r\n\r\n";
            body += value;
            continue;
        }
        // EmptyFile parts get filename="" and no content; only File parts carry the value as the
        // file name.
        const bool named = kind == PartKind::File;
        body += "; filename=\"";
        if (named) body += value;
        body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        // Without a reader, or when it gives nothing, the file part is still sent, just without
        // content.
        if (named && readFile)
            if (std::optional<std::string> bytes = readFile(value)) body += *bytes;
    }
    body += "\r\n";
    body += delimiter;
    body += "--\r\n";
    return body;
}

// The list is moved into the reader, so later changes to the caller's list do not reach it. The
// checks run in order: allowed, regular file, size at most maxBytes, openable, full read; any
// failure gives nothing.
PartFileReader AllowedFilesReader(std::vector<std::filesystem::path> allowedFiles, std::uintmax_t maxBytes) {
    return [allowedFiles = std::move(allowedFiles),
            maxBytes](std::string_view fileName) -> std::optional<std::string> {
        if (!IsAllowed(fileName, allowedFiles)) return std::nullopt;
        const std::filesystem::path path(std::string{fileName});
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec || size > maxBytes) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        // A file that shrank after its size was taken fails here rather than giving bytes padded
        // with NULs.
        if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
        return bytes;
    };
}

} // namespace quillon
