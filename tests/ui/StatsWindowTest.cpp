// "Track Product Stats" against the download-site simulator of the ctest
// fixture: the list with its "---" cells, the summary, Select All and
// Space, Start without a ticked row, a run with its row marks and figures,
// Stop during a slow answer, closing refused while busy, the entry
// command's question on an empty site table, and a picture of the window
// (test-output/stats-window.png).
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <fstream>

#include "UiTestSupport.h"
#include "tests/support/TempTree.h"
#include "core/net/HttpClient.h"
#include "sites/SitePackage.h"
#include "ui/StatsWindow.h"
#ifdef QUILLON_HAVE_CHARTS
#include <QLineSeries>

#include "ui/StatsChart.h"
#endif

using namespace quillon;
using namespace quillon::test;

namespace {

// Encipher cycles through this key byte by byte, so its length sets how often the key repeats.
const std::string kPackageKey = "Qn7Rk2Wp9Lx4Vb6H";

// Reads the file named by QUILLON_TEST_ENV and returns the text after "key=" on the first line
// that starts with it. The '=' is part of the match, so a longer key that merely begins with the
// same letters does not count. The result is an empty string when the file cannot be opened or no
// line matches.
std::string ServerValue(const std::string& key) {
    std::ifstream in(QUILLON_TEST_ENV);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

// Enciphers a member as the database server does (see the README).
std::string Encipher(const std::string& plain) {
    // The output begins with a 'Z' byte, and the same value seeds the chain, so the first plain
    // byte is added to 'Z'.
    std::string out(1, 'Z');
    int prev = 'Z';
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Each plain byte is added to the previous stored byte. A sum above 255 wraps by
        // subtracting 255, not 256: for example, 200 + 100 = 300 becomes 45.
        int c = prev + static_cast<unsigned char>(plain[i]);
        if (c > 255) c -= 255;
        // The sum is XORed with the key byte at position i modulo the key length.
        const int stored = c ^ static_cast<unsigned char>(kPackageKey[i % kPackageKey.size()]);
        out += static_cast<char>(stored);
        // The chain continues from the enciphered byte, not from the sum, so every output byte
        // depends on all the bytes before it.
        prev = stored;
    }
    return out;
}

// Builds a site page script as lines joined with CRLF. The lines are: the page title and two
// blanks, the protocol, host, path and method, "Searching", the form fields, an "@" separator, the
// failure code and text, the success code and text, and then any extra commands. The codes are
// written as decimal strings.
std::string Page(const std::string& host, const std::string& path, const std::string& kind,
                 const std::vector<std::string>& fields, int failure, const std::string& failureText,
                 int success, const std::string& successText, const std::vector<std::string>& commands = {}) {
    std::vector<std::string> l{"Stats page", "", "", "HTTP", host, path, kind, "Searching"};
    l.insert(l.end(), fields.begin(), fields.end());
    for (const auto& x : std::vector<std::string>{"@", "", std::to_string(failure), failureText, "", "",
                                                  std::to_string(success), successText, ""})
        l.push_back(x);
    l.insert(l.end(), commands.begin(), commands.end());
    std::string text;
    // Every line ends in "\r\n", including the last one.
    for (const auto& x : l) text += x + "\r\n";
    return text;
}

struct StatsSite {
    std::string name, key, info, os = "ALL";
    bool stats = true;
};

class StatsSession : public Session {
public:
    // Reads the simulator port, writes one package per site plus the sites.dat index, and routes
    // HTTP through the simulator with Prefs.ini. Only then does it call Start, which builds the
    // application from this home folder, and adds the product.
    StatsSession() {
        port = ServerValue("SITESIM_PORT");
        // UiStat1, UiMac and UiNoStats share the key stat0001, so they reach the same simulated
        // site. The list test expects 6 rows from these 7 entries.
        const std::vector<StatsSite> sites = {
            {"UiStat1", "stat0001", "1,2,3,4,5"},
            {"UiStat2", "stat0002", "1,3"},
            {"UiStat5", "stat0005", "1,2,3,4,5"},
            {"UiFail", "stat0022", "1,2"},
            {"UiSlow", "stat0023", "1,2"},
            {"UiMac", "stat0001", "1,2", "Mac"},
            {"UiNoStats", "stat0001", "1", "ALL", false},
        };
        std::string index;
        const std::map<int, std::string> commands = {{1, "Version: |Custom1|"},
                                                     {2, "Downloads: |Custom2|"},
                                                     {3, "Site rating: |Custom3|"},
                                                     {4, "User rating: |Custom4|"},
                                                     {5, "Votes: |Custom5|"}};
        for (const auto& s : sites) {
            const std::string host = "www." + s.key + ".test";
            std::vector<std::string> read;
            // Each digit in info adds an EXTRACTTEXT command with its pattern; the commas are
            // skipped. For example, "1,3" adds the Version and Site rating patterns.
            for (char c : s.info)
                if (c >= '1' && c <= '5') read.insert(read.end(), {"EXTRACTTEXT", commands.at(c - '0')});
            // Three members per site. "sub" has no host path. "150" sends GET /stats.php with q
            // set to |ProgramName|; its failure text is "No programs found" and its success leads
            // to page 151. "151" has an empty host and carries only the extraction commands.
            std::vector<PackageMember> members = {
                {s.name + ".sub", "sub", Encipher(Page(host, "/", "GET", {}, -2, "", -1, ""))},
                {s.name + ".150", "150",
                 Encipher(Page(host, "/stats.php", "GET", {"q", "|ProgramName|"}, -2, "No programs found",
                               151, "Program details"))},
                {s.name + ".151", "151", Encipher(Page("", "", "", {}, -1, "", -1, "", read))},
            };
            std::filesystem::create_directories(home / "Sites");
            std::string error;
            // qFatal ends the whole test run if any package cannot be written.
            if (!SitePackage::Write(home / ("Sites/" + s.name + ".dat"), members, &error)) qFatal("package");
            // Each site gets one SITE entry. The STATS and STATS_INFO lines appear only when stats
            // is true.
            index += "<SITE>\r\n<SITENAME>" + s.name + "</SITENAME>\r\n<OSSupport>" + s.os +
                     "</OSSupport>\r\n" +
                     (s.stats ? "<STATS>YES</STATS>\r\n<STATS_INFO>" + s.info + "</STATS_INFO>\r\n" : "") +
                     "</SITE>\r\n";
        }
        WriteRaw(home / "Sites/sites.dat", index);
        WriteRaw(home / "Prefs.ini",
                 "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                 "<Proxy_Port>" +
                     port + "</Proxy_Port>\r\n");
        Start();
        AddProduct("Quillon Demo Works", "Quillon Demo", "1.50");
    }
    // The index from FindDBIndex is used unchecked, so the name must be one of the sites above.
    SitesR& Site(const std::string& name) { return app->sites[app->sites.FindDBIndex(name)]; }
    // Posts JSON to the simulator's /_sim/ control path. The result reports only whether the
    // request succeeded, not what the simulator did with it.
    bool SimControl(const std::string& path, const std::string& json) {
        HttpClient client;
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = "http://127.0.0.1:" + port + "/_sim/" + path;
        r.body = json;
        return client.Perform(r).success;
    }
    // Becomes true once the simulator's request record for that site key contains a stats.php
    // request, that is, once the slow request has arrived and is being held.
    bool SimHeld(const std::string& key) {
        HttpClient client;
        return client.Perform(HttpRequest::Get("http://127.0.0.1:" + port + "/_sim/requests?site=" + key))
                   .body.find("stats.php") != std::string::npos;
    }
    std::string port;
};

// RowOf must find the site: a hidden or unknown site gives -1, and item then returns null.
QString Cell(StatsWindow& w, const QString& site, int column) {
    return w.List()->item(w.RowOf(site), column)->text();
}

} // namespace

class StatsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // init runs before every test slot and fails the slot when the fixture's env file gives no
        // port.
        QVERIFY2(!ServerValue("SITESIM_PORT").empty(), "the simulator of the test fixture is not running");
    }

    void listSummaryAndSelection() {
        StatsSession s;
        s.Site("UiStat1").Listed = "YES";
        s.Site("UiStat1").Downloads = "1,234";
        s.Site("UiStat1").VersionListed = "1.5";
        s.Site("UiFail").Downloads = "56";
        s.Site("UiStat2").Downloads = "9,999"; // not reported: not counted, not shown
        StatsWindow w(*s.app, s.window.get());
        w.PrepareForProduct();
        w.show();
        QCOMPARE(w.windowTitle(), QString("Collect Product Stats - Quillon Demo"));
        QVERIFY(!w.ProcessGroup()->isVisible());
        // Six rows: the seven sites less UiNoStats, which has no STATS tags.
        QCOMPARE(w.List()->rowCount(), 6);
        // UiFail is first in name order.
        QCOMPARE(w.List()->item(0, 0)->text(), QString("UiFail"));
        QCOMPARE(w.List()->columnWidth(2), 97);
        QCOMPARE(w.List()->horizontalHeaderItem(4)->text(), QString("No. Downloads"));
        QCOMPARE(Cell(w, "UiStat2", 4), QString("---"));
        QCOMPARE(Cell(w, "UiStat2", 5), QString(""));
        QCOMPARE(Cell(w, "UiStat2", 6), QString("---"));
        QCOMPARE(Cell(w, "UiStat2", 7), QString("---"));
        // Only reported figures count: UiStat1's 1,234 plus UiFail's 56 make 1290. UiStat2's info
        // "1,3" has no 2, so its 9,999 is left out.
        QCOMPARE(w.TotalDownloads()->text(), QString("Total Downloads: 1290"));
        QCOMPARE(w.ListedOn()->text(), QString("Listed on: 1 of 6 sites"));
        QCOMPARE(w.LatestListedOn()->text(), QString("Latest version listed on: 1 of 6 sites"));

        // Space toggles every selected row; Select All and Deselect All.
        w.SelectAll();
        for (int r = 0; r < 6; ++r) QVERIFY(w.Ticked(r));
        w.List()->clearSelection();
        w.List()->selectRow(1);
        w.List()->selectionModel()->select(w.List()->model()->index(3, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Space toggles only the selected rows, 1 and 3, and leaves rows 0 and 2 ticked.
        QTest::keyClick(w.List(), Qt::Key_Space);
        QVERIFY(!w.Ticked(1) && !w.Ticked(3) && w.Ticked(0) && w.Ticked(2));
        w.DeselectAll();
        for (int r = 0; r < 6; ++r) QVERIFY(!w.Ticked(r));

        // Auto-hide leaves out the Mac-only site; the "of" numbers follow.
        w.AutoHide()->setChecked(true);
        QCOMPARE(w.RowOf("UiMac"), -1);
        QCOMPARE(w.ListedOn()->text(), QString("Listed on: 1 of 5 sites"));

        // Start with nothing ticked.
        MessageRecorder messages;
        // Nothing is ticked after DeselectAll, so Start only shows the message.
        w.StartButton()->click();
        QCOMPARE(messages.Texts(), QStringList{"At least one site must be selected"});
        QVERIFY(!w.Running());
    }

    void runMarksRowsAndStoresFigures() {
        StatsSession s;
        // The reset clears earlier faults on stat0022. The fault then makes its stats request
        // answer 500, so UiFail ends in error.
        QVERIFY(s.SimControl("reset?site=stat0022", "{}"));
        QVERIFY(s.SimControl(
            "site?site=stat0022",
            R"({"faults": [{"at": "stats", "kind": "status", "status": 500, "reason": "Broken"}]})"));
        s.Site("UiStat5").Listed = "YES";
        s.Site("UiStat5").Downloads = "777";
        s.Site("UiFail").Listed = "YES";
        s.Site("UiFail").Downloads = "1,000";
        StatsWindow w(*s.app, s.window.get());
        w.PrepareForProduct();
        w.show();
        for (const char* site : {"UiStat1", "UiStat5", "UiFail"}) w.SetTicked(w.RowOf(site), true);
        // The spy is created before the click so that it cannot miss RunEnded.
        QSignalSpy ended(&w, &StatsWindow::RunEnded);
        w.StartButton()->click();
        QCOMPARE(w.StartButton()->text(), QString("Stop"));
        QVERIFY(w.ProcessGroup()->isVisible());
        QVERIFY(!w.ExportButton()->isVisible());
        QVERIFY(!w.List()->isEnabled());
        QVERIFY(ended.wait(60000));

        QCOMPARE(w.MarkOf(w.RowOf("UiStat1")), StatsWindow::RowMark::Done);
        QCOMPARE(w.MarkOf(w.RowOf("UiStat5")), StatsWindow::RowMark::Done);
        QCOMPARE(w.MarkOf(w.RowOf("UiFail")), StatsWindow::RowMark::Error);
        QCOMPARE(w.MarkOf(w.RowOf("UiStat2")), StatsWindow::RowMark::None);
        QCOMPARE(Cell(w, "UiStat1", 1), QString("YES"));
        QCOMPARE(Cell(w, "UiStat1", 4), QString("1,234"));
        QCOMPARE(Cell(w, "UiStat1", 7), QString("3"));
        QCOMPARE(Cell(w, "UiStat5", 1), QString("NO"));
        QCOMPARE(Cell(w, "UiStat5", 4), QString(""));
        QCOMPARE(Cell(w, "UiFail", 4), QString("1,000"));
        // An error leaves both the shown and the stored figure untouched.
        QCOMPARE(s.Site("UiFail").Downloads, std::string("1,000"));
        for (const char* site : {"UiStat1", "UiStat5", "UiFail"}) QVERIFY(!w.Ticked(w.RowOf(site)));
        // UiStat1's new 1,234 plus UiFail's kept 1,000 make 2234. UiStat5 is now unlisted, and its
        // figure is cleared.
        QCOMPARE(w.TotalDownloads()->text(), QString("Total Downloads: 2234"));
        // UiStat1 and UiFail are counted. UiStat5 has gone from YES to NO.
        QCOMPARE(w.ListedOn()->text(), QString("Listed on: 2 of 6 sites"));
        QCOMPARE(w.StartButton()->text(), QString("Start"));
        QVERIFY(!w.ProcessGroup()->isVisible());
        QVERIFY(w.ExportButton()->isVisible());
        QVERIFY(w.List()->isEnabled());

        // The export writes the list as shown; stats.xml keeps its name.
        const std::filesystem::path xml = s.home / "stats.xml";
        // The HTML format is written even though the path ends in .xml; the file must begin with
        // "<html>".
        QVERIFY(w.ExportTo(QString::fromStdString(xml.string()), StatsExportFormat::Html));
        QVERIFY(FileText(xml).rfind("<html>", 0) == 0);
        QVERIFY(FileText(xml).find(">1,234<") != std::string::npos);

        const QString out = QString(QUILLON_BIN_DIR) + "/../test-output";
        QDir().mkpath(out);
#ifdef QUILLON_HAVE_CHARTS
        // A second run; the chart shows both from the history file.
        w.SetTicked(w.RowOf("UiStat2"), true);
        w.StartButton()->click();
        QVERIFY(ended.wait(60000));
        StatsChart* chart = w.Chart();
        QVERIFY(chart);
        QCOMPARE(chart->RunCount(), 2);
        // Run 1: UiStat1 listed, UiStat5 not listed, UiFail an error (no
        // figure); run 2 adds UiStat2, which reports no downloads.
        QCOMPARE(chart->Downloads()->at(0).y(), 1234.0);
        QCOMPARE(chart->Downloads()->at(1).y(), 1234.0);
        QCOMPARE(chart->Listed()->at(0).y(), 1.0);
        QCOMPARE(chart->Listed()->at(1).y(), 2.0);
        // Making UiStat1 current fills the site line with its history. There is one point because
        // UiStat1 took part only in the first run.
        w.List()->setCurrentCell(w.RowOf("UiStat1"), 0);
        QCOMPARE(chart->SiteLine()->count(), 1);
        QCOMPARE(chart->SiteLine()->at(0).y(), 1234.0);
        // The window is enlarged before grabbing so that the chart picture has room.
        w.resize(900, 800);
        QVERIFY(chart->grab().save(out + "/stats-chart.png"));
#endif
        QVERIFY(w.grab().save(out + "/stats-window.png"));
    }

    void stopDuringASlowAnswer() {
        StatsSession s;
        QVERIFY(s.SimControl("reset?site=stat0023", "{}"));
        // The 90 s delay outlasts every wait in this test, so only Stop can end the run early.
        QVERIFY(s.SimControl("site?site=stat0023",
                             R"({"faults": [{"at": "stats", "kind": "slow", "delay_ms": 90000}]})"));
        s.Site("UiSlow").Listed = "YES";
        s.Site("UiSlow").Downloads = "4,321";
        StatsWindow w(*s.app, s.window.get());
        w.PrepareForProduct();
        w.show();
        // UiSlow comes before UiStat1 in name order, so it is the row being worked on when Stop is
        // clicked.
        w.SetTicked(w.RowOf("UiSlow"), true);
        w.SetTicked(w.RowOf("UiStat1"), true);
        QSignalSpy ended(&w, &StatsWindow::RunEnded);
        w.StartButton()->click();
        // The test waits until the simulator holds the request, then until the row shows
        // InProgress.
        QTRY_VERIFY_WITH_TIMEOUT(s.SimHeld("stat0023"), 60000);
        QTRY_COMPARE(w.MarkOf(w.RowOf("UiSlow")), StatsWindow::RowMark::InProgress);
        // Closing is refused while the run is busy.
        w.close();
        QVERIFY(w.isVisible());
        // Stop takes effect at once: the button reads Start, the window is no longer Busy and the
        // mark is cleared, all before RunEnded arrives.
        w.StartButton()->click(); // Stop
        QCOMPARE(w.StartButton()->text(), QString("Start"));
        QVERIFY(!w.Busy());
        QCOMPARE(w.MarkOf(w.RowOf("UiSlow")), StatsWindow::RowMark::None);
        QVERIFY(w.ExportButton()->isVisible());
        // RunEnded still arrives afterwards, once the abandoned request ends.
        QVERIFY(ended.wait(60000));
        QVERIFY(w.StartButton()->isEnabled());
        QCOMPARE(w.MarkOf(w.RowOf("UiSlow")), StatsWindow::RowMark::None);
        // The stopped site keeps its old figure, both in the list and in the site table.
        QCOMPARE(Cell(w, "UiSlow", 4), QString("4,321"));
        QCOMPARE(s.Site("UiSlow").Downloads, std::string("4,321"));
        QCOMPARE(w.MarkOf(w.RowOf("UiStat1")), StatsWindow::RowMark::None);
        QVERIFY2(w.Ticked(w.RowOf("UiStat1")), "the next site never started");
    }

    // The menu command on the Product page opens the product selected in the
    // list first.
    // "Stats" beside the product list is the same command.
    void menuOnTheProductPageTakesTheSelectedProduct() {
        // Both entry points are checked, each with a fresh session.
        for (const bool button : {false, true}) {
            StatsSession s;
            QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
            // The record is emptied so that the check of Program_Name shows the command loaded the
            // selected product again.
            s.app->record.ClearProgramData();
            QString title;
            // The dialog is recorded and rejected, so nothing is collected.
            WhenDialog([&](QDialog* dialog) {
                title = dialog->windowTitle();
                dialog->reject();
            });
            if (button) {
                auto* stats = s.window->findChild<QPushButton*>("stats");
                QVERIFY(stats && stats->isEnabled());
                QTest::mouseClick(stats, Qt::LeftButton);
            } else {
                s.window->CollectProductStats();
            }
            QCOMPARE(title, QString("Collect Product Stats - Quillon Demo"));
            QCOMPARE(s.app->record.Program_Name, std::string("Quillon Demo"));
        }
    }

    void emptySiteTableAsksForTheDatabase() {
        StatsSession s;
        s.app->sites.Sites().clear();
        MessageRecorder messages;
        // The only question is answered Yes. The test expects the callback passed in to have run
        // and the call to return false.
        messages.answers = {true};
        bool asked = false;
        QVERIFY(!StatsWindow::CollectProductStats(*s.app, s.window.get(), false, [&] { asked = true; }));
        QVERIFY(asked);
        QCOMPARE(messages.Texts(), QStringList{StatsWindow::kNeedDatabase});
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init called before each
// one.
QTEST_MAIN(StatsWindowTest)
#include "StatsWindowTest.moc"
