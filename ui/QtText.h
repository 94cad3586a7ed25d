#pragma once
// Conversions between the texts of the libraries and QString: code page
// byte strings (std::string) and UTF-16 texts (std::u16string).
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Code page bytes -> QString.
QString FromCodePage(std::string_view text);
// QString -> code page bytes; characters the code page lacks become '?'.
std::string ToCodePage(const QString& text);
// UTF-16 texts (descriptions, keywords).
QString FromWideText(const std::u16string& text);
std::u16string ToWideText(const QString& text);
// A list of code page lines.
QStringList FromCodePageLines(const std::vector<std::string>& lines);

} // namespace quillon
