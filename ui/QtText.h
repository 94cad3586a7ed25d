#pragma once
// Conversions between the texts of the libraries and QString: code page
// byte strings (std::string) and UTF-16 texts (std::u16string).
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Code page bytes -> QString.
QString FromCodePage(std::string_view text);
// QString -> code page bytes; characters the code page lacks become '?'.
// Only for texts that cannot hold such characters; what the user types
// goes through ToCodePageChecked.
std::string ToCodePage(const QString& text);
// QString -> code page bytes, refusing: nullopt when a character is not in
// the code page; *refusal then reads 'what: "Ж" (U+0416) cannot be stored
// in the code page ... (the Code_Page setting in Prefs.ini).'
std::optional<std::string> ToCodePageChecked(const QString& text, const QString& what, QString* refusal);
// UTF-16 texts (descriptions, keywords).
QString FromWideText(const std::u16string& text);
std::u16string ToWideText(const QString& text);
// A list of code page lines.
QStringList FromCodePageLines(const std::vector<std::string>& lines);
// Code page lines -> one text, the lines joined by '\n'.
QString FromCodePageText(const std::vector<std::string>& lines);
// A text -> its code page lines (split at '\n'; none for an empty text). Like
// ToCodePage it replaces what the code page lacks: check with ToCodePageChecked first.
std::vector<std::string> ToCodePageLines(const QString& text);
// A "Label (*.a)|*.a|..." chooser filter -> Qt's "Label (*.a);;..." form.
QString QtFileFilter(std::string_view filter);

} // namespace quillon
