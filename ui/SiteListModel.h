#pragma once
// The site list as a table model over the site list's rows: the site name
// with its check box and state icon in the first column, one text cell per
// further column, the row colour as background. Sorting is the list's own
// per-column order. The model also serves the category and account code
// that address the list's cells by caption.
#include <QAbstractTableModel>

#include "categories/SiteListCells.h"

namespace quillon {

class SiteList;

class SiteListModel : public QAbstractTableModel, public SiteListCells {
    Q_OBJECT
public:
    explicit SiteListModel(SiteList& list, QObject* parent = nullptr);

    // The rows changed as a whole (rebuilt, judged, sorted).
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // SiteListCells
    int RowCount() const override;
    std::string RowName(int row) const override;
    int RowTableIndex(int row) const override;
    bool HasColumn(std::string_view caption) const override;
    std::string Cell(int row, std::string_view caption) const override;
    void SetCell(int row, std::string_view caption, std::string_view text) override;
    bool Checked(int row) const override;
    void SetChecked(int row, bool checked) override;

signals:
    // A row's check box was changed by the user.
    void checkToggled(int row, bool checked);

private:
    SiteList& list_;
};

} // namespace quillon
