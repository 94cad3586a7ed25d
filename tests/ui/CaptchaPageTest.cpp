// The CAPTCHA page driven offscreen against the download-site simulator:
// after a main-submit pass has set PixelSoft aside, the page shows its
// picture, sends the typed code and hands its log rows out.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "UiTestSupport.h"
#include "app/common/SubmissionSetup.h"
#include "catalogue/PadImport.h"
#include "core/net/HttpClient.h"
#include "ui/CaptchaPage.h"
#include "ui/UiDispatcher.h"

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
    // The code of the picture served last.
    QString LastCode() const {
        HttpClient client;
        const HttpResult r =
            client.Perform(HttpRequest::Get("http://127.0.0.1:" + port_.toStdString() + "/_sim/captcha?site=pixelsoft"));
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(r.body));
        return json.object().value("last").toString();
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString port_;
};

// The demo product opened on a fresh data folder whose proxy leads to the
// simulator, after a main pass over PixelSoft.
struct CaptchaSession {
    explicit CaptchaSession(const QString& port) {
        SaveFileString(s.home / "Prefs.ini",
                       "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                       "<Proxy_Port>" + port.toStdString() + "</Proxy_Port>\r\n<HTTP_Expire>20</HTTP_Expire>\r\n"
                       "<Validate_Links>N</Validate_Links>\r\n<Parallel_Sites>1</Parallel_Sites>");
        s.Start();
        PadImport import(s.app->files, s.app->record, s.app->catalogue);
        ok = import.ImportPad(std::filesystem::path(QUILLON_SOURCE_DIR) / "data/demo/quillon-demo.xml",
                              [](const std::string&) { return true; })
                 .done;
        auto& catalogue = s.app->catalogue;
        catalogue.ShowProductTab();
        catalogue.SelectCompany(catalogue.FindCompany("Quillon Demo Works"));
        catalogue.SelectProduct(catalogue.FindProduct("Quillon Demo"));
        s.window->Products()->ShowTab();
        s.ShowTab(MainWindow::kSitesTab);   // opens the selected product
        ok = ok && s.app->record.Program_Name == "Quillon Demo";

        ResumeData state;
        state.queue = {"PixelSoft"};
        SubmissionRun pass(MakeRunEnvironment(*s.app, &shared), {}, std::move(state), nullptr);
        pass.Run();
        ok = ok && pass.Summary().captchaSites == Lines{"PixelSoft"};
        page = std::make_unique<CaptchaPage>(*s.app, dispatcher, shared);
        page->resize(1100, 360);
        page->show();
    }
    template <class T>
    T* Find(const QString& name) const {
        return page->findChild<T*>(name);
    }

    Session s;
    std::mutex shared;
    UiDispatcher dispatcher;
    std::unique_ptr<CaptchaPage> page;
    bool ok = false;
};

struct Row {
    LogRow log;
    DetailRow detail;
};

} // namespace

class CaptchaPageTest : public QObject {
    Q_OBJECT
private slots:
    void pictureCodeAndProceed();
    void skipCaptchaAsksAndLogsTheRest();
};

void CaptchaPageTest::pictureCodeAndProceed() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    CaptchaSession c(sim.Port());
    QVERIFY(c.ok);
    std::vector<Row> rows;
    connect(c.page.get(), &CaptchaPage::logRow, c.page.get(),
            [&rows](const LogRow& log, const DetailRow& detail) { rows.push_back({log, detail}); });
    QSignalSpy finished(c.page.get(), &CaptchaPage::finished);

    c.page->Start({"PixelSoft"});
    QVERIFY(c.page->Active());
    QCOMPARE(c.Find<QLabel>("captchaTitle1")->text(), QString("PixelSoft"));
    QVERIFY(!c.Find<QWidget>("captchaSlot2")->isVisible());
    QCOMPARE(c.Find<QPushButton>("captchaProceed")->text(), QString("Proceed"));
    QVERIFY(!c.Find<QPushButton>("captchaSkip")->isVisible());

    QLabel* status = c.Find<QLabel>("captchaStatus1");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ready"), 30000);
    QCOMPARE(c.Find<QLabel>("captchaLamp1")->property("lamp").toString(), QString("green"));
    const QPixmap picture = c.Find<QLabel>("captchaImage1")->pixmap();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 10);

    const QString code = sim.LastCode();
    QVERIFY(!code.isEmpty());
    QLineEdit* field = c.Find<QLineEdit>("captchaCode1");
    QVERIFY(field->isEnabled());
    QTest::keyClicks(field, code);
    c.Find<QPushButton>("captchaSubmit1")->click();
    QCOMPARE(status->text(), QString("Submitting..."));
    QVERIFY(!field->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Complete"), 30000);
    QCOMPARE(c.Find<QLabel>("captchaLamp1")->property("lamp").toString(), QString("grey"));
    QVERIFY(!c.Find<QPushButton>("captchaRefresh1")->isEnabled());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(QString::fromStdString(rows[0].log.site), QString("PixelSoft"));
    QCOMPARE(QString::fromStdString(rows[0].log.result), QString("Done"));
    QCOMPARE(QString::fromStdString(rows[0].detail.action), QString("Sending program information"));

    // Proceed: nothing unfinished to log; the stage ends.
    c.Find<QPushButton>("captchaProceed")->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rows.size(), size_t(1));
    QVERIFY(!c.page->Active());
    QVERIFY(!c.Find<QPushButton>("captchaProceed")->isEnabled());
}

void CaptchaPageTest::skipCaptchaAsksAndLogsTheRest() {
    Simulator sim;
    QVERIFY(!sim.Port().isEmpty());
    CaptchaSession c(sim.Port());
    QVERIFY(c.ok);
    std::vector<Row> rows;
    connect(c.page.get(), &CaptchaPage::logRow, c.page.get(),
            [&rows](const LogRow& log, const DetailRow& detail) { rows.push_back({log, detail}); });
    QSignalSpy finished(c.page.get(), &CaptchaPage::finished);

    const Lines sites{"PixelSoft", "A2", "A3", "A4", "A5", "A6", "A7", "A8"};
    c.page->Start(sites);
    QCOMPARE(c.Find<QPushButton>("captchaProceed")->text(), QString("Next Page"));
    QVERIFY(c.Find<QPushButton>("captchaSkip")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(c.Find<QLabel>("captchaStatus1")->text(), QString("Ready"), 30000);

    MessageRecorder recorder;
    recorder.answers = {false};
    c.Find<QPushButton>("captchaSkip")->click();
    QCOMPARE(recorder.Texts(),
             QStringList{"Are you sure you want to skip CAPTCHA recognition and finish the submission?"});
    QVERIFY(c.page->Active());
    QCOMPARE(finished.count(), 0);
    const size_t before = rows.size();

    recorder.answers = {true};
    c.Find<QPushButton>("captchaSkip")->click();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!c.page->Active());
    QStringList logged;
    for (size_t i = before; i < rows.size(); ++i)
        logged << QString::fromStdString(rows[i].log.site + " " + rows[i].log.result);
    QCOMPARE(logged, (QStringList{"PixelSoft Skipped", "A2 Skipped", "A3 Skipped", "A4 Skipped", "A5 Skipped",
                                  "A6 Skipped", "A7 Skipped", "A8 Skipped"}));
    QCOMPARE(QString::fromStdString(rows.back().detail.action), QString("Submitting program information"));
}

QTEST_MAIN(CaptchaPageTest)
#include "CaptchaPageTest.moc"
