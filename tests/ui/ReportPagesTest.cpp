// The wizard's report pages on real widgets: the submission report built
// from Details rows of both run pages with the account look-up of the
// account store, its three lists and summary, the HTML export through the
// page's save dialog (written, escaped, cancelled, unwritable), "Complete
// Submission"; the error report page's list and "Proceed".
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

#include "UiTestSupport.h"
#include "core/archive/ZipArchive.h"
#include "reports/ReportExport.h"
#include "reports/SubmissionReport.h"
#include "ui/ErrorReportPage.h"
#include "ui/SubmissionReportPage.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// Drives the submission report page and the error report page on real widgets. Each test gets a
// fresh Session from init, and the first four sites of its table become a to d. Build turns a
// fixed set of Details rows and run statistics into a SubmissionReport, using the session's
// account store for the account look-up; the page then shows that report. SaveChooser and the
// error page's chooseSaveFile and confirmFiles hooks stand in for the file and confirm dialogs, so
// export and send run without user input. MessageRecorder keeps the message boxes for checking.
// The constant below is the default account password, which must never appear in lists or exported
// HTML.
constexpr const char* kPassword = "Pw-9731";

// Collects the text of one column from every top-level item, in list order; an empty list gives an
// empty QStringList.
QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
    return texts;
}

// The summary as "label value" lines, in display order.
QStringList SummaryLines(SubmissionReportPage& page) {
    QStringList lines;
    auto* form = qobject_cast<QFormLayout*>(page.SummaryBox()->layout());
    // The form check ends the loop at once when the summary box's layout is not a QFormLayout, so
    // the result is then empty; every row must hold a QLabel in both the label and the field role
    // for its texts to be read.
    for (int row = 0; form && row < form->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        lines << label->text() + " " + value->text();
    }
    return lines;
}

// The save dialog's answers, and what the page asked with.
struct SaveChooser {
    // Answers are handed out one per call, oldest first; once they are used up the hook returns an
    // empty string, which Export treats as a cancelled dialog.
    QStringList answers;
    // Each call of the hook adds one entry to each list, so their sizes count how often the page
    // asked.
    QStringList titles, proposed, filters;
    void Install(SubmissionReportPage& page) {
        // The lambda captures this, so the chooser must outlive every Export of the page it is
        // installed on.
        page.chooseSaveFile = [this](const QString& title, const QString& path, const QString& filter) {
            titles << title;
            proposed << path;
            filters << filter;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
};

} // namespace

// Every slot runs with the Session created in init and dropped in cleanup, so accounts, sites and
// products never carry over from one test to the next.
class ReportPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> s;
    // Four sites of the table: their real names.
    std::string a, b, c, d;

    // The rows of a submission: the main submit's Details list and the
    // final submit's (newest first, as the run keeps them).
    SubmissionReport Build(std::int64_t seconds = 3661) {
        // Every row gets the same time stamp; only site, action and result take part in the checks
        // below.
        const auto row = [](const std::string& site, const char* action, const char* result) {
            return DetailRow{"10:00:00", site, action, result};
        };
        // Oldest first, then reversed into the run's order.
        std::vector<DetailRow> main = {
            row(a, "Loading login page", "Failed"),
            row(b, "Submitting program information", "Failed"),
            row(a, "Loading login page", "Done"), // the retry counts
            row(a, "Entering login information", "Done"),
            row(c, "Looking for older version", "Exists"),
            row(a, "Submitting program information", "Done"),
            row(d, "Loading submission page", "Abort"),
            row(b, "<script>alert(1)</script>", "Error"),
        };
        // The final submit's single Done row is expected as the second successful entry, after
        // site a.
        std::vector<DetailRow> final = {
            row("Captcha Site", "Submitting program information", "Done"),
        };
        // After reversing, the list is newest first: a's later Done rows come before its failed
        // first try, and a is still reported as successful.
        std::reverse(main.begin(), main.end());
        RunStatistics stats;
        // 3661 seconds is 1 h 1 min 1 s, which the summary shows as 01:01:01.
        stats[RunStatistics::SubmissionSeconds] = seconds;
        stats[RunStatistics::EmailPages] = 2;
        stats[RunStatistics::HttpRequests] = 17;
        stats[RunStatistics::BytesReceived] = 52000;
        stats[RunStatistics::BytesSent] = 3100;
        // Account defaults handed to LookUp; their password may show only as asterisks in the
        // history text.
        const AccountDefaults defaults{"author", "author@example.org", kPassword};
        Application& app = *s->app;
        // The look-up lambda holds a reference to the session's Application, so the report must be
        // built while s is alive.
        return SubmissionReport::Build(main, final, stats, [&app, defaults](const std::string& site) {
            return app.accounts.LookUp(site, defaults);
        });
    }

private slots:
    // Session(true) plus one product gives the site table the lists use; fewer than four sites
    // fail the test here, before a to d are read.
    void init() {
        s = std::make_unique<Session>(true);
        s->AddProduct("Report Co", "Report Tool", "2.5");
        QVERIFY(s->app->sites.Count() >= 4);
        a = s->app->sites[0].SiteName;
        b = s->app->sites[1].SiteName;
        c = s->app->sites[2].SiteName;
        d = s->app->sites[3].SiteName;
    }
    // Dropping the session after each test gives the next init a fresh one.
    void cleanup() { s.reset(); }

    void listsAndSummary() {
        SubmissionReportPage page(*s->app);
        QCOMPARE(page.findChild<QTabWidget*>("reportTabs"), page.Tabs());
        // Tab 2 is selected first, so the check after Show proves that Show returns to the first
        // tab.
        page.Tabs()->setCurrentIndex(2);
        const SubmissionReport report = Build();
        page.Show(report);

        QCOMPARE(page.Tabs()->currentIndex(), 0);
        QCOMPARE(page.Tabs()->tabText(0), QString("Successful"));
        QCOMPARE(page.Tabs()->tabText(1), QString("Failed"));
        QCOMPARE(page.Tabs()->tabText(2), QString("Skipped"));
        auto* successful = page.findChild<QTreeWidget*>("reportSuccessful");
        auto* failed = page.findChild<QTreeWidget*>("reportFailed");
        auto* skipped = page.findChild<QTreeWidget*>("reportSkipped");
        QVERIFY(successful && failed && skipped);
        QCOMPARE(successful->headerItem()->text(1), QString("History"));
        QCOMPARE(failed->headerItem()->text(1), QString("Error"));
        QCOMPARE(skipped->headerItem()->text(1), QString("Reason"));

        // a succeeded through a retry after its failed first load of the login page, and the final
        // submit's row follows it. Names from the table pass through FromCodePage; the literal one
        // does not.
        QCOMPARE(Column(successful, 0), QStringList({FromCodePage(a), "Captcha Site"}));
        QCOMPARE(Column(successful, 1),
                 QStringList({"Login page loaded successfully. Logged to author account successfully with "
                              "login: author, password:********. Program information was submitted. ",
                              "Program information was submitted. "}));
        // b has one Failed submit row and one Error row. The error text keeps the raw script tag,
        // since tree items show plain text.
        QCOMPARE(Column(failed, 0), QStringList({FromCodePage(b)}));
        QCOMPARE(Column(failed, 1), QStringList({"Failed to submit program information. "
                                                 "<script>alert(1)</script> - Error. "}));
        // c's Exists row and d's Abort row each make a skipped entry, and the reasons come in that
        // order.
        QCOMPARE(Column(skipped, 0), QStringList({FromCodePage(c), FromCodePage(d)}));
        QCOMPARE(Column(skipped, 1),
                 QStringList({"Latest version was found.", "Site was skipped on user request."}));
        // No cell of any list may hold the default password itself.
        for (auto* list : {successful, failed, skipped})
            for (const QString& text : Column(list, 1)) QVERIFY(!text.contains(kPassword));

        QCOMPARE(page.findChild<QGroupBox*>("reportSummary")->title(), QString("Submission Summary"));
        // 5 sites are the 2 successful, 1 failed and 2 skipped entries. The request and byte lines
        // echo the statistics from Build, and the FTP lines stay at zero because Build sets none.
        QCOMPARE(SummaryLines(page), QStringList({
                                         "Sites Submitted: 5",
                                         "Successful Submissions: 2", // its list's count
                                         "Failed Submissions: 1",
                                         "Submission Time: 01:01:01",
                                         "Percentage: 80%",
                                         "Total E-Mails Sent: 2",
                                         "Total HTTP Requests: 17",
                                         "Total HTTP Bytes Received/Sent: 52000 / 3100",
                                         "Total FTP Bytes Received/Sent: 0 / 0",
                                         "Total FTP Requests: 0",
                                     }));
        // Report gives back the report that Show was handed.
        QCOMPARE(page.Report().Successful(), report.Successful());

        // A report with no rows empties everything again.
        page.Show(SubmissionReport::Build({}, {}, RunStatistics{}));
        // Build is called here without an account look-up; all lists empty, and the counts and the
        // time fall back to zero.
        QCOMPARE(successful->topLevelItemCount() + failed->topLevelItemCount() + skipped->topLevelItemCount(),
                 0);
        QVERIFY(SummaryLines(page).contains("Sites Submitted: 0"));
        QVERIFY(SummaryLines(page).contains("Percentage: 0%"));
        QVERIFY(SummaryLines(page).contains("Submission Time: 00:00:00"));
    }

    // Exports once through the button and checks the dialog's arguments, the proposed file name
    // and the written HTML. Two later direct calls to Export cover the cancelled case and the
    // unwritable case.
    void exportWritesEscapedHtml() {
        MessageRecorder messages;
        Application& app = *s->app;
        // Markup in the product name must come out escaped in the HTML, and its slash becomes an
        // underscore in the proposed file name.
        app.record.Program_Name = "Report <b>Tool</b>";
        app.record.Program_Version = "2.5";
        app.sites[0].Url = "https://a.example/submit?x=1&y=2";
        app.sites[0].Category = "Tools & Utilities";
        // A javascript address must never become a link.
        app.sites[1].Url = "javascript:alert(document.cookie)";
        app.sites[3].Url = "http://d.example/";

        SubmissionReportPage page(app);
        page.Show(Build());
        SaveChooser chooser;
        chooser.Install(page);
        QTemporaryDir out;
        const QString file = out.filePath("report.html");
        // The single answer serves the button click; the later cancelled call finds the list
        // empty.
        chooser.answers << file;
        QTest::mouseClick(page.findChild<QPushButton*>("exportReportButton"), Qt::LeftButton);

        QCOMPARE(chooser.titles, QStringList({"Exporting Submission Report"}));
        QCOMPARE(chooser.filters, QStringList({"Quillon HTML Report (*.html)"}));
        const QFileInfo proposed(chooser.proposed.value(0));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The proposed folder is either the home folder or, when one exists, the documents folder.
        QVERIFY2(proposed.absolutePath() == QDir::homePath() ||
                     (!documents.isEmpty() && proposed.absolutePath() == QDir(documents).absolutePath()),
                 qPrintable(chooser.proposed.value(0)));
        // The name keeps the product name with the slash of </b> replaced, then _2.5_, and it ends
        // in .html.
        QVERIFY2(proposed.fileName().startsWith("Report <b>Tool<_b>_2.5_") &&
                     proposed.fileName().endsWith(".html"),
                 qPrintable(proposed.fileName()));
        QVERIFY(messages.messages.empty());

        const std::string html = FileText(fs::path(file.toStdString()));
        QVERIFY(!html.empty());
        // Every outside text is escaped; only the http(s) address is a link.
        QVERIFY(html.find("<script>") == std::string::npos);
        // The script action from b's Error row appears escaped, together with its result.
        QVERIFY(html.find("&lt;script&gt;alert(1)&lt;/script&gt; - Error") != std::string::npos);
        QVERIFY(html.find("<b>Tool</b>") == std::string::npos);
        QVERIFY(html.find("Report &lt;b&gt;Tool&lt;/b&gt; v2.5") != std::string::npos);
        // Site a's https address becomes a link whose query ampersand is escaped as &amp;.
        QVERIFY(html.find("href=\"https://a.example/submit?x=1&amp;y=2\"") != std::string::npos);
        QVERIFY(html.find("href=\"http://d.example/\"") != std::string::npos);
        QVERIFY(html.find("href=\"javascript") == std::string::npos);
        QVERIFY(html.find("Category: Tools &amp; Utilities") != std::string::npos);
        // As in the lists, only the masked password is written.
        QVERIFY(html.find(kPassword) == std::string::npos);
        QVERIFY(html.find("password:********") != std::string::npos);
        for (const char* part : {"SUCCESSFUL", "FAILED", "SKIPPED", "Result: Success", "Result: Failure",
                                 "Result: Skipped", "Latest version was found."})
            QVERIFY2(html.find(part) != std::string::npos, part);

        // Cancelled: nothing is written, nothing is said.
        QVERIFY(QFile::remove(file));
        // The first export's file was removed above, so an empty folder proves this call wrote
        // nothing; the answers are used up, so the hook returns an empty string.
        QVERIFY(!page.Export());
        // The hook was still asked, which makes this the second call.
        QCOMPARE(chooser.titles.size(), 2);
        QVERIFY(QDir(out.path()).isEmpty());
        QVERIFY(messages.messages.empty());

        // A path that cannot be created: an error box, no file.
        QFile blocker(out.filePath("plain-file"));
        // A plain file at this path makes any path below it impossible to create.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = out.filePath("plain-file/report.html");
        chooser.answers << unwritable;
        QVERIFY(!page.Export());
        // Exactly one error box is shown, and its text starts with the fixed message.
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].kind, MessageBoxes::Kind::Error);
        QVERIFY2(messages.messages[0].text.startsWith("The submission report could not be written."),
                 qPrintable(messages.messages[0].text));
        QVERIFY(!QFileInfo::exists(unwritable));
    }

    // Checks the button labels, that one click emits completeRequested exactly once, and that
    // Clear empties both the list and the stored report.
    void completeEmitsItsSignal() {
        SubmissionReportPage page(*s->app);
        page.Show(Build());
        QSignalSpy complete(&page, &SubmissionReportPage::completeRequested);
        auto* button = page.findChild<QPushButton*>("completeSubmissionButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("&Complete Submission"));
        QCOMPARE(page.findChild<QPushButton*>("exportReportButton")->text(),
                 QString("&Export Submission Report"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(complete.count(), 1);
        page.Clear();
        QCOMPARE(page.SuccessfulList()->topLevelItemCount(), 0);
        QVERIFY(page.Report().Empty());
    }

    // Shows two problems, exports them as HTML, sends first without and then with a report
    // address, and finally proceeds.
    void errorPageListsExportsAndSaves() {
        MessageRecorder recorder;
        ErrorReportPage page(*s->app);
        QTreeWidget* list = page.ErrorList();
        // Each label carries its keyboard mnemonic, marked by the ampersand.
        QCOMPARE(page.ProceedButton()->text(), QString("P&roceed"));
        QCOMPARE(page.ExportButton()->text(), QString("&Export Error Report"));
        QCOMPARE(page.SendButton()->text(), QString("&Send Error Report to Quillon support team"));
        QCOMPARE(list->headerItem()->text(1), QString("Problem"));
        QCOMPARE(list->headerItem()->text(3), QString("Suggested Solution"));

        // Code page bytes: "Caf\xE9" is CP1252.
        page.Show({{"SiteOne", "Error submitting PAD file",
                    "PAD file already exists in database or incorrect", "Check PAD file for errors"},
                   {"Caf\xE9", "Unknown", "Unknown", "Unknown"}},
                  {});
        // The second row's code page bytes appear decoded in the list.
        QCOMPARE(Column(list, 0), QStringList({"SiteOne", QString::fromUtf8("Caf\u00e9")}));
        QCOMPARE(Column(list, 3), QStringList({"Check PAD file for errors", "Unknown"}));
        // The info button's text is read from the last recorded message.
        page.InfoButton()->click();
        QVERIFY(recorder.Texts().last().startsWith("Error reports are used by Norvane support"));

        QTemporaryDir out;
        QString proposed;
        // The hook keeps the last proposed path. It answers report.zip when the proposed name has
        // a zip suffix and errors.html otherwise, both in the temporary folder.
        page.chooseSaveFile = [&](const QString&, const QString& path, const QString&) {
            proposed = path;
            return out.filePath(QFileInfo(path).suffix() == "zip" ? "report.zip" : "errors.html");
        };
        QVERIFY(page.Export());
        QVERIFY2(QFileInfo(proposed).fileName().startsWith("Report Tool_2.5_errors_"), qPrintable(proposed));
        // The exported HTML holds the second site's name encoded as UTF-8.
        QVERIFY(FileText(out.filePath("errors.html").toStdString()).find("Caf\xC3\xA9") != std::string::npos);

        // Without a report address nothing is sent and the user is told why.
        recorder.messages.clear();
        int asked = 0;
        // Counts the confirm calls; the comma expression returns 2 after the increment.
        page.confirmFiles = [&](const std::vector<ErrorReportFile>&) { return ++asked, 2; };
        // With no address set, Send fails before confirmFiles is reached.
        QVERIFY(!page.Send());
        QCOMPARE(asked, 0);
        QVERIFY(recorder.Texts().last().startsWith("No error report address is configured"));
        // With one, the user may keep the archive instead of sending it.
        s->app->core.Prefs().Error_Report_URL = "http://127.0.0.1:9";
        s->app->core.Prefs().Error_Report_Sender = "reports@quillon.test";
        // With an address set, Send asks once and returns true, and the archive is written through
        // chooseSaveFile, whose zip branch gives report.zip.
        QVERIFY(page.Send());
        QCOMPARE(asked, 1);
        ZipArchive zip;
        std::string text;
        QVERIFY(zip.ReadMember(out.filePath("report.zip").toStdString(), "ErrorReport.txt", text));
        // The text member starts with the first row: its site, then its problem, separated by
        // CRLF.
        QVERIFY(text.find("SiteOne\r\nError submitting PAD file") == 0);
        // No password.dat member is packed.
        QVERIFY(!zip.ReadMember(out.filePath("report.zip").toStdString(), "password.dat", text));

        QSignalSpy proceeded(&page, &ErrorReportPage::proceedRequested);
        QTest::mouseClick(page.ProceedButton(), Qt::LeftButton);
        // One click of Proceed emits proceedRequested once.
        QCOMPARE(proceeded.count(), 1);
    }
};

QTEST_MAIN(ReportPagesTest)
#include "ReportPagesTest.moc"
