#pragma once
// The "Upload Pad " window: the PAD file location, the FTP settings and a
// progress area. "Upload" puts the file onto the FTP server through
// catalogue/PadUpload.h; the transfer runs on a worker thread of its own,
// its status texts, progress and end reach the window through a
// UiDispatcher, and the window keeps answering meanwhile (its fields
// disabled, closing refused) without an event loop of its own.
// "Continue", Escape and closing store every field back into the settings
// and the open product's PAD file location, and write the settings.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quillon {

class Application;
class UiDispatcher;

class PadUploadWindow : public QDialog {
    Q_OBJECT
public:
    explicit PadUploadWindow(Application& app, QWidget* parent = nullptr);
    ~PadUploadWindow() override;

    // Fills the fields from the settings and the open product and shows the
    // window modally; gives once it is closed.
    void Open();
    // Fills the fields (Open does this first).
    void LoadFields();
    // Every field back into the settings and the product; writes the
    // settings file.
    void StoreFields();
    // Starts the upload with the fields as they are and returns at once
    // (false when one is under way already). uploadFinished follows once it
    // has ended and its box was shown.
    bool StartUpload();
    bool Busy() const { return busy_; }

    // The PAD file chooser; replaceable so that tests give the answer. The
    // filter is in Qt's form.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;

    QLineEdit* LocationEdit() const { return location_; }
    QLineEdit* RemoteDirEdit() const { return remoteDir_; }
    QLineEdit* HostEdit() const { return host_; }
    QLineEdit* PortEdit() const { return port_; }
    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QCheckBox* PassiveBox() const { return passive_; }
    QCheckBox* LowerCaseBox() const { return lowerCase_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* StatusLabel() const { return status_; }
    QWidget* ProgressArea() const { return progressArea_; }
    QPushButton* UploadButton() const { return upload_; }
    QPushButton* ContinueButton() const { return continue_; }

public slots:
    void done(int result) override;

signals:
    // A step's status text as it is shown.
    void statusShown(const QString& text);
    // The progress bar's value as it is set.
    void progressShown(int percent);
    // An upload ended (after its box); ok on success.
    void uploadFinished(bool ok);

private:
    void ChooseLocation();
    void SetBusy(bool busy);
    void Finish(bool ok, const std::string& message);

    Application& app_;
    UiDispatcher* dispatcher_;
    std::thread worker_;
    QLineEdit* location_;
    QLineEdit* remoteDir_;
    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* passive_;
    QCheckBox* lowerCase_;
    QWidget* progressArea_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* upload_;
    QPushButton* continue_;
    QWidget* fields_;
    bool busy_ = false;
};

} // namespace quillon
