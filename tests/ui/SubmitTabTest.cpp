// The Submit tab driving real passes of the demo product to the download-
// site simulator, reached through the HTTP proxy setting.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "DemoSession.h"
#include "UiTestSupport.h"
#include "catalogue/PadImport.h"
#include "tests/support/TempTree.h"
#include "categories/CategoryChoice.h"
#include "core/archive/ZipArchive.h"
#include "core/text/FileIO.h"
#include "engine/ResumeData.h"
#include "ui/ErrorReportPage.h"
#include "ui/SubmissionReportPage.h"
#include "ui/SubmitTab.h"

using namespace quillon;
using namespace quillon::test;

class SubmitTabTest : public QObject {
    Q_OBJECT
private slots:
    void mainSubmitPassReachesTheSites();
    void pauseAndStopKeepTheWindowResponsive();
    void enteringWithoutSitesRefusesToStart();
    void warningWindowFiguresAndItsTwoAnswers();
    void productWithoutPadFileGetsOneGeneratedFirst();
    void hungRequestShowsTheHttpTimeout();
};

void SubmitTabTest::mainSubmitPassReachesTheSites() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"FreewareHarbor", "Utilities"}, {"UtilityVault", ""}, {"DownloadPlanet", ""}}));
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QVERIFY2(recorder.messages.empty(), qPrintable(recorder.Texts().join("\n")));
    QVERIFY(d.tab->StartButton()->isEnabled());
    QVERIFY(!d.tab->StopButton()->isEnabled());
    QCOMPARE(d.Label("leftToSubmit"), QString("3"));
    QCOMPARE(d.tab->StepCaption(), QString("Step 1 (Main submit)"));
    QCOMPARE(d.s.window->StatusText(), QString("Click on \"Start\" button to start submission."));

    QSignalSpy ended(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    QCOMPARE(d.tab->StartButton()->text(), QString("Pause"));
    QVERIFY(d.tab->StopButton()->isEnabled());
    // While busy the user stays on the Submit tab.
    d.s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);

    // Log rows newest first, one per site, each with its final word.
    // The sites ran in site-list order (by name).
    QCOMPARE(Column(d.tab->LogList(), 1), (QStringList{"UtilityVault", "FreewareHarbor", "DownloadPlanet"}));
    QCOMPARE(Column(d.tab->LogList(), 2), (QStringList{"Exists", "Done", "Error"}));
    const QStringList detailSites = Column(d.tab->DetailsList(), 1);
    QVERIFY(detailSites.size() >= 3);
    QCOMPARE(detailSites.last(), QString("DownloadPlanet"));
    QCOMPARE(detailSites.first(), QString("UtilityVault"));
    QVERIFY(Column(d.tab->DetailsList(), 3).contains("Done"));
    QCOMPARE(d.Label("leftToSubmit"), QString("0"));
    QCOMPARE(d.Label("totalProcessed"), QString("3"));
    QCOMPARE(d.Label("successful"), QString("2"));
    QCOMPARE(d.Label("percentComplete"), QString("100% Complete"));
    QCOMPARE(d.Label("currentSite"), QString("None"));
    // Each finished site was unticked.
    QVERIFY(d.Ticked().isEmpty());
    // A site ended in error: the error report comes next and the tab holds.
    QCOMPARE(d.tab->Wizard().page, SubmissionWizard::Page::ErrorReport);
    QVERIFY(d.tab->Wizard().errorCount > 0);
    QCOMPARE(d.tab->StepCaption(), QString("Step 3 (Error Report)"));
    d.s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QVERIFY(!d.tab->StopButton()->isEnabled());
    // It lists the sites that did not end in success, with what went wrong
    // (a site that lists the version already is no error).
    QTreeWidget* errors = d.tab->ErrorReport()->ErrorList();
    QCOMPARE(Column(errors, 0), (QStringList{"DownloadPlanet"}));
    QCOMPARE(Column(errors, 1), (QStringList{"Error submitting program information"}));
    QCOMPARE(Column(errors, 2), (QStringList{"Database Unavailable"}));
    QCOMPARE(Column(errors, 3), (QStringList{"Update Site Database and try again later"}));
    QCOMPARE(
        d.s.window->StatusText(),
        QString("Please, help us to support Quillon site database up-to-date - send us the Error Report."));

    // Sending: the user first sees every file that goes; the simulator's
    // report endpoint receives the archive.
    ErrorReportPage* page = d.tab->ErrorReport();
    page->SendButton()->click();
    QVERIFY(recorder.Texts().last().startsWith("No error report address is configured"));
    d.s.app->core.Prefs().Error_Report_URL = "http://reports.quillon.test";
    d.s.app->core.Prefs().Error_Report_Sender = "reports@quillon.test";
    QStringList shown;
    page->confirmFiles = [&](const std::vector<ErrorReportFile>& files) {
        for (const auto& file : files) shown << QString::fromStdString(file.path.filename().string());
        return 1;
    };
    recorder.messages.clear();
    QVERIFY(page->Send());
    QCOMPARE(recorder.Texts(),
             QStringList{"The Error Report has been successfully sent to Quillon support team. "
                         "Thank you very much for your feedback."});
    QVERIFY(shown.contains("product.dat"));
    QVERIFY(shown.contains("DownloadPlanet.htm2"));
    QVERIFY(!shown.contains("password.dat"));
    QVERIFY(!shown.contains("regkey.dat"));
    QVERIFY(!shown.contains("UtilityVault.htm1")); // Exists is no error
    const std::string received = sim.Get("/_sim/reports");
    QVERIFY(received.find("Product Name: Quillon Demo") != std::string::npos);
    // The archive that arrived: what the user was shown, and nothing private.
    const QJsonArray reports =
        QJsonDocument::fromJson(QByteArray::fromStdString(received))["reports"].toArray();
    QCOMPARE(reports.size(), 1);
    QTemporaryDir arrived;
    const std::filesystem::path zip = arrived.filePath("report.zip").toStdString();
    WriteRaw(zip, QByteArray::fromBase64(reports[0]["archive_b64"].toString().toLatin1()).toStdString());
    ZipArchive archive;
    std::string member;
    for (const QString& name : shown)
        QVERIFY2(archive.ReadMember(zip, name.toStdString(), member), qPrintable(name));
    QVERIFY(archive.ReadMember(zip, "ErrorReport.txt", member));
    QVERIFY(member.rfind("DownloadPlanet\r\nError submitting program information", 0) == 0);
    QCOMPARE(archive.MemberCount(zip), int(shown.size()) + 1);
    for (const char* never : {"password.dat", "regkey.dat", "UtilityVault.htm1"})
        QVERIFY2(!archive.ReadMember(zip, never, member), never);
    // An empty answer: nothing is said, and the user may send again.
    sim.Post("/_sim/reports?answer=empty", "{}");
    recorder.messages.clear();
    QVERIFY(!page->Send());
    QVERIFY(recorder.messages.empty());
    sim.Post("/_sim/reports?answer=ok", "{}");
    QVERIFY(page->Send());
    QVERIFY(!d.tab->Steps()->isTabEnabled(int(SubmissionWizard::Page::MainSubmit)));
    d.tab->ErrorReport()->ProceedButton()->click();
    QCOMPARE(d.tab->Wizard().page, SubmissionWizard::Page::SubmissionReport);
    QCOMPARE(d.tab->StepCaption(), QString("Submission Report)"));
    QCOMPARE(Column(d.tab->Report()->FailedList(), 0), QStringList{"DownloadPlanet"});
}

void SubmitTabTest::pauseAndStopKeepTheWindowResponsive() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    // SnailSoft answers after 90 s; the time-out is longer still, so only
    // Stop can end the pass early.
    DemoSession d(sim.Port(), 120);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"SnailSoft", ""}, {"UtilityVault", ""}}));
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QVERIFY2(recorder.messages.empty(), qPrintable(recorder.Texts().join("\n")));
    QSignalSpy ended(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(d.Label("currentSite"), QString("SnailSoft"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(d.tab->findChild<QLabel*>("httpLamp")->property("lit").toBool(), 30000);

    // The event loop runs while the run waits for the slow answer.
    bool fired = false;
    QTimer::singleShot(0, d.tab, [&fired] { fired = true; });
    QTRY_VERIFY(fired);

    // The preferences stay closed while the pass runs.
    bool preferencesShown = false;
    QTimer::singleShot(200, [&preferencesShown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            preferencesShown = true;
            dialog->reject();
        }
    });
    d.s.window->ShowPreferences();
    QTest::qWait(250);
    QVERIFY(!preferencesShown);

    // Pause and back.
    d.tab->StartButton()->click();
    QCOMPARE(d.tab->StartButton()->text(), QString("Resume"));
    d.tab->StartButton()->click();
    QCOMPARE(d.tab->StartButton()->text(), QString("Pause"));

    // Stop answered No: the pass goes on.
    recorder.answers = {false};
    d.tab->StopButton()->click();
    QCOMPARE(recorder.Texts().last(), QString("Are you sure you want to stop current submission?"));
    QVERIFY(d.tab->Running());
    QCOMPARE(ended.count(), 0);

    // Yes: the request under way is given up and no further site starts.
    recorder.answers = {true};
    d.tab->StopButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(!d.tab->Running());
    QCOMPARE(Column(d.tab->LogList(), 1), QStringList{"SnailSoft"});
    QVERIFY(d.tab->Wizard().stopped);
    QCOMPARE(d.tab->Wizard().page, SubmissionWizard::Page::SubmissionReport);
    QVERIFY(d.tab->StartButton()->isEnabled());
    QVERIFY(!d.tab->SkipButton()->isEnabled());
    // The sites not done stay for a resumed submission.
    ResumeData resumed;
    QVERIFY(ResumeFiles::OpenResumeInfo(d.ResumeFolder(), resumed).ok);
    QCOMPARE(resumed.queue, (Lines{"SnailSoft", "UtilityVault"}));

    // A damaged snapshot is left aside with a notice; the resume goes on
    // from the single files.
    const auto snapshot = d.ResumeFolder() / std::string(ResumeFiles::kSnapshotFile);
    std::string damaged = LoadFileAsString(snapshot);
    const std::size_t at = damaged.find("log.dat ");
    QVERIFY(at != std::string::npos);
    damaged = damaged.substr(0, at + 8) + "18446744073709551615" + damaged.substr(damaged.find('\n', at));
    SaveFileString(snapshot, damaged);
    recorder.answers = {true};
    const int before = static_cast<int>(recorder.Texts().size());
    QVERIFY(d.tab->ResumeInterrupted());
    QCOMPARE(static_cast<int>(recorder.Texts().size()), before + 1);
    QVERIFY2(recorder.Texts().last().startsWith(FromCodePage(ResumeFiles::kSnapshotDamaged)),
             qPrintable(recorder.Texts().last()));
    QCOMPARE(d.tab->Wizard().queue, (Lines{"SnailSoft", "UtilityVault"}));
}

void SubmitTabTest::enteringWithoutSitesRefusesToStart() {
    Simulator sim;
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    d.s.app->siteList.DeselectAll();
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(SubmissionWizard::kNoSitesMessage)});
    QVERIFY(!d.tab->StartButton()->isEnabled());
    QVERIFY(!d.tab->SkipButton()->isEnabled());
    QVERIFY(!d.tab->StopButton()->isEnabled());
    // Nothing runs, so the user may leave.
    d.s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSitesTab));
}

void SubmitTabTest::warningWindowFiguresAndItsTwoAnswers() {
    Simulator sim;
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    // One manual choice, one site without categories, one left unselected.
    auto tick = [&] {
        QVERIFY(d.Tick({{"FreewareHarbor", "Utilities"}, {"UtilityVault", ""}, {"ProgrammiItalia", ""}}));
        QVERIFY(ChooseCategory(d.s.app->sites, d.s.app->sites.FindDBIndex("ProgrammiItalia"), "-"));
    };
    struct Seen {
        QString ready, unselected;
    } seen;
    auto answer = [&seen](const char* button) {
        WhenDialog([&seen, button](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Pre-Submission Warning"));
            seen.ready = dialog->findChild<QLabel*>("warningReady")->text();
            seen.unselected = dialog->findChild<QLabel*>("warningUnselected")->text();
            dialog->findChild<QPushButton*>(button)->click();
        });
    };

    // "Stop Submission": nothing can start and the Sites tab opens.
    tick();
    answer("stopSubmissionButton");
    d.s.ShowTab(MainWindow::kSubmitTab);
    QCOMPARE(seen.ready, QString("2 (66%)"));
    QCOMPARE(seen.unselected, QString("1"));
    QVERIFY(!d.tab->StartButton()->isEnabled());
    QTRY_COMPARE(d.s.CurrentTab(), int(MainWindow::kSitesTab));

    // "Ignore and Proceed": the site without a category is left out.
    tick();
    answer("ignoreAndProceedButton");
    d.s.ShowTab(MainWindow::kSubmitTab);
    QCOMPARE(seen.ready, QString("2 (66%)"));
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QVERIFY(d.tab->StartButton()->isEnabled());
    QCOMPARE(d.Ticked(), (QStringList{"FreewareHarbor", "UtilityVault"}));
    QCOMPARE(d.Label("leftToSubmit"), QString("2"));
}

void SubmitTabTest::productWithoutPadFileGetsOneGeneratedFirst() {
    Simulator sim;
    DemoSession d(sim.Port(), 5);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"UtilityVault", ""}}));
    d.s.app->record.padImported = false;
    QString text;
    WhenDialog([&text](QDialog* dialog) {
        text = dialog->findChild<QPlainTextEdit*>()->toPlainText();
        dialog->accept();
    });
    d.s.ShowTab(MainWindow::kSubmitTab);
    QVERIFY2(text.contains("The product information has been enterend without using of PAD file"),
             qPrintable(text));
    QVERIFY(d.tab->StartButton()->isEnabled());
}

void SubmitTabTest::hungRequestShowsTheHttpTimeout() {
    Simulator sim;
    // SnailSoft answers its form after 90 s; the time-out is 2 s.
    DemoSession d(sim.Port(), 2);
    QVERIFY(d.ok);
    QVERIFY(d.Tick({{"SnailSoft", ""}}));
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QLabel* timeout = d.tab->findChild<QLabel*>("httpTimeout");
    QVERIFY(timeout->isHidden());
    QSignalSpy ended(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QCOMPARE(Column(d.tab->LogList(), 2), QStringList{"Timeout"});
    QVERIFY(!timeout->isHidden());
}

QTEST_MAIN(SubmitTabTest)
#include "SubmitTabTest.moc"
