#include "ui/QtText.h"

#include "core/text/CodePage.h"

namespace quillon {

QString FromCodePage(std::string_view text) {
    const std::u16string wide = ToWide(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToCodePage(const QString& text) {
    return FromWide(ToWideText(text));
}

QString FromWideText(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToWideText(const QString& text) {
    return text.toStdU16String();
}

QStringList FromCodePageLines(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) list << FromCodePage(line);
    return list;
}

} // namespace quillon
