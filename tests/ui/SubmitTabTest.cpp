// The Submit tab driving real passes of the demo product to the download-
// site simulator, reached through the HTTP proxy setting.
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "UiTestSupport.h"
#include "catalogue/PadImport.h"
#include "categories/CategoryChoice.h"
#include "engine/ResumeData.h"
#include "ui/SubmitTab.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// The simulator with its demo sites on a free loopback port.
class Simulator {
public:
    Simulator() {
        const QString portFile = dir_.filePath("sim.port");
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(dir_.filePath("sim.log"));
        process_.start("python3", {QString(QUILLON_SOURCE_DIR) + "/tools/sitesim/sitesim.py", "--port-file",
                                   portFile});
        QFile file(portFile);
        for (int i = 0; i < 1000 && port_.isEmpty(); ++i) {
            if (file.open(QIODevice::ReadOnly)) {
                port_ = QString::fromLatin1(file.readAll()).trimmed();
                file.close();
            }
            if (port_.isEmpty()) QTest::qWait(10);
        }
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    QString Port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString port_;
};

// The program on a fresh data folder whose proxy leads to the simulator,
// with the demo product imported and opened.
struct DemoSession {
    explicit DemoSession(const QString& port, int expireSeconds) {
        const std::string prefs = "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                                  "<Proxy_Port>" + port.toStdString() + "</Proxy_Port>\r\n<HTTP_Expire>" +
                                  std::to_string(expireSeconds) +
                                  "</HTTP_Expire>\r\n<Validate_Links>N</Validate_Links>\r\n"
                                  "<Parallel_Sites>1</Parallel_Sites>";
        SaveFileString(s.home / "Prefs.ini", prefs);
        s.Start();
        PadImport import(s.app->files, s.app->record, s.app->catalogue);
        const auto outcome = import.ImportPad(std::filesystem::path(QUILLON_SOURCE_DIR) / "data/demo/quillon-demo.xml",
                                              [](const std::string&) { return true; });
        ok = outcome.done;
        auto& catalogue = s.app->catalogue;
        catalogue.ShowProductTab();
        catalogue.SelectCompany(catalogue.FindCompany("Quillon Demo Works"));
        catalogue.SelectProduct(catalogue.FindProduct("Quillon Demo"));
        s.window->Products()->ShowTab();
        s.ShowTab(MainWindow::kSitesTab);   // opens the selected product
        ok = ok && s.CurrentTab() == MainWindow::kSitesTab && s.app->record.Program_Name == "Quillon Demo";
        auto& defaults = s.app->accounts.Defaults();
        defaults.login = "author";
        defaults.emailLogin = "author@quillon.test";
        defaults.password = "demo-pass";
        tab = s.window->Submit();
    }

    // Ticks the sites (category chosen where given), in any order.
    bool Tick(const std::vector<std::pair<std::string, std::string>>& sites) {
        auto& list = s.app->siteList;
        list.DeselectAll();
        for (const auto& [name, category] : sites) {
            const int index = s.app->sites.FindDBIndex(name);
            if (index < 0) return false;
            if (!category.empty() && !ChooseCategory(s.app->sites, index, category)) return false;
            const int row = list.rows.RowOfTableIndex(index);
            if (row < 0) return false;
            list.SetChecked(row, true);
        }
        return true;
    }
    QStringList Ticked() const {
        QStringList names;
        for (const auto& row : s.app->siteList.rows.Rows())
            if (row.checked) names << QString::fromStdString(row.name);
        return names;
    }
    QString Label(const char* name) const { return tab->findChild<QLabel*>(name)->text(); }
    std::filesystem::path ResumeFolder() const {
        return ResumeData::Folder(s.app->core.Folder(), s.app->files.currentCompany, s.app->files.currentProduct);
    }

    Session s;
    SubmitTab* tab = nullptr;
    bool ok = false;
};

QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class SubmitTabTest : public QObject {
    Q_OBJECT
private slots:
    void mainSubmitPassReachesTheSites();
    void pauseAndStopKeepTheWindowResponsive();
    void enteringWithoutSitesRefusesToStart();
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
    QCOMPARE(d.Label("stepCaption"), QString("Step 1 (Main submit)"));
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
    QCOMPARE(d.Label("stepCaption"), QString("Step 3 (Error Report)"));
    d.s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(d.s.CurrentTab(), int(MainWindow::kSubmitTab));
    QVERIFY(!d.tab->StopButton()->isEnabled());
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

QTEST_MAIN(SubmitTabTest)
#include "SubmitTabTest.moc"
