#pragma once
// The report after a successful site database update: "Sites added: ",
// "Sites updated: " and "Obsolete sites deleted: " with their counts and
// names, and the check box "Do not show this window anymore"; "OK" turns
// the report preference off when the box is checked (the caller saves the
// settings).
#include <QDialog>

#include "sites/SiteDatabaseUpdate.h"

class QCheckBox;
class QListWidget;

namespace quillon {

class SiteUpdateReportWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "The site database has been updated successfully!";

    explicit SiteUpdateReportWindow(const SiteUpdateResult& result, QWidget* parent = nullptr);

    // Whether the report is shown at all: the run succeeded, the report is
    // wanted, and something changed.
    static bool Wanted(const SiteUpdateResult& result, bool skipReport);

    bool DoNotShowAgain() const;
    QCheckBox* DoNotShowBox() const { return doNotShow_; }
    QListWidget* List(int which) const { return lists_[which]; } // 0 added, 1 updated, 2 deleted

private:
    QCheckBox* doNotShow_;
    QListWidget* lists_[3];
};

} // namespace quillon
