// The "Site Database Update" window and the update report against the
// project's site database server (tools/dbserver), started by the test on
// loopback with databases built from plain-text sources.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "UiTestSupport.h"
#include "tests/support/TempTree.h"
#include "sites/SiteTable.h"
#include "ui/SiteUpdateReportWindow.h"
#include "ui/SiteUpdateWindow.h"

using namespace quillon;
using namespace quillon::test;

namespace {

const QString kAccount = "tester";
const QString kKey = "window key";

// The database server on a free loopback port with the databases of the
// test below its root; stopped with the object.
class DbServer {
public:
    explicit DbServer(const QString& folder) : folder_(folder) {
        WriteRaw(std::filesystem::path(folder.toStdString()) / "accounts.txt",
                 (kAccount + ":" + kKey + "\n").toStdString());
        QDir().mkpath(folder + "/root");
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start("python3", {QString(QUILLON_SOURCE_DIR) + "/tools/dbserver/dbserver.py", "serve",
                                   "--root", folder + "/root", "--accounts", folder + "/accounts.txt",
                                   "--port-file", folder + "/port"});
        for (int i = 0; i < 300 && port_.isEmpty(); ++i) {
            QFile file(folder + "/port");
            if (file.open(QIODevice::ReadOnly)) port_ = QString::fromLatin1(file.readAll()).trimmed();
            if (port_.isEmpty()) QThread::msleep(20);
        }
    }
    ~DbServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Builds the database db from the sites ("Name" with revision 1) and
    // gives its address; "" when the build failed.
    QString Build(const QString& db, const QStringList& sites, const QString& faults = {}) {
        const QString src = folder_ + "/src-" + db;
        for (const QString& site : sites) {
            const std::filesystem::path dir = (src + "/" + site).toStdString();
            WriteRaw(
                dir / "index.txt",
                ("<SITE>\n<SITENAME>" + site + "</SITENAME>\n<UPDATE>1</UPDATE>\n</SITE>\n").toStdString());
            WriteRaw(dir / (site + ".sub").toStdString(), "Page\n\n\nHTTP\nwww.x.test\n/\nGET\nOpening\n@\n");
            WriteRaw(dir / (site + ".cat").toStdString(), "Tools\n1\n");
        }
        const int code =
            QProcess::execute("python3", {QString(QUILLON_SOURCE_DIR) + "/tools/dbserver/dbserver.py",
                                          "build", "--sources", src, "--out", folder_ + "/root/" + db,
                                          "--cli", QString(QUILLON_BIN_DIR) + "/quillon-cli"});
        if (code != 0) return {};
        if (!faults.isEmpty())
            WriteRaw((folder_ + "/root/" + db + "/faults.json").toStdString(), faults.toStdString());
        return "http://127.0.0.1:" + port_ + "/" + db;
    }
    bool Running() const { return !port_.isEmpty(); }

private:
    QString folder_;
    QString port_;
    QProcess process_;
};

SiteUpdateConfig Config(const QString& server) {
    SiteUpdateConfig config;
    config.server = server.toStdString();
    config.account = kAccount.toStdString();
    config.key = kKey.toStdString();
    return config;
}

QStringList IndexNames(const QString& home) {
    QStringList names;
    for (const auto& site : SiteTable::ParseIndex(LoadLines((home + "/Sites/sites.dat").toStdString())))
        names << QString::fromStdString(site.SiteName);
    return names;
}

} // namespace

class SiteUpdateWindowTest : public QObject {
    Q_OBJECT
private slots:
    void dotsMoveEveryTick();
    void updateShowsCountersAndTheReport();
    void stopUpdateDuringASlowDownloadKeepsTheSitesDone();
    void theFourthFailureShowsTheErrorBox();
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
    SiteUpdateWindow window(DataFolder(home.toStdString()), (scratch.path() + "/Temp00001").toStdString(),
                            Config(address));
    QCOMPARE(window.windowTitle(), QString("Site Database Update"));
    QCOMPARE(window.SiteName()->text(), QString("None"));
    QCOMPARE(window.StopButton()->text(), QString("Stop Update"));
    const SiteUpdateResult result = window.Run();
    QVERIFY(result.successful);
    QVERIFY(recorder.Texts().isEmpty());
    QCOMPARE(window.SiteName()->text(), QString("none"));
    QCOMPARE(window.TotalCounter()->text(), QString("002"));
    QCOMPARE(window.DownloadedCounter()->text(), QString("002"));
    QVERIFY(window.StatusLine()->text().startsWith("Downloading Beta."));
    QCOMPARE(IndexNames(home), (QStringList{"Alpha", "Beta"}));

    QVERIFY(SiteUpdateReportWindow::Wanted(result, false));
    QVERIFY(!SiteUpdateReportWindow::Wanted(result, true));
    QVERIFY(!SiteUpdateReportWindow::Wanted(SiteUpdateResult{true, false, {}, {}, {}}, false));
    SiteUpdateReportWindow report(result);
    QCOMPARE(report.windowTitle(), QString("The site database has been updated successfully!"));
    QCOMPARE(report.findChild<QLabel*>("reportTitle0")->text(), QString("Sites added: 2"));
    QCOMPARE(report.findChild<QLabel*>("reportTitle1")->text(), QString("Sites updated: 0"));
    QCOMPARE(report.findChild<QLabel*>("reportTitle2")->text(), QString("Obsolete sites deleted: 0"));
    QCOMPARE(report.List(0)->count(), 2);
    QCOMPARE(report.List(0)->item(1)->text(), QString("Beta"));
    QCOMPARE(report.DoNotShowBox()->text(), QString("Do not show this window anymore"));
    QVERIFY(!report.DoNotShowAgain());
    report.DoNotShowBox()->setChecked(true);
    QVERIFY(report.DoNotShowAgain());
}

void SiteUpdateWindowTest::stopUpdateDuringASlowDownloadKeepsTheSitesDone() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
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
    QCOMPARE(IndexNames(home), QStringList{"Alpha"});
    QVERIFY(!QFile::exists(home + "/Sites/Beta.dat"));
}

void SiteUpdateWindowTest::theFourthFailureShowsTheErrorBox() {
    QTemporaryDir scratch;
    DbServer server(scratch.path());
    QVERIFY(server.Running());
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
    QCOMPARE(window.StatusLine()->text().left(28), QString("Downloading Alpha... Retry #"));
    QCOMPARE(result.StatusText(), std::string("Site database update failed."));
}

QTEST_MAIN(SiteUpdateWindowTest)
#include "SiteUpdateWindowTest.moc"
