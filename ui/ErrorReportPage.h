#pragma once
// The wizard's "Step 3 (Error Report)" page: one row per site whose
// submission did not end well, with the problem, a possible reason and a
// suggested solution; the information button; "&Export Error Report" (an
// HTML page); "&Send Error Report to Quillon support team", which first
// shows every file that would leave the machine (the user sends, saves the
// archive instead, or cancels) and then sends it behind the "Sending Errors
// Report" window; and "P&roceed", handled by the owner of the page through
// proceedRequested.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "reports/ErrorReportArchive.h"
#include "reports/ErrorReportList.h"

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace quillon {

class Application;

class ErrorReportPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kInfoText =
        "Error reports are used by Norvane support to update Quillon site database faster and more "
        "frequently to keep submitter up-to-date all the time.\n\nThe error report only includes "
        "information about submission status and public product data(which is available from your PAD "
        "files). \n\nQuillon is not sending logins and passwords for your accounts or any other private "
        "information.\n\nSincerely yours, Quillon developers.";

    explicit ErrorReportPage(Application& app, QWidget* parent = nullptr);

    // Fills the list; runFolder holds the run's pages (for the archive).
    void Show(const std::vector<ErrorReportRow>& rows, const std::filesystem::path& runFolder);
    void Clear();
    const std::vector<ErrorReportRow>& Rows() const { return rows_; }

    // The save dialog (export, archive); replaceable so that tests answer.
    std::function<QString(const QString& title, const QString& proposedPath, const QString& filter)>
        chooseSaveFile;
    // The confirmation of what leaves the machine: 1 send, 2 save the
    // archive instead, 0 cancel. Replaceable for tests; by default the
    // window listing the files.
    std::function<int(const std::vector<ErrorReportFile>& files)> confirmFiles;

    // "&Export Error Report". Gives whether a file was written.
    bool Export();
    QString ProposedExportPath() const;
    // "&Send Error Report to Quillon support team". Gives whether a report
    // was sent (or, when the user chose so, the archive saved).
    bool Send();
    // "Save Archive": the archive written to a file the user chooses.
    bool SaveArchive();

    QTreeWidget* ErrorList() const { return list_; }
    QPushButton* ExportButton() const { return export_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* ProceedButton() const { return proceed_; }
    QToolButton* InfoButton() const { return info_; }

signals:
    // "P&roceed" was pressed.
    void proceedRequested();

private:
    int ConfirmWindow(const std::vector<ErrorReportFile>& files);
    std::vector<ErrorReportFile> Files() const;
    std::filesystem::path WorkFolder() const;

    Application& app_;
    std::vector<ErrorReportRow> rows_;
    std::filesystem::path runFolder_;
    QTreeWidget* list_;
    QToolButton* info_;
    QPushButton* export_;
    QPushButton* send_;
    QPushButton* proceed_;
};

} // namespace quillon
