/*
 * Shows a submission report in three tabs of sites (successful, failed, skipped) plus a form of
 * summary values, and exports it as HTML. Show copies the report into report_ and refills every
 * list and the summary, so Export always writes the report last shown. Export gets a path through
 * the replaceable chooseSaveFile. ExportInput adds the product name and version, a lookup of each
 * site's URL and category in the site table, and the local time.
 */
#include "ui/SubmissionReportPage.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>
#include <exception>
#include <filesystem>

#include "application/Application.h"
#include "categories/CategoryChoice.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// Code-page text from the report and the product record is converted with this before display.
QString Q(std::string_view text) { return FromCodePage(text); }

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // localtime_r fills t from the current time. The result is used both as the export's creation
    // time and in the proposed file name.
    localtime_r(&now, &t);
    return t;
}

// The folder the save dialog starts in: the user's documents folder when
// there is one, else the home folder.
QString ExportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location may be empty, or may name a folder that does not exist, so both are
    // checked.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

} // namespace

SubmissionReportPage::SubmissionReportPage(Application& app, QWidget* parent) : QWidget(parent), app_(app) {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("reportTabs");
    successful_ = MakeList("reportSuccessful", tr("History"));
    failed_ = MakeList("reportFailed", tr("Error"));
    skipped_ = MakeList("reportSkipped", tr("Reason"));
    tabs_->addTab(successful_, tr("Successful"));
    tabs_->addTab(failed_, tr("Failed"));
    tabs_->addTab(skipped_, tr("Skipped"));

    summary_ = new QGroupBox(tr("Submission Summary"), this);
    summary_->setObjectName("reportSummary");
    auto* form = new QFormLayout(summary_);
    // A default ReportSummary builds one label pair per summary row. FillSummary later only
    // changes the value texts, relying on Rows() giving the same order.
    for (const auto& [label, value] : ReportSummary{}.Rows()) {
        auto* valueLabel = new QLabel(Q(value), summary_);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(new QLabel(Q(label), summary_), valueLabel);
    }

    export_ = new QPushButton(tr("&Export Submission Report"), this);
    export_->setObjectName("exportReportButton");
    export_->setAutoDefault(false);
    complete_ = new QPushButton(tr("&Complete Submission"), this);
    complete_->setObjectName("completeSubmissionButton");
    complete_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(complete_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    // Export calls through chooseSaveFile, so the member can be replaced to supply a path without
    // a dialog.
    chooseSaveFile = [this](const QString& title, const QString& proposedPath, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, proposedPath, filter);
    };
    connect(export_, &QPushButton::clicked, this, [this] { Export(); });
    // The Complete button only re-emits completeRequested and does nothing itself.
    connect(complete_, &QPushButton::clicked, this, &SubmissionReportPage::completeRequested);
}

QTreeWidget* SubmissionReportPage::MakeList(const char* objectName, const QString& secondColumn) {
    auto* list = new QTreeWidget(this);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({tr("Site"), secondColumn});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 180);
    return list;
}

void SubmissionReportPage::FillList(QTreeWidget* list, const std::vector<ReportEntry>& entries) {
    // The old items are cleared and the new ones added in one call. The tooltip shows the full
    // text when the second column is too narrow.
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const ReportEntry& entry : entries) {
        auto* item = new QTreeWidgetItem({Q(entry.site), Q(entry.text)});
        item->setToolTip(1, Q(entry.text));
        items.push_back(item);
    }
    list->addTopLevelItems(items);
}

void SubmissionReportPage::FillSummary(const ReportSummary& summary) {
    auto* form = static_cast<QFormLayout*>(summary_->layout());
    const auto rows = summary.Rows();
    // The loop stops at the shorter of the form and the summary rows, and any field that is not a
    // QLabel is skipped.
    for (int row = 0; row < form->rowCount() && row < static_cast<int>(rows.size()); ++row) {
        if (auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget()))
            value->setText(Q(rows[static_cast<size_t>(row)].second));
    }
}

void SubmissionReportPage::Show(const SubmissionReport& report) {
    // report_ keeps a copy of the shown report so that Export writes exactly what is on screen.
    report_ = report;
    FillList(successful_, report_.Successful());
    FillList(failed_, report_.Failed());
    FillList(skipped_, report_.Skipped());
    FillSummary(report_.Summary());
    tabs_->setCurrentIndex(0);
}

// An empty report also resets the summary to its default values.
void SubmissionReportPage::Clear() { Show(SubmissionReport{}); }

ReportExportInput SubmissionReportPage::ExportInput() const {
    ReportExportInput input;
    input.productName = app_.record.Program_Name;
    input.productVersion = app_.record.Program_Version;
    const SiteTable& sites = app_.sites;
    // The lookup captures the site table by reference, so it is only valid while app_ lives. A
    // site not in the table gives an empty ReportSiteInfo. A category that is not chosen is
    // reported as kNoCategory.
    input.siteInfo = [&sites](const std::string& site) {
        ReportSiteInfo info;
        const int index = sites.FindDBIndex(site);
        if (index < 0) return info;
        const SitesR& record = sites[index];
        info.url = record.Url;
        info.category = IsCategoryChosen(record.Category) ? record.Category : std::string(kNoCategory);
        return info;
    };
    input.created = LocalNow();
    return input;
}

QString SubmissionReportPage::ProposedExportPath() const {
    // The proposed name uses the product name, its version and the current local time.
    const std::string name =
        ReportFileName(app_.record.Program_Name, app_.record.Program_Version, LocalNow());
    return QDir(ExportFolder()).filePath(Q(name));
}

bool SubmissionReportPage::Export() {
    const QString file = chooseSaveFile(Q(kReportExportTitle), ProposedExportPath(), Q(kReportFileType));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (file.isEmpty()) return false;
    try {
        // encodeName gives the path in the file system's encoding before it becomes a
        // std::filesystem::path.
        ExportReportHtml(std::filesystem::path(QFile::encodeName(file).toStdString()), report_,
                         ExportInput());
    } catch (const std::exception& e) {
        MessageBoxes::Error(this, tr("The submission report could not be written.") + "\n\n" +
                                      QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

} // namespace quillon
