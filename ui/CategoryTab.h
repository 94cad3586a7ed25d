#pragma once
// The Category tab: the grid of sites with categories and the chosen
// category of each (chosen through a drop-down list in the cell), the
// counter of chosen rows, and the product's PAD File Specific Category and
// PAD Category Class, and the two automatic choices: "Auto-Select" and
// "Keyword Search" (its window is created on first use and kept, with its
// keywords and options, until the program ends). The grid's rows and the
// choice are the category grid's; this page shows them and forwards the
// choices.
#include <QWidget>
#include <memory>
#include <vector>

#include "categories/KeywordSearch.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quillon {

class Application;
class CategoryGrid;
class KeywordSearchWindow;

class CategoryTab : public QWidget {
    Q_OBJECT
public:
    explicit CategoryTab(Application& app, QWidget* parent = nullptr);
    ~CategoryTab() override;

    // Showing the tab: the grid is filled again and the product's two PAD
    // category fields are shown.
    void ShowTab();
    // Choosing a name in a row's drop-down list. Gives false when the name
    // is not one of the site's.
    bool Choose(int row, const QString& name);
    // The names a row's drop-down list offers once opened, and the
    // position of the current name (-1 when none).
    QStringList OpenItems(int row, int* selected = nullptr) const;
    // "Auto-Select": an error box when no PAD Category Class is chosen;
    // otherwise the search without the window, confirmation off, then the
    // site list's cells, the counter and the grid brought up to date. The
    // product is saved later, with its other changes.
    void AutoSelect();
    // "Keyword Search": the search window, modally; once it is closed the
    // product's site state is saved and the site list's cells, the counter
    // and the grid are brought up to date.
    void OpenKeywordSearch();

    KeywordSearch& Search() { return *search_; }
    // The search window; null until it was first shown.
    KeywordSearchWindow* SearchWindow() const { return searchWindow_; }
    QPushButton* AutoSelectButton() const { return autoSelect_; }
    QPushButton* KeywordSearchButton() const { return keywordSearch_; }

    CategoryGrid& Grid() { return *grid_; }
    QTableWidget* Table() const { return table_; }
    QLabel* Counter() const { return counter_; }
    QComboBox* PadSpecific() const { return padSpecific_; }
    QComboBox* PadClass() const { return padClass_; }

private:
    void FillTable();
    void ShowProductFields();
    // After a search: the site list's Category cells of the sites chosen,
    // the grid and the counter.
    void RefreshAfterSearch(const std::vector<KeywordSearch::Choice>& choices);

    Application& app_;
    std::unique_ptr<CategoryGrid> grid_;
    std::unique_ptr<KeywordSearch> search_;
    KeywordSearchWindow* searchWindow_ = nullptr;
    QPushButton* autoSelect_;
    QPushButton* keywordSearch_;
    QLabel* counter_;
    QTableWidget* table_;
    QComboBox* padSpecific_;
    QComboBox* padClass_;
    bool filling_ = false;
};

} // namespace quillon
