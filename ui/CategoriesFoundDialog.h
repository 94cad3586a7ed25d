#pragma once
// The "Categories Found" dialog of the keyword search: the candidates of
// one site with their scores (the best first and selected), the shared
// "Confirm each category selection manually" check box, and "Close",
// "Skip" and "Confirm". Created on first use and kept.
#include <QDialog>
#include <string>
#include <vector>

#include "categories/KeywordSearch.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace quillon {

class CategoriesFoundDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Categories Found";
    static constexpr const char* kSiteLabel = "Site Name: ";
    static constexpr const char* kHint =
        "The following list of categories has been found for current download archive. The "
        "category with highest score has been highlighted automatically. You can alter the "
        "selection by selecting a category of interest from the list. Click the Confirm button "
        "in order to proceed to the next site.";
    static constexpr const char* kCategoryColumn = "Category";
    static constexpr const char* kScoreColumn = "Score";
    static constexpr const char* kClose = "Close";
    static constexpr const char* kSkip = "Skip";
    static constexpr const char* kConfirm = "Confirm";

    explicit CategoriesFoundDialog(QWidget* parent = nullptr);

    // Shows the dialog modally for one site and its candidates (in the
    // order given); confirm is the confirmation option going in and the
    // check box's state coming out.
    KeywordSearch::Decision Ask(const std::string& site,
                                const std::vector<KeywordSearch::Candidate>& candidates, bool& confirm);

    QLabel* SiteLabel() const { return site_; }
    QTreeWidget* List() const { return list_; }
    QCheckBox* ConfirmBox() const { return confirm_; }
    QPushButton* CloseButton() const { return close_; }
    QPushButton* SkipButton() const { return skip_; }
    QPushButton* ConfirmButton() const { return confirmButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Code {
        kClosed = QDialog::Rejected,
        kConfirmed = QDialog::Accepted,
        kSkipped = 2
    };

    QLabel* site_;
    QTreeWidget* list_;
    QCheckBox* confirm_;
    QPushButton* close_;
    QPushButton* skip_;
    QPushButton* confirmButton_;
};

} // namespace quillon
