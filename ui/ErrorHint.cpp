/*
 * Marks a field with an error text kept in a dynamic property, shown as the field's tool tip and
 * as a pale yellow background; an empty text clears the mark.
 */
#include "ui/ErrorHint.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "ui/QtText.h"

namespace quillon {

namespace {
constexpr const char* kErrorProperty = "quillonError";
} // namespace

void SetErrorHint(QWidget* field, const std::string& error) {
    const QString text = FromCodePage(error);
    // Unchanged text returns early, leaving the tool tip and the palette as they are.
    if (ErrorHintText(field) == text) return;
    field->setProperty(kErrorProperty, text);
    field->setToolTip(text);
    // Starting from the parent's palette makes a cleared hint take back the surrounding colours.
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : QPalette();
    if (!text.isEmpty()) {
        palette.setColor(QPalette::Base, QColor(255, 246, 160));
        palette.setColor(QPalette::Button, QColor(255, 246, 160));
    }
    field->setPalette(palette);
}

bool HasErrorHint(const QWidget* field) { return !ErrorHintText(field).isEmpty(); }

QString ErrorHintText(const QWidget* field) { return field->property(kErrorProperty).toString(); }

} // namespace quillon
