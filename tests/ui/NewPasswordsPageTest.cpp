// The new-passwords page on its own: rows, the "Site" panel, moving between
// sites, typing and the edit dialog.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "ui/NewPasswordsPage.h"
#include "ui/PasswordField.h"

using namespace quillon;

class NewPasswordsPageTest : public QObject {
    Q_OBJECT
private slots:
    void panelFollowsTheSelectionAndWritesItsRow();
};

void NewPasswordsPageTest::panelFollowsTheSelectionAndWritesItsRow() {
    NewPasswordsPage page;
    page.Show(
        {{"Alpha", "a-login", "a-pass", "LOGIN", ""}, {"Beta", "b@example.com", "", "E-MAIL", "VALIDATE"}},
        {"me", "me@example.com", "pw"});
    QTreeWidget* list = page.List();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(4), QString("VALIDATE"));
    QVERIFY(list->topLevelItem(0)->text(2) != "a-pass"); // masked
    auto* box = page.findChild<QGroupBox*>("newPasswordsSite");
    QCOMPARE(page.Selected(), 0);
    QCOMPARE(box->title(), QString("Alpha"));
    QCOMPARE(page.LoginEdit()->text(), QString("a-login"));
    QCOMPARE(page.Defaults().emailLogin, std::string("me@example.com"));

    // "Next Site": the panel shows Beta with its e-mail label.
    page.findChild<QPushButton*>("newNextSite")->click();
    QCOMPARE(box->title(), QString("Beta"));
    QVERIFY(page.findChildren<QLabel*>().size() > 0);
    bool emailLabel = false;
    for (auto* label : page.findChildren<QLabel*>()) emailLabel = emailLabel || label->text() == "E-Mail:";
    QVERIFY(emailLabel);
    page.findChild<QPushButton*>("newNextSite")->click(); // stays on the last row
    QCOMPARE(page.Selected(), 1);

    // Typing writes into the row the panel shows.
    QTest::keyClicks(page.PasswordEdit()->Edit(), "typed");
    QCOMPARE(page.Rows()[1].password, std::string("typed"));
    QVERIFY(page.dirty);

    // "Edit": the dialog's answer goes into the selected row and the product
    // is saved; a cancelled dialog changes nothing.
    QSignalSpy saved(&page, &NewPasswordsPage::saveRequested);
    page.findChild<QPushButton*>("newPrevSite")->click();
    page.editRow = [](NewPasswordRow& row) {
        row.login = "edited";
        row.password = "secret";
        return true;
    };
    QVERIFY(page.EditSelected());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(page.Rows()[0].login, std::string("edited"));
    QCOMPARE(page.LoginEdit()->text(), QString("edited"));
    page.editRow = [](NewPasswordRow& row) {
        row.login = "ignored";
        return false;
    };
    QVERIFY(!page.EditSelected());
    QCOMPARE(page.Rows()[0].login, std::string("edited"));
    QCOMPARE(saved.count(), 1);

    QSignalSpy proceed(&page, &NewPasswordsPage::proceedRequested);
    page.ProceedButton()->click();
    QCOMPARE(proceed.count(), 1);
}

QTEST_MAIN(NewPasswordsPageTest)
#include "NewPasswordsPageTest.moc"
