#include "ui/QtText.h"

#include "core/text/CodePage.h"

namespace quillon {

QString FromCodePage(std::string_view text) {
    const std::u16string wide = ToWide(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToCodePage(const QString& text) { return FromWide(ToWideText(text)); }

std::optional<std::string> ToCodePageChecked(const QString& text, const QString& what, QString* refusal) {
    char32_t lacking = 0;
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

} // namespace quillon
