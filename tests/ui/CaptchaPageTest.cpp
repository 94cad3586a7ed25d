// The CAPTCHA page driven offscreen against the download-site simulator:
// after a main-submit pass has set PixelSoft aside, the page shows its
// picture, sends the typed code and hands its log rows out.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "DemoSession.h"
#include "UiTestSupport.h"
#include "application/SubmissionSetup.h"
#include "ui/CaptchaPage.h"
#include "ui/UiDispatcher.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// The code of the picture the simulator served last.
QString LastCode(const Simulator& sim) {
    // Asks the simulator's captcha endpoint about PixelSoft and reads the "last" field of the JSON
    // reply. A reply that is not valid JSON or has no such field gives an empty string, which the
    // caller checks for.
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(sim.Get("/_sim/captcha?site=pixelsoft")));
    return json.object().value("last").toString();
}

// The demo product opened on a fresh data folder whose proxy leads to the
// simulator, after a main pass over PixelSoft.
struct CaptchaSession {
    explicit CaptchaSession(const QString& port) : d(port, 20) {
        // The resume state queues only PixelSoft, so the pass runs over that one site. The same
        // mutex is handed to the run environment here and to the page below, so the pass and the
        // page share one lock.
        ResumeData state;
        state.queue = {"PixelSoft"};
        SubmissionRun pass(MakeRunEnvironment(*d.s.app, &shared), {}, std::move(state), nullptr);
        pass.Run();
        // The session counts as usable only if the demo session started and the pass reported
        // exactly PixelSoft as waiting on a CAPTCHA. Each test checks ok before it touches the
        // page.
        ok = d.ok && pass.Summary().captchaSites == Lines{"PixelSoft"};
        // The page is built only after the pass has returned.
        page = std::make_unique<CaptchaPage>(*d.s.app, dispatcher, shared);
        // The page is shown at a fixed size because a child of a hidden top-level widget always
        // reports isVisible() as false, so the visibility checks in the tests would fail on every
        // child.
        page->resize(1100, 360);
        page->show();
    }
    template <class T>
    T* Find(const QString& name) const {
        return page->findChild<T*>(name);
    }

    DemoSession d;
    std::mutex shared;
    UiDispatcher dispatcher;
    // Members are destroyed in reverse order, so the page goes first, before the dispatcher, the
    // mutex and the demo session that it was given.
    std::unique_ptr<CaptchaPage> page;
    bool ok = false;
};

// One captured logRow emission, keeping the summary row together with its detail row.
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
    // An empty port means the simulator did not start, so the test stops here.
    QVERIFY(!sim.Port().isEmpty());
    CaptchaSession c(sim.Port());
    QVERIFY(c.ok);
    std::vector<Row> rows;
    // The page is the context object, so the lambda is disconnected when the page is destroyed.
    // Rows collects every logRow emission in the order they arrive.
    connect(c.page.get(), &CaptchaPage::logRow, c.page.get(),
            [&rows](const LogRow& log, const DetailRow& detail) {
                rows.push_back({log, detail});
            });
    QSignalSpy finished(c.page.get(), &CaptchaPage::finished);

    // With a single site only slot 1 is used. The proceed button reads "Proceed" and the skip
    // button stays hidden, unlike the eight-site run below.
    c.page->Start({"PixelSoft"});
    QVERIFY(c.page->Active());
    QCOMPARE(c.Find<QLabel>("captchaTitle1")->text(), QString("PixelSoft"));
    QVERIFY(!c.Find<QWidget>("captchaSlot2")->isVisible());
    QCOMPARE(c.Find<QPushButton>("captchaProceed")->text(), QString("Proceed"));
    QVERIFY(!c.Find<QPushButton>("captchaSkip")->isVisible());

    QLabel* status = c.Find<QLabel>("captchaStatus1");
    // The picture loads asynchronously, so the status is polled for up to 30 seconds until it
    // reads Ready.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ready"), 30000);
    QCOMPARE(c.Find<QLabel>("captchaLamp1")->property("lamp").toString(), QString("green"));
    const QPixmap picture = c.Find<QLabel>("captchaImage1")->pixmap();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 10);

    // The code is read from the simulator after the picture has arrived, so it belongs to the
    // picture in slot 1.
    const QString code = LastCode(sim);
    QVERIFY(!code.isEmpty());
    QLineEdit* field = c.Find<QLineEdit>("captchaCode1");
    QVERIFY(field->isEnabled());
    QTest::keyClicks(field, code);
    c.Find<QPushButton>("captchaSubmit1")->click();
    // These checks run right after the click, before any event is processed. So the status change
    // and the disabled field must both happen inside the click itself.
    QCOMPARE(status->text(), QString("Submitting..."));
    QVERIFY(!field->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Complete"), 30000);
    // After completion the lamp turns grey and refresh is disabled. Exactly one row is logged,
    // with result Done.
    QCOMPARE(c.Find<QLabel>("captchaLamp1")->property("lamp").toString(), QString("grey"));
    QVERIFY(!c.Find<QPushButton>("captchaRefresh1")->isEnabled());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(QString::fromStdString(rows[0].log.site), QString("PixelSoft"));
    QCOMPARE(QString::fromStdString(rows[0].log.result), QString("Done"));
    QCOMPARE(QString::fromStdString(rows[0].detail.action), QString("Submitting program information"));

    // Proceed: nothing unfinished to log; the stage ends.
    c.Find<QPushButton>("captchaProceed")->click();
    // The finished signal is emitted within the click. No row is added, because the only site has
    // already been logged.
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
            [&rows](const LogRow& log, const DetailRow& detail) {
                rows.push_back({log, detail});
            });
    QSignalSpy finished(c.page.get(), &CaptchaPage::finished);

    const Lines sites{"PixelSoft", "A2", "A3", "A4", "A5", "A6", "A7", "A8"};
    c.page->Start(sites);
    // With eight sites the proceed button reads "Next Page" and the skip button is shown.
    QCOMPARE(c.Find<QPushButton>("captchaProceed")->text(), QString("Next Page"));
    QVERIFY(c.Find<QPushButton>("captchaSkip")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(c.Find<QLabel>("captchaStatus1")->text(), QString("Ready"), 30000);

    MessageRecorder recorder;
    // The recorder's queued answer of false declines the confirmation.
    recorder.answers = {false};
    c.Find<QPushButton>("captchaSkip")->click();
    QCOMPARE(recorder.Texts(),
             QStringList{"Are you sure you want to skip CAPTCHA recognition and finish the submission?"});
    // Declining asks the question once, leaves the page active and emits no finished signal.
    QVERIFY(c.page->Active());
    QCOMPARE(finished.count(), 0);
    // Rows logged before the confirmed skip are left out of the comparison below.
    const size_t before = rows.size();

    recorder.answers = {true};
    // A confirmed skip ends the stage at once. It logs every one of the eight sites as Skipped, in
    // the order given to Start, including PixelSoft, whose picture had already loaded.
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
