#pragma once
// The error hint of a checked field outside the product editor (the
// defaults of the Accounts tab, the PAD File Specific Category): a field
// that fails its check is drawn flagged and its error text becomes its
// tool tip; a passing field is drawn as usual.
#include <QString>
#include <string>

class QWidget;

namespace quillon {

// error empty: the field passes.
void SetErrorHint(QWidget* field, const std::string& error);
bool HasErrorHint(const QWidget* field);
QString ErrorHintText(const QWidget* field);

} // namespace quillon
