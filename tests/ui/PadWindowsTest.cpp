// The PAD actions of the Product tab on real widgets: Import PAD and the
// company import through the tab's buttons with real PAD files, the
// overwrite question answered both ways, Create PAD writing the file, the
// PAD File Generation window, and the upload window against a loopback FTP
// server started here.
#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadImport.h"
#include "catalogue/PadUpload.h"
#include "catalogue/RunSnapshot.h"
#include "core/AppCore.h"
#include "engine/EngineConfig.h"
#include "ui/PadGenerationWindow.h"
#include "ui/PadUploadWindow.h"
#include "tests/support/LoopbackPort.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// The fixtures are read in place from the folder named by the QUILLON_SOURCE_DIR macro. Tests
// never import them from there directly. They copy them first with CopyPad, so the import folder
// and upload location the tab remembers point into temporary folders.
const fs::path kSource(QUILLON_SOURCE_DIR);
const fs::path kRealPad = kSource / "tests/catalogue/pads/ArsMasiuk_qvge_pad_file.xml";
const fs::path kTwoLanguages = kSource / "tests/catalogue/data/pad/two-languages.xml";

// Used throughout so that std::string values are compared and reported by QCOMPARE as QString.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Looks the button up by object name anywhere under the Product tab. It returns null when no child
// has that name, which buttonsAreAvailable checks with QVERIFY2 before using the button.
QPushButton* ButtonOf(Session& s, const char* name) {
    return s.window->Products()->findChild<QPushButton*>(name);
}

// Returns the company list's texts in row order. Tests compare the result before and after an
// import to tell whether a company was added.
QStringList CompanyTexts(Session& s) {
    QStringList texts;
    auto* list = s.window->Products()->CompanyList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The chooser answers of one test, and what the tab asked them with.
struct Chooser {
    // Each chooser call takes the front entry of answers. titles, folders and filters grow by one
    // entry per call, so value(0) is the first call and last() the latest.
    QStringList answers;
    QStringList titles, folders, filters;
    // Clears only the records, not the queued answers. A following isEmpty check on titles then
    // proves that the next action opened no chooser at all.
    void Forget() {
        titles.clear();
        folders.clear();
        filters.clear();
    }
    void Install(ProductTab* tab) {
        // The open and save choosers share this lambda. With no answer queued it returns an empty
        // QString, which the tab treats as a cancelled choice (the first importPad click below).
        // The lambda captures this, so the Chooser must live as long as the tab may call it; each
        // test keeps it for its whole body.
        auto answer = [this](const QString& title, const QString& folder, const QString& filter) {
            titles << title;
            folders << folder;
            filters << filter;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        tab->chooseOpenFile = answer;
        tab->chooseSaveFile = answer;
    }
};

// A copy of a PAD file with some texts replaced.
fs::path CopyPad(const fs::path& from, const fs::path& to,
                 const std::vector<std::pair<std::string, std::string>>& replace = {}) {
    // Each pair replaces only the first match. A text that is not found throws, so a changed
    // fixture fails the test instead of silently importing unchanged data. For example, the pair
    // {"<Program_Version>0.5.5", "<Program_Version>0.6.0"} makes a newer version of the same
    // product.
    std::string text = LoadFileAsString(from);
    for (const auto& [a, b] : replace) {
        const auto at = text.find(a);
        if (at == std::string::npos) throw std::runtime_error("no " + a + " in " + from.string());
        text.replace(at, a.size(), b);
    }
    // Creates missing parent folders, so callers can name nested targets such as "newer/qvge.xml".
    fs::create_directories(to.parent_path());
    SaveFileString(to, text);
    return to;
}

// The two-language PAD file of the generator's tests, with limitations the
// product files can hold (its "&lt;" reads as '<', which no one-line field
// keeps, and the import would be refused).
fs::path TwoLanguagesPad(const fs::path& folder) {
    // The replaced text must occur verbatim in the fixture, or CopyPad throws.
    return CopyPad(kTwoLanguages, folder / "two-languages.xml", {{"Demo &lt; 30 days", "Demo for 30 days"}});
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A plain TCP connect to the port: success means some process accepts connections there. The
// descriptor is closed whether or not the connect succeeded.
bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// pyftpdlib on a free loopback port with one write-enabled account.
class FtpServer {
public:
    // Runs the server as a child process on a free port with the given folder as its root. -w
    // allows writes, and -u/-P create the one account the upload tests log in with. The loop then
    // polls up to 100 times, 100 ms apart (about ten seconds), until the port accepts; Ready()
    // reports the outcome and tests check it first.
    explicit FtpServer(const fs::path& root) : root_(root) {
        fs::create_directories(root);
        port_ = FreeLoopbackPort();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/bin/python3",
                       {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port_), "-w", "-d",
                        Q(root.string()), "-u", "padder", "-P", "s3cret"});
        for (int i = 0; i < 100 && !ready_; ++i) {
            ready_ = Listening(port_);
            if (!ready_) QTest::qWait(100);
        }
    }
    // Kills the process and waits up to three seconds, so each test that starts a server leaves
    // none running when it returns.
    ~FtpServer() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool Ready() const { return ready_; }
    int Port() const { return port_; }

private:
    fs::path root_;
    QProcess process_;
    int port_ = 0;
    bool ready_ = false;
};

// Matches kind and exact text. Used where other messages may come before the one looked for.
bool Has(const std::vector<Message>& messages, MessageBoxes::Kind kind, const QString& text) {
    for (const auto& m : messages)
        if (m.kind == kind && m.text == text) return true;
    return false;
}

} // namespace

class PadWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsAreAvailable();
    void importPadAndTheOverwriteQuestion();
    void importPadRefusesOtherFiles();
    void importCompanyOnly();
    void createPadWritesTheCheckedProduct();
    void generationWindowRunsTheActions();
    void uploadThroughTheWindow();
    void uploadWithARefusedLoginThenInActiveMode();
};

// Each PAD-related button must exist under its object name, be enabled from the start and carry
// exactly the listed tooltip.
void PadWindowsTest::buttonsAreAvailable() {
    Session s(true);
    const std::vector<std::pair<const char*, QString>> buttons = {
        {"importCompany", "Import company data from PAD file"},
        {"importPad", "Import product information from PAD file"},
        {"createPad", "Create PAD file using Quillon"},
        {"uploadPad", "Upload PAD file to FTP"},
        {"stats", "Collect the selected product's stats from the download sites"},
        {"retrieve", "Retrieve forgotten passwords of the selected product's accounts"},
    };
    for (const auto& [name, tip] : buttons) {
        QPushButton* b = ButtonOf(s, name);
        QVERIFY2(b, name);
        QVERIFY2(b->isEnabled(), name);
        QCOMPARE(b->toolTip(), tip);
    }
}

void PadWindowsTest::importPadAndTheOverwriteQuestion() {
    Session s(true);
    MessageRecorder boxes;
    ProductTab* tab = s.window->Products();
    Chooser chooser;
    chooser.Install(tab);
    // The user's own folder, outside the data folder.
    QTemporaryDir own;
    // A folder outside the data folder, so the folder the import remembers can be told apart from
    // the app's own folders.
    const fs::path folder = fs::path(own.path().toStdString()) / "incoming";
    const fs::path first = CopyPad(kRealPad, folder / "qvge.xml");
    QSignalSpy imported(tab, &ProductTab::padImported);

    // Cancelling the chooser changes nothing.
    ButtonOf(s, "importPad")->click();
    // No answer was queued, so the chooser came back empty. Nothing is imported, but the chooser's
    // title and filter were still recorded.
    QCOMPARE(chooser.titles.value(0), QString("Open XML PAD file"));
    QCOMPARE(chooser.filters.value(0), QString("XML PAD file (*.xml)"));
    QVERIFY(!CompanyTexts(s).contains("Ars Masiuk"));

    chooser.answers << Q(first.string());
    ButtonOf(s, "importPad")->click();
    // A successful import shows no message box. It emits padImported once, adds the company and
    // writes product.dat with the imported version.
    QVERIFY(boxes.messages.empty());
    QCOMPARE(imported.count(), 1);
    QVERIFY(CompanyTexts(s).contains("Ars Masiuk"));
    QCOMPARE(s.app->catalogue.Products().size(), size_t(1));
    QCOMPARE(Q(s.app->catalogue.Products()[0].name), QString("Qt Visual Graph Editor"));
    QCOMPARE(Q(s.app->catalogue.Products()[0].version), QString("0.5.5"));
    QCOMPARE(s.window->StatusText(), Q(std::string(PadImport::kImported)));
    // The chosen file's folder becomes XML_Dir and its full path becomes the upload location;
    // later choosers and the upload window start from these.
    QCOMPARE(Q(s.app->core.Prefs().XML_Dir), Q(folder.string()));
    QCOMPARE(Q(s.app->record.Upload_PAD_Location), Q(first.string()));
    QVERIFY(fs::exists(s.ProductFile("product.dat")));
    QVERIFY(FileText(s.ProductFile("product.dat")).find("0.5.5") != std::string::npos);

    // A newer version of the same product: No keeps the files, Yes
    // overwrites them. The chooser starts in the remembered folder.
    const fs::path second = CopyPad(kRealPad, folder / "newer" / "qvge.xml",
                                    {{"<Program_Version>0.5.5", "<Program_Version>0.6.0"}});
    // Snapshot of the saved product, to prove that answering No leaves the file byte for byte.
    const std::string before = FileText(s.ProductFile("product.dat"));
    const QString question =
        "A product with the same name already exists. Would you like to "
        "overwrite it?\n\nCurrent Version: 0.5.5\nNew Version: 0.6.0";
    // No comes first on purpose. After No the catalogue still holds 0.5.5, so the Yes round gets
    // the same question text with "Current Version: 0.5.5".
    for (const bool yes : {false, true}) {
        boxes.messages.clear();
        boxes.answers = {yes};
        chooser.answers << Q(second.string());
        ButtonOf(s, "importPad")->click();
        // In the No round the chooser opens in the first import's folder. In the Yes round it
        // opens in "newer", so XML_Dir is updated as soon as the file is read, even when the
        // overwrite is then declined.
        QCOMPARE(chooser.folders.last(), yes ? Q((folder / "newer").string()) : Q(folder.string()));
        QVERIFY(!boxes.messages.empty());
        QCOMPARE(boxes.messages[0].kind, MessageBoxes::Kind::Question);
        QCOMPARE(boxes.messages[0].text, question);
        // The count stays at one in both rounds: Yes replaces the product and never adds a second.
        QCOMPARE(s.app->catalogue.Products().size(), size_t(1));
        if (!yes) {
            QCOMPARE(FileText(s.ProductFile("product.dat")), before);
            QCOMPARE(Q(s.app->catalogue.Products()[0].version), QString("0.5.5"));
            // The editor keeps the values read.
            QCOMPARE(Q(s.app->record.Program_Version), QString("0.6.0"));
        } else {
            QVERIFY(FileText(s.ProductFile("product.dat")).find("0.6.0") != std::string::npos);
            QCOMPARE(Q(s.app->catalogue.Products()[0].version), QString("0.6.0"));
            // Column 1 of the product list shows the version, so the list is refreshed after an
            // overwrite.
            QCOMPARE(s.window->Products()->ProductList()->topLevelItem(0)->text(1), QString("0.6.0"));
        }
    }
}

// A well-formed XML file without PAD content is refused by both import buttons. Each refusal is
// exactly one error box with kNotPad, and the company list stays unchanged.
void PadWindowsTest::importPadRefusesOtherFiles() {
    Session s(true);
    MessageRecorder boxes;
    Chooser chooser;
    chooser.Install(s.window->Products());
    const fs::path notPad = s.home / "notes.xml";
    SaveFileString(notPad, "<?xml version=\"1.0\"?>\r\n<notes>hello</notes>\r\n");
    const QStringList before = CompanyTexts(s);
    for (const char* button : {"importPad", "importCompany"}) {
        boxes.messages.clear();
        chooser.answers << Q(notPad.string());
        ButtonOf(s, button)->click();
        QCOMPARE(boxes.messages.size(), size_t(1));
        QCOMPARE(boxes.messages[0].kind, MessageBoxes::Kind::Error);
        QCOMPARE(boxes.messages[0].text, Q(std::string(PadImport::kNotPad)));
        QCOMPARE(CompanyTexts(s), before);
    }
}

// Importing company data only adds the company and selects its row. It leaves both the product
// catalogue and the editor's record empty.
void PadWindowsTest::importCompanyOnly() {
    Session s(true);
    MessageRecorder boxes;
    Chooser chooser;
    chooser.Install(s.window->Products());
    QTemporaryDir own;
    const fs::path in = fs::path(own.path().toStdString()) / "in";
    const fs::path pad = CopyPad(kRealPad, in / "qvge.xml");
    chooser.answers << Q(pad.string());
    ButtonOf(s, "importCompany")->click();
    QVERIFY(boxes.messages.empty());
    QCOMPARE(CompanyTexts(s).value(0), QString("Ars Masiuk"));
    QCOMPARE(s.window->Products()->CompanyList()->currentRow(), 0);
    QVERIFY(s.app->catalogue.Products().empty());
    QVERIFY(s.app->record.Program_Name.empty());

    // Again: the company exists; the chooser shows the folder it showed last.
    chooser.answers << Q(pad.string());
    // The second import of the same company gives an information box and no duplicate row. The
    // chooser opened in "in", the folder of the previous pick.
    ButtonOf(s, "importCompany")->click();
    QCOMPARE(chooser.folders.last(), Q(in.string()));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes.messages[0].text, QString("A company with the name you have entered already exists"));
    QCOMPARE(CompanyTexts(s).count("Ars Masiuk"), 1);
}

void PadWindowsTest::createPadWritesTheCheckedProduct() {
    Session s(true);
    MessageRecorder boxes;
    Chooser chooser;
    chooser.Install(s.window->Products());
    // Imported as it is, the product misses its long description: the
    // checks stop Create PAD before the save dialog.
    chooser.answers << Q(TwoLanguagesPad(s.home / "in").string());
    ButtonOf(s, "importPad")->click();
    QVERIFY(boxes.messages.empty());
    // Forget the import's chooser call, so the isEmpty check below proves that the save dialog was
    // never shown.
    chooser.Forget();
    ButtonOf(s, "createPad")->click();
    QVERIFY(chooser.titles.isEmpty());
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].kind, MessageBoxes::Kind::Information);
    QVERIFY(boxes.messages[0].text.startsWith(Q(std::string(PadGenerator::kNotAllFields))));
    // The "PAD Files" folder exists even though the checks refused the export.
    QVERIFY(fs::is_directory(s.home / "PAD Files"));

    // Completed, it is written under the chosen name with ".xml" added.
    ProductRecord& r = s.app->record;
    // Fill what the checks asked for: the English long description, any empty 2000 and 450
    // descriptions of further languages, the icon URL, the affiliate ids and the default login and
    // password. Save returns an empty string on success.
    r.English.Char_Desc_2000 = u"A small writer for plain text files. It opens, edits and saves them.";
    for (auto& language : r.furtherLanguages) {
        if (language.Char_Desc_2000.empty()) language.Char_Desc_2000 = u"Lang";
        if (language.Char_Desc_450.empty()) language.Char_Desc_450 = u"Mittel";
    }
    r.Application_Icon_URL = "http://www.example.com/icon.gif";
    r.ShareItCompanyAff = "12345";
    r.ESellerateCompanyAff = "STR77";
    // Eleven characters, which passes the "more than 4 characters" rule that "abc" fails below.
    s.app->accounts.Defaults().login = "quillwriter";
    s.app->accounts.Defaults().password = "secret7";
    QCOMPARE(Q(s.app->files.Save(r)), QString());
    boxes.messages.clear();
    chooser.Forget();
    // Given without an extension; the tab appends ".xml", so the file lands as quill.xml.
    const fs::path out = s.home / "out" / "quill";
    fs::create_directories(out.parent_path());
    chooser.answers << Q(out.string());
    ButtonOf(s, "createPad")->click();
    QStringList errors;
    for (const auto& m : boxes.messages) errors << m.text;
    // On failure, the texts of all recorded boxes are joined into the test's output.
    QVERIFY2(boxes.messages.empty(), qPrintable(errors.join(" | ")));
    QCOMPARE(chooser.titles.value(0), QString("Create PAD"));
    // The save chooser is handed a suggested path: the "PAD Files" folder plus a file name built
    // from the product name.
    QCOMPARE(chooser.folders.value(0), Q((s.home / "PAD Files" / "Quill_Writer.xml").string()));
    QCOMPARE(chooser.filters.value(0), QString("XML PAD Files (*.xml)"));
    const fs::path written = s.home / "out" / "quill.xml";
    QVERIFY(fs::exists(written));

    // The expected text is built here from the same generator and record. The options mirror PAD
    // generation: data folder, keyword limit, the generation flag and the order hosts from the
    // engine config. Any difference in how the tab builds them breaks the byte comparison.
    SnapshotOptions options;
    options.dataFolder = s.home.Root();
    options.keywordLimit = AppCore::kKeywordLimit;
    options.forPadGeneration = true;
    EngineConfig::Load(s.app->core.Folder()).ApplyOrderHosts(options);
    const PadAddresses addresses{s.app->core.Prefs().PAD_Editor_URL, s.app->core.Prefs().PAD_Info_URL};
    const std::string expected = PadFileText(GetValues(r, options), r, addresses);
    QCOMPARE(Q(FileText(written)), Q(expected));
    QVERIFY(expected.find("<Char_Desc_2000>A small writer for plain text files.") != std::string::npos);

    // Checks outside the editor's pages stop it as well, as pad export: the
    // PAD File Specific Category (Category tab) and the default login and
    // password (Accounts tab) are named in the message; nothing is written.
    fs::remove(written);
    // Three checks fail at once: no PAD specific category, a three-character login and an empty
    // password. The message lists them after kNotAllFields, one per line, in the order login,
    // password, category.
    s.app->record.PAD_Specific_Category.clear();
    s.app->accounts.Defaults().login = "abc";
    s.app->accounts.Defaults().password.clear();
    QCOMPARE(Q(s.app->files.Save(s.app->record)), QString());
    boxes.messages.clear();
    chooser.Forget();
    chooser.answers << Q(out.string());
    ButtonOf(s, "createPad")->click();
    QVERIFY(chooser.titles.isEmpty());
    QVERIFY(!fs::exists(written));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text,
             Q(std::string(PadGenerator::kNotAllFields)) +
                 "\n\nA Default login must have more than 4 characters.\nDefault password must be set."
                 "\nPAD File Specific Category must be selected.");
}

void PadWindowsTest::generationWindowRunsTheActions() {
    Session s(true);
    MessageRecorder boxes;
    ProductTab* tab = s.window->Products();
    Chooser chooser;
    chooser.Install(tab);
    const fs::path twoLanguages = TwoLanguagesPad(s.home / "in");
    chooser.answers << Q(twoLanguages.string());
    ButtonOf(s, "importPad")->click();
    chooser.Forget();

    // The window is made by the tab with the main window as parent; the unique_ptr here deletes it
    // when the test ends.
    std::unique_ptr<PadGenerationWindow> w(tab->NewGenerationWindow(s.window.get()));
    QCOMPARE(w->windowTitle(), QString("PAD File Generation"));
    QCOMPARE(w->GenerateButton()->text(), QString("Generate PAD"));
    QCOMPARE(w->UploadButton()->text(), QString("Upload to FTP"));
    QCOMPARE(w->ContinueButton()->text(), QString("Continue"));
    QVERIFY(w->MessageArea()->isReadOnly());
    // Text added here goes into the read-only message area; its wording is arbitrary.
    w->AddMessage("The PAD file of this product is older than its last change.");
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // A screenshot is saved only when QUILLON_SHOTS_DIR is set; otherwise this step is skipped.
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS_DIR");
    if (!shots.isEmpty()) QVERIFY(w->grab().save(shots + "/pad-generation.png"));

    // Generate PAD runs Create PAD (the checks fail here: the message).
    w->GenerateButton()->click();
    // The two-language product still lacks its long description, so Generate PAD ends in Create
    // PAD's information message. any_of is used because other boxes may also be recorded.
    QVERIFY(std::any_of(boxes.messages.begin(), boxes.messages.end(), [](const auto& m) {
        return m.kind == MessageBoxes::Kind::Information &&
               m.text.startsWith(Q(std::string(PadGenerator::kNotAllFields)));
    }));
    // Upload to FTP opens the upload window with the product's PAD file.
    WhenDialog([twoLanguages](QDialog* d) {
        auto* upload = qobject_cast<PadUploadWindow*>(d);
        QVERIFY(upload);
        // The location is the file the product was imported from.
        QCOMPARE(upload->LocationEdit()->text(), Q(twoLanguages.string()));
        upload->ContinueButton()->click();
    });
    w->UploadButton()->click();
    QVERIFY(!tab->UploadWindow()->isVisible());
    // Continue hides the generation window and sets its result to Accepted.
    w->ContinueButton()->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Accepted));
}

void PadWindowsTest::uploadThroughTheWindow() {
    Session s(true);
    MessageRecorder boxes;
    ProductTab* tab = s.window->Products();
    Chooser chooser;
    chooser.Install(tab);
    // A mixed-case name, so the lower-case option shows in the uploaded name qvge_pad.xml.
    const fs::path pad = CopyPad(kRealPad, s.home / "pads" / "QVGE_Pad.XML");
    chooser.answers << Q(pad.string());
    ButtonOf(s, "importPad")->click();
    QVERIFY(boxes.messages.empty());

    const fs::path root = s.home / "ftp-root";
    FtpServer server(root);
    QVERIFY(server.Ready());
    PadUploadWindow* w = tab->UploadWindow();
    QStringList statuses;
    QList<int> progress;
    // Runs on every status. It proves that each status appears while the window is busy: the
    // buttons and the host field are disabled, the progress area is shown and the label holds the
    // same text.
    connect(w, &PadUploadWindow::statusShown, this, [&](const QString& text) {
        statuses << text;
        QVERIFY(!w->UploadButton()->isEnabled());
        QVERIFY(!w->ContinueButton()->isEnabled());
        QVERIFY(!w->HostEdit()->isEnabled());
        QVERIFY(w->ProgressArea()->isVisible());
        QCOMPARE(w->StatusLabel()->text(), text);
        const QString shots = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (!shots.isEmpty() && text == "Uploading...") w->grab().save(shots + "/pad-upload-running.png");
    });
    // Every progress value is kept, so the first and last can be checked as 0 and 100.
    connect(w, &PadUploadWindow::progressShown, this, [&](int p) { progress << p; });

    bool ran = false;
    WhenDialog([&](QDialog* d) {
        QCOMPARE(d, static_cast<QDialog*>(w));
        QCOMPARE(w->windowTitle(), QString("Upload Pad "));
        QCOMPARE(w->LocationEdit()->text(), Q(pad.string()));
        QVERIFY(!w->ProgressArea()->isVisible());
        QCOMPARE(w->PasswordEdit()->echoMode(), QLineEdit::Password);
        // Backslash separators with no leading slash. After the upload the field reads
        // "/pad/files", the form that is also saved to the settings.
        w->RemoteDirEdit()->setText("pad\\files");
        w->HostEdit()->setText("127.0.0.1");
        w->PortEdit()->setText(QString::number(server.Port()));
        w->UserEdit()->setText("padder");
        w->PasswordEdit()->setText("s3cret");
        w->PassiveBox()->setChecked(true);
        w->LowerCaseBox()->setChecked(true);
        const QString shots = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (!shots.isEmpty()) QVERIFY(w->grab().save(shots + "/pad-upload.png"));
        QSignalSpy finished(w, &PadUploadWindow::uploadFinished);
        w->UploadButton()->click();
        // The button returns at once; the window cannot be closed meanwhile.
        QVERIFY(w->Busy());
        w->reject();
        QVERIFY(w->isVisible());
        // Waits up to 30 seconds while spinning the event loop, so status and progress signals
        // arrive meanwhile. The signal's first argument is true on success.
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), true);
        ran = true;
        // The window stays open afterwards, its fields usable again.
        QVERIFY(w->isVisible());
        QVERIFY(w->UploadButton()->isEnabled());
        QVERIFY(w->HostEdit()->isEnabled());
        QVERIFY(!w->ProgressArea()->isVisible());
        QCOMPARE(w->RemoteDirEdit()->text(), QString("/pad/files"));
        // Escape in the password field stores everything and closes.
        QTest::keyClick(w->PasswordEdit(), Qt::Key_Escape);
    });
    ButtonOf(s, "uploadPad")->click();
    QVERIFY(ran);
    QVERIFY(!w->isVisible());
    // A successful upload into a folder reports these four statuses in this order.
    QCOMPARE(statuses, QStringList({"Connecting...", "Authorizing...", "Creating dir...", "Uploading..."}));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 100);
    QVERIFY(Has(boxes.messages, MessageBoxes::Kind::Information, "PAD file was successfully uploaded"));
    // The folder was created as pad/files under the server root, and the name was lower-cased. The
    // content must match the source file exactly.
    const fs::path arrived = root / "pad" / "files" / "qvge_pad.xml";
    QVERIFY(fs::exists(arrived));
    QCOMPARE(Q(FileText(arrived)), Q(FileText(pad)));

    // The fields reached the settings and the settings file.
    const Settings& prefs = s.app->core.Prefs();
    QCOMPARE(Q(prefs.Upload_FTP_Dir), QString("/pad/files"));
    QCOMPARE(Q(prefs.Upload_FTP_Host), QString("127.0.0.1"));
    QCOMPARE(Q(prefs.Upload_FTP_User), QString("padder"));
    QVERIFY(prefs.Upload_FTP_Passive);
    QVERIFY(prefs.Upload_FTP_LowerCase);
    // A fresh app built on the same home reads the settings file, showing the fields were written
    // to disk and not only kept in memory.
    auto reread = s.home.MakeApp();
    QCOMPARE(Q(reread->core.Prefs().Upload_FTP_Port), QString::number(server.Port()));
    QCOMPARE(Q(reread->core.Prefs().Upload_FTP_Dir), QString("/pad/files"));
}

void PadWindowsTest::uploadWithARefusedLoginThenInActiveMode() {
    Session s(true);
    MessageRecorder boxes;
    ProductTab* tab = s.window->Products();
    const fs::path root = s.home / "ftp-root";
    FtpServer server(root);
    QVERIFY(server.Ready());
    const fs::path pad = CopyPad(kRealPad, s.home / "pads" / "qvge.xml");
    PadUploadWindow* w = tab->UploadWindow();
    QStringList statuses;
    connect(w, &PadUploadWindow::statusShown, this, [&](const QString& text) { statuses << text; });
    // Fills the window from the settings without showing it. The test then drives StartUpload
    // directly.
    w->LoadFields();
    w->LocationEdit()->setText(Q(pad.string()));
    w->HostEdit()->setText("127.0.0.1");
    w->PortEdit()->setText(QString::number(server.Port()));
    w->UserEdit()->setText("padder");
    w->PasswordEdit()->setText("wrong");
    w->RemoteDirEdit()->clear();
    QSignalSpy finished(w, &PadUploadWindow::uploadFinished);
    // StartUpload returns true when an upload begins and false while one is still running.
    QVERIFY(w->StartUpload());
    QVERIFY2(!w->StartUpload(), "a second upload started while one runs");
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().first().toBool(), false);
    // The refused login stops the run after "Authorizing...", so no folder is created and nothing
    // is uploaded.
    QCOMPARE(statuses, QStringList({"Connecting...", "Authorizing..."}));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].kind, MessageBoxes::Kind::Error);
    // The message says why, in the library's words, never with the password.
    const QString failure = boxes.messages[0].text;
    // Format: kLoginFailed, a blank line, then a non-empty reason from the FTP library.
    QVERIFY2(failure.startsWith(Q(std::string(PadUpload::kLoginFailed)) + "\n\n"), qPrintable(failure));
    QVERIFY2(failure.size() > int(PadUpload::kLoginFailed.size()) + 2, qPrintable(failure));
    QVERIFY(!failure.contains("wrong"));
    // An empty remote folder reads "/" after the attempt.
    QCOMPARE(w->RemoteDirEdit()->text(), QString("/"));
    QVERIFY(!fs::exists(root / "qvge.xml"));
    // Upload alone stores nothing in the settings.
    QVERIFY(s.app->core.Prefs().Upload_FTP_Host.empty());

    // With the right password, in active mode, an empty folder is the login
    // folder; the name keeps its letter case.
    boxes.messages.clear();
    statuses.clear();
    w->PasswordEdit()->setText("s3cret");
    // The account's root is the target, so the file is expected directly under the server root.
    w->PassiveBox()->setChecked(false);
    w->LowerCaseBox()->setChecked(false);
    QVERIFY(w->StartUpload());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().first().toBool(), true);
    QCOMPARE(statuses, QStringList({"Connecting...", "Authorizing...", "Creating dir...", "Uploading..."}));
    QCOMPARE(boxes.messages.size(), size_t(1));
    // Exactly one box, the success text, and the uploaded file matches the source.
    QCOMPARE(boxes.messages[0].text, Q(std::string(PadUpload::kUploaded)));
    QCOMPARE(Q(FileText(root / "qvge.xml")), Q(FileText(pad)));
}

QTEST_MAIN(PadWindowsTest)
#include "PadWindowsTest.moc"
