// The Accounts tab on real widgets: the account list with masked
// passwords, the "Site" panel and its buttons, the account dialog, "Clear
// All" and the defaults, and what reaches the account files.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "UiTestSupport.h"
#include "accounts/AccountPanel.h"
#include "accounts/AccountStore.h"
#include "ui/AccountDialog.h"
#include "ui/AccountsTab.h"
#include "ui/CodePageValidator.h"
#include "ui/ErrorHint.h"
#include "ui/PasswordField.h"
#include "engine/PasswordRequester.h"
#include "engine/RunRecords.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestServers.h"
#include "ui/SubmitTab.h"
#include <unistd.h>

using namespace quillon;
using namespace quillon::test;

namespace {

// Column indices of the account list, passed to item->text() and checkState().
enum Column {
    kSite,
    kLogin,
    kPassword,
    kLoginIs,
    kRequested,
    kUnique
};

// A session with a product open on the Accounts tab.
struct AccountsSession : Session {
    // This constructor opens the product at once. The bool constructor leaves starting, AddProduct
    // and ShowTab to Begin(), so a caller can write settings files in between.
    AccountsSession() : Session(true) {
        AddProduct("Acme", "Rocket Pad");
        ShowTab(MainWindow::kAccountsTab);
    }
    // Started by the caller (after writing settings), then Begin().
    explicit AccountsSession(bool) : Session(false) {}
    void Begin() {
        Start();
        AddProduct("Acme", "Rocket Pad");
        ShowTab(MainWindow::kAccountsTab);
    }
    AccountsTab* Tab() const { return window->Accounts(); }
    QTreeWidget* List() const { return Tab()->List(); }
    QPushButton* Button(const char* name) const { return Tab()->findChild<QPushButton*>(name); }
    const std::vector<AccountRow>& Rows() const { return app->accounts.Rows(); }
    // Returns the index of the first row whose loginIs equals the argument, or -1 when there is
    // none; the tests check for >= 0 before use.
    int RowOfKind(std::string_view loginIs) const {
        for (size_t i = 0; i < Rows().size(); ++i)
            if (Rows()[i].loginIs == loginIs) return static_cast<int>(i);
        return -1;
    }
};

// A session whose HTTP proxy leads to a loopback server, with the demo
// product's addresses tagged so that its requests can be told apart.
struct RetrievalSession : AccountsSession {
    explicit RetrievalSession(const QString& proxyPort) : AccountsSession(false) {
        SaveFileString(home / "Prefs.ini",
                       "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                       "<Proxy_Port>" +
                           proxyPort.toStdString() + "</Proxy_Port>\r\n<HTTP_Expire>600</HTTP_Expire>\r\n");
        Begin();
        tag = "ui-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        app->record.General_Email = tag + "@known.test";
        app->record.Support_Email = "UI-" + tag.substr(3) + "@KNOWN.test";
        app->record.Sales_Email = "noat-" + tag;
    }
    QPushButton* Retrieve() const { return Tab()->RetrieveButton(); }
    QPushButton* Cancel() const { return Tab()->CancelButton(); }
    // Each result row is rendered as "column 0 - column 1", matching texts such as "GameDepot -
    // Done".
    QStringList Results() const {
        QStringList rows;
        for (int i = 0; i < Tab()->Results()->topLevelItemCount(); ++i) {
            const auto* item = Tab()->Results()->topLevelItem(i);
            rows << item->text(0) + " - " + item->text(1);
        }
        return rows;
    }
    int Row(const std::string& site) const { return app->accounts.RowIndex(site); }
    // The lost-password requests of this session that the simulator recorded.
    QStringList Recorded(const std::string& siteKey) const {
        // Runs simrecord.py with "lost", the simulator's record path, the site key and the tag
        // without its "ui-" prefix. It waits up to 30 seconds and returns the non-empty output
        // lines, which is an empty list if the script fails or prints nothing.
        QProcess reader;
        reader.start("python3", {QString(QUILLON_SOURCE_DIR) + "/tests/app/simrecord.py", "lost",
                                 QString::fromStdString(TestServer("SITESIM_RECORD")),
                                 QString::fromStdString(siteKey), QString::fromStdString(tag.substr(3))});
        reader.waitForFinished(30000);
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    std::string tag;
    static inline int counter = 0;
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the test of the same
// name.
class AccountsTabTest : public QObject {
    Q_OBJECT
private slots:
    void listShowsEveryRowWithPasswordsMasked();
    void panelFollowsTheSelection();
    void typingWritesTheRowAndApplySaves();
    void nextAndPreviousStopAtTheEnds();
    void accountDialogOkAndCancel_data();
    void accountDialogOkAndCancel();
    void clearAllAsksFirst();
    void defaultsAreMaskedAndSavedWithTheProduct();
    void defaultsAreCheckedWhenLeft_data();
    void defaultsAreCheckedWhenLeft();
    void retrievalModeShowsTicksAndHidesTheRest();
    void retrievalRunsAgainstTheSimulator();
    void stopEndsTheRequestUnderWay();
    void retrieveCommandNeedsDatabaseAndProduct();
};

void AccountsTabTest::listShowsEveryRowWithPasswordsMasked() {
    AccountsSession s;
    QVERIFY(s.Rows().size() >= 2);
    // E-mail addresses: the e-mail login rule of the save keeps them on rows
    // of either kind.
    s.app->accounts.Rows()[0].login = "pilot@example.org";
    s.app->accounts.Rows()[0].password = "s3cret-word";
    s.ShowTab(MainWindow::kCategoryTab);
    s.ShowTab(MainWindow::kAccountsTab);
    QCOMPARE(s.List()->topLevelItemCount(), int(s.Rows().size()));
    for (int i = 0; i < s.List()->topLevelItemCount(); ++i) {
        const auto* item = s.List()->topLevelItem(i);
        const AccountRow& row = s.Rows()[static_cast<size_t>(i)];
        QCOMPARE(item->text(kSite), FromCodePage(row.siteName));
        QCOMPARE(item->text(kLoginIs), FromCodePage(row.loginIs));
        QCOMPARE(item->text(kUnique), FromCodePage(row.unique));
    }
    const auto* first = s.List()->topLevelItem(0);
    QCOMPARE(first->text(kLogin), QString("pilot@example.org"));
    // The password never shows, nor does its length.
    QCOMPARE(first->text(kPassword), PasswordField::Masked("x"));
    QVERIFY(!first->text(kPassword).contains("s3cret"));
    QCOMPARE(PasswordField::Masked("a"), PasswordField::Masked("a much longer password"));
    // A row with an empty password shows an empty cell, not a mask.
    QCOMPARE(s.List()->topLevelItem(1)->text(kPassword), QString());
    // The panel's password field is masked until "Show" is pressed.
    QCOMPARE(s.Tab()->PasswordEdit()->Edit()->echoMode(), QLineEdit::Password);
    s.Tab()->PasswordEdit()->ShowButton()->click();
    QCOMPARE(s.Tab()->PasswordEdit()->Edit()->echoMode(), QLineEdit::Normal);
    s.Tab()->PasswordEdit()->ShowButton()->click();
    QCOMPARE(s.Tab()->PasswordEdit()->Edit()->echoMode(), QLineEdit::Password);
}

void AccountsTabTest::panelFollowsTheSelection() {
    AccountsSession s;
    // Showing the tab selects the first row and gives the list the focus.
    QCOMPARE(s.List()->currentItem(), s.List()->topLevelItem(0));
    QCOMPARE(s.Tab()->SitePanel()->title(), FromCodePage(s.Rows()[0].siteName));
    const int mail = s.RowOfKind(AccountRow::kLoginIsEMail);
    const int login = s.RowOfKind(AccountRow::kLoginIsLogin);
    QVERIFY(mail >= 0 && login >= 0);
    s.List()->setCurrentItem(s.List()->topLevelItem(mail));
    QCOMPARE(s.Tab()->SitePanel()->title(), FromCodePage(s.Rows()[size_t(mail)].siteName));
    QCOMPARE(s.Tab()->LoginLabel()->text(), QString("E-Mail:"));
    s.List()->setCurrentItem(s.List()->topLevelItem(login));
    QCOMPARE(s.Tab()->LoginLabel()->text(), QString("Login:"));
}

void AccountsTabTest::typingWritesTheRowAndApplySaves() {
    AccountsSession s;
    const int login = s.RowOfKind(AccountRow::kLoginIsLogin);
    s.List()->setCurrentItem(s.List()->topLevelItem(login));
    // dirty is cleared first so that the later QVERIFY proves the typing itself marked the
    // accounts changed.
    s.app->accounts.dirty = false;
    QTest::keyClicks(s.Tab()->LoginEdit(), "rocketman");
    QTest::keyClicks(s.Tab()->PasswordEdit()->Edit(), "liftoff99");
    // A character the code page lacks is refused with a message naming it
    // (never stored as "?"); a password's refusal does not show it.
    for (QLineEdit* edit : {s.Tab()->LoginEdit(), s.Tab()->PasswordEdit()->Edit()}) {
        const bool secret = edit != s.Tab()->LoginEdit();
        // A character outside the code page is sent to each field. The field's text staying
        // unchanged shows the validator refused it.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUtf8("\xD0\x96"),
                            Qt::NoModifier);
        QCOMPARE(edit->text(), secret ? QString("liftoff99") : QString("rocketman"));
        const auto* validator = qobject_cast<const CodePageValidator*>(edit->validator());
        QVERIFY(validator);
        QVERIFY2(validator->LastRefusal().contains("cannot be stored in the code page"),
                 qPrintable(validator->LastRefusal()));
        // For the password field, neither the character nor its code point may appear in the
        // refusal text.
        QCOMPARE(validator->LastRefusal().contains(QString::fromUtf8("\xD0\x96")), !secret);
        QCOMPARE(validator->LastRefusal().contains("U+0416"), !secret);
    }
    // At once in the row and in the list, before any Apply.
    QCOMPARE(s.Rows()[size_t(login)].login, std::string("rocketman"));
    QCOMPARE(s.Rows()[size_t(login)].password, std::string("liftoff99"));
    QVERIFY(s.app->accounts.dirty);
    QCOMPARE(s.List()->topLevelItem(login)->text(kLogin), QString("rocketman"));
    QCOMPARE(s.List()->topLevelItem(login)->text(kPassword), PasswordField::Masked("x"));

    // Apply writes password.dat, which must hold the row's site name, login and password as one
    // block.
    s.Button("applyAccount")->click();
    const std::string file = FileText(s.ProductFile("password.dat"));
    const std::string site = s.Rows()[size_t(login)].siteName;
    QVERIFY(file.find("<Site_Name>" + site +
                      "</Site_Name>\r\n<Site_Login>rocketman</Site_Login>\r\n"
                      "<Site_Password>liftoff99</Site_Password>") != std::string::npos);
}

void AccountsTabTest::nextAndPreviousStopAtTheEnds() {
    AccountsSession s;
    const int last = int(s.Rows().size()) - 1;
    s.Button("prevSite")->click();
    QCOMPARE(s.Tab()->Panel().Selected(), 0);
    for (int i = 1; i <= last; ++i) {
        s.Button("nextSite")->click();
        QCOMPARE(s.Tab()->Panel().Selected(), i);
        QCOMPARE(s.List()->currentItem(), s.List()->topLevelItem(i));
        QCOMPARE(s.Tab()->SitePanel()->title(), FromCodePage(s.Rows()[size_t(i)].siteName));
    }
    s.Button("nextSite")->click();
    QCOMPARE(s.Tab()->Panel().Selected(), last);
    s.Button("prevSite")->click();
    QCOMPARE(s.Tab()->Panel().Selected(), last - 1);
}

void AccountsTabTest::accountDialogOkAndCancel_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok writes and saves") << true;
    QTest::newRow("cancel changes nothing") << false;
}

void AccountsTabTest::accountDialogOkAndCancel() {
    QFETCH(bool, ok);
    AccountsSession s;
    const int mail = s.RowOfKind(AccountRow::kLoginIsEMail);
    s.List()->setCurrentItem(s.List()->topLevelItem(mail));
    const QString site = FromCodePage(s.Rows()[size_t(mail)].siteName);
    QString title;
    bool loginFocused = false;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // The handler records the title, focus and echo mode, then fills in the fields. The values it
    // records are checked after the click returns.
    WhenDialog([&](QDialog* d) {
        auto* dialog = qobject_cast<AccountDialog*>(d);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        loginFocused = dialog->focusWidget() == dialog->LoginEdit();
        echo = dialog->Password()->Edit()->echoMode();
        dialog->LoginEdit()->setText("pilot@example.org");
        dialog->Password()->setText("orbit-42");
        if (ok)
            QTest::keyClick(dialog, Qt::Key_Return); // OK is the default button
        else
            dialog->reject();
    });
    s.Button("editAccount")->click();
    QCOMPARE(title, site);
    QVERIFY(loginFocused);
    QCOMPARE(echo, QLineEdit::Password);
    const AccountRow& row = s.Rows()[size_t(mail)];
    if (ok) {
        QCOMPARE(row.login, std::string("pilot@example.org"));
        QCOMPARE(row.password, std::string("orbit-42"));
        QVERIFY(FileText(s.ProductFile("password.dat")).find("pilot@example.org") != std::string::npos);
        QCOMPARE(s.Tab()->LoginEdit()->text(), QString("pilot@example.org"));
    } else {
        // Cancel leaves the e-mail row as it started, which in a fresh session means an empty
        // login and password.
        QVERIFY(row.login.empty());
        QVERIFY(row.password.empty());
    }
}

void AccountsTabTest::clearAllAsksFirst() {
    AccountsSession s;
    for (auto& row : s.app->accounts.Rows()) {
        row.login = "user@example.org";
        row.password = "secret1";
    }
    s.ShowTab(MainWindow::kCategoryTab);
    s.ShowTab(MainWindow::kAccountsTab);
    MessageRecorder recorder;
    // Answers are used in order: the first click is declined and the logins stay, the second is
    // confirmed. The question is recorded once, after the first click.
    recorder.answers = {false, true};
    s.Button("clearAccounts")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Are you sure you want to clear all passwords?"});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Question);
    QCOMPARE(s.Rows()[0].login, std::string("user@example.org"));
    s.Button("clearAccounts")->click();
    for (const auto& row : s.Rows()) {
        QVERIFY(row.login.empty());
        QVERIFY(row.password.empty());
    }
    QCOMPARE(s.List()->topLevelItem(0)->text(kLogin), QString());
    QCOMPARE(s.Tab()->LoginEdit()->text(), QString());
}

void AccountsTabTest::defaultsAreMaskedAndSavedWithTheProduct() {
    AccountsSession s;
    QCOMPARE(s.Tab()->DefaultPassword()->Edit()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(s.Tab()->DefaultLogin(), "rocketeer");
    QTest::keyClicks(s.Tab()->DefaultEMailLogin(), "rocket@example.org");
    QTest::keyClicks(s.Tab()->DefaultPassword()->Edit(), "countdown");
    // Typing marks the product changed, and leaving the tab saves password.dat. rfind(..., 0) == 0
    // checks that the file begins with the three defaults.
    QVERIFY(s.app->record.changed);
    s.ShowTab(MainWindow::kCategoryTab);
    const std::string file = FileText(s.ProductFile("password.dat"));
    QVERIFY(file.rfind("<Common_Login>rocketeer</Common_Login>\r\n"
                       "<Common_EMail_Login>rocket@example.org</Common_EMail_Login>\r\n"
                       "<Common_Password>countdown</Common_Password>",
                       0) == 0);
    // Opening the product again shows them.
    s.ShowTab(MainWindow::kProductTab);
    s.ShowTab(MainWindow::kAccountsTab);
    QCOMPARE(s.Tab()->DefaultLogin()->text(), QString("rocketeer"));
    QCOMPARE(s.Tab()->DefaultPassword()->text(), QString("countdown"));
}

void AccountsTabTest::defaultsAreCheckedWhenLeft_data() {
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // The login rule needs more than 4 characters, so "abcd" is refused and "abcde" is accepted. A
    // dot breaks the letters-and-digits rule, and 5 characters break the password's length rule.
    QTest::newRow("login of 4") << false << "abcd"
                                << "A Default login must have more than 4 characters.";
    QTest::newRow("login of 5") << false << "abcde"
                                << "";
    QTest::newRow("login with a dot")
        << false << "ab.cde"
        << "A Default login must contain only alphabetic characters and numerals.";
    QTest::newRow("password of 5") << true << "12345"
                                   << "A Default password must have from 6 to 10 characters.";
    QTest::newRow("password of 12") << true << "123456789012"
                                    << "";
}

void AccountsTabTest::defaultsAreCheckedWhenLeft() {
    QFETCH(bool, password);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    AccountsSession s;
    QLineEdit* field = password ? s.Tab()->DefaultPassword()->Edit() : s.Tab()->DefaultLogin();
    QTest::keyClicks(field, typed);
    // Checking happens only when the field is left, which emitting editingFinished simulates.
    QVERIFY(!HasErrorHint(field)); // not examined while typing
    emit field->editingFinished(); // left
    QCOMPARE(ErrorHintText(field), error);
    QCOMPARE(field->toolTip(), error);
    if (error.isEmpty()) return;
    // A flagged field follows the typing: emptied, it shows the empty rule.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(ErrorHintText(field),
             password ? QString("Default password must be set.") : QString("A Default login must be set."));
    QTest::keyClicks(field, password ? "abcdefgh" : "pilot_1");
    QVERIFY(!HasErrorHint(field));
}

void AccountsTabTest::retrievalModeShowsTicksAndHidesTheRest() {
    // The proxy port is the simulator's, so the session's requests go to it.
    RetrievalSession s(QString::fromStdString(TestServer("SITESIM_PORT")));
    QVERIFY(s.Row("ShareSpot") >= 0 && s.Row("GameDepot") >= 0);
    // ShareSpot has its whole account; GameDepot offers no lost-password form here.
    s.app->accounts.Rows()[size_t(s.Row("ShareSpot"))].login = "spot@known.test";
    s.app->accounts.Rows()[size_t(s.Row("ShareSpot"))].password = "spot-pass";
    s.app->accounts.Rows()[size_t(s.Row("GameDepot"))].canRequest = false;
    s.ShowTab(MainWindow::kCategoryTab);
    s.ShowTab(MainWindow::kAccountsTab);
    AccountsTab* tab = s.Tab();
    auto* forgotten = s.Button("retrieveForgotten");
    QVERIFY(forgotten->isVisible());
    QVERIFY(!tab->RetrievalPanel()->isVisible());
    // Outside retrieval mode the rows carry no tick boxes.
    QVERIFY(!(s.List()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable));

    QTest::mouseClick(forgotten, Qt::LeftButton);
    QVERIFY(tab->InRetrievalMode());
    // The submit wizard counts as busy for as long as retrieval mode lasts.
    QVERIFY(s.window->Submit()->Wizard().busy);
    QVERIFY(tab->RetrievalPanel()->isVisible());
    QVERIFY(!forgotten->isVisible());
    QVERIFY(!tab->SitePanel()->isVisible());
    QVERIFY(!tab->DefaultLogin()->isVisible());
    QVERIFY(!s.Button("editAccount")->isVisible());
    QVERIFY(!s.Button("clearAccounts")->isVisible());
    QVERIFY(!s.Button("applyAccount")->isEnabled());
    QVERIFY(!s.Button("nextSite")->isEnabled());
    QVERIFY(s.Retrieve()->isEnabled());
    QCOMPARE(s.Cancel()->text(), QString("&Cancel"));
    QCOMPARE(tab->Progress()->value(), 0);
    for (const char* name : {"selectAllAccounts", "deselectAllAccounts", "selectUndefinedAccounts"})
        QVERIFY(s.Button(name)->isVisible());
    const QColor grey = tab->palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < s.List()->topLevelItemCount(); ++i) {
        const auto* item = s.List()->topLevelItem(i);
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        // Only GameDepot's site cell uses the palette's disabled text colour.
        QCOMPARE(item->foreground(kSite).color() == grey, i == s.Row("GameDepot"));
    }

    auto ticked = [&] {
        QStringList names;
        for (int i = 0; i < s.List()->topLevelItemCount(); ++i)
            if (s.List()->topLevelItem(i)->checkState(kSite) == Qt::Checked)
                names << s.List()->topLevelItem(i)->text(kSite);
        return names;
    };
    QTest::mouseClick(s.Button("selectAllAccounts"), Qt::LeftButton);
    QCOMPARE(ticked().size(), s.List()->topLevelItemCount());
    QTest::mouseClick(s.Button("deselectAllAccounts"), Qt::LeftButton);
    QVERIFY(ticked().isEmpty());
    // "Select undefined" ticks rows without a complete account: ShareSpot is left out and
    // GameDepot is ticked even though it cannot request.
    QTest::mouseClick(s.Button("selectUndefinedAccounts"), Qt::LeftButton);
    QVERIFY(!ticked().contains("ShareSpot"));
    QVERIFY(ticked().contains("GameDepot"));
    // A tick box clicked by hand reaches the row.
    s.List()->topLevelItem(s.Row("ShareSpot"))->setCheckState(kSite, Qt::Checked);
    QVERIFY(s.Rows()[size_t(s.Row("ShareSpot"))].ticked);

    // "&Cancel" before starting: everything as before.
    QTest::mouseClick(s.Cancel(), Qt::LeftButton);
    QVERIFY(!tab->InRetrievalMode());
    QVERIFY(!s.window->Submit()->Wizard().busy);
    QVERIFY(!tab->RetrievalPanel()->isVisible());
    QVERIFY(forgotten->isVisible());
    QVERIFY(tab->SitePanel()->isVisible());
    QVERIFY(s.Button("applyAccount")->isEnabled());
    QVERIFY(!s.Button("selectAllAccounts")->isVisible());
    QVERIFY(!(s.List()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable));

    // Leaving the tab in retrieval mode leaves retrieval mode.
    QTest::mouseClick(forgotten, Qt::LeftButton);
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kCategoryTab));
    QVERIFY(!tab->InRetrievalMode());
    QVERIFY(!s.window->Submit()->Wizard().busy);
    s.ShowTab(MainWindow::kAccountsTab);
    QVERIFY(!tab->RetrievalPanel()->isVisible());
}

void AccountsTabTest::retrievalRunsAgainstTheSimulator() {
    const QString port = QString::fromStdString(TestServer("SITESIM_PORT"));
    QVERIFY2(!port.isEmpty(), "the download-site simulator is not running");
    RetrievalSession s(port);
    MessageRecorder messages;
    AccountsTab* tab = s.Tab();
    QTest::mouseClick(s.Button("retrieveForgotten"), Qt::LeftButton);
    // Only GameDepot and UtilityVault are ticked; in this fresh session GameDepot's canRequest is
    // not cleared.
    s.List()->topLevelItem(s.Row("GameDepot"))->setCheckState(kSite, Qt::Checked);
    s.List()->topLevelItem(s.Row("UtilityVault"))->setCheckState(kSite, Qt::Checked);
    QTest::mouseClick(s.Retrieve(), Qt::LeftButton);
    QVERIFY(tab->Retrieving());
    QCOMPARE(s.Cancel()->text(), QString("Stop"));
    QVERIFY(!s.Retrieve()->isEnabled());
    QVERIFY(!s.List()->isEnabled());
    // The tabs stay while it runs.
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kAccountsTab));

    // Polls for up to 60 seconds until the run ends.
    QTRY_VERIFY_WITH_TIMEOUT(!tab->Retrieving(), 60000);
    QCOMPARE(messages.Texts(), QStringList{FromCodePage(PasswordRequester::kFinishedMessage)});
    QCOMPARE(messages.messages.front().kind, MessageBoxes::Kind::Information);
    // Newest first.
    QCOMPARE(s.Results(), (QStringList{"UtilityVault - Not Found", "GameDepot - Done"}));
    QCOMPARE(tab->Progress()->value(), 100);
    QVERIFY(!tab->InRetrievalMode());
    QVERIFY(!tab->RetrievalPanel()->isVisible());
    QVERIFY(s.List()->isEnabled());
    // The address given twice went once, the one without an at sign never.
    QCOMPARE(s.Recorded("gamedepot"),
             QStringList{"email=UI-" + QString::fromStdString(s.tag.substr(3)) + "@KNOWN.test&send=Send"});
    // The Requested column shows today's date in PasswordRequester's format.
    const std::string today = PasswordRequester::FormatRequested(RunRecords::Today());
    const AccountRow& game = s.Rows()[size_t(s.Row("GameDepot"))];
    QCOMPARE(QString::fromStdString(game.requested), QString::fromStdString(today));
    // A site that was done loses its tick.
    QVERIFY(!game.ticked);
    QCOMPARE(s.List()->topLevelItem(s.Row("GameDepot"))->text(kRequested), QString::fromStdString(today));
    // The account shown by UtilityVault's answer.
    QCOMPARE(QString::fromStdString(s.Rows()[size_t(s.Row("UtilityVault"))].password),
             QString("known-secret"));
    const std::string saved = FileText(s.ProductFile("password.dat"));
    QVERIFY2(saved.find("<Requested>" + today + "</Requested>") != std::string::npos, saved.c_str());
    // No row has a login, so the product file keeps its site entries; the
    // company file, saved with the product, holds the account.
    const std::string company = FileText(s.app->accounts.companyFile());
    QVERIFY2(company.find(
                 "<Site_Name>UtilityVault</Site_Name>\r\n<Site_Login></Site_Login>\r\n<Site_Password>known-"
                 "secret</Site_Password>") != std::string::npos,
             company.c_str());
    // After the run, tab switches are allowed again.
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kCategoryTab));
}

void AccountsTabTest::stopEndsTheRequestUnderWay() {
    // A proxy that takes every connection and never answers.
    SilentServer silent;
    QVERIFY(silent.Port() > 0);
    // With the silent server as proxy, every site request hangs until it is stopped.
    RetrievalSession s(QString::number(silent.Port()));
    MessageRecorder messages;
    AccountsTab* tab = s.Tab();
    QTest::mouseClick(s.Button("retrieveForgotten"), Qt::LeftButton);
    QTest::mouseClick(s.Button("selectAllAccounts"), Qt::LeftButton);
    QTest::mouseClick(s.Retrieve(), Qt::LeftButton);
    // The test waits until the first request reaches the proxy and a first result row appears,
    // then presses the button, which reads "Stop" while retrieving.
    QTRY_VERIFY_WITH_TIMEOUT(silent.accepted > 0, 30000);
    QTRY_COMPARE(s.Results().size(), 1);
    QTest::mouseClick(s.Cancel(), Qt::LeftButton);
    // Stop: the button reads "&Cancel" again and retrieval mode is left.
    QVERIFY(!tab->InRetrievalMode());
    QCOMPARE(s.Cancel()->text(), QString("&Cancel"));
    // Leaving retrieval mode is immediate, but the retrieval itself ends later, so the test polls
    // for it.
    QTRY_VERIFY_WITH_TIMEOUT(!tab->Retrieving(), 30000);
    QCOMPARE(messages.Texts(), QStringList{FromCodePage(PasswordRequester::kAbortedMessage)});
    QCOMPARE(messages.messages.front().kind, MessageBoxes::Kind::Error);
    // No further site was asked.
    QCOMPARE(s.Results().size(), 1);
    QVERIFY(s.Results().front().endsWith(" - Not Found"));
    // No row gets a Requested date after a stop.
    for (const auto& row : s.Rows()) QVERIFY(row.requested.empty());
}

void AccountsTabTest::retrieveCommandNeedsDatabaseAndProduct() {
    AccountsSession s;
    MessageRecorder messages;
    auto* action = s.window->findChild<QAction*>("retrieveAction");
    QVERIFY(action);
    // No product selected in the product list.
    s.app->catalogue.ShowProductTab();
    while (s.app->catalogue.SelectedProduct() >= 0) s.app->catalogue.SelectProduct(-1);
    action->trigger();
    QCOMPARE(messages.Texts(), QStringList{FromCodePage(AccountsTab::kSelectProductFirst)});
    QVERIFY(!s.Tab()->InRetrievalMode());

    // A selected product is opened on this tab in retrieval mode.
    messages.messages.clear();
    s.app->catalogue.SelectProduct(0);
    s.ShowTab(MainWindow::kProductTab);
    action->trigger();
    QCOMPARE(s.CurrentTab(), int(MainWindow::kAccountsTab));
    QVERIFY(s.Tab()->InRetrievalMode());
    QVERIFY(s.Tab()->RetrievalPanel()->isVisible());
    QTest::mouseClick(s.Tab()->CancelButton(), Qt::LeftButton);
    QVERIFY(!s.Tab()->InRetrievalMode());

    // "Retrieve" beside the product list is the same command.
    s.ShowTab(MainWindow::kProductTab);
    auto* button = s.window->findChild<QPushButton*>("retrieve");
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kAccountsTab));
    QVERIFY(s.Tab()->InRetrievalMode());
    QTest::mouseClick(s.Tab()->CancelButton(), Qt::LeftButton);
    QVERIFY(messages.Texts().isEmpty());

    // Without a site database the update is offered; only Yes starts it.
    int updates = 0;
    // The download hook is replaced by a counter and the site list is emptied. The first trigger
    // has no queued answer and the second gets Yes. Both show kNeedDatabase, and updates ends at
    // 1, so only the Yes started the update.
    s.Tab()->downloadSiteDatabase = [&] { ++updates; };
    s.app->sites.Sites().clear();
    action->trigger();
    messages.answers = {true};
    action->trigger();
    QCOMPARE(messages.Texts(), (QStringList{FromCodePage(AccountsTab::kNeedDatabase),
                                            FromCodePage(AccountsTab::kNeedDatabase)}));
    QCOMPARE(updates, 1);
    QVERIFY(!s.Tab()->InRetrievalMode());
}

QTEST_MAIN(AccountsTabTest)
#include "AccountsTabTest.moc"
