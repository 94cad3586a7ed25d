/*
 * Builds the Sites tab around a SiteListModel over app.siteList and keeps the view in step with
 * it. The site list's changed callback points at Reload, which refreshes the model, the column
 * widths, the sort indicator, the counters and the refusal notice; the destructor clears that
 * callback. Column widths travel both ways: header resizes are written into the site list and
 * saved after a 400 ms pause, while ApplyWidths writes them back, widened to fit the text.
 * Buttons, popup entries and double-clicks open dialogs whose results are applied through
 * MessageBoxes::Guard. Site Properties also writes the account values, marks the record changed
 * and emits productChanged.
 */
#include "ui/SitesTab.h"

#include <algorithm>

#include <QAction>
#include <QFontMetrics>
#include <QStyle>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "application/Application.h"
#include "categories/CategoryChoice.h"
#include "sites/SiteDates.h"
#include "sites/SiteInfo.h"
#include "ui/BlacklistDialog.h"
#include "ui/ColumnsEditorDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/SiteFilterDialog.h"
#include "ui/SiteListModel.h"
#include "ui/SiteStateIcons.h"

namespace quillon {

namespace {

// The length is passed, so the view needs no terminating null.
QString Qs(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

// One legend item: a 14×14 swatch in the row colour with a grey border, next to the mini-legend
// text.
QWidget* LegendEntry(RowColour colour, QWidget* parent) {
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(entry);
    swatch->setFixedSize(14, 14);
    swatch->setStyleSheet(QString("background-color: %1; border: 1px solid #888;")
                              .arg(SiteStateIcons::RowColour(colour).name()));
    row->addWidget(swatch);
    row->addWidget(new QLabel(Qs(MiniLegendText(colour)), entry));
    return entry;
}

} // namespace

SitesTab::SitesTab(Application& app, QWidget* parent)
    : QWidget(parent), app_(app), model_(new SiteListModel(app.siteList, this)) {
    setObjectName("sitesTab");
    // The default; tests replace it.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Submitted cells in the system's date and time format.
    if (auto base = app_.siteList.context) {
        app_.siteList.context = [base] {
            SiteListContext c = base();
            c.formatDateTime = [](double number) {
                const DateTimeParts p = SplitDateTimeNumber(number);
                // The number is split into date and time parts, written in the system's short
                // format and converted back with ToCodePage.
                const QDateTime when(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
                return ToCodePage(QLocale::system().toString(when, QLocale::ShortFormat));
            };
            return c;
        };
    }
    // Captures this; the destructor resets it so the site list cannot call into a destroyed tab.
    app_.siteList.changed = [this] { Reload(); };

    view_ = new QTableView(this);
    view_->setObjectName("siteList");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    // The row height follows the font: its height plus 6 px.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->setIconSize(QSize(16, 16));
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Columns stay in the site list's caption order, so a section number is also the site list's
    // column number.
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, &SitesTab::HeaderClicked);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Resizes made by ApplyWidths are ignored, so only user drags reach the site list. A save
        // is scheduled only when SetColumnWidth reports a change.
        if (applyingWidths_) return;
        if (app_.siteList.SetColumnWidth(section, size)) SaveWidthsLater();
    });
    // A single-shot timer that restarts on each resize, so a drag producing many resizes saves
    // once, 400 ms after the last.
    widthTimer_ = new QTimer(this);
    widthTimer_->setSingleShot(true);
    widthTimer_->setInterval(400);
    connect(widthTimer_, &QTimer::timeout, this, &SitesTab::SaveWidths);

    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) OpenSiteProperties(index.row(), SitePropertiesDialog::kCategoryPage);
    });
    // Toggling a check box changes only the counters, so the model is not reloaded.
    connect(model_, &SiteListModel::checkToggled, this, [this] { UpdateCounters(); });

    popup_ = new QMenu(this);
    // Adds a popup entry with an object name, connected to slot.
    auto addEntry = [this](const QString& text, const char* name, auto slot) {
        QAction* action = popup_->addAction(text, this, slot);
        action->setObjectName(name);
        return action;
    };
    addEntry(tr("Select Category"), "selectCategoryAction",
             [this] { OpenSiteProperties(FirstSelectedRow(), SitePropertiesDialog::kCategoryPage); });
    addEntry(tr("Site Info"), "siteInfoAction",
             [this] { OpenSiteProperties(FirstSelectedRow(), SitePropertiesDialog::kInfoPage); });
    addEntry(tr("Open site in web browser"), "openInBrowserAction", [this] { OpenSelectedInBrowser(); });
    popup_->addSeparator();
    addEntry(tr("Blacklist selected site"), "blacklistSiteAction", [this] { BlacklistSelected(); });
    addEntry(tr("Columns Editor"), "columnsEditorAction", [this] { OpenColumnsEditor(); });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The popup opens only when there is a selected or current row, since every entry works on
        // FirstSelectedRow.
        if (FirstSelectedRow() >= 0) popup_->popup(view_->viewport()->mapToGlobal(at));
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicking the header opens the columns editor directly.
    connect(header, &QWidget::customContextMenuRequested, this, [this] { OpenColumnsEditor(); });

    auto button = [this](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(tr("Select All"), "selectAllButton", [this] { SelectAll(); }));
    buttons->addWidget(button(tr("Deselect All"), "deselectAllButton", [this] { DeselectAll(); }));
    buttons->addSpacing(12);
    buttons->addWidget(button(tr("Filter Sites"), "filterSitesButton", [this] { OpenFilter(); }));
    buttons->addWidget(button(tr("Blacklist sites"), "blacklistSitesButton", [this] { OpenBlacklist(); }));
    buttons->addWidget(button(tr("Columns Editor"), "columnsEditorButton", [this] { OpenColumnsEditor(); }));
    buttons->addStretch(1);

    counters_ = new QLabel(this);
    counters_->setObjectName("siteCounters");
    // The legend, and the counters on a line of their own below it, so
    // that neither is cut on a narrow window or with a large font.
    auto* legend = new QHBoxLayout;
    // One legend item each for the three colours Ready, NeedsCategory and Unable.
    for (RowColour colour : {RowColour::Ready, RowColour::NeedsCategory, RowColour::Unable})
        legend->addWidget(LegendEntry(colour, this));
    legend->addStretch(1);
    auto* countersRow = new QHBoxLayout;
    countersRow->addStretch(1);
    countersRow->addWidget(counters_);

    refusals_ = new QLabel(this);
    refusals_->setObjectName("siteRefusals");
    refusals_->setWordWrap(true);
    // Rich text so the "Show why" link works. Any link opens the full list, whatever its href.
    refusals_->setTextFormat(Qt::RichText);
    refusals_->setStyleSheet(
        "QLabel { background-color: #fff4ce; border: 1px solid #e0c060; padding: 4px; }");
    connect(refusals_, &QLabel::linkActivated, this, [this] {
        MessageBoxes::Information(this,
                                  tr("The site database refused these sites:") + "\n\n" + RefusalsText());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(refusals_);
    layout->addWidget(view_, 1);
    layout->addLayout(legend);
    layout->addLayout(countersRow);

    // Fills the view on creation, in the same way as later site list changes.
    Reload();
}

SitesTab::~SitesTab() { app_.siteList.changed = nullptr; }

// The model is reloaded first so that FittingWidth measures the new rows.
void SitesTab::Reload() {
    model_->Reload();
    ApplyWidths();
    view_->horizontalHeader()->setSortIndicator(
        app_.siteList.rows.SortColumn(),
        app_.siteList.rows.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    UpdateCounters();
    UpdateRefusals();
}

void SitesTab::ApplyWidths() {
    applyingWidths_ = true;
    const auto& captions = app_.siteList.rows.Captions();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const int column = static_cast<int>(i);
        // The larger of the stored and the fitting width. Stored widths can widen a column but
        // never cut it below its fit.
        view_->setColumnWidth(column,
                              std::max(app_.siteList.columns.WidthOf(captions[i]), FittingWidth(column)));
    }
    applyingWidths_ = false;
}

int SitesTab::FittingWidth(int column) const {
    // The stored widths are pixels of a small font: a larger font or a
    // scaled screen would cut names to a few letters. A column is made as
    // wide as its caption (with the sort arrow) and its longest text, up to
    // a limit for long texts (the tooltip shows them whole).
    const QFontMetrics metrics = view_->fontMetrics();
    const QStyle* style = view_->style();
    // Example: a focus margin of 1 gives 2 × (1 + 1) + 8 = 12 px of padding around the widest
    // text.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 8;
    int widest = 0;
    // Every row is measured, so the cost grows with the length of the list.
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(model_->index(row, column).data().toString()));
    int content = widest + margin;
    if (column == 0)
        content +=
            style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + view_->iconSize().width() + 12;
    // Example: an average character width of 7 px caps content at 336 px. The header hint still
    // wins when it is wider, so the caption is never cut.
    const int limit = metrics.averageCharWidth() * 48;
    return std::max(view_->horizontalHeader()->sectionSizeHint(column), std::min(content, limit));
}

void SitesTab::UpdateCounters() { counters_->setText(CountersText()); }

QString SitesTab::CountersText() const {
    const SiteCounters c = app_.siteList.Counters();
    // Example: "Total Sites: 120   Showing Sites: 80   Submitted to: 5   Listed at: 2".
    return tr("Total Sites: %1   Showing Sites: %2   Submitted to: %3   Listed at: %4")
        .arg(c.total)
        .arg(c.showing)
        .arg(c.submittedTo)
        .arg(c.listedAt);
}

QString SitesTab::RefusalsText() const {
    QStringList lines;
    // Entries left out of the list come first, then the sites whose packages were read only in
    // part.
    for (const SiteRefusal& r : app_.sites.Refusals())
        lines << FromCodePage(r.site) + ": " + FromCodePage(r.reason);
    for (const SitesR& site : app_.sites.Sites())
        if (!site.PackageProblems.empty())
            lines << FromCodePage(site.SiteName) + ": " + tr("read in part: ") +
                         FromCodePage(site.PackageProblems);
    return lines.join('\n');
}

QString SitesTab::RefusalsNotice() const {
    const auto left = static_cast<int>(app_.sites.Refusals().size());
    int partly = 0;
    for (const SitesR& site : app_.sites.Sites())
        if (!site.PackageProblems.empty()) ++partly;
    QStringList parts;
    // Example: 2 refusals and 1 partial package give "2 entries of the site database were refused.
    // 1 site package was read only in part." Both counts at zero give "".
    if (left == 1) parts << tr("1 entry of the site database was refused.");
    if (left > 1) parts << tr("%1 entries of the site database were refused.").arg(left);
    if (partly == 1) parts << tr("1 site package was read only in part.");
    if (partly > 1) parts << tr("%1 site packages were read only in part.").arg(partly);
    return parts.join(' ');
}

void SitesTab::UpdateRefusals() {
    // With no sites and no refusals, the folder's NoSitesMessage is shown instead. It is
    // HTML-escaped because the label is rich text, and it has no link or tooltip.
    if (app_.sites.Sites().empty() && app_.sites.Refusals().empty()) {
        // An empty data folder: say how to get a site database.
        refusals_->setVisible(true);
        refusals_->setText(
            QString::fromStdString(DataFolder::NoSitesMessage(app_.core.Folder().Path(DataFolder::kSites)))
                .toHtmlEscaped());
        refusals_->setToolTip(QString());
        return;
    }
    const QString notice = RefusalsNotice();
    refusals_->setVisible(!notice.isEmpty());
    refusals_->setText(notice.isEmpty()
                           ? QString()
                           : notice.toHtmlEscaped() + " <a href=\"why\">" + tr("Show why") + "</a>");
    refusals_->setToolTip(RefusalsText());
}

void SitesTab::HeaderClicked(int section) {
    // Clicking the sorted column reverses the order; clicking another column sorts it ascending.
    const bool same = section == app_.siteList.rows.SortColumn();
    const bool descending = same ? !app_.siteList.rows.SortDescending() : false;
    app_.siteList.SortBy(section, descending);
}

void SitesTab::SaveWidthsLater() { widthTimer_->start(); }

void SitesTab::SaveWidths() {
    // Stopped so a pending delayed save does not write a second time.
    widthTimer_->stop();
    MessageBoxes::Guard(this, [this] { app_.siteList.SaveColumns(); });
}

void SitesTab::Entered() {
    // Account values are placed only when TakeDirty reports a change since the last visit.
    if (app_.accounts.TakeDirty()) app_.siteList.PlaceAccounts();
    app_.siteList.ProcessIcons();
}

void SitesTab::Left() {
    // Copies the view's current widths into the site list, then saves at once instead of waiting
    // for the timer.
    for (int i = 0; i < app_.siteList.rows.ColumnCount(); ++i)
        app_.siteList.SetColumnWidth(i, view_->columnWidth(i));
    SaveWidths();
}

void SitesTab::SelectAll() { app_.siteList.SelectAll(); }

void SitesTab::DeselectAll() { app_.siteList.DeselectAll(); }

// Gives the lowest selected row number, whatever the selection order. Without a selection it falls
// back to the current row, and without either it gives -1. Example: rows 7 and 3 selected give 3.
int SitesTab::FirstSelectedRow() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first) first = index.row();
    if (first < 0 && view_->currentIndex().isValid()) first = view_->currentIndex().row();
    return first;
}

bool SitesTab::OpenFilter() {
    // RememberCats is called even when the filter dialog is cancelled. The other dialogs call it
    // only after "OK".
    RememberCats(app_.sites, *model_);
    SiteFilterDialog dialog(app_.siteList.filter.filter, DistinctLanguages(app_.sites.Sites()), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const FilterR filter = dialog.Result();
    // The Guard result is what this function returns.
    return MessageBoxes::Guard(this, [&] { app_.siteList.ApplyFilter(filter); });
}

bool SitesTab::OpenColumnsEditor() {
    ColumnsEditorDialog dialog(app_.siteList.columns.Columns(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    RememberCats(app_.sites, *model_);
    const auto columns = dialog.Result();
    return MessageBoxes::Guard(this, [&] { app_.siteList.ApplyColumns(columns); });
}

bool SitesTab::OpenBlacklist() {
    BlacklistDialog dialog(app_.siteList.Blacklist(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    RememberCats(app_.sites, *model_);
    const Lines names = dialog.Result();
    return MessageBoxes::Guard(this, [&] { app_.siteList.SetBlacklist(names); });
}

void SitesTab::BlacklistSelected() {
    const int row = FirstSelectedRow();
    // No row means nothing to blacklist.
    if (row < 0) return;
    MessageBoxes::Guard(this, [&] { app_.siteList.BlacklistRow(row); });
}

bool SitesTab::OpenSelectedInBrowser() {
    const int row = FirstSelectedRow();
    if (row < 0) return false;
    // A view row maps to the site table through tableIndex, which is checked against the table
    // size next.
    const int index = app_.siteList.rows.Row(row).tableIndex;
    if (index < 0 || index >= app_.sites.Count()) return false;
    const std::string& url = app_.sites[index].Url;
    if (!IsWebAddress(url)) return false;
    const QUrl address(FromCodePage(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != "http" && scheme != "https") || address.host().isEmpty())
        return false;
    // Gives false when openUrl has been cleared.
    return openUrl && openUrl(address);
}

bool SitesTab::OpenSiteProperties(int row, SitePropertiesDialog::Page page) {
    if (row < 0 || row >= app_.siteList.rows.RowCount()) return false;
    const int index = app_.siteList.rows.Row(row).tableIndex;
    if (index < 0 || index >= app_.sites.Count()) return false;
    const SitesR& site = app_.sites[index];
    // The package holds the category list; load it when it is not there yet.
    if (site.HasCategories && site.Cat.empty()) {
        // A failed load is ignored; the dialog then opens with the category list still empty.
        try {
            app_.sites.LoadSiteCategories(index);
        } catch (...) {}
    }
    const SiteInfo info = SiteInfo::Of(site, app_.accounts.FindRow(site.SiteName) != nullptr);
    const QString login = FromCodePage(model_->Cell(row, SiteListCells::kLoginColumn));
    const QString password = FromCodePage(model_->Cell(row, SiteListCells::kPasswordColumn));
    // Without the columns the account values come from the account row.
    QString shownLogin = login, shownPassword = password;
    if (!model_->HasColumn(SiteListCells::kLoginColumn) ||
        !model_->HasColumn(SiteListCells::kPasswordColumn)) {
        const AccountRow* account = app_.accounts.FindRowNoCase(site.SiteName);
        // Empty or "n/a" kinds show "n/a" for both. "PASSWORD" shows "n/a" for the login.
        // Otherwise each value comes from the account row, or "-" when it is missing or empty.
        if (site.AccountKind.empty() || site.AccountKind == "n/a") {
            shownLogin = shownPassword = "n/a";
        } else {
            shownLogin = site.AccountKind == "PASSWORD"       ? QString("n/a")
                         : account && !account->login.empty() ? FromCodePage(account->login)
                                                              : QString("-");
            shownPassword =
                account && !account->password.empty() ? FromCodePage(account->password) : QString("-");
        }
    }
    SitePropertiesDialog dialog(app_.sites, index, app_.record.PAD_Specific_Category, info, shownLogin,
                                shownPassword, searches_, page, this);
    if (dialog.exec() != QDialog::Accepted) return false;

    // The chosen category is applied to the site table and the model before the account values.
    dialog.Category().Apply(app_.sites, model_);
    // Only the enabled edits are written. The account gets an empty login when only the password
    // could be edited.
    if (dialog.LoginEdit()->isEnabled() || dialog.PasswordEdit()->isEnabled()) {
        const std::string newLogin = ToCodePage(dialog.Login());
        const std::string newPassword = ToCodePage(dialog.Password());
        if (dialog.LoginEdit()->isEnabled()) model_->SetCell(row, SiteListCells::kLoginColumn, newLogin);
        if (dialog.PasswordEdit()->isEnabled())
            model_->SetCell(row, SiteListCells::kPasswordColumn, newPassword);
        app_.accounts.SetFromSiteProperties(
            site.SiteName, dialog.LoginEdit()->isEnabled() ? newLogin : std::string(), newPassword);
    }
    // Every "OK" marks the record changed and emits productChanged, even when nothing was edited.
    app_.record.changed = true;
    emit productChanged();
    UpdateCounters();
    return true;
}

} // namespace quillon
