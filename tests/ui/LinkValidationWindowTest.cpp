// The "Validating links" window checking addresses at the download-site
// simulator (reached as the HTTP proxy), and the Submit tab refusing to
// start a pass when the product's links are broken.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "DemoSession.h"
#include "UiTestSupport.h"
#include "engine/SubmissionRun.h"
#include "ui/LinkValidationWindow.h"

using namespace quillon;
using namespace quillon::test;

class LinkValidationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void rowsShowTheirResults();
    void brokenLinksKeepThePassFromStarting();
};

void LinkValidationWindowTest::rowsShowTheirResults() {
    // The simulator is started on a free port. An empty port means it never wrote its port file.
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    HttpClientConfig config;
    // The client reaches every address through the simulator, used as an HTTP proxy, with a
    // 10-second expiry.
    config.proxy.kind = "HTTP Proxy";
    config.proxy.host = "127.0.0.1";
    config.proxy.port = sim.Port().toInt();
    config.expireSeconds = 10;
    const std::vector<LinkCheckRow> rows = {
        {"Company WebSite URL", "http://www.freewareharbor.test/"},
        {"Application Info URL", "http://www.freewareharbor.test/no-such-page.html"},
        {"Order Page URL", "http://www.esellerate.net/buy?id=1"},
        {"Screenshot URL", "ftp://ftp.quillon.test/shot.gif"},
        {"Program Icon URL", ""},
    };
    // The recorder is made before Run so that it catches the error box the window shows.
    MessageRecorder recorder;
    LinkValidationWindow window(rows, config);
    QCOMPARE(window.windowTitle(), QString("Validating links"));
    // Run gives false when any row fails; here the missing page does.
    QVERIFY(!window.Run());
    // One result for each row, in row order: the site page passes, the missing page fails, and the
    // last three rows are marked Skipped.
    const QStringList expected = {"Passed", "Failed", "Skipped", "Skipped", "Skipped"};
    for (int i = 0; i < expected.size(); ++i) QCOMPARE(window.ResultBox(i)->text(), expected[i]);
    QCOMPARE(recorder.Texts(), QStringList{"One or more of entered links are incorrect. Please return to the "
                                           "\"Product Information\" tab and make necessary corrections."});
    // The simulator saw a HEAD request for each address that was checked.
    const std::string seen = sim.Get("/_sim/requests?site=freewareharbor");
    // The request log is filtered by site. It must name the missing page and show the HEAD method.
    QVERIFY(seen.find("no-such-page.html") != std::string::npos);
    QVERIFY(seen.find("\"HEAD\"") != std::string::npos);
}

void LinkValidationWindowTest::brokenLinksKeepThePassFromStarting() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    // Link validation is on, with a 10-second expiry and the simulator as the proxy.
    DemoSession d(sim.Port(), 10, true);
    QVERIFY(d.ok);
    // The demo product's own site is not simulated: its links fail.
    QVERIFY(d.Tick({{"UtilityVault", ""}}));
    // The recorder is made before the tab is entered, so any box on entering is caught.
    MessageRecorder recorder;
    d.s.ShowTab(MainWindow::kSubmitTab);
    QVERIFY2(recorder.messages.empty(), qPrintable(recorder.Texts().join("\n")));
    // The spy counts passEnded, which fires even though the pass stopped at link validation.
    QSignalSpy ended(d.tab, &SubmitTab::passEnded);
    d.tab->StartButton()->click();
    // QTRY polls up to a minute for the single end of the pass.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QVERIFY(
        recorder.Texts().contains("One or more of entered links are incorrect. Please return to the "
                                  "\"Product Information\" tab and make necessary corrections."));
    // Nothing was sent to the site, and the pass can be started again.
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(sim.Get("/_sim/submissions?site=utilityvault")))
            .object();
    // The key must be present, so that an empty answer from a failed request cannot pass as "no
    // submissions".
    QVERIFY(answer.contains("submissions"));
    QVERIFY(answer["submissions"].toArray().isEmpty());
    // No request to the site's submit page was logged.
    QVERIFY(sim.Get("/_sim/requests?site=utilityvault").find("submit.php") == std::string::npos);
    // The wizard stays on the main submit page, with Start enabled and labelled as before, and the
    // ticked site kept.
    QCOMPARE(d.tab->Wizard().page, SubmissionWizard::Page::MainSubmit);
    QVERIFY(d.tab->StartButton()->isEnabled());
    QCOMPARE(d.tab->StartButton()->text(), QString("Start"));
    QCOMPARE(d.Ticked(), QStringList{"UtilityVault"});
}

QTEST_MAIN(LinkValidationWindowTest)
#include "LinkValidationWindowTest.moc"
