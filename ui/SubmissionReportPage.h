#pragma once
// The wizard's last page, "Submission Report)": the sites that succeeded,
// failed or were skipped on three sub-pages, the "Submission Summary"
// figures, "&Export Submission Report" (the report as an HTML file) and
// "&Complete Submission". The page only presents a SubmissionReport built
// by the wizard; "&Complete Submission" is handled by the owner of the page
// through completeRequested.
#include <QString>
#include <QWidget>
#include <functional>

#include "reports/ReportExport.h"
#include "reports/SubmissionReport.h"

class QGroupBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace quillon {

class Application;

class SubmissionReportPage : public QWidget {
    Q_OBJECT
public:
    explicit SubmissionReportPage(Application& app, QWidget* parent = nullptr);

    // Fills the three lists and the summary from report and shows the
    // "Successful" sub-page.
    void Show(const SubmissionReport& report);
    // Empties the lists and the summary values.
    void Clear();
    const SubmissionReport& Report() const { return report_; }

    // The save dialog of the export; replaceable so that tests give the
    // answer. Gives the chosen path, or an empty text when cancelled. The
    // filter is in Qt's form.
    std::function<QString(const QString& title, const QString& proposedPath, const QString& filter)>
        chooseSaveFile;

    // "&Export Submission Report": asks for the file (the proposed name in
    // the user's documents folder) and writes the report there; a file that
    // cannot be written is reported in an error box. Gives whether a file
    // was written.
    bool Export();
    // What the export writes besides the report: the product's name and
    // version, each site's address and chosen category, the time now.
    ReportExportInput ExportInput() const;
    // The file the save dialog proposes.
    QString ProposedExportPath() const;

    QTabWidget* Tabs() const { return tabs_; }
    QTreeWidget* SuccessfulList() const { return successful_; }
    QTreeWidget* FailedList() const { return failed_; }
    QTreeWidget* SkippedList() const { return skipped_; }
    QGroupBox* SummaryBox() const { return summary_; }
    QPushButton* ExportButton() const { return export_; }
    QPushButton* CompleteButton() const { return complete_; }

signals:
    // "&Complete Submission" was pressed.
    void completeRequested();

private:
    QTreeWidget* MakeList(const char* objectName, const QString& secondColumn);
    void FillList(QTreeWidget* list, const std::vector<ReportEntry>& entries);
    void FillSummary(const ReportSummary& summary);

    Application& app_;
    SubmissionReport report_;
    QTabWidget* tabs_;
    QTreeWidget* successful_;
    QTreeWidget* failed_;
    QTreeWidget* skipped_;
    QGroupBox* summary_;
    QPushButton* export_;
    QPushButton* complete_;
};

} // namespace quillon
