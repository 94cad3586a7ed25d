#pragma once
// The "Site's Filter" window: which sites the list shows. It opens on the
// current filter; "OK" gives the new one (Result).
#include <QDialog>
#include <map>

#include "core/text/TextHelpers.h"
#include "sites/SiteFilter.h"

class QCheckBox;
class QDateTimeEdit;
class QListWidget;

namespace quillon {

class SiteFilterDialog : public QDialog {
    Q_OBJECT
public:
    // languages: the distinct site languages.
    SiteFilterDialog(const FilterR& filter, const Lines& languages, QWidget* parent = nullptr);

    FilterR Result() const;

    // The check box of a caption ("Game Sites", ...); nullptr when none.
    QCheckBox* Box(const QString& caption) const;
    QListWidget* Languages() const { return languages_; }
    QDateTimeEdit* DateEdit() const { return date_; }

private:
    FilterR filter_;
    Lines languageNames_;
    std::map<QString, std::pair<QCheckBox*, bool FilterR::*>> boxes_;
    QCheckBox* notAfter_;
    QDateTimeEdit* date_;
    QListWidget* languages_;
};

} // namespace quillon
