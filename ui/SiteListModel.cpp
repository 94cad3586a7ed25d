/*
 * Presents a SiteList's rows to Qt views and to code that addresses cells by caption. Every call
 * reads list_.rows directly and the model keeps no copy, so after the rows change outside it,
 * Reload must be called to reset attached views. Changes made through setData, SetCell, SetChecked
 * and sort emit the matching signals themselves. Column 0 carries the check box, state icon and
 * legend tooltip; the other columns show text.
 */
#include "ui/SiteListModel.h"

#include "ui/PasswordField.h"

#include "sites/SiteList.h"
#include "ui/QtText.h"
#include "ui/SiteStateIcons.h"

namespace quillon {

SiteListModel::SiteListModel(SiteList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

// An empty reset pair is enough because the data lives in the list: views drop their cached rows,
// selection and indexes, then ask again.
void SiteListModel::Reload() {
    beginResetModel();
    endResetModel();
}

int SiteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rows.RowCount();
}

int SiteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rows.ColumnCount();
}

QVariant SiteListModel::data(const QModelIndex& index, int role) const {
    // Refuses row indexes past the end of the list, such as ones asked for after the list shrank
    // but before Reload.
    if (!index.isValid() || index.row() >= list_.rows.RowCount()) return {};
    const SiteRow& row = list_.rows.Row(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const QString text = FromCodePage(list_.rows.Cell(index.row(), index.column()));
        // Stored passwords never show in the list; the placeholders do.
        if (list_.rows.ContentOf(index.column()) == ColumnContent::Password && text != "-" && text != "n/a")
            return PasswordField::Masked(text);
        return text;
    }
    case Qt::CheckStateRole:
        if (index.column() == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::DecorationRole:
        if (index.column() == 0) return SiteStateIcons::Icon(row.state);
        break;
    case Qt::ToolTipRole:
        // The site name's cell explains its icon; every other cell shows its
        // whole text, which a narrow column cuts.
        if (index.column() == 0)
            return QString::fromUtf8(LegendText(row.state).data(), int(LegendText(row.state).size()));
        // Other cells reuse their display text as tooltip, masking included, so a password is
        // masked in the tooltip as well.
        return data(index, Qt::DisplayRole);
    // Every cell of a row gets the same background, taken from the row's colour.
    case Qt::BackgroundRole: return SiteStateIcons::RowColour(list_.rows.ColourOf(index.row()));
    // Text is always black so it stays readable on the row colours whatever the style's palette.
    case Qt::ForegroundRole: return QColor(Qt::black);
    default: break;
    }
    return {};
}

bool SiteListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check state of column 0 can be changed; anything else returns false and changes
    // nothing.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    // Only Qt::Checked counts as checked; a partially checked value is stored as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    list_.SetChecked(index.row(), checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // checkToggled marks a change made by the user; SetChecked, used by code, emits only
    // dataChanged.
    emit checkToggled(index.row(), checked);
    return true;
}

QVariant SiteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles get no data; the caption serves as both label and tooltip.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    if (section < 0 || section >= list_.rows.ColumnCount()) return {};
    return FromCodePage(list_.rows.Captions()[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags SiteListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void SiteListModel::sort(int column, Qt::SortOrder order) {
    // The row count stays the same and only the order changes, so a layout change is signalled
    // instead of a reset.
    emit layoutAboutToBeChanged();
    list_.rows.SortBy(list_.Table(), column, order == Qt::DescendingOrder);
    emit layoutChanged();
}

int SiteListModel::RowCount() const { return list_.rows.RowCount(); }

std::string SiteListModel::RowName(int row) const { return list_.rows.Row(row).name; }

int SiteListModel::RowTableIndex(int row) const { return list_.rows.Row(row).tableIndex; }

bool SiteListModel::HasColumn(std::string_view caption) const { return list_.rows.ColumnOf(caption) >= 0; }

std::string SiteListModel::Cell(int row, std::string_view caption) const {
    const int column = list_.rows.ColumnOf(caption);
    // An unknown caption gives an empty string here and makes SetCell do nothing, so callers may
    // name columns the list does not show.
    if (column < 0) return {};
    return list_.rows.Cell(row, column);
}

void SiteListModel::SetCell(int row, std::string_view caption, std::string_view text) {
    const int column = list_.rows.ColumnOf(caption);
    if (column < 0) return;
    list_.rows.SetCell(row, column, text);
    // The Category cell decides the row colour: the whole row repaints.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool SiteListModel::Checked(int row) const { return list_.rows.Row(row).checked; }

void SiteListModel::SetChecked(int row, bool checked) {
    list_.SetChecked(row, checked);
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

} // namespace quillon
