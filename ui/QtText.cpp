/*
 * Converts between QString and the catalogue's code page byte strings and UTF-16 texts through the
 * code page library, and turns the catalogue's chooser filters into Qt's form.
 */
#include "ui/QtText.h"

#include "catalogue/ProductChecks.h"
#include "core/text/CodePage.h"

namespace quillon {

QString FromCodePage(std::string_view text) {
    const std::u16string wide = ToWide(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToCodePage(const QString& text) { return FromWide(ToWideText(text)); }

std::optional<std::string> ToCodePageChecked(const QString& text, const QString& what, QString* refusal) {
    char32_t lacking = 0;
    // On failure lacking holds a character with no code page byte and feeds the refusal text;
    // refusal is written only on failure and only when a pointer was given.
    auto bytes = FromWideStrict(ToWideText(text), &lacking);
    if (!bytes && refusal)
        *refusal = what + QStringLiteral(": ") + QString::fromStdString(UnconvertibleMessage(lacking)) +
                   QLatin1Char('.');
    return bytes;
}

QString FromWideText(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToWideText(const QString& text) { return text.toStdU16String(); }

QStringList FromCodePageLines(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) list << FromCodePage(line);
    return list;
}

QString FromCodePageText(const std::vector<std::string>& lines) {
    return FromCodePageLines(lines).join(QLatin1Char('\n'));
}

// An empty text gives no lines, while a trailing newline gives an empty last line: "a\n" becomes
// {"a", ""}.
std::vector<std::string> ToCodePageLines(const QString& text) {
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(ToCodePage(line));
    return lines;
}

// The patterns are taken from the last parentheses of each entry.
QString QtFileFilter(std::string_view filter) {
    QStringList entries;
    for (const auto& e : ParseFileFilter(filter)) {
        QStringList patterns;
        for (const auto& p : e.patterns) patterns << QString::fromStdString(p);
        QString label = QString::fromStdString(e.label);
        const QString joined = patterns.join(QLatin1Char(' '));
        // The patterns are added only when the label does not already end with them in
        // parentheses: "Icons (*.ico)" stays as it is, "Icons" becomes "Icons (*.ico)", and
        // several patterns are joined with spaces.
        if (!label.endsWith(QStringLiteral("(") + joined + QStringLiteral(")")))
            label += QStringLiteral(" (") + joined + QStringLiteral(")");
        entries << label;
    }
    // Qt separates the entries of a filter with ";;".
    return entries.join(QStringLiteral(";;"));
}

} // namespace quillon
