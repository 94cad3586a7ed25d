// The "Site Database Update" window and the update report against the
// project's site database server (tools/dbserver), started by the test on
// loopback with databases built from plain-text sources.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "UiTestSupport.h"
#include "tests/support/TempTree.h"
#include "catalogue/Catalogue.h"
#include "sites/SiteTable.h"
#include "ui/PreferencesDialog.h"
#include "ui/SiteUpdateReportWindow.h"
#include "ui/SiteUpdateWindow.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// Runs the site database update window, its report window and the main window's update command
// against a local database server that each test starts itself. DbServer launches the server
// script, waits for the port it writes, and builds databases from generated site sources. A build
// can also get a faults file that changes how the server answers. Config turns an address into the
// window's settings, and IndexNames reads back the site names an update left in the data folder.
// Each test builds its own database, runs the update through Run or through the main window, and
// then checks counters, status texts, messages and the resulting site table.
const QString kAccount = "tester";
// The account and key are written to the server's accounts file and passed to every update, so any
// other key makes the index download fail.
const QString kKey = "window key";

// The database server on a free loopback port with the databases of the
// test below its root; stopped with the object.
class DbServer {
public:
    // Writes one account:key line, then starts the server with the port file it must create. The
    // constructor returns after at most 300 tries of 20 ms, about six seconds, and port_ stays
    // empty if the file never appeared.
    explicit DbServer(const QString& folder) : folder_(folder) {
        WriteRaw(std::filesystem::path(folder.toStdString()) / "accounts.txt",
                 (kAccount + ":" + kKey + "\n").toStdString());
        QDir().mkpath(folder + "/root");
        // Server output goes to the test's own stdout and stderr.
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start("python3", {QString(QUILLON_SOURCE_DIR) + "/tools/dbserver/dbserver.py", "serve",
                                   "--root", folder + "/root", "--accounts", folder + "/accounts.txt",
                                   "--port-file", folder + "/port"});
        for (int i = 0; i < 300 && port_.isEmpty(); ++i) {
            QFile file(folder + "/port");
            // An empty or unreadable port file counts as not ready yet, and the loop sleeps before
            // the next try.
            if (file.open(QIODevice::ReadOnly)) port_ = QString::fromLatin1(file.readAll()).trimmed();
            if (port_.isEmpty()) QThread::msleep(20);
        }
    }
    ~DbServer() {
        // The server is killed rather than asked to stop, and the destructor waits up to five
        // seconds for it to end.
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Builds the database db from the sites ("Name" with revision 1) and
    // gives its address; "" when the build failed.
    QString Build(const QString& db, const QStringList& sites, const QString& faults = {}) {
        // Each database gets its own source folder, so databases built by one server do not mix
        // their sites.
        const QString src = folder_ + "/src-" + db;
        for (const QString& site : sites) {
            const std::filesystem::path dir = (src + "/" + site).toStdString();
            // Each site gets an index entry with update number 1, a one-page submission script and
            // one category.
            WriteRaw(
                dir / "index.txt",
                ("<SITE>\n<SITENAME>" + site + "</SITENAME>\n<UPDATE>1</UPDATE>\n</SITE>\n").toStdString());
            WriteRaw(dir / (site + ".sub").toStdString(), "Page\n\n\nHTTP\nwww.x.test\n/\nGET\nOpening\n@\n");
            WriteRaw(dir / (site + ".cat").toStdString(), "Tools\n1\n");
        }
        // QProcess::execute blocks until the build ends; the build runs the command-line tool from
        // the build folder.
        const int code =
            QProcess::execute("python3", {QString(QUILLON_SOURCE_DIR) + "/tools/dbserver/dbserver.py",
                                          "build", "--sources", src, "--out", folder_ + "/root/" + db,
                                          "--cli", QString(QUILLON_BIN_DIR) + "/quillon-cli"});
        // A failed build returns an empty address, which every test checks before going on.
        if (code != 0) return {};
        if (!faults.isEmpty())
            WriteRaw((folder_ + "/root/" + db + "/faults.json").toStdString(), faults.toStdString());
        return "http://127.0.0.1:" + port_ + "/" + db;
    }
    // True once the port file has been read; every test checks this before building.
    bool Running() const { return !port_.isEmpty(); }

private:
    QString folder_;
    QString port_;
    QProcess process_;
};

// Only server, account and key are set; every other field keeps the default of SiteUpdateConfig.
SiteUpdateConfig Config(const QString& server) {
    SiteUpdateConfig config;
    config.server = server.toStdString();
    config.account = kAccount.toStdString();
    config.key = kKey.toStdString();
    return config;
}

// Parses Sites/sites.dat under the given home and returns the site names in index order.
QStringList IndexNames(const QString& home) {
    QStringList names;
    for (const auto& site : SiteTable::ParseIndex(LoadLines((home + "/Sites/sites.dat").toStdString())))
        names << QString::fromStdString(site.SiteName);
    return names;
}

} // namespace

// Every test except the dots one starts its own server in a temporary folder, so no server or
// database is shared between tests.
class SiteUpdateWindowTest : public QObject {
    Q_OBJECT
private slots:
    void dotsMoveEveryTick();
    void updateShowsCountersAndTheReport();
    void stopUpdateDuringASlowDownloadKeepsTheSitesDone();
    void theFourthFailureShowsTheErrorBox();
    void theMenuUpdatesAndReloadsTheMainWindow();
    void updateOnStartAndTheEmptyTableQuestion();
};

void SiteUpdateWindowTest::dotsMoveEveryTick() {
    const struct {
        const char* text;
        const char* next;
    } cases[] = {{"Connecting to host...", "Connecting to host."},
                 {"Connecting to host.", "Connecting to host.."},
                 {"Connecting to host..", "Connecting to host..."},
                 {"Downloading Alpha... Retry #2", "Downloading Alpha... Retry #2"},
                 {"", ""}};
    // Trailing dots cycle from three to one, two and back to three. A text ending in anything
    // else, and the empty string, come back unchanged.
    for (const auto& c : cases) QCOMPARE(SiteUpdateWindow::NextDots(c.text), QString(c.next));
}

void SiteUpdateWindowTest::updateShowsCountersAndTheReport() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
    const QString address = server.Build("main", {"Alpha", "Beta"});
    QVERIFY(!address.isEmpty());
    const QString home = scratch.path() + "/home";
    QDir().mkpath(home);
    MessageRecorder recorder;
    // The data folder, a temp folder and the config are all the window needs, and Run returns only
    // when the update has ended.
    SiteUpdateWindow window(DataFolder(home.toStdString()), (scratch.path() + "/Temp00001").toStdString(),
                            Config(address));
    QCOMPARE(window.windowTitle(), QString("Site Database Update"));
    // The site name reads None before the run and none after it.
    QCOMPARE(window.SiteName()->text(), QString("None"));
    QCOMPARE(window.StopButton()->text(), QString("Stop Update"));
    const SiteUpdateResult result = window.Run();
    QVERIFY(result.successful);
    QVERIFY(recorder.Texts().isEmpty());
    QCOMPARE(window.SiteName()->text(), QString("none"));
    // Counters show three digits with leading zeros, so two sites give 002.
    QCOMPARE(window.TotalCounter()->text(), QString("002"));
    QCOMPARE(window.DownloadedCounter()->text(), QString("002"));
    // The status line keeps the last site's text, including its animated dots.
    QVERIFY(window.StatusLine()->text().startsWith("Downloading Beta."));
    QCOMPARE(IndexNames(home), (QStringList{"Alpha", "Beta"}));

    // The report is wanted after a successful run unless the second argument is true. It is also
    // not wanted for a successful result whose lists are all empty.
    QVERIFY(SiteUpdateReportWindow::Wanted(result, false));
    QVERIFY(!SiteUpdateReportWindow::Wanted(result, true));
    QVERIFY(!SiteUpdateReportWindow::Wanted(SiteUpdateResult{true, false, {}, {}, {}}, false));
    SiteUpdateReportWindow report(result);
    QCOMPARE(report.windowTitle(), QString("The site database has been updated successfully!"));
    // The three titles give the sizes of the added, updated and deleted lists; list 0 keeps the
    // build's order, Alpha then Beta.
    QCOMPARE(report.findChild<QLabel*>("reportTitle0")->text(), QString("Sites added: 2"));
    QCOMPARE(report.findChild<QLabel*>("reportTitle1")->text(), QString("Sites updated: 0"));
    QCOMPARE(report.findChild<QLabel*>("reportTitle2")->text(), QString("Obsolete sites deleted: 0"));
    QCOMPARE(report.List(0)->count(), 2);
    QCOMPARE(report.List(0)->item(1)->text(), QString("Beta"));
    QCOMPARE(report.DoNotShowBox()->text(), QString("Do not show this window anymore"));
    QVERIFY(!report.DoNotShowAgain());
    // DoNotShowAgain follows the checked state of the box.
    report.DoNotShowBox()->setChecked(true);
    QVERIFY(report.DoNotShowAgain());
}

void SiteUpdateWindowTest::stopUpdateDuringASlowDownloadKeepsTheSitesDone() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
    // The faults entry names beta.dat only, so Alpha downloads normally and Beta is the slow
    // download.
    const QString address =
        server.Build("slow", {"Alpha", "Beta", "Gamma"}, "{\"slow\": {\"beta.dat\": 60}}");
    QVERIFY(!address.isEmpty());
    const QString home = scratch.path() + "/home";
    QDir().mkpath(home);
    MessageRecorder recorder;
    SiteUpdateWindow window(DataFolder(home.toStdString()), (scratch.path() + "/Temp00001").toStdString(),
                            Config(address));
    // Stop Update once Beta's request has reached the server.
    QTimer poll;
    QElapsedTimer sinceBeta;
    // The timer fires every 20 ms. The first tick that finds Beta on the status line starts a
    // clock, and once more than 300 ms have passed the Stop button is clicked, provided it is
    // still enabled.
    connect(&poll, &QTimer::timeout, [&] {
        if (!window.StatusLine()->text().startsWith("Downloading Beta")) return;
        if (!sinceBeta.isValid()) sinceBeta.start();
        if (sinceBeta.elapsed() > 300 && window.StopButton()->isEnabled()) window.StopButton()->click();
    });
    poll.start(20);
    const SiteUpdateResult result = window.Run();
    WriteRaw((scratch.path() + "/root/slow/release-beta").toStdString(), "");
    QVERIFY(!result.successful);
    QVERIFY(result.stopped);
    QVERIFY(recorder.Texts().isEmpty());
    // Stopping keeps Alpha, the site finished before the stop, and leaves no file for Beta.
    QCOMPARE(IndexNames(home), QStringList{"Alpha"});
    QVERIFY(!QFile::exists(home + "/Sites/Beta.dat"));
}

void SiteUpdateWindowTest::theFourthFailureShowsTheErrorBox() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
    // The faults entry targets Alpha's download; the run fails and shows the error box exactly
    // once.
    const QString address = server.Build("short", {"Alpha"}, "{\"short\": {\"alpha.dat\": 4}}");
    QVERIFY(!address.isEmpty());
    const QString home = scratch.path() + "/home";
    QDir().mkpath(home);
    MessageRecorder recorder;
    SiteUpdateWindow window(DataFolder(home.toStdString()), (scratch.path() + "/Temp00001").toStdString(),
                            Config(address));
    const SiteUpdateResult result = window.Run();
    QVERIFY(!result.successful);
    QCOMPARE(recorder.Texts(),
             QStringList{"An error occurred while downloading the site database. Please try again."});
    // The status keeps the retry text of the last try; only the first 28 characters are compared,
    // so the retry number itself is not checked.
    QCOMPARE(window.StatusLine()->text().left(28), QString("Downloading Alpha... Retry #"));
    QCOMPARE(result.StatusText(), std::string("Site database update failed."));
}

// The main window's command: the update window, the reload, the report and
// its "Do not show" box, the status text.
void SiteUpdateWindowTest::theMenuUpdatesAndReloadsTheMainWindow() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
    const QString address = server.Build("menu", {"Alpha", "Beta"});
    QVERIFY(!address.isEmpty());
    // A started session has its own sites, none of them named Alpha, so the reload can be seen.
    Session s(true);
    const int before = s.app->sites.Count();
    QVERIFY(before > 0);
    QVERIFY(s.app->sites.FindDBIndex("Alpha") < 0);

    // Without a server the user is sent to Preferences.
    {
        MessageRecorder recorder;
        bool preferencesShown = false;
        // WhenDialog answers the next dialog: it notes whether that dialog is the Preferences
        // dialog, then rejects it.
        WhenDialog([&](QDialog* dialog) {
            preferencesShown = dialog == s.window->Preferences();
            dialog->reject();
        });
        // With no server set, the command fails at once, shows one message and opens Preferences,
        // and the site table is unchanged.
        QVERIFY(!s.window->UpdateSiteDatabase());
        QCOMPARE(recorder.messages.size(), std::size_t(1));
        QVERIFY(recorder.Texts()[0].startsWith("No site database server is set."));
        QVERIFY(preferencesShown);
        QCOMPARE(s.app->sites.Count(), before);
    }

    // Pointing the preferences at the built database lets the menu action reach the server.
    Settings& prefs = s.app->core.Prefs();
    prefs.Database_Server = address.toStdString();
    prefs.Database_Account = kAccount.toStdString();
    prefs.Database_Key = kKey.toStdString();
    MessageRecorder recorder;
    // The update window closes itself; the report is answered when it shows.
    QStringList reported;
    QTimer watch;
    // Every 10 ms the timer looks for a visible modal report window. When it finds one, it records
    // the title and the added and deleted counts, checks the Do not show box, and accepts the
    // window.
    connect(&watch, &QTimer::timeout, [&] {
        auto* report = qobject_cast<SiteUpdateReportWindow*>(QApplication::activeModalWidget());
        if (!report || !report->isVisible()) return;
        reported << report->windowTitle() << QString::number(report->List(0)->count())
                 << QString::number(report->List(2)->count());
        report->DoNotShowBox()->setChecked(true);
        report->accept();
    });
    watch.start(10);
    QAction* action = s.window->UpdateAction();
    QCOMPARE(action->text(), QString("&Update Site Database"));
    // trigger returns after the update, the report and the reload, so everything below can be
    // checked at once.
    action->trigger();
    QVERIFY2(recorder.Texts().isEmpty(), qPrintable(recorder.Texts().join('|')));
    // Two sites are added and every site of the old table is deleted, so the deleted count equals
    // before.
    QCOMPARE(reported,
             (QStringList{"The site database has been updated successfully!", "2", QString::number(before)}));
    // Loaded again as at start-up: only the server's sites are left.
    QCOMPARE(s.app->sites.Count(), 2);
    QVERIFY(s.app->sites.FindDBIndex("Alpha") >= 0);
    QCOMPARE(s.app->siteList.rows.RowCount(), 2);
    QCOMPARE(s.window->StatusText(),
             QString("Database updated successfully. 2 sites added, 0 sites updated and "
                     "%1 sites deleted.")
                 .arg(before));
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    // The checked box sets Skip_Update_Report and saves it to Prefs.ini as Y.
    QVERIFY(prefs.Skip_Update_Report);
    QVERIFY(FileText(s.home / "Prefs.ini").find("<Skip_Update_Report>Y") != std::string::npos);

    // A failed run says so on the status line; the sites stay.
    prefs.Database_Key = "wrong";
    recorder.messages.clear();
    action->trigger();
    QCOMPARE(recorder.Texts(), QStringList{"An error occurred while downloading the site database index. "});
    QCOMPARE(s.window->StatusText(), QString("Site database update failed."));
    QCOMPARE(s.app->sites.Count(), 2);
}

// "Update the site database every time the program starts", and the answer
// Yes to the question asked when there is no site database.
void SiteUpdateWindowTest::updateOnStartAndTheEmptyTableQuestion() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
    const QString address = server.Build("start", {"Alpha"});
    QVERIFY(!address.isEmpty());
    // Prefs.ini turns on the update at start, skips the report and holds the server settings, with
    // one CRLF-ended entry per line.
    const std::string prefs =
        "<Update_On_Start>Y</Update_On_Start>\r\n<Skip_Update_Report>Y</Skip_Update_Report>\r\n"
        "<Database_Server>" +
        address.toStdString() +
        "</Database_Server>\r\n"
        "<Database_Account>" +
        kAccount.toStdString() +
        "</Database_Account>\r\n"
        "<Database_Key>" +
        kKey.toStdString() + "</Database_Key>\r\n";
    {
        Session s;
        WriteRaw(s.home / "Prefs.ini", prefs);
        s.Start();
        const int before = s.app->sites.Count();
        QVERIFY(s.app->sites.FindDBIndex("Alpha") < 0);
        // FirstActivation runs the update at start, and the old sites are replaced by the single
        // one from the server.
        s.window->FirstActivation();
        QCOMPARE(s.app->sites.Count(), 1);
        QVERIFY(s.app->sites.FindDBIndex("Alpha") >= 0);
        QCOMPARE(
            s.window->StatusText(),
            QString("Database updated successfully. 1 sites added, 0 sites updated and %1 sites deleted.")
                .arg(before));
    }
    {
        Session s;
        // Cutting from <Skip drops the Update_On_Start line, so no update runs at start; deleting
        // sites.dat leaves the table empty.
        WriteRaw(s.home / "Prefs.ini", prefs.substr(prefs.find("<Skip")));
        std::filesystem::remove(s.home / "Sites/sites.dat");
        s.Start();
        QCOMPARE(s.app->sites.Count(), 0);
        s.AddProduct("Acme", "Rocket Pad");
        MessageRecorder recorder;
        // The recorded question is answered Yes.
        recorder.answers = {true};
        // With an empty table, the switch to the accounts tab is refused and the download question
        // is asked.
        s.ShowTab(MainWindow::kAccountsTab);
        QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
        QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kAskDownloadDatabase)});
        // The update runs once the refused tab change is over.
        QTRY_COMPARE(s.app->sites.Count(), 1);
        // The table was empty before the update, so 0 sites are deleted.
        QCOMPARE(
            s.window->StatusText(),
            QString("Database updated successfully. 1 sites added, 0 sites updated and 0 sites deleted."));
    }
}

QTEST_MAIN(SiteUpdateWindowTest)
#include "SiteUpdateWindowTest.moc"
