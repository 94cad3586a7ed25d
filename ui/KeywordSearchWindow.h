#pragma once
// The "Searching for Categories..." window: the keyword grid (keyword and
// weight per row), the options, the hint, "Close" and "Start the Search".
// It shows and edits a KeywordSearch that lives as long as the program, so
// its keywords and options stay as the user left them. The window and its
// "Categories Found" dialog are created on first use and kept.
#include <QDialog>
#include <string>
#include <vector>

#include "categories/KeywordSearch.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quillon {

class CategoriesFoundDialog;
class SiteTable;

class KeywordSearchWindow : public QDialog {
    Q_OBJECT
public:
    KeywordSearchWindow(KeywordSearch& search, SiteTable& table, QWidget* parent = nullptr);

    // Shows the window modally; when its first keyword is empty the grid is
    // filled from the PAD Category Class first.
    void ShowFor(const std::string& categoryClass);
    // The grid and the options from the search (after Auto-Select, say).
    void LoadFromSearch();
    // "Start the Search": the search, with each site's candidates offered in
    // the "Categories Found" dialog while confirmation is on, then the
    // count of automatic choices when it is above 0.
    KeywordSearch::Result StartSearch();

    // The categories chosen since the window was last shown, by every
    // search.
    const std::vector<KeywordSearch::Choice>& Choices() const { return choices_; }

    // The dialog, created on first use.
    CategoriesFoundDialog* FoundDialog();

    QTableWidget* Grid() const { return grid_; }
    QCheckBox* ConfirmBox() const { return confirm_; }
    QCheckBox* OnlyIfNoneBox() const { return onlyIfNone_; }
    QSpinBox* MinScore() const { return minScore_; }
    QPushButton* CloseButton() const { return close_; }
    QPushButton* StartButton() const { return start_; }

private:
    void StoreRow(int row);

    KeywordSearch& search_;
    SiteTable& table_;
    QTableWidget* grid_;
    QCheckBox* confirm_;
    QCheckBox* onlyIfNone_;
    QSpinBox* minScore_;
    QPushButton* close_;
    QPushButton* start_;
    CategoriesFoundDialog* found_ = nullptr;
    std::vector<KeywordSearch::Choice> choices_;
    bool loading_ = false;
};

} // namespace quillon
