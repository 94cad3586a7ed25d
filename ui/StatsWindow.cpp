/*
 * Lists the product's sites in a table whose rows the user ticks, then runs StatsRun on the ticked
 * ones and shows its progress. rows_, marks_ and the table rows share one index, and FillStatList
 * rebuilds all three together. Start turns the ticked rows into the run's queue and sets busy_.
 * The run's events come back as SiteStarted, SiteFinished and ProgressChanged, which update the
 * row marks, cells, summaries and progress. RunFinished drops the run, reloads the history into
 * the chart and restores the controls. Reads of app_.sites take shared_, the mutex that is also
 * handed to the run.
 */
#include "ui/StatsWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "application/SubmissionSetup.h"
#include "stats/StatsHistory.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#ifdef QUILLON_HAVE_CHARTS
#include "ui/StatsChart.h"
#endif
#include "ui/UiDispatcher.h"

namespace quillon {

namespace {

// This role sits one above Qt::UserRole. SetMark stores the row's RowMark there as an int, next to
// the icon, so the item itself carries the mark.
constexpr int kMarkRole = Qt::UserRole + 1;

// The text is escaped before it is wrapped, so a site name containing < or & shows literally in
// the rich-text labels.
QString Bold(const QString& text) { return "<b>" + text.toHtmlEscaped() + "</b>"; }

} // namespace

// The run's events, posted into the window's event loop.
class StatsWindow::Events : public StatsEvents {
public:
    // Each override copies its arguments into the posted lambda. The call comes from the run, and
    // the references it passes need not outlive the call.
    Events(StatsWindow& window, UiDispatcher& dispatcher) : window_(window), dispatcher_(dispatcher) {}
    // The int argument is not used.
    void SiteStarted(const std::string& site, int) override {
        Post([site](StatsWindow& w) { w.SiteStarted(site); });
    }
    void SiteFinished(const StatsSiteResult& r) override {
        Post([r](StatsWindow& w) { w.SiteFinished(r); });
    }
    void ProgressChanged(const StatsProgress& p) override {
        Post([p](StatsWindow& w) { w.ProgressChanged(p); });
    }
    // The summary is not used; RunFinished reloads the history from file instead.
    void RunFinished(const StatsRunSummary&) override {
        Post([](StatsWindow& w) { w.RunFinished(); });
    }

private:
    template <class F>
    void Post(F&& f) {
        // Only a weak pointer to alive_ goes into the posted call. Once the destructor has
        // released alive_, lock() yields null and the queued call is dropped without touching the
        // window.
        std::weak_ptr<bool> alive = window_.alive_;
        StatsWindow* window = &window_;
        dispatcher_.Post([alive, window, f = std::forward<F>(f)] {
            if (alive.lock()) f(*window);
        });
    }
    StatsWindow& window_;
    UiDispatcher& dispatcher_;
};

StatsWindow::StatsWindow(Application& app, QWidget* parent)
    : QDialog(parent), app_(app), dispatcher_(new UiDispatcher(this)) {
    // This is created after dispatcher_, because Events keeps a reference to it.
    events_ = std::make_unique<Events>(*this, *dispatcher_);
    setWindowTitle(tr(kCaption));
    setMinimumSize(706, 586);
    auto* layout = new QVBoxLayout(this);

    hint_ = new QLabel(tr(kHint), this);
    layout->addWidget(hint_);

    // Column 0 holds the checkable site name, and ShowRow fills the remaining columns from the
    // row's cells.
    list_ = new QTableWidget(0, StatsList::kColumnCount, this);
    QStringList captions;
    for (auto caption : StatsList::kCaptions) captions << QString::fromLatin1(caption.data(), caption.size());
    list_->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < StatsList::kColumnCount; ++c)
        list_->setColumnWidth(c, StatsList::kWidths[static_cast<std::size_t>(c)]);
    list_->setShowGrid(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->verticalHeader()->setVisible(false);
    list_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The filter lets eventFilter take Space in the table, so Space toggles the ticks of the
    // selected rows.
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    process_ = new QGroupBox(tr("Stats Collection Process"), this);
    auto* pl = new QGridLayout(process_);
    currentSite_ = new QLabel(Bold("None"), process_);
    action_ = new QLabel(Bold("Idle"), process_);
    progress_ = new QProgressBar(process_);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    percent_ = new QLabel(tr("0% Complete"), process_);
    pl->addWidget(new QLabel(tr("Current Site:"), process_), 0, 0);
    pl->addWidget(currentSite_, 0, 1);
    pl->addWidget(new QLabel(tr("Action:"), process_), 1, 0);
    pl->addWidget(action_, 1, 1);
    pl->addWidget(progress_, 2, 0, 1, 2);
    pl->addWidget(percent_, 3, 0, 1, 2);
    // The progress group is shown by Start and hidden again by RestoreControls.
    process_->hide();
    layout->addWidget(process_);

    auto* summary = new QGroupBox(tr("Stats Summary"), this);
    auto* sl = new QVBoxLayout(summary);
    totalDownloads_ = new QLabel(summary);
    listedOn_ = new QLabel(summary);
    latestOn_ = new QLabel(summary);
    sl->addWidget(totalDownloads_);
    sl->addWidget(listedOn_);
    sl->addWidget(latestOn_);
    layout->addWidget(summary);
#ifdef QUILLON_HAVE_CHARTS
    chart_ = new StatsChart(this);
    chart_->setMinimumHeight(220);
    layout->addWidget(chart_, 1);
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // A current row of -1 (no current cell), or any row outside rows_, clears the chart's site
        // line.
        chart_->SetSite(row >= 0 && row < static_cast<int>(rows_.size())
                            ? rows_[static_cast<std::size_t>(row)].site
                            : std::string());
    });
#endif

    auto* buttons = new QHBoxLayout;
    selectAll_ = new QPushButton(tr("Select All"), this);
    deselectAll_ = new QPushButton(tr("Deselect All"), this);
    start_ = new QPushButton(tr("Start"), this);
    start_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    autoHide_ = new QCheckBox(tr("Auto-hide all unsuitable sites"), this);
    export_ = new QPushButton(tr("&Export Product Stats"), this);
    // Without auto-default, Enter in the dialog does not press whichever of these buttons has
    // focus.
    for (QPushButton* b : {selectAll_, deselectAll_, start_, export_}) b->setAutoDefault(false);
    buttons->addWidget(selectAll_);
    buttons->addWidget(deselectAll_);
    buttons->addWidget(start_);
    buttons->addWidget(autoHide_);
    buttons->addStretch(1);
    buttons->addWidget(export_);
    layout->addLayout(buttons);

    connect(selectAll_, &QPushButton::clicked, this, &StatsWindow::SelectAll);
    connect(deselectAll_, &QPushButton::clicked, this, &StatsWindow::DeselectAll);
    connect(start_, &QPushButton::clicked, this, &StatsWindow::StartOrStop);
    connect(export_, &QPushButton::clicked, this, &StatsWindow::ChooseAndExport);
    // Auto-hide changes which sites are shown, so the list is refilled, which drops ticks and
    // marks. The summaries change with it because they count the shown rows.
    connect(autoHide_, &QCheckBox::toggled, this, [this] {
        FillStatList();
        RefreshSummaries();
    });
}

StatsWindow::~StatsWindow() {
    *alive_ = false;
    // alive_ is released before the run is stopped. Any event posted while the worker winds down
    // then finds no window and is dropped.
    alive_.reset();
    if (run_) run_->Stop();
    run_.reset(); // waits for the worker, which ends at once after Stop
}

bool StatsWindow::CollectProductStats(Application& app, QWidget* parent, bool busy,
                                      const std::function<void()>& downloadDatabase) {
    if (app.sites.Count() == 0) {
        // The update reloads everything and closes the open product: the
        // command ends here either way.
        if (MessageBoxes::Question(parent, tr(kNeedDatabase)) && downloadDatabase) downloadDatabase();
        return false;
    }
    // When busy, nothing is shown and no message appears.
    if (busy) return false;
    // The window lives on the stack. exec() blocks until it closes, and the destructor then stops
    // any run before this returns.
    StatsWindow window(app, parent);
    window.PrepareForProduct();
    window.exec();
    return true;
}

void StatsWindow::PrepareForProduct() {
    {
        // The blocker stops toggled from firing while the box is set from the settings, which
        // would fill the list and summaries before FillStatList runs just below.
        const QSignalBlocker block(autoHide_);
        autoHide_->setChecked(app_.core.Prefs().Hide_UnSuitable);
    }
    FillStatList();
    LoadHistory();
    process_->hide();
    setWindowTitle(tr(kTitlePrefix) + FromCodePage(app_.record.Program_Name));
}

// --- The list -----------------------------------------------------------------------

void StatsWindow::FillStatList() {
    {
        // The site table is read under shared_, as the run may be using it.
        std::lock_guard lock(shared_);
        rows_ = StatsList::Fill(app_.sites, autoHide_->isChecked(), SiteProduct::FromRecord(app_.record),
                                app_.core.Blacklist());
    }
    // Sorting is turned off and the rows are emptied first. That way table row r stays rows_[r]
    // and marks_[r], which Start, SiteFinished and the chart callback depend on.
    list_->setSortingEnabled(false);
    list_->setRowCount(0);
    list_->setRowCount(static_cast<int>(rows_.size()));
    marks_.assign(rows_.size(), RowMark::None);
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        auto* name = new QTableWidgetItem(FromCodePage(rows_[static_cast<std::size_t>(r)].site));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        list_->setItem(r, 0, name);
        for (int c = 1; c < StatsList::kColumnCount; ++c) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            list_->setItem(r, c, cell);
        }
        // ShowRow starts at column 1.
        ShowRow(r, rows_[static_cast<std::size_t>(r)]);
    }
}

void StatsWindow::ShowRow(int row, const StatsRow& content) {
    for (int c = 1; c < StatsList::kColumnCount; ++c)
        list_->item(row, c)->setText(FromCodePage(content.cells[static_cast<std::size_t>(c - 1)]));
}

int StatsWindow::ShownCount() const { return list_->rowCount(); }

// This is a linear search on the shown name in column 0. It gives -1 for a site that is not in the
// table, such as one hidden by auto-hide.
int StatsWindow::RowOf(const QString& site) const {
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, 0)->text() == site) return r;
    return -1;
}

bool StatsWindow::Ticked(int row) const { return list_->item(row, 0)->checkState() == Qt::Checked; }

void StatsWindow::SetTicked(int row, bool ticked) {
    list_->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

StatsWindow::RowMark StatsWindow::MarkOf(int row) const {
    // Out-of-range rows, including -1 from RowOf, read as None.
    return row >= 0 && row < static_cast<int>(marks_.size()) ? marks_[static_cast<std::size_t>(row)]
                                                             : RowMark::None;
}

void StatsWindow::SetMark(int row, RowMark mark) {
    // Out-of-range rows are ignored, so callers can pass a RowOf result unchecked.
    if (row < 0 || row >= static_cast<int>(marks_.size())) return;
    marks_[static_cast<std::size_t>(row)] = mark;
    QTableWidgetItem* item = list_->item(row, 0);
    switch (mark) {
    case RowMark::None: item->setIcon(QIcon()); break;
    case RowMark::InProgress: item->setIcon(style()->standardIcon(QStyle::SP_ArrowRight)); break;
    case RowMark::Done: item->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton)); break;
    case RowMark::Error: item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical)); break;
    }
    item->setData(kMarkRole, static_cast<int>(mark));
}

void StatsWindow::SelectAll() {
    for (int r = 0; r < list_->rowCount(); ++r) SetTicked(r, true);
}

void StatsWindow::DeselectAll() {
    for (int r = 0; r < list_->rowCount(); ++r) SetTicked(r, false);
}

void StatsWindow::ToggleSelectedRows() {
    // Each fully selected row is flipped on its own, so a selection with mixed ticks stays mixed,
    // just inverted.
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        SetTicked(index.row(), !Ticked(index.row()));
}

void StatsWindow::RefreshSummaries() {
    StatsSummary s;
    {
        std::lock_guard lock(shared_);
        // The window's row count is passed, so the "of N sites" figures follow the auto-hide
        // filter.
        s = StatsList::Summaries(app_.sites, app_.record.Program_Version, ShownCount());
    }
    totalDownloads_->setText(tr("Total Downloads: ") + QString::number(s.totalDownloads));
    listedOn_->setText(tr("Listed on:") + " " + QString::number(s.listedOn) + " " + tr("of") + " " +
                       QString::number(s.shownSites) + " " + tr("sites"));
    latestOn_->setText(tr("Latest version listed on:") + " " + QString::number(s.latestListedOn) + " " +
                       tr("of") + " " + QString::number(s.shownSites) + " " + tr("sites"));
}

// --- Start and Stop -----------------------------------------------------------------

void StatsWindow::StartOrStop() {
    // There are three states. A busy run is stopped, and with no run a new one starts. A stopped
    // run still waiting for RunFinished does nothing; Stop has also disabled the button then.
    if (run_ && busy_)
        Stop();
    else if (!run_)
        Start();
}

void StatsWindow::Start() {
    Lines queue;
    for (int r = 0; r < list_->rowCount(); ++r)
        if (Ticked(r)) queue.push_back(rows_[static_cast<std::size_t>(r)].site);
    if (queue.empty()) {
        MessageBoxes::Information(this, tr(kNoSiteSelected));
        return;
    }
    start_->setText(tr("Stop"));
    start_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    export_->hide();
    // Marks left from the previous run are cleared.
    for (int r = 0; r < list_->rowCount(); ++r) SetMark(r, RowMark::None);
    progress_->setValue(0);
    percent_->setText(tr("0% Complete"));
    currentSite_->setText(Bold("None"));
    action_->setText(Bold("Idle"));
    process_->show();
    list_->setEnabled(false);
    selectAll_->setEnabled(false);
    deselectAll_->setEnabled(false);

    // The run environment receives the window's mutex, the same one that guards the reads of
    // app_.sites here.
    RunEnvironment env = MakeRunEnvironment(app_, &shared_);
    StatsRunOptions options;
    options.queue = queue;
    // Without a product folder the history path stays empty. LoadHistory then also draws no
    // history.
    options.historyFile = app_.ProductFolder().empty()
                              ? std::filesystem::path()
                              : app_.ProductFolder() / std::string(StatsHistory::kFileName);
    run_ = std::make_unique<StatsRun>(std::move(env), options, events_.get());
    busy_ = true;
    // busy_ is set before the run starts, so closing and Esc are refused from the first event on.
    run_->Start();
}

void StatsWindow::Stop() {
    // Stop only asks the run to end. run_ stays until RunFinished arrives, and Start stays
    // disabled until then. busy_ turns false, so the window may close meanwhile; the destructor
    // then stops and releases the run.
    run_->Stop();
    start_->setText(tr("Start"));
    start_->setEnabled(false);
    export_->show();
    // Only the arrows of rows in progress are cleared; Done and Error marks stay visible.
    for (int r = 0; r < list_->rowCount(); ++r)
        if (MarkOf(r) == RowMark::InProgress) SetMark(r, RowMark::None);
    busy_ = false;
}

void StatsWindow::SiteStarted(const std::string& site) {
    const int row = RowOf(FromCodePage(site));
    // The arrow is set only while busy_, so a start event still queued after Stop does not mark a
    // row. The labels still update.
    if (busy_) SetMark(row, RowMark::InProgress);
    if (row >= 0) list_->scrollToItem(list_->item(row, 0));
    currentSite_->setText(Bold(FromCodePage(site)));
    action_->setText(Bold(QString::fromLatin1(StatsRun::kCollectingStats.data(),
                                              static_cast<int>(StatsRun::kCollectingStats.size()))));
}

void StatsWindow::SiteFinished(const StatsSiteResult& result) {
    const int row = RowOf(FromCodePage(result.site));
    // Results for sites that are not shown are ignored.
    if (row < 0) return;
    switch (result.outcome) {
    case StatsOutcome::Listed:
    case StatsOutcome::NotListed: SetMark(row, RowMark::Done); break;
    case StatsOutcome::Error: SetMark(row, RowMark::Error); break;
    // A stopped site keeps its tick and old cells, so a later Start queues it again.
    case StatsOutcome::Stopped: SetMark(row, RowMark::None); return;
    default: break; // pending, no finding: the row keeps its mark
    }
    // A negative site index leaves the row's cells as they were.
    if (result.siteIndex >= 0) {
        StatsRow content;
        {
            std::lock_guard lock(shared_);
            content = StatsList::RowOf(app_.sites[result.siteIndex], result.siteIndex);
        }
        // rows_ is updated too, so an export and the chart's site choice use the new content.
        rows_[static_cast<std::size_t>(row)] = content;
        ShowRow(row, content);
    }
    // The site is unticked, so a second Start does not queue a finished site again.
    SetTicked(row, false);
    RefreshSummaries();
}

void StatsWindow::ProgressChanged(const StatsProgress& p) {
    progress_->setValue(p.percent);
    percent_->setText(QString::number(p.percent) + tr("% Complete"));
}

void StatsWindow::LoadHistory() {
#ifdef QUILLON_HAVE_CHARTS
    const std::filesystem::path folder = app_.ProductFolder();
    // When the build has no charts, this does nothing.
    chart_->SetHistory(folder.empty() ? std::vector<StatsHistoryEntry>()
                                      : StatsHistory(folder / std::string(StatsHistory::kFileName)).Read());
#endif
}

void StatsWindow::RunFinished() {
    // Dropping run_ lets StartOrStop start again. The history is reloaded so the chart includes
    // the run just finished.
    run_.reset();
    LoadHistory();
    busy_ = false;
    RestoreControls();
    emit RunEnded();
}

void StatsWindow::RestoreControls() {
    process_->hide();
    selectAll_->setEnabled(true);
    deselectAll_->setEnabled(true);
    start_->setEnabled(true);
    start_->setText(tr("Start"));
    start_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    export_->show();
    list_->setEnabled(true);
    currentSite_->setText(Bold("None"));
    action_->setText(Bold("Idle"));
}

// --- Export -------------------------------------------------------------------------

bool StatsWindow::ExportTo(const QString& chosen, StatsExportFormat format) {
    const std::string name = StatsExport::FinalName(chosen.toStdString(), format);
    StatsExportData content;
    content.productName = app_.record.Program_Name;
    content.productVersion = app_.record.Program_Version;
    // The rows come from rows_, so they include the cells updated during a run.
    content.rows = rows_;
    {
        std::lock_guard lock(shared_);
        content.summary = StatsList::Summaries(app_.sites, app_.record.Program_Version, ShownCount());
    }
    content.codePage = app_.core.Prefs().Code_Page;
    // The write runs inside MessageBoxes::Guard, and the result of Guard is returned.
    return MessageBoxes::Guard(this, [&] { StatsExport::Write(name, format, content); });
}

void StatsWindow::ChooseAndExport() {
    const QString html = tr("Quillon HTML Stats (*.html)");
    const QString xml = tr("Quillon XML Stats (*.xml)");
    // getSaveFileName writes the filter that was picked back into filter. Anything but the XML
    // filter exports HTML.
    QString filter = html;
    const QString proposed = FromCodePage(StatsExport::ProposedName(
        app_.record.Program_Name, app_.record.Program_Version, std::chrono::system_clock::now()));
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Export Product Stats"), proposed, html + ";;" + xml, &filter);
    if (chosen.isEmpty()) return;
    ExportTo(chosen, filter == xml ? StatsExportFormat::Xml : StatsExportFormat::Html);
}

// --- Window events ------------------------------------------------------------------

void StatsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Summaries are recomputed on every show, after the base handling.
    RefreshSummaries();
}

void StatsWindow::closeEvent(QCloseEvent* event) {
    // While busy_, the close event is ignored. After Stop, busy_ is false, so the window can close
    // before the run has finished.
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void StatsWindow::reject() {
    // Esc closes the window, unless a run is busy.
    if (busy_) return;
    QDialog::reject();
}

bool StatsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleSelectedRows();
        // Returning true consumes Space, so the table's own Space handling does not also flip the
        // current row's check box. Other events go to the base filter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillon
