#pragma once
// The "Preferences" window: the pages "SMTP Settings", "Proxy Settings",
// "FTP Settings" and "General" chosen from a tree, filled from the settings
// on every opening and stored into them (and Prefs.ini) only by "OK". The
// General page also holds the site database server with the user's account
// name and key there (the key masked). The proxy pages detect the system's proxy from the environment, and the HTTP
// proxy page tests a connection through the proxy being entered.
#include <QDialog>
#include <memory>

#include "core/net/ConnectionTest.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;

namespace quillon {

class Application;
class HttpClient;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    enum Page {
        kSmtpPage = 0,
        kProxyPage,
        kFtpPage,
        kGeneralPage
    };

    explicit PreferencesDialog(Application& app, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    // The menu entry and the first-run question: the checked sites are
    // remembered, the fields filled and the window shown modally. After "OK"
    // the site list is rebuilt, the remembered sites checked again and, when
    // sitesShowing, the state icons set again. Gives true after "OK".
    // page is the page shown first.
    bool Open(bool sitesShowing, int page = kSmtpPage);

    // Every field from the current settings; the first page shown.
    void Fill();
    // Every field into the settings, then Prefs.ini written and the settings
    // applied. An expiry outside 1 to 999 or a failed write is shown and
    // gives false (the settings stay as they were).
    bool Store();

    void AutodetectProxy();
    void AutodetectFtpProxy();
    // "Test Settings" with the values now in the window; the result is shown.
    ConnectionTestResult TestSettings();

    QTreeWidget* Tree() const { return tree_; }
    QStackedWidget* Pages() const { return pages_; }
    void ShowPage(int page);

    void accept() override;

private:
    QWidget* BuildSmtpPage();
    QWidget* BuildProxyPage();
    QWidget* BuildFtpPage();
    QWidget* BuildGeneralPage();
    QLineEdit* AddLine(const QString& name, bool password = false);
    QCheckBox* AddCheck(const QString& name, const QString& text);
    void BindAuth(QCheckBox* check, QLineEdit* user, QLineEdit* password);

    Application& app_;
    QTreeWidget* tree_;
    QStackedWidget* pages_;

    QLineEdit* smtpServer_;
    QLineEdit* smtpPort_;
    QCheckBox* smtpAuth_;
    QLineEdit* smtpUser_;
    QLineEdit* smtpPassword_;

    QLineEdit* proxyServer_;
    QLineEdit* proxyPort_;
    QComboBox* proxyType_;
    QCheckBox* proxyAuth_;
    QLineEdit* proxyUser_;
    QLineEdit* proxyPassword_;
    QLineEdit* proxyBypass_;

    QLineEdit* ftpServer_;
    QLineEdit* ftpPort_;
    QComboBox* ftpType_;
    QCheckBox* ftpAuth_;
    QLineEdit* ftpUser_;
    QLineEdit* ftpPassword_;

    QLineEdit* expire_;
    QCheckBox* hideUnsuitable_;
    QCheckBox* updateOnStart_;
    QCheckBox* showUpdateReport_;
    QCheckBox* validateLinks_;
    QCheckBox* autocheck_;
    QCheckBox* playSound_;

    QLineEdit* databaseServer_;
    QLineEdit* databaseAccount_;
    QLineEdit* databaseKey_;

    std::unique_ptr<HttpClient> http_;
};

} // namespace quillon
