#pragma once
// The wizard's "Step 3 (Error Report)" page: the sites whose submission
// ended in error, one row each with what went wrong, and "P&roceed", which
// leads on to the submission report (handled by the owner of the page
// through proceedRequested).
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "core/text/TextHelpers.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quillon {

class ErrorReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorReportPage(QWidget* parent = nullptr);

    // Fills the list: the (site, error) pairs first, then the run's HTTP
    // error list (site, reason, site, reason, ...; an incomplete last pair
    // is left out). Texts are code page bytes.
    void Show(const std::vector<std::pair<std::string, std::string>>& siteErrors, const Lines& httpErrors);
    void Clear();

    QTreeWidget* ErrorList() const { return list_; }
    QPushButton* ProceedButton() const { return proceed_; }

signals:
    // "P&roceed" was pressed.
    void proceedRequested();

private:
    QLabel* intro_;
    QTreeWidget* list_;
    QPushButton* proceed_;
};

} // namespace quillon
