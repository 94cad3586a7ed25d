#pragma once
// The Category tab: the grid of sites with categories and the chosen
// category of each (chosen through a drop-down list in the cell), the
// counter of chosen rows, and the product's PAD File Specific Category and
// PAD Category Class. The grid's rows and the choice are the category
// grid's; this page shows them and forwards the choices.
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quillon {

class Application;
class CategoryGrid;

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

    CategoryGrid& Grid() { return *grid_; }
    QTableWidget* Table() const { return table_; }
    QLabel* Counter() const { return counter_; }
    QComboBox* PadSpecific() const { return padSpecific_; }
    QComboBox* PadClass() const { return padClass_; }

private:
    void FillTable();
    void ShowProductFields();

    Application& app_;
    std::unique_ptr<CategoryGrid> grid_;
    QLabel* counter_;
    QTableWidget* table_;
    QComboBox* padSpecific_;
    QComboBox* padClass_;
    bool filling_ = false;
};

} // namespace quillon
