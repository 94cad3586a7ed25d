/*
 * Shows the per-site error rows of a run in a four-column list and offers three ways out: an HTML
 * export, sending a packed archive, or proceeding. Show stores the rows and the run folder that
 * Export, SaveArchive and Send read later, and Clear calls it with nothing. Send checks the
 * preferences and asks confirmFiles which way to go. It then either hands off to SaveArchive or
 * packs the archive in the work folder and posts it from a worker thread while a modal window
 * waits. chooseSaveFile and confirmFiles are set to dialogs here and may be replaced after
 * construction, since every caller goes through them.
 */
#include "ui/ErrorReportPage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "application/Application.h"
#include "application/ErrorReportSetup.h"
#include "core/text/FileIO.h"
#include "core/net/ProxySettings.h"
#include "reports/ErrorReportSender.h"
#include "reports/ReportExport.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// Converts code-page text to QString; every row field and report constant shown on the page passes
// through it.
QString Q(std::string_view text) { return FromCodePage(text); }

// Folder offered in the save dialogs: the documents folder when Qt reports one that exists as a
// directory, otherwise the home folder.
QString ExportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

// Byte count formatted by the current locale, for example 1536 bytes as 1.50 KiB.
QString SizeText(std::uintmax_t bytes) { return QLocale().formattedDataSize(static_cast<qint64>(bytes)); }

// Encodes the chosen name with QFile's file name encoding, so the path reaches the file system as
// Qt itself would write it.
std::filesystem::path FsPath(const QString& file) { return QFile::encodeName(file).toStdString(); }

} // namespace

ErrorReportPage::ErrorReportPage(Application& app, QWidget* parent) : QWidget(parent), app_(app) {
    list_ = new QTreeWidget(this);
    list_->setObjectName("errorList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    // Column 0 holds the site; columns 1 to 3 get tool tips in Show.
    list_->setHeaderLabels({tr("Site"), tr("Problem"), tr("Possible Reason"), tr("Suggested Solution")});
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 140);
    list_->setColumnWidth(1, 220);
    list_->setColumnWidth(2, 260);

    info_ = new QToolButton(this);
    info_->setObjectName("errorInfoButton");
    info_->setText(tr("?"));
    info_->setToolTip(tr("What the error report holds"));
    // The button only shows kInfoText; it changes no state.
    connect(info_, &QToolButton::clicked, this, [this] { MessageBoxes::Information(this, tr(kInfoText)); });

    export_ = new QPushButton(tr("&Export Error Report"), this);
    export_->setObjectName("errorExportButton");
    send_ = new QPushButton(tr("&Send Error Report to Quillon support team"), this);
    send_->setObjectName("errorSendButton");
    proceed_ = new QPushButton(tr("P&roceed"), this);
    proceed_->setObjectName("errorProceedButton");
    // Auto-default is off so that none of these buttons becomes the default button when the page
    // sits inside a dialog and Enter is pressed.
    for (QPushButton* button : {export_, send_, proceed_}) button->setAutoDefault(false);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(list_, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(info_);
    side->addStretch(1);
    listRow->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(export_);
    buttons->addWidget(send_);
    buttons->addStretch(1);
    buttons->addWidget(proceed_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listRow, 1);
    layout->addLayout(buttons);

    // Default hooks: a save dialog parented to the page, and the file list window below.
    chooseSaveFile = [this](const QString& title, const QString& proposedPath, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, proposedPath, filter);
    };
    confirmFiles = [this](const std::vector<ErrorReportFile>& files) { return ConfirmWindow(files); };
    connect(export_, &QPushButton::clicked, this, [this] { Export(); });
    connect(send_, &QPushButton::clicked, this, [this] { Send(); });
    // Proceed only emits the signal; whatever follows is up to the owner.
    connect(proceed_, &QPushButton::clicked, this, &ErrorReportPage::proceedRequested);
}

void ErrorReportPage::Show(const std::vector<ErrorReportRow>& rows, const std::filesystem::path& runFolder) {
    // The stored copies, not the list widget, are what Export, SaveArchive and Send use.
    rows_ = rows;
    runFolder_ = runFolder;
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const ErrorReportRow& row : rows) {
        auto* item = new QTreeWidgetItem({Q(row.site), Q(row.problem), Q(row.reason), Q(row.solution)});
        // Tool tips repeat the problem, reason and solution texts so that text clipped by the
        // column width can still be read.
        for (int column = 1; column < 4; ++column) item->setToolTip(column, item->text(column));
        items.push_back(item);
    }
    list_->addTopLevelItems(items);
}

// Empty rows and an empty run folder: the list ends up blank.
void ErrorReportPage::Clear() { Show({}, {}); }

QString ErrorReportPage::ProposedExportPath() const {
    // ExportInput is built again inside Export, so the proposed name and the written report come
    // from separate calls.
    const ReportExportInput input = ErrorReportSetup::ExportInput(app_);
    return QDir(ExportFolder())
        .filePath(
            Q(ErrorReportFileName(app_.record.Program_Name, app_.record.Program_Version, input.created)));
}

bool ErrorReportPage::Export() {
    const QString file = chooseSaveFile(Q(kErrorReportExportTitle), ProposedExportPath(), Q(kReportFileType));
    // An empty name means the dialog was cancelled: nothing is written and no message is shown.
    if (file.isEmpty()) return false;
    try {
        ExportErrorReportHtml(FsPath(file), rows_, ErrorReportSetup::ExportInput(app_));
    } catch (const std::exception& e) {
        MessageBoxes::Error(
            this, tr("The error report could not be written.") + "\n\n" + QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

// Where the archive is made: the instance temporary folder.
std::filesystem::path ErrorReportPage::WorkFolder() const {
    const std::filesystem::path& temp = app_.core.TempFolder();
    // An empty instance temporary folder falls back to the system temporary directory.
    return temp.empty() ? std::filesystem::temp_directory_path() : temp;
}

std::vector<ErrorReportFile> ErrorReportPage::Files() const {
    // Recomputed on every call; Send calls it once for the confirmation and again for the archive.
    return ErrorReportSetup::Files(app_, runFolder_, rows_);
}

// Returns 1 for Send, 2 for Save Archive and 0 otherwise: choice starts at 0, and only the two
// button handlers change it.
int ErrorReportPage::ConfirmWindow(const std::vector<ErrorReportFile>& files) {
    QDialog dialog(this);
    dialog.setObjectName("errorReportFilesWindow");
    dialog.setWindowTitle(tr("Error Report: the files that will be sent"));
    auto* intro = new QLabel(tr("These files will be packed and sent, with the list of errors "
                                "(ErrorReport.txt). Your account file and registration codes are not "
                                "among them."),
                             &dialog);
    intro->setWordWrap(true);
    auto* tree = new QTreeWidget(&dialog);
    tree->setObjectName("errorReportFiles");
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({tr("File"), tr("Size")});
    // The total adds the listed file sizes before packing; it is not the archive size.
    std::uintmax_t total = 0;
    for (const ErrorReportFile& file : files) {
        auto* item =
            new QTreeWidgetItem({QString::fromStdString(file.path.filename().string()), SizeText(file.size)});
        // Only the file name is shown; the full path is in the tool tip.
        item->setToolTip(0, QString::fromStdString(file.path.string()));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        tree->addTopLevelItem(item);
        total += file.size;
    }
    tree->resizeColumnToContents(0);
    // %n takes the file count and %1 the total, for example three files of 1024 bytes each give "3
    // file(s), 3.00 KiB in all, before packing" when untranslated.
    auto* totalLabel = new QLabel(
        tr("%n file(s), %1 in all, before packing", nullptr, int(files.size())).arg(SizeText(total)),
        &dialog);
    totalLabel->setObjectName("errorReportTotal");
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* sendButton = box->addButton(tr("&Send"), QDialogButtonBox::AcceptRole);
    sendButton->setObjectName("confirmSendButton");
    QPushButton* saveButton = box->addButton(tr("Save &Archive..."), QDialogButtonBox::ActionRole);
    saveButton->setObjectName("confirmSaveButton");
    box->addButton(QDialogButtonBox::Cancel);
    int choice = 0;
    // The comma operator sets choice and then accepts; the reference captures stay valid because
    // exec below blocks inside this function.
    connect(sendButton, &QPushButton::clicked, &dialog, [&] { choice = 1, dialog.accept(); });
    connect(saveButton, &QPushButton::clicked, &dialog, [&] { choice = 2, dialog.accept(); });
    // Cancel, Escape or closing the window all reject, which leaves choice at 0.
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(intro);
    layout->addWidget(tree, 1);
    layout->addWidget(totalLabel);
    layout->addWidget(box);
    dialog.resize(520, 420);
    dialog.exec();
    return choice;
}

bool ErrorReportPage::SaveArchive() {
    const QString proposed =
        QDir(ExportFolder()).filePath(QString::fromLatin1(ErrorReportArchive::kArchiveName.data()));
    const QString file = chooseSaveFile(tr("Save Error Report Archive"), proposed, tr("ZIP archive (*.zip)"));
    if (file.isEmpty()) return false;
    std::string error;
    const std::filesystem::path work = WorkFolder();
    const std::filesystem::path made = work / ErrorReportArchive::kArchiveName;
    // The archive is built under the fixed archive name in the work folder and then copied to the
    // chosen file.
    bool ok = ErrorReportArchive::Make(made, work, Files(), rows_, &error);
    if (ok) {
        try {
            // The archive is read wholly into memory and written out; any exception becomes the
            // error text.
            SaveFileString(FsPath(file), LoadFileAsString(made));
        } catch (const std::exception& e) {
            error = e.what();
            ok = false;
        }
    }
    std::error_code ec;
    // The working copy is removed whether or not packing or copying worked; the error_code
    // overload keeps a failed removal from throwing.
    std::filesystem::remove(made, ec);
    // One message covers both failures; error holds the text of whichever step failed.
    if (!ok)
        MessageBoxes::Error(this,
                            tr("The archive could not be written.") + "\n\n" + QString::fromStdString(error));
    return ok;
}

bool ErrorReportPage::Send() {
    const Settings& prefs = app_.core.Prefs();
    // If either preference is empty, no files are listed; only the not-configured message is
    // shown.
    if (prefs.Error_Report_URL.empty() || prefs.Error_Report_Sender.empty()) {
        MessageBoxes::Information(this, Q(ErrorReportSender::kNotConfigured));
        return false;
    }
    const int choice = confirmFiles(Files());
    // Choice 2 returns SaveArchive's result, so Send can give true without anything being sent.
    if (choice == 2) return SaveArchive();
    if (choice != 1) return false;

    // "Sending Errors Report": the archive is made here, then sent by a
    // thread of its own while the window shows that it is under way.
    const std::filesystem::path work = WorkFolder();
    const std::filesystem::path archive = work / ErrorReportArchive::kArchiveName;
    QDialog window(this);
    window.setObjectName("errorSendingWindow");
    window.setWindowTitle(tr("Sending Errors Report"));
    auto* status = new QLabel(tr("Creating Error Report..."), &window);
    status->setObjectName("errorSendingStatus");
    auto* bar = new QProgressBar(&window);
    // A 0..0 range makes the bar a busy indicator without percentages.
    bar->setRange(0, 0);
    auto* cancel = new QPushButton(tr("Cancel"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(status);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    window.resize(360, 110);

    std::string error;
    bool sent = false;
    // The sender lives on this stack until after join below, so the worker thread and both abort
    // handlers may refer to it.
    ErrorReportSender sender(HttpConfigFromSettings(prefs));
    std::thread worker;
    connect(cancel, &QPushButton::clicked, &window, [&sender] { sender.Abort(); });
    // Closing the window ends exec at once; join then waits until Send returns after the abort.
    connect(&window, &QDialog::rejected, &window, [&sender] { sender.Abort(); });
    const bool made = ErrorReportArchive::Make(archive, work, Files(), rows_, &error);
    if (made) {
        const std::string body = ErrorReportSender::FormBody(
            prefs.Error_Report_Sender, ErrorReportSetup::Message(app_), LoadFileAsString(archive));
        const std::string endpoint = prefs.Error_Report_URL;
        status->setText(tr("Sending report..."));
        // QPointer lets the posted call skip accept when the window no longer exists.
        QPointer<QDialog> target(&window);
        // body and endpoint are copied; sent, error and sender are taken by reference and stay in
        // scope until join.
        worker = std::thread([&, body, endpoint, target] {
            sent = sender.Send(endpoint, body, &error);
            // The functor is queued to qApp so that accept runs on the GUI thread, not on the
            // worker.
            QMetaObject::invokeMethod(qApp, [target] {
                if (target) target->accept();
            });
        });
        window.exec();
        // sent and error are read only after join, so the worker has finished writing them.
        worker.join();
    }
    std::error_code ec;
    // The archive is removed in every case, also when Make failed.
    std::filesystem::remove(archive, ec);
    if (!made) {
        MessageBoxes::Error(
            this, tr("The error report could not be packed.") + "\n\n" + QString::fromStdString(error));
        return false;
    }
    // A report that did not go is not talked about: the user may send again.
    if (sent) MessageBoxes::Information(this, Q(ErrorReportSender::kSent));
    return sent;
}

} // namespace quillon
