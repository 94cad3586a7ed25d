// Whole submissions of the demo product through the Submit tab's wizard,
// against the download-site simulator: the main submit, the CAPTCHA stage,
// new passwords, the final submit, the report with its export, and an
// interrupted submission taken up again after the program was restarted.
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "DemoSession.h"
#include "UiTestSupport.h"
#include "engine/ResumeFiles.h"
#include "ui/CaptchaPage.h"
#include "ui/ErrorReportPage.h"
#include "ui/NewPasswordsPage.h"
#include "ui/PasswordField.h"
#include "ui/RunPage.h"
#include "ui/SubmissionReportPage.h"

using namespace quillon;
using namespace quillon::test;
using Page = SubmissionWizard::Page;

namespace {

QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The product names a site of the simulator has taken.
QStringList Submitted(const Simulator& sim, const char* site) {
    QStringList names;
    const QJsonArray list =
        Json(sim.Get(std::string("/_sim/submissions?site=") + site))["submissions"].toArray();
    for (const auto& entry : list) {
        const QJsonObject fields = entry.toObject()["fields"].toObject();
        names << (fields.contains("name") ? fields["name"].toString() : entry.toObject()["name"].toString());
    }
    return names;
}

template <class T>
T* Child(QWidget* parent, const QString& name) {
    T* child = parent->findChild<T*>(name);
    if (!child) qWarning("no widget %s", qPrintable(name));
    return child;
}

QStringList Sites(QTreeWidget* list) { return Column(list, 0); }

// A picture of the main window for the test output folder (or the folder
// QUILLON_SHOTS_DIR names), to be looked at.
void Shot(DemoSession& d, const char* name) {
    const QString folder =
        qEnvironmentVariable("QUILLON_SHOTS_DIR", QString(QUILLON_BIN_DIR) + "/../test-output");
    QDir().mkpath(folder);
    d.s.window->resize(1200, 800);
    QCoreApplication::processEvents();
    d.s.window->grab().save(folder + "/wizard-" + name + ".png");
}

} // namespace

class WholeSubmissionTest : public QObject {
    Q_OBJECT
private slots:
    void captchaStageThenReportAndComplete();
    void newPasswordsThenFinalSubmit();
    void interruptedSubmissionResumesAfterRestart();
    void everyDemoSiteReachesEveryStageAndIsReportedOnce();
};

void WholeSubmissionTest::captchaStageThenReportAndComplete() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"FreewareHarbor", "Utilities"}, {"PixelSoft", ""}}));
    MessageRecorder recorder;
    QVERIFY(d.RunMainPass(recorder));

    // PixelSoft waits for its code: the CAPTCHA page, with one slot in use.
    QCOMPARE(d.tab->Wizard().page, Page::Captcha);
    QCOMPARE(d.tab->StepCaption(), QString("Step 2 (CAPTCHA)"));
    CaptchaPage* page = d.tab->Captcha();
    QCOMPARE(Child<QLabel>(page, "captchaTitle1")->text(), QString("PixelSoft"));
    QVERIFY(Child<QWidget>(page, "captchaTitle2")->isHidden() ||
            Child<QLabel>(page, "captchaTitle2")->text().isEmpty());
    QCOMPARE(Child<QPushButton>(page, "captchaProceed")->text(), QString("Proceed"));
    QVERIFY(Child<QWidget>(page, "captchaSkip")->isHidden());
    // The tab holds while the stage runs.
    d.s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));

    // The picture is fetched at once.
    QLabel* status = Child<QLabel>(page, "captchaStatus1");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ready"), 30000);
    QLabel* image = Child<QLabel>(page, "captchaImage1");
    QVERIFY(!image->pixmap().isNull());
    Shot(d, "captcha");

    // A wrong code fails; the slot can be refreshed and tried again.
    auto* code = Child<QLineEdit>(page, "captchaCode1");
    code->setText("WRONG");
    Child<QPushButton>(page, "captchaSubmit1")->click();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Failed"), 30000);
    QVERIFY(code->isEnabled());
    Child<QPushButton>(page, "captchaRefresh1")->click();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ready"), 30000);
    const QString right = Json(sim.Get("/_sim/captcha?site=pixelsoft"))["last"].toString();
    QVERIFY(!right.isEmpty());
    code->setText(right);
    Child<QPushButton>(page, "captchaSubmit1")->click();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Complete"), 30000);
    QVERIFY(Submitted(sim, "pixelsoft").contains("Quillon Demo"));

    Shot(d, "captcha-complete");
    // Proceed: no site ended in error, so the submission report follows.
    Child<QPushButton>(page, "captchaProceed")->click();
    QTRY_COMPARE(d.tab->Wizard().page, Page::SubmissionReport);
    QCOMPARE(d.tab->StepCaption(), QString("Submission Report)"));
    QCOMPARE(d.s.window->StatusText(), QString("Congratulations! Submission is completed succesfully."));
    SubmissionReportPage* report = d.tab->Report();
    QCOMPARE(Sites(report->SuccessfulList()), (QStringList{"FreewareHarbor", "PixelSoft"}));
    QVERIFY(Sites(report->FailedList()).isEmpty());
    QVERIFY(!std::filesystem::exists(d.ResumeFolder()));
    d.s.ShowTab(MainWindow::kProductTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    Shot(d, "report");

    // The report exported as a page.
    QTemporaryDir out;
    const QString file = out.filePath("report.html");
    report->chooseSaveFile = [&](const QString&, const QString&, const QString&) { return file; };
    QVERIFY(report->Export());
    const std::string html = FileText(file.toStdString());
    QVERIFY(html.find("PixelSoft") != std::string::npos);
    QVERIFY(html.find("Quillon Demo") != std::string::npos);

    // Complete: back on the Product tab with the version submitted.
    d.s.app->record.Version_Submitted.clear();
    report->CompleteButton()->click();
    QTRY_COMPARE(d.s.CurrentTab(), int(MainWindow::kProductTab));
    QCOMPARE(d.s.app->record.Version_Submitted, d.s.app->record.Program_Version);
    QVERIFY(!d.tab->Wizard().busy);
    QCOMPARE(d.tab->LogList()->topLevelItemCount(), 0);
}

void WholeSubmissionTest::newPasswordsThenFinalSubmit() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"GameDepot", "Action"}, {"UtilityVault", ""}}));
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QCOMPARE(d.Ticked(), (QStringList{"GameDepot", "UtilityVault"}));
    QVERIFY(d.RunMainPass(recorder));

    // GameDepot made an account and mailed its password: the pages are open
    // and the user goes on to the new passwords by the step's tab.
    QCOMPARE(d.tab->Wizard().page, Page::MainSubmit);
    QCOMPARE(d.tab->Wizard().pending, Lines{"GameDepot"});
    Shot(d, "main-submit");
    QVERIFY(d.tab->Steps()->isTabEnabled(int(Page::NewPasswords)));
    QVERIFY(!d.tab->Steps()->isTabEnabled(int(Page::FinalSubmit)));
    d.tab->Steps()->setCurrentIndex(int(Page::NewPasswords));
    QCOMPARE(d.tab->Wizard().page, Page::NewPasswords);
    QCOMPARE(d.tab->StepCaption(), QString("Step 2 (New passwords)"));
    QCOMPARE(d.s.window->StatusText(),
             QString("Enter account logins and passwords for sites listed above(they "
                     "were sent to you via e-mail)."));
    QCOMPARE(d.Ticked(), QStringList{"GameDepot"});
    NewPasswordsPage* passwords = d.tab->NewPasswords();
    QCOMPARE(Sites(passwords->List()), QStringList{"GameDepot"});
    // The records say where the submission stands.
    ResumeData saved;
    QVERIFY(ResumeFiles::OpenResumeInfo(d.ResumeFolder(), saved).ok);
    QCOMPARE(saved.stage, 2);
    QCOMPARE(saved.pending, Lines{"GameDepot"});

    // The program is closed on this page and started again: the submission
    // is taken up at the new passwords.
    d.Restart();
    recorder.messages.clear();
    recorder.answers = {true};
    QVERIFY(!d.OpenProduct());
    QTRY_COMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QCOMPARE(recorder.messages.size(), size_t(1));
    d.tab = d.s.window->Submit();
    QCOMPARE(d.tab->Wizard().page, Page::NewPasswords);
    QVERIFY(d.tab->Wizard().resuming);
    QCOMPARE(d.Ticked(), QStringList{"GameDepot"});
    passwords = d.tab->NewPasswords();
    QCOMPARE(Sites(passwords->List()), QStringList{"GameDepot"});
    d.s.ShowTab(MainWindow::kSitesTab); // the tab holds on this page
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));

    // The mail came: the account is active, and the user types its password.
    QVERIFY(!sim.Post("/_sim/site?site=gamedepot", R"({"account_state": "active"})").empty());
    passwords->LoginEdit()->clear();
    QTest::keyClicks(passwords->LoginEdit(), "author@quillon.test");
    QTest::keyClicks(passwords->PasswordEdit()->Edit(), "mailed-123");
    QVERIFY(passwords->List()->topLevelItem(0)->text(2) != "mailed-123"); // shown masked
    Shot(d, "new-passwords");
    passwords->ProceedButton()->click();
    QCOMPARE(d.tab->Wizard().page, Page::FinalSubmit);
    QCOMPARE(d.tab->StepCaption(), QString("Step 3 (Final submit)"));
    QCOMPARE(d.Label("finalLeftToSubmit"), QString("1"));
    const AccountRow* account = d.s.app->accounts.FindRowNoCase("GameDepot");
    QVERIFY(account);
    QCOMPARE(account->password, std::string("mailed-123"));
    // The password file holds it too.
    QVERIFY(FileText(d.s.app->files.ProductFile("password.dat")).find("mailed-123") != std::string::npos);

    RunPage* final = d.tab->FinalPage();
    QVERIFY(final->StartButton()->isEnabled());
    QSignalSpy finalEnded(d.tab, &SubmitTab::passEnded);
    final->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finalEnded.count(), 1, 60000);
    QCOMPARE(Column(final->LogList(), 1), QStringList{"GameDepot"});
    QCOMPARE(Column(final->LogList(), 2), QStringList{"Done"});
    QVERIFY(Submitted(sim, "gamedepot").contains("Quillon Demo"));
    Shot(d, "final-submit");

    // The count of sites ended in error is not kept in the records, so the
    // resumed submission goes straight to its report.
    QCOMPARE(d.tab->Wizard().page, Page::SubmissionReport);
    SubmissionReportPage* report = d.tab->Report();
    QVERIFY(Sites(report->SuccessfulList()).contains("GameDepot"));
    QCOMPARE(Sites(report->SkippedList()), QStringList{"UtilityVault"});
    // The history names the account, never its password.
    for (int i = 0; i < report->SuccessfulList()->topLevelItemCount(); ++i)
        QVERIFY(!report->SuccessfulList()->topLevelItem(i)->text(1).contains("mailed-123"));
    report->CompleteButton()->click();
    QTRY_COMPARE(d.s.CurrentTab(), int(MainWindow::kProductTab));
    QVERIFY(!std::filesystem::exists(d.ResumeFolder()));
}

void WholeSubmissionTest::interruptedSubmissionResumesAfterRestart() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    // SnailSoft answers its form after 90 s and the time-out is longer: the
    // pass is stopped while it waits.
    DemoSession d(sim.Port(), 120);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"SnailSoft", ""}, {"UtilityVault", ""}}));
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QSignalSpy ended(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(d.Label("currentSite"), QString("SnailSoft"), 30000);
    recorder.answers = {true};
    d.tab->StopButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(d.tab->Wizard().page == Page::SubmissionReport || d.tab->Wizard().page == Page::ErrorReport);
    // Stopped: the records stay for a resumed submission.
    QVERIFY(SubmissionWizard::HasInterrupted(d.ResumeFolder()));
    const QString processedBefore = d.Label("totalProcessed");

    // The site is fast again; the program is closed and started again.
    QVERIFY(!sim.Post("/_sim/site?site=snailsoft", R"({"faults": []})").empty());
    d.Restart();
    recorder.messages.clear();
    recorder.answers = {true}; // resume the last submission
    QVERIFY(!d.OpenProduct()); // the tab change is cancelled...
    QCOMPARE(recorder.Texts().size(), 1);
    QVERIFY(recorder.Texts().first().startsWith("The last submission was not finished."));
    // ...and the Submit tab opens on the restored submission.
    QTRY_COMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    d.tab = d.s.window->Submit();
    QVERIFY(d.tab->Wizard().resuming);
    QCOMPARE(d.tab->Wizard().page, Page::MainSubmit);
    QCOMPARE(d.Ticked(), (QStringList{"SnailSoft", "UtilityVault"}));
    QCOMPARE(d.Label("totalProcessed"), processedBefore);
    QVERIFY(d.tab->StartButton()->isEnabled());

    QSignalSpy resumedEnd(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(resumedEnd.count(), 1, 60000);
    // UtilityVault has the version already, which the error report lists.
    QCOMPARE(d.tab->Wizard().page, Page::ErrorReport);
    d.tab->ErrorReport()->ProceedButton()->click();
    QCOMPARE(d.tab->Wizard().page, Page::SubmissionReport);
    const QStringList successful =
        Sites(d.tab->Report()->SuccessfulList()) + Sites(d.tab->Report()->SkippedList());
    QVERIFY2(successful.contains("SnailSoft"), qPrintable(successful.join(",")));
    QVERIFY(Submitted(sim, "snailsoft").contains("Quillon Demo"));
    QVERIFY(!SubmissionWizard::HasInterrupted(d.ResumeFolder()));
}

void WholeSubmissionTest::everyDemoSiteReachesEveryStageAndIsReportedOnce() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    DemoSession d(sim.Port(), 2);
    QVERIFY(d.ok);
    const std::vector<std::pair<std::string, std::string>> all{{"FreewareHarbor", "Utilities"},
                                                               {"UtilityVault", ""},
                                                               {"GameDepot", "Action"},
                                                               {"ProgrammiItalia", "Utilit\xE0"},
                                                               {"DownloadPlanet", ""},
                                                               {"SnailSoft", ""},
                                                               {"PixelSoft", ""},
                                                               {"NullDownloads", ""},
                                                               {"LostPacket", ""}};
    QVERIFY(d.Tick(all));
    MessageRecorder recorder;
    QVERIFY(d.RunMainPass(recorder));

    // The CAPTCHA stage first; its site is left unfinished.
    QCOMPARE(d.tab->Wizard().page, Page::Captcha);
    const auto requestsBefore = d.tab->Wizard().statistics[RunStatistics::HttpRequests];
    CaptchaPage* page = d.tab->Captcha();
    QTRY_COMPARE_WITH_TIMEOUT(Child<QLabel>(page, "captchaStatus1")->text(), QString("Ready"), 30000);
    Child<QPushButton>(page, "captchaProceed")->click();
    // Then the new passwords are still reachable.
    QTRY_COMPARE(d.tab->Wizard().page, Page::MainSubmit);
    // The CAPTCHA run's requests count in the totals.
    QVERIFY(d.tab->Wizard().statistics[RunStatistics::HttpRequests] > requestsBefore);
    QVERIFY(d.tab->Steps()->isTabEnabled(int(Page::NewPasswords)));
    d.tab->Steps()->setCurrentIndex(int(Page::NewPasswords));
    QCOMPARE(d.tab->Wizard().page, Page::NewPasswords);
    QCOMPARE(Sites(d.tab->NewPasswords()->List()), QStringList{"GameDepot"});
    d.tab->NewPasswords()->ProceedButton()->click();
    QCOMPARE(d.tab->Wizard().page, Page::FinalSubmit);
    QSignalSpy finalEnded(d.tab, &SubmitTab::passEnded);
    d.tab->FinalPage()->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finalEnded.count(), 1, 60000);
    // GameDepot was final-submitted (its account still awaits activation).
    QCOMPARE(Column(d.tab->FinalPage()->LogList(), 1), QStringList{"GameDepot"});
    QCOMPARE(Column(d.tab->FinalPage()->LogList(), 2), QStringList{"Pending"});

    // The error report: each site that did not succeed, once.
    QCOMPARE(d.tab->Wizard().page, Page::ErrorReport);
    QStringList errors = Sites(d.tab->ErrorReport()->ErrorList());
    errors.sort();
    QCOMPARE(errors, (QStringList{"DownloadPlanet", "LostPacket", "NullDownloads", "PixelSoft",
                                  "ProgrammiItalia", "SnailSoft"}));
    d.tab->ErrorReport()->ProceedButton()->click();
    QCOMPARE(d.tab->Wizard().page, Page::SubmissionReport);

    // The report: every site in one list, once; the figures are the lists'.
    SubmissionReportPage* report = d.tab->Report();
    const QStringList successful = Sites(report->SuccessfulList());
    const QStringList failed = Sites(report->FailedList());
    const QStringList skipped = Sites(report->SkippedList());
    // (The lists show their sites sorted by name.)
    QCOMPARE(successful, (QStringList{"FreewareHarbor"}));
    QCOMPARE(failed,
             (QStringList{"DownloadPlanet", "LostPacket", "NullDownloads", "ProgrammiItalia", "SnailSoft"}));
    QCOMPARE(skipped, (QStringList{"GameDepot", "PixelSoft", "UtilityVault"}));
    QCOMPARE(report->SkippedList()->topLevelItem(0)->text(1),
             QString::fromUtf8(SubmissionReport::kAwaitingAccount.data()));
    QCOMPARE(report->SkippedList()->topLevelItem(1)->text(1), QString("Site was skipped on user request."));
    auto* form = static_cast<QFormLayout*>(report->SummaryBox()->layout());
    const auto value = [form](int row) {
        return qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget())->text();
    };
    QCOMPARE(value(0), QString("9"));
    QCOMPARE(value(1), QString("1"));
    QCOMPARE(value(2), QString("5"));
    QCOMPARE(d.s.window->StatusText(), QString("Submission is completed: 5 of 9 sites failed."));
    Shot(d, "report-all-sites");
}

QTEST_MAIN(WholeSubmissionTest)
#include "WholeSubmissionTest.moc"
