// The Preferences window, offscreen, on a data folder of its own: every
// page stored into Prefs.ini and read back, the authentication switches,
// proxy detection from the environment, the connection test against the
// loopback HTTP server, masked passwords and the site checks kept over OK.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <set>

#include "UiTestSupport.h"
#include "core/AppCore.h"
#include "ui/PreferencesDialog.h"

using namespace quillon;
using namespace quillon::test;

namespace {

template <typename T>
T* Child(QWidget* dialog, const char* name) {
    T* widget = dialog->findChild<T*>(name);
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

QLineEdit* Line(QWidget* d, const char* name) { return Child<QLineEdit>(d, name); }
QCheckBox* Check(QWidget* d, const char* name) { return Child<QCheckBox>(d, name); }
QComboBox* Combo(QWidget* d, const char* name) { return Child<QComboBox>(d, name); }

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name), old_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// The loopback HTTP test server on a port of its own.
class HttpServer {
public:
    HttpServer() {
        portFile_ = dir_.filePath("port");
        process_.start("/usr/bin/python3",
                       {QString(QUILLON_SOURCE_DIR) + "/tests/fixtures/httpserver/testserver.py", "--port",
                        "0", "--port-file", portFile_});
        process_.waitForStarted();
        for (int i = 0; i < 500 && !QFile::exists(portFile_); ++i) QTest::qWait(10);
        QFile file(portFile_);
        if (file.open(QIODevice::ReadOnly)) port_ = QString(file.readAll()).trimmed().toInt();
    }
    ~HttpServer() {
        process_.kill();
        process_.waitForFinished();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    QTemporaryDir dir_;
    QString portFile_;
    QProcess process_;
    int port_ = 0;
};

// The values typed into every page, and the settings they must give.
struct Typed {
    void Enter(QDialog* d) const {
        Line(d, "smtpServer")->setText("mail.norvane.test");
        Line(d, "smtpPort")->setText("2525");
        Check(d, "smtpAuth")->setChecked(true);
        Line(d, "smtpUser")->setText("mailer");
        Line(d, "smtpPassword")->setText("smtp-secret");
        Line(d, "proxyServer")->setText("proxy.lan");
        Line(d, "proxyPort")->setText("8080");
        Combo(d, "proxyType")->setCurrentIndex(2);
        Check(d, "proxyAuth")->setChecked(true);
        Line(d, "proxyUser")->setText("puser");
        Line(d, "proxyPassword")->setText("proxy-secret");
        Line(d, "ftpProxyServer")->setText("ftpproxy.lan");
        Line(d, "ftpProxyPort")->setText("2121");
        Combo(d, "ftpProxyType")->setCurrentIndex(3);
        Check(d, "ftpProxyAuth")->setChecked(true);
        Line(d, "ftpProxyUser")->setText("fuser");
        Line(d, "ftpProxyPassword")->setText("ftp-secret");
        Line(d, "httpExpire")->setText("120");
        Check(d, "hideUnsuitable")->setChecked(true);
        Check(d, "updateOnStart")->setChecked(true);
        Check(d, "showUpdateReport")->setChecked(false);
        Check(d, "validateLinks")->setChecked(false);
        Check(d, "autocheck")->setChecked(true);
        Check(d, "playSound")->setChecked(true);
    }
    static void Verify(const Settings& s) {
        QCOMPARE(s.SMTP_Server, std::string("mail.norvane.test"));
        QCOMPARE(s.SMTP_Port, std::string("2525"));
        QVERIFY(s.SMTP_Auth);
        QCOMPARE(s.SMTP_Login, std::string("mailer"));
        QCOMPARE(s.SMTP_Password, std::string("smtp-secret"));
        QCOMPARE(s.Proxy_Server, std::string("proxy.lan"));
        QCOMPARE(s.Proxy_Port, std::string("8080"));
        QCOMPARE(s.Proxy_Type, std::string("Socks 5"));
        QVERIFY(s.Proxy_Auth);
        QCOMPARE(s.Proxy_User, std::string("puser"));
        QCOMPARE(s.Proxy_Password, std::string("proxy-secret"));
        QCOMPARE(s.FTPProxy_Server, std::string("ftpproxy.lan"));
        QCOMPARE(s.FTPProxy_Port, std::string("2121"));
        QCOMPARE(s.FTPProxy_Type, std::string("Socks 4a"));
        QVERIFY(s.FTPProxy_Auth);
        QCOMPARE(s.FTPProxy_User, std::string("fuser"));
        QCOMPARE(s.FTPProxy_Password, std::string("ftp-secret"));
        QCOMPARE(s.HTTP_Expire, 120);
        QVERIFY(s.Hide_UnSuitable);
        QVERIFY(s.Update_On_Start);
        QVERIFY(s.Skip_Update_Report); // the box shows it inverted
        QVERIFY(!s.Validate_Links);
        QVERIFY(s.Autocheck);
        QVERIFY(s.Play_Sound);
    }
};

void Press(QDialog* d, const char* button) { Child<QPushButton>(d, button)->click(); }

} // namespace

class PreferencesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void menuEntryOpensTheFirstPageFilledFromTheSettings() {
        Session s(true);
        s.app->core.Prefs().SMTP_Server = "smtp.example.test";
        s.app->core.Prefs().Proxy_Auth = true;
        s.app->core.Prefs().Proxy_Type = "Socks 4";
        s.app->core.Prefs().FTPProxy_Type = "Socks 9"; // not in the list
        s.app->core.Prefs().Skip_Update_Report = true;
        bool seen = false;
        WhenDialog([&](QDialog* d) {
            seen = true;
            auto* tree = Child<QTreeWidget>(d, "preferencesTree");
            QCOMPARE(tree->topLevelItemCount(), 4);
            QStringList entries;
            for (int i = 0; i < 4; ++i) entries << tree->topLevelItem(i)->text(0);
            QCOMPARE(entries, QStringList({"SMTP Settings", "Proxy Settings", "FTP Settings", "General"}));
            QCOMPARE(tree->indexOfTopLevelItem(tree->currentItem()), 0);
            auto* pages = Child<QStackedWidget>(d, "preferencesPages");
            QCOMPARE(pages->currentWidget()->objectName(), QString("smtpPage"));
            // Choosing an entry shows the page of its position.
            tree->setCurrentItem(tree->topLevelItem(2));
            QCOMPARE(pages->currentWidget()->objectName(), QString("ftpPage"));

            QCOMPARE(Line(d, "smtpServer")->text(), QString("smtp.example.test"));
            QCOMPARE(Line(d, "smtpPort")->text(), QString("25"));
            QCOMPARE(Line(d, "proxyPort")->text(), QString("3128"));
            QCOMPARE(Combo(d, "proxyType")->currentText(), QString("Socks 4"));
            QCOMPARE(Combo(d, "ftpProxyType")->currentIndex(), -1);
            QCOMPARE(Line(d, "httpExpire")->text(), QString("60"));
            QVERIFY(!Check(d, "showUpdateReport")->isChecked());
            QVERIFY(Check(d, "validateLinks")->isChecked());
            // User and password only with the page's authentication set.
            QVERIFY(!Line(d, "smtpUser")->isEnabled());
            QVERIFY(!Line(d, "smtpPassword")->isEnabled());
            QVERIFY(Line(d, "proxyUser")->isEnabled());
            QVERIFY(Line(d, "proxyPassword")->isEnabled());
            QVERIFY(!Line(d, "ftpProxyUser")->isEnabled());
            d->reject();
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(seen);
    }

    void everyPageRoundTripsThroughPrefsIni() {
        Session s(true);
        WhenDialog([](QDialog* d) {
            Typed().Enter(d);
            Press(d, "okButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(!QApplication::activeModalWidget());
        Typed::Verify(s.app->core.Prefs());
        const std::string ini = FileText(s.home / "Prefs.ini");
        QVERIFY(ini.find("<Skip_Update_Report>Y</Skip_Update_Report>") != std::string::npos);
        QVERIFY(ini.find("<FTPProxy_Type>Socks 4a</FTPProxy_Type>") != std::string::npos);

        // A new start reads what OK wrote, and the window shows it again.
        s.window->CloseSequence();
        s.window.reset();
        s.app.reset();
        s.Start();
        Typed::Verify(s.app->core.Prefs());
        bool seen = false;
        WhenDialog([&](QDialog* d) {
            seen = true;
            QCOMPARE(Line(d, "smtpPassword")->text(), QString("smtp-secret"));
            QCOMPARE(Combo(d, "proxyType")->currentText(), QString("Socks 5"));
            QCOMPARE(Combo(d, "ftpProxyType")->currentText(), QString("Socks 4a"));
            QVERIFY(!Check(d, "showUpdateReport")->isChecked());
            QVERIFY(Line(d, "ftpProxyPassword")->isEnabled());
            // No type chosen stores the empty text.
            Combo(d, "proxyType")->setCurrentIndex(-1);
            Press(d, "okButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(seen);
        QCOMPARE(s.app->core.Prefs().Proxy_Type, std::string());
        QVERIFY(FileText(s.home / "Prefs.ini").find("<Proxy_Type></Proxy_Type>") != std::string::npos);
        seen = false;
        WhenDialog([&](QDialog* d) {
            seen = true;
            QCOMPARE(Combo(d, "proxyType")->currentIndex(), -1);
            d->reject();
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(seen);
    }

    void cancelChangesNothingAndTypedValuesAreLost() {
        Session s(true);
        s.app->core.SaveINI();
        const std::string before = FileText(s.home / "Prefs.ini");
        WhenDialog([](QDialog* d) {
            Typed().Enter(d);
            Press(d, "cancelButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QCOMPARE(FileText(s.home / "Prefs.ini"), before);
        QCOMPARE(s.app->core.Prefs().SMTP_Server, std::string());
        QVERIFY(!s.app->core.Prefs().Skip_Update_Report);
        // Escape cancels too; the reused window is filled again.
        bool seen = false;
        WhenDialog([&](QDialog* d) {
            seen = true;
            QCOMPARE(Line(d, "smtpServer")->text(), QString());
            QVERIFY(Check(d, "showUpdateReport")->isChecked());
            Line(d, "smtpServer")->setText("typed.test");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(seen);
        QCOMPARE(s.app->core.Prefs().SMTP_Server, std::string());
        QCOMPARE(FileText(s.home / "Prefs.ini"), before);
    }

    void sessionTimeMustBe1To999() {
        Session s(true);
        MessageRecorder recorder;
        for (const char* bad : {"", "0", "000"}) {
            WhenDialog([&](QDialog* d) {
                Line(d, "smtpServer")->setText("kept.test");
                Line(d, "httpExpire")->setText(bad);
                Press(d, "okButton");
                // The window stays open on the General page.
                QVERIFY(d->isVisible());
                QCOMPARE(Child<QStackedWidget>(d, "preferencesPages")->currentIndex(),
                         int(PreferencesDialog::kGeneralPage));
                d->reject();
            });
            s.window->findChild<QAction*>("preferencesAction")->trigger();
        }
        QCOMPARE(recorder.messages.size(), size_t(3));
        QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Error);
        QCOMPARE(s.app->core.Prefs().SMTP_Server, std::string());
        QCOMPARE(s.app->core.Prefs().HTTP_Expire, 60);
        // The field takes at most three digits.
        PreferencesDialog dialog(*s.app);
        dialog.Fill();
        Line(&dialog, "httpExpire")->clear();
        QTest::keyClicks(Line(&dialog, "httpExpire"), "12345");
        QCOMPARE(Line(&dialog, "httpExpire")->text(), QString("123"));
        QVERIFY(dialog.Store());
        QCOMPARE(s.app->core.Prefs().HTTP_Expire, 123);
    }

    void authenticationChecksEnableUserAndPassword() {
        Session s(true);
        PreferencesDialog dialog(*s.app);
        dialog.Fill();
        dialog.show();
        struct Page {
            int page;
            const char* check;
            const char* user;
            const char* password;
        };
        for (const Page& p :
             {Page{PreferencesDialog::kSmtpPage, "smtpAuth", "smtpUser", "smtpPassword"},
              Page{PreferencesDialog::kProxyPage, "proxyAuth", "proxyUser", "proxyPassword"},
              Page{PreferencesDialog::kFtpPage, "ftpProxyAuth", "ftpProxyUser", "ftpProxyPassword"}}) {
            dialog.ShowPage(p.page);
            QCheckBox* check = Check(&dialog, p.check);
            QVERIFY(!Line(&dialog, p.user)->isEnabled());
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
            QVERIFY(check->isChecked());
            QVERIFY(Line(&dialog, p.user)->isEnabled());
            QVERIFY(Line(&dialog, p.password)->isEnabled());
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
            QVERIFY(!check->isChecked());
            QVERIFY(!Line(&dialog, p.user)->isEnabled());
            QVERIFY(!Line(&dialog, p.password)->isEnabled());
        }
    }

    void passwordsAreMasked() {
        Session s(true);
        PreferencesDialog dialog(*s.app);
        for (const char* name : {"smtpPassword", "proxyPassword", "ftpProxyPassword"})
            QCOMPARE(Line(&dialog, name)->echoMode(), QLineEdit::Password);
        for (const char* name : {"smtpUser", "proxyUser", "ftpProxyUser", "proxyServer"})
            QCOMPARE(Line(&dialog, name)->echoMode(), QLineEdit::Normal);
    }

    // A character the code page lacks never reaches Prefs.ini as "?": the
    // field refuses it as it is typed.
    void fieldsRefuseWhatTheCodePageCannotHold() {
        Session s(true);
        PreferencesDialog dialog(*s.app);
        for (const char* name : {"smtpUser", "smtpPassword", "proxyServer"}) {
            QLineEdit* edit = Line(&dialog, name);
            edit->setText("ab");
            edit->setCursorPosition(2);
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUtf8("\xD0\x96"),
                                Qt::NoModifier);
            QCOMPARE(edit->text(), QString("ab"));
            QTest::keyClicks(edit, "c");
            QCOMPARE(edit->text(), QString("abc"));
        }
    }

    void autodetectTakesTheProxyFromTheEnvironment() {
        Session s(true);
        ScopedEnv noAll("all_proxy", nullptr), noAllUpper("ALL_PROXY", nullptr);
        ScopedEnv noHttpUpper("HTTP_PROXY", nullptr), noFtpUpper("FTP_PROXY", nullptr);
        PreferencesDialog dialog(*s.app);
        dialog.Fill();
        Combo(&dialog, "proxyType")->setCurrentIndex(-1);
        {
            ScopedEnv http("http_proxy", "http://some%20one:p%40ss@proxy.corp.test:8080/");
            ScopedEnv ftp("ftp_proxy", "ftpgate.corp.test:2121");
            ScopedEnv bypass("no_proxy", "localhost, .corp.test,10.0.0.1");
            Press(&dialog, "autodetectProxyButton");
            QCOMPARE(Line(&dialog, "proxyServer")->text(), QString("proxy.corp.test"));
            QCOMPARE(Line(&dialog, "proxyPort")->text(), QString("8080"));
            // The address's user and password, and the hosts to reach directly.
            QVERIFY(dialog.findChild<QCheckBox*>("proxyAuth")->isChecked());
            QCOMPARE(Line(&dialog, "proxyUser")->text(), QString("some one"));
            QCOMPARE(Line(&dialog, "proxyPassword")->text(), QString("p@ss"));
            QCOMPARE(Line(&dialog, "proxyBypass")->text(), QString("localhost,.corp.test,10.0.0.1"));
            QCOMPARE(Combo(&dialog, "proxyType")->currentIndex(), -1); // type unchanged
            QCOMPARE(Line(&dialog, "ftpProxyServer")->text(), QString());
            Press(&dialog, "autodetectFtpProxyButton");
            QCOMPARE(Line(&dialog, "ftpProxyServer")->text(), QString("ftpgate.corp.test"));
            QCOMPARE(Line(&dialog, "ftpProxyPort")->text(), QString("2121"));
        }
        {
            // Without a colon, or with no proxy at all, nothing changes.
            ScopedEnv http("http_proxy", "plainhost");
            ScopedEnv ftp("ftp_proxy", nullptr);
            MessageRecorder recorder;
            Press(&dialog, "autodetectProxyButton");
            Press(&dialog, "autodetectFtpProxyButton");
            QCOMPARE(Line(&dialog, "proxyServer")->text(), QString("proxy.corp.test"));
            QCOMPARE(Line(&dialog, "proxyPort")->text(), QString("8080"));
            QCOMPARE(Line(&dialog, "ftpProxyServer")->text(), QString("ftpgate.corp.test"));
            QCOMPARE(Line(&dialog, "ftpProxyPort")->text(), QString("2121"));
            QVERIFY(recorder.messages.empty());
        }
        // Detection changes the window only; the settings wait for OK.
        QCOMPARE(s.app->core.Prefs().Proxy_Server, std::string());
        QVERIFY(dialog.Store());
        QCOMPARE(s.app->core.Prefs().Proxy_Bypass, std::string("localhost,.corp.test,10.0.0.1"));
        QCOMPARE(s.app->core.Prefs().Proxy_User, std::string("some one"));
    }

    void connectionTestAgainstTheLoopbackServer() {
        HttpServer server;
        QVERIFY(server.Port() > 0);
        Session s(true);
        PreferencesDialog dialog(*s.app);
        dialog.Fill();
        dialog.ShowPage(PreferencesDialog::kProxyPage);
        const std::filesystem::path testFile = s.home / "test.txt";
        MessageRecorder recorder;

        s.app->core.Prefs().Connection_Test_URL = server.Url("/complete.txt");
        Press(&dialog, "testSettingsButton");
        QCOMPARE(recorder.messages.size(), size_t(1));
        QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Information);
        QCOMPARE(recorder.messages[0].text, QString("Test passed!"));
        QVERIFY(!std::filesystem::exists(testFile));

        struct Case {
            const char* name;
            std::string url;
            QString message;
        };
        const Case cases[] = {
            {"other document", server.Url("/page"), "Test failed!\nOK"},
            {"error page", server.Url("/status/404?reason=Not%20Found"), "Test failed!\nNot Found"},
        };
        for (const Case& c : cases) {
            recorder.messages.clear();
            s.app->core.Prefs().Connection_Test_URL = c.url;
            const ConnectionTestResult r = dialog.TestSettings();
            QVERIFY2(!r.passed, c.name);
            QCOMPARE(recorder.messages.size(), size_t(1));
            QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Error);
            QCOMPARE(recorder.messages[0].text, c.message);
            QVERIFY(!std::filesystem::exists(testFile));
        }

        // The window's proxy, not the saved one: an HTTP proxy that is not
        // there fails the test of a document that passes directly.
        s.app->core.Prefs().Connection_Test_URL = server.Url("/complete.txt");
        Combo(&dialog, "proxyType")->setCurrentIndex(0);
        Line(&dialog, "proxyServer")->setText("127.0.0.1");
        Line(&dialog, "proxyPort")->setText("1");
        recorder.messages.clear();
        QVERIFY(!dialog.TestSettings().passed);
        QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Error);
        QVERIFY(recorder.messages[0].text.startsWith("Test failed!"));
        // The HTTP proxy is the loopback server itself: it answers the
        // absolute address like a proxy would.
        Line(&dialog, "proxyPort")->setText(QString::number(server.Port()));
        recorder.messages.clear();
        QVERIFY(dialog.TestSettings().passed);
        QCOMPARE(recorder.messages[0].text, QString("Test passed!"));
        QCOMPARE(s.app->core.Prefs().Proxy_Type, std::string());
        QVERIFY(!std::filesystem::exists(testFile));
    }

    void checkedSitesStayCheckedAfterOk() {
        Session s(true);
        SiteListRows& rows = s.app->siteList.rows;
        QVERIFY(rows.RowCount() >= 3);
        std::set<std::string> checked;
        for (int i : {0, 2}) {
            s.app->siteList.SetChecked(i, true);
            checked.insert(rows.Row(i).name);
        }
        auto checkedNow = [&] {
            std::set<std::string> names;
            for (const SiteRow& row : rows.Rows())
                if (row.checked) names.insert(row.name);
            return names;
        };
        s.ShowTab(MainWindow::kSitesTab);
        // The list is rebuilt after OK; the same sites are checked again.
        WhenDialog([](QDialog* d) {
            Check(d, "autocheck")->setChecked(true);
            Press(d, "okButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QCOMPARE(checkedNow(), checked);
        // Hiding sites: those still shown keep their check.
        WhenDialog([](QDialog* d) {
            Check(d, "hideUnsuitable")->setChecked(true);
            Press(d, "okButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QVERIFY(s.app->core.Prefs().Hide_UnSuitable);
        std::set<std::string> expected;
        for (const SiteRow& row : rows.Rows())
            if (checked.count(row.name)) expected.insert(row.name);
        QCOMPARE(checkedNow(), expected);
        // Showing them again brings the remembered checks back only for
        // the sites checked when the window opened.
        WhenDialog([](QDialog* d) {
            Check(d, "hideUnsuitable")->setChecked(false);
            Press(d, "okButton");
        });
        s.window->findChild<QAction*>("preferencesAction")->trigger();
        QCOMPARE(checkedNow(), expected);
    }

    void firstRunYesOpensThePreferences() {
        Session s;
        s.app = s.home.MakeApp();
        s.window = std::make_unique<MainWindow>(*s.app);
        MessageRecorder recorder;
        recorder.answers.push_back(true);
        QString opened;
        WhenDialog([&](QDialog* d) {
            opened = d->objectName();
            d->reject();
        });
        s.window->FirstActivation();
        QCOMPARE(opened, QString("preferencesDialog"));
        QVERIFY(s.window->Preferences());
    }

    // Pictures of each page, for looking at: only when QUILLON_SHOTS_DIR
    // names a folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (folder.isEmpty()) QSKIP("QUILLON_SHOTS_DIR not set");
        Session s(true);
        s.app->core.Prefs().SMTP_Auth = true;
        s.app->core.Prefs().SMTP_Password = "secret";
        PreferencesDialog dialog(*s.app);
        dialog.Fill();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const char* names[] = {"prefs-smtp", "prefs-proxy", "prefs-ftp", "prefs-general"};
        for (int page = 0; page < 4; ++page) {
            dialog.ShowPage(page);
            QTest::qWait(50);
            QVERIFY(dialog.grab().save(folder + "/" + names[page] + ".png"));
        }
    }
};

QTEST_MAIN(PreferencesDialogTest)
#include "PreferencesDialogTest.moc"
