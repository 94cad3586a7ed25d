/*
 * Runs a modal FTP upload dialog for a PAD file, taking the file location from the product record
 * and the server fields from the preferences, and writing both back. Open loads the fields and
 * runs the dialog. Upload copies the fields and starts a worker thread that drives PadUpload with
 * its own FtpClient and posts status, progress and the result back through the dispatcher. While a
 * transfer runs, SetBusy disables the controls and done refuses to close. Finish joins the thread,
 * re-enables the window and shows the outcome.
 */
#include "ui/PadUploadWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <thread>

#include "application/Application.h"
#include "catalogue/PadUpload.h"
#include "core/net/FtpClient.h"
#include "ui/CodePageValidator.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/UiDispatcher.h"

namespace quillon {

namespace {

QString Q(std::string_view text) { return FromCodePage(text); }

// "Name (*.ext)|*.ext" -> "Name (*.ext)".
QString QtFilter(std::string_view filter) {
    const QString f = Q(filter);
    // Only the part before the first bar is kept; a filter without a bar is returned whole.
    const int bar = f.indexOf('|');
    return bar < 0 ? f : f.left(bar);
}

} // namespace

PadUploadWindow::PadUploadWindow(Application& app, QWidget* parent)
    : QDialog(parent), app_(app), dispatcher_(new UiDispatcher(this)) {
    setObjectName("padUploadWindow");
    setWindowTitle(Q(PadUpload::kWindowTitle));
    setModal(true);

    fields_ = new QWidget(this);
    location_ = new QLineEdit(fields_);
    location_->setObjectName("padLocation");
    auto* browse = new QToolButton(fields_);
    browse->setObjectName("choosePadFile");
    browse->setText("...");
    browse->setToolTip(Q(PadUpload::kChooserTitle));
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(location_, 1);
    locationRow->addWidget(browse);

    auto* group = new QGroupBox(Q(PadUpload::kSettingsGroup), fields_);
    remoteDir_ = new QLineEdit(group);
    remoteDir_->setObjectName("remoteDir");
    CodePageValidator::Install(remoteDir_, tr("Remote folder"));
    host_ = new QLineEdit(group);
    host_->setObjectName("ftpHost");
    CodePageValidator::Install(host_, tr("Host"));
    port_ = new QLineEdit(group);
    port_->setObjectName("ftpPort");
    CodePageValidator::Install(port_, tr("Port"));
    port_->setMaximumWidth(90);
    user_ = new QLineEdit(group);
    user_->setObjectName("ftpUser");
    CodePageValidator::Install(user_, tr("User name"));
    password_ = new QLineEdit(group);
    password_->setObjectName("ftpPassword");
    CodePageValidator::Install(password_, tr("Password"), true);
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(group);
    form->addRow(Q(PadUpload::kHostLabel), host_);
    form->addRow(Q(PadUpload::kPortLabel), port_);
    form->addRow(Q(PadUpload::kUserLabel), user_);
    form->addRow(Q(PadUpload::kPasswordLabel), password_);
    form->addRow(Q(PadUpload::kRemoteDirLabel), remoteDir_);

    passive_ = new QCheckBox(Q(PadUpload::kPassiveLabel), fields_);
    passive_->setObjectName("ftpPassive");
    lowerCase_ = new QCheckBox(Q(PadUpload::kLowerCaseLabel), fields_);
    lowerCase_->setObjectName("ftpLowerCase");

    auto* fieldsLayout = new QVBoxLayout(fields_);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(new QLabel(Q(PadUpload::kLocationLabel), fields_));
    fieldsLayout->addLayout(locationRow);
    fieldsLayout->addWidget(group);
    fieldsLayout->addWidget(passive_);
    fieldsLayout->addWidget(lowerCase_);

    progressArea_ = new QWidget(this);
    progressArea_->setObjectName("progressArea");
    progress_ = new QProgressBar(progressArea_);
    progress_->setObjectName("uploadProgress");
    progress_->setRange(0, 100);
    status_ = new QLabel(progressArea_);
    status_->setObjectName("uploadStatus");
    auto* progressLayout = new QVBoxLayout(progressArea_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(progress_);
    progressLayout->addWidget(status_);
    // The progress area stays hidden until an upload starts, and Finish hides it again.
    progressArea_->hide();

    upload_ = new QPushButton(Q(PadUpload::kUploadButton), this);
    upload_->setObjectName("uploadButton");
    upload_->setAutoDefault(false);
    continue_ = new QPushButton(Q(PadUpload::kContinueButton), this);
    continue_->setObjectName("continueButton");
    continue_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(upload_);
    buttons->addWidget(continue_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addWidget(progressArea_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // By default this opens the standard open-file dialog; ChooseLocation calls whatever function
    // is stored here.
    chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    connect(browse, &QToolButton::clicked, this, &PadUploadWindow::ChooseLocation);
    connect(upload_, &QPushButton::clicked, this, [this] { StartUpload(); });
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
}

PadUploadWindow::~PadUploadWindow() {
    // A transfer under way ends before the window goes; what it posts then
    // is dropped with the dispatcher.
    if (worker_.joinable()) worker_.join();
}

void PadUploadWindow::LoadFields() {
    // The server fields come from the preferences, and the file location comes from the open
    // product's record.
    const PadUploadFields f = PadUploadFields::FromSettings(app_.core.Prefs());
    location_->setText(Q(app_.record.Upload_PAD_Location));
    remoteDir_->setText(Q(f.remoteDir));
    host_->setText(Q(f.host));
    port_->setText(Q(f.port));
    user_->setText(Q(f.user));
    password_->setText(Q(f.password));
    passive_->setChecked(f.passive);
    lowerCase_->setChecked(f.lowerCase);
}

void PadUploadWindow::StoreFields() {
    PadUploadFields f;
    f.remoteDir = ToCodePage(remoteDir_->text());
    f.host = ToCodePage(host_->text());
    f.port = ToCodePage(port_->text());
    f.user = ToCodePage(user_->text());
    f.password = ToCodePage(password_->text());
    f.passive = passive_->isChecked();
    f.lowerCase = lowerCase_->isChecked();
    f.StoreTo(app_.core.Prefs());
    const std::string location = ToCodePage(location_->text());
    // The record is flagged as changed only when the location text differs from the stored one.
    if (location != app_.record.Upload_PAD_Location) {
        app_.record.Upload_PAD_Location = location;
        app_.record.changed = true;
    }
    // A failed preferences write is shown as an error box and does not stop the window from
    // closing.
    MessageBoxes::Guard(this, [this] { app_.core.SaveINI(); });
}

void PadUploadWindow::Open() {
    // The fields are reloaded each time the window opens, so it shows the current preferences and
    // record.
    LoadFields();
    exec();
}

void PadUploadWindow::done(int result) {
    // Nothing closes the window while a transfer is running.
    if (busy_) return;
    // This runs on every way of closing, Continue or Escape alike, so the fields are kept even
    // when the dialog is rejected.
    StoreFields();
    QDialog::done(result);
}

void PadUploadWindow::ChooseLocation() {
    const QString current = location_->text();
    // The chooser starts in the folder of the current file; with an empty location, the dialog's
    // own default folder is used. A cancelled chooser gives an empty name, and the location stays
    // as it was.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString file = chooseFile(Q(PadUpload::kChooserTitle), folder, QtFilter(PadUpload::kChooserFilter));
    if (!file.isEmpty()) location_->setText(file);
}

void PadUploadWindow::SetBusy(bool busy) {
    // done and StartUpload both check busy_, and the controls are disabled so nothing can be
    // changed during a transfer.
    busy_ = busy;
    fields_->setEnabled(!busy);
    upload_->setEnabled(!busy);
    continue_->setEnabled(!busy);
}

bool PadUploadWindow::StartUpload() {
    // A click while a transfer is running gives false and starts nothing.
    if (busy_) return false;
    PadUploadFields fields;
    fields.remoteDir = PadUpload::NormaliseRemoteDir(ToCodePage(remoteDir_->text()));
    fields.host = ToCodePage(host_->text());
    fields.port = ToCodePage(port_->text());
    fields.user = ToCodePage(user_->text());
    fields.password = ToCodePage(password_->text());
    fields.passive = passive_->isChecked();
    fields.lowerCase = lowerCase_->isChecked();
    // The normalised remote folder is written back so the user sees the path that will be used.
    remoteDir_->setText(Q(fields.remoteDir));
    const std::filesystem::path file(location_->text().toStdString());
    // The settings are a copy, captured by value together with the fields and the file, so the
    // values the thread uses are fixed at the time of the click.
    const Settings settings = app_.core.Prefs();

    SetBusy(true);
    progress_->setValue(0);
    status_->clear();
    progressArea_->show();

    // The transfer runs on its own thread with a client of its own; its
    // texts, progress and end reach the window through the dispatcher, and
    // the window goes on in the program's own event loop meanwhile.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, fields, file, settings] {
        FtpClient client;
        PadUpload upload(client);
        upload.UseProxyFrom(settings);
        // Callbacks run on the worker thread. The text is converted there, while the widget update
        // and the signal are posted to run on the window's thread.
        upload.onStatus = [this](std::string_view text) {
            const QString shown = Q(text);
            dispatcher_->Post([this, shown] {
                status_->setText(shown);
                emit statusShown(shown);
            });
        };
        upload.onProgress = [this](int percent) {
            dispatcher_->Post([this, percent] {
                progress_->setValue(percent);
                emit progressShown(percent);
            });
        };
        PadUploadFields used = fields;
        PadUpload::Result result;
        // An exception from the transfer becomes a failed result, with the standard failure
        // message and the exception text as detail.
        try {
            result = upload.Upload(file, used);
        } catch (const std::exception& e) {
            result = {};
            result.message = std::string(PadUpload::kUploadFailed);
            result.detail = e.what();
        }
        // A failure says why, in the server's or the library's words.
        std::string text = result.message;
        // For example, message M and detail D give M, a blank line, then D. A successful result
        // never shows the detail.
        if (!result.ok && !result.detail.empty()) text += "\n\n" + result.detail;
        // Finish is the last thing the thread posts, so the join in Finish only waits for the
        // thread to return.
        dispatcher_->Post([this, result, text] { Finish(result.ok, text); });
    });
    return true;
}

void PadUploadWindow::Finish(bool ok, const std::string& message) {
    if (worker_.joinable()) worker_.join();
    progressArea_->hide();
    SetBusy(false);
    // Success shows an information box and failure an error box; uploadFinished is emitted only
    // after that box returns.
    if (ok)
        MessageBoxes::Information(this, Q(message));
    else
        MessageBoxes::Error(this, Q(message));
    emit uploadFinished(ok);
}

} // namespace quillon
