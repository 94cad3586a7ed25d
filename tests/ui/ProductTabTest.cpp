// The Product tab on real widgets: the company and product actions with
// their dialogs and messages, the lists as they are rebuilt, and what the
// actions leave on disk.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <map>

#include "UiTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PadImport.h"
#include "ui/ProductTab.h"
#include "ui/PromptDialog.h"
#include "tests/support/TestServers.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// Looks a Product-tab button up by object name and returns null if there is none, so callers that
// click the result straight away depend on the name existing.
QPushButton* ButtonOf(Session& s, const char* name) {
    return s.window->Products()->findChild<QPushButton*>(name);
}

// Clicks a button that opens a name dialog and types the texts into it.
void ClickAndFill(QPushButton* button, const QStringList& texts, bool ok = true) {
    // The handler is registered before the click because that same click opens the dialog. The
    // texts and the ok flag are captured by value, so the handler does not depend on this
    // function's locals.
    WhenDialog([texts, ok](QDialog* dialog) {
        auto* prompt = qobject_cast<PromptDialog*>(dialog);
        QVERIFY(prompt);
        // Field i receives texts[i], so the list must not be longer than the number of fields the
        // dialog has.
        for (int i = 0; i < texts.size(); ++i) QTest::keyClicks(prompt->Field(i), texts[i]);
        // OK is pressed through its button, so it has an effect only when the typed texts enable
        // it. Passing false rejects the dialog the way Cancel does.
        if (ok)
            prompt->OkButton()->click();
        else
            prompt->reject();
    });
    button->click();
}

// Types text that QTest::keyClicks cannot send (it sends Latin-1 only).
void TypeText(QWidget* w, const QString& text) {
    // A single KeyPress with Key_unknown and the whole string as its text makes the line edit
    // insert that string as typed input, including characters outside Latin-1. No key release is
    // sent.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Every file under Products/ with its bytes.
std::map<std::string, std::string> CatalogueFiles(const Session& s) {
    // Maps each file path to its contents, so two snapshots compare equal only if no file was
    // added, removed or changed.
    std::map<std::string, std::string> files;
    std::error_code ec;
    // A fresh data folder may have no Products folder yet. The error_code overload answers false
    // instead of throwing, and the empty map is returned.
    if (!std::filesystem::exists(s.home / "Products", ec)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.home / "Products"))
        if (e.is_regular_file()) files[e.path().string()] = FileText(e.path());
    return files;
}

// A session on a fresh data folder whose Code_Page setting is codePage.
void StartWithCodePage(Session& s, const QString& codePage) {
    // Prefs.ini is written before Start so the session reads this Code_Page value when it starts.
    // The file holds only this one tag.
    SaveFileString(s.home / "Prefs.ini", "<Code_Page>" + codePage.toStdString() + "</Code_Page>");
    s.Start();
}

// Row texts of the company list, top to bottom as displayed.
QStringList CompanyTexts(Session& s) {
    QStringList texts;
    auto* list = s.window->Products()->CompanyList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Column 0 of each top-level row in display order. Columns 1 and 2 hold the version and the save
// date, as newProductOpensItForEditing checks.
QStringList ProductTexts(Session& s) {
    QStringList texts;
    auto* list = s.window->Products()->ProductList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(0);
    return texts;
}

} // namespace

// Slots run in declaration order. Each slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class ProductTabTest : public QObject {
    Q_OBJECT
private slots:
    void newCompanyDialogAndDuplicates();
    void companyDialogAcceptsOnlyANonEmptyName();
    void newProductNeedsACompany();
    void newProductOpensItForEditing();
    void duplicateProductIsRefused();
    void deleteProductAsksFirst_data();
    void deleteProductAsksFirst();
    void deleteCompanyAsksWithItsName();
    void companyClickShowsItsProducts();
    void namesOutsideTheCodePageAreRefused_data();
    void namesOutsideTheCodePageAreRefused();
    void importPadRefusesNamesAndListsLostCharacters();
    void importPadFromAnAddress();
};

void ProductTabTest::newCompanyDialogAndDuplicates() {
    Session s(true);
    // The recorder is created before any click so every message box raised by the clicks is
    // captured.
    MessageRecorder recorder;
    WhenDialog([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Enter Company Name"));
        auto* prompt = qobject_cast<PromptDialog*>(d);
        // Two trailing blanks are typed on purpose to show that they are stripped before the name
        // is stored.
        QTest::keyClicks(prompt->Field(0), "Acme Soft  ");
        prompt->OkButton()->click();
    });
    ButtonOf(s, "newCompany")->click();
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"}); // trailing blanks removed
    // The new company becomes the current row.
    QCOMPARE(s.window->Products()->CompanyList()->currentRow(), 0);
    QCOMPARE(FileText(s.app->files.CompanyFolder("Acme Soft") / "company.dat"),
             std::string("<Company_Name>Acme Soft</Company_Name>"));
    // The status bar shows the no-product hint, because the new company has no products yet.
    QCOMPARE(s.window->StatusText(), FromCodePage(Catalogue::kHintNoProduct));
    QVERIFY(recorder.messages.empty());

    // A second company with the same name brings an Information message and leaves the list as it
    // was.
    ClickAndFill(ButtonOf(s, "newCompany"), {"Acme Soft"});
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kCompanyExists)});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Information);
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"});

    // Cancel changes nothing.
    ClickAndFill(ButtonOf(s, "newCompany"), {"Other"}, false);
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"});
}

// The dialog is built on its own, with no session, to check how it enables OK.
void ProductTabTest::companyDialogAcceptsOnlyANonEmptyName() {
    PromptDialog dialog("Enter Company Name", {"Company Name:"});
    dialog.setTrimTrailingBlanks(true);
    QVERIFY(!dialog.OkButton()->isEnabled());
    // With trailing-blank trimming on, a field holding only blanks counts as empty, so OK stays
    // disabled.
    QTest::keyClicks(dialog.Field(0), "   ");
    QVERIFY(!dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.Field(0), "x");
    QVERIFY(dialog.OkButton()->isEnabled());
    QCOMPARE(dialog.Value(0), QString("   x")); // only trailing blanks go

    // Trimming is not switched on here. OK stays disabled until every field holds text.
    PromptDialog product("Enter product name and version", {"Product Name:", "Product Version:"});
    QTest::keyClicks(product.Field(0), "Pad");
    QVERIFY(!product.OkButton()->isEnabled());
    QTest::keyClicks(product.Field(1), "1.0");
    QVERIFY(product.OkButton()->isEnabled());
}

void ProductTabTest::newProductNeedsACompany() {
    Session s(true);
    MessageRecorder recorder;
    // No dialog may open: the message comes first.
    ButtonOf(s, "newProduct")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Company must be created first."});
    QVERIFY(!QApplication::activeModalWidget());
}

void ProductTabTest::newProductOpensItForEditing() {
    Session s(true);
    MessageRecorder recorder;
    // The company is created through the catalogue, not the tab, so ShowTab is called to bring the
    // tab's lists up to date before the click.
    s.app->catalogue.NewCompany("Acme");
    s.window->Products()->ShowTab();
    WhenDialog([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Enter product name and version"));
        auto* prompt = qobject_cast<PromptDialog*>(d);
        QTest::keyClicks(prompt->Field(0), "Rocket Pad");
        QTest::keyClicks(prompt->Field(1), "2.1");
        prompt->OkButton()->click();
    });
    ButtonOf(s, "newProduct")->click();
    QVERIFY(recorder.messages.empty());
    // Creating a product moves the window to the Info tab, with the new product loaded into the
    // record.
    QCOMPARE(s.CurrentTab(), int(MainWindow::kInfoTab));
    QCOMPARE(s.app->record.Program_Name, std::string("Rocket Pad"));
    QCOMPARE(s.app->record.Program_Version, std::string("2.1"));
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853 - Rocket Pad"));
    const std::string product = FileText(s.app->files.ProductFolder("Acme", "Rocket Pad") / "product.dat");
    QVERIFY(product.find("<Program_Name>Rocket Pad</Program_Name>") != std::string::npos);
    // products.dat of the company lists product names. With a single product it holds just that
    // name, with no separator.
    QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("Rocket Pad"));

    // Back on the Product tab the list shows it with its version.
    s.ShowTab(MainWindow::kProductTab);
    auto* list = s.window->Products()->ProductList();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("Rocket Pad"));
    QCOMPARE(list->topLevelItem(0)->text(1), QString("2.1"));
    QVERIFY(!list->topLevelItem(0)->text(2).isEmpty()); // the save date
}

void ProductTabTest::duplicateProductIsRefused() {
    Session s(true);
    // AddProduct gives the session a company and a product with no dialog.
    s.AddProduct("Acme", "Rocket Pad");
    MessageRecorder recorder;
    // A different version does not help: the name alone decides whether the product is a
    // duplicate.
    ClickAndFill(ButtonOf(s, "newProduct"), {"Rocket Pad", "9.0"});
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kProductExists)});
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    QCOMPARE(ProductTexts(s), QStringList{"Rocket Pad"});
    // Another letter case would name the same folder: refused too, and the
    // product keeps its files.
    const std::string before = FileText(s.home / "Products/Acme/Rocket Pad/product.dat");
    // The same name in another letter case is refused with the same message, so the recorder now
    // holds two copies of it.
    ClickAndFill(ButtonOf(s, "newProduct"), {"rocket pad", "1.0"});
    QCOMPARE(recorder.Texts(),
             (QStringList{FromCodePage(Catalogue::kProductExists), FromCodePage(Catalogue::kProductExists)}));
    QCOMPARE(ProductTexts(s), QStringList{"Rocket Pad"});
    QCOMPARE(FileText(s.home / "Products/Acme/Rocket Pad/product.dat"), before);
}

void ProductTabTest::deleteProductAsksFirst_data() {
    // One row answers no and the other answers yes, so both outcomes of the question are covered.
    QTest::addColumn<bool>("answer");
    QTest::newRow("no keeps it") << false;
    QTest::newRow("yes removes it") << true;
}

void ProductTabTest::deleteProductAsksFirst() {
    QFETCH(bool, answer);
    Session s(true);
    s.AddProduct("Acme", "First");
    s.AddProduct("Acme", "Second");
    // The list shows the newest product first.
    QCOMPARE(ProductTexts(s), (QStringList{"Second", "First"})); // the latest first
    MessageRecorder recorder;
    // Queued reply for the single question the delete asks.
    recorder.answers = {answer};
    ButtonOf(s, "deleteProduct")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Are you sure?"});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Question);
    if (answer) {
        QCOMPARE(ProductTexts(s), QStringList{"First"});
        // After the delete, products.dat keeps only the remaining name.
        QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("First"));
        // The folder stays on disk.
        QVERIFY(std::filesystem::exists(s.app->files.ProductFolder("Acme", "Second") / "product.dat"));
    } else {
        QCOMPARE(ProductTexts(s), (QStringList{"Second", "First"}));
        // products.dat lists the oldest product first, joined by CRLF, while the list on screen
        // shows the newest first.
        QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("First\r\nSecond"));
    }
}

void ProductTabTest::deleteCompanyAsksWithItsName() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    // A second company makes sure deleting one still leaves something to show.
    s.AddProduct("Zeta", "Other");
    // Acme is selected explicitly so the delete targets it, whatever row was current before.
    s.window->Products()->CompanyList()->setCurrentRow(CompanyTexts(s).indexOf("Acme"));
    MessageRecorder recorder;
    recorder.answers = {false};
    ButtonOf(s, "deleteCompany")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Are you sure you want to delete Acme company?"});
    // Deleting a company asks a Confirm with the company's name, while deleting a product asks a
    // Question.
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Confirm);
    QCOMPARE(CompanyTexts(s).size(), 2);

    recorder.answers = {true};
    ButtonOf(s, "deleteCompany")->click();
    QCOMPARE(CompanyTexts(s), QStringList{"Zeta"});
    // Only company.dat goes. The product folder beneath it stays, as the next check shows.
    QVERIFY(!std::filesystem::exists(s.home / "Products/Acme/company.dat"));
    QVERIFY(std::filesystem::exists(s.app->files.ProductFolder("Acme", "Rocket Pad") / "product.dat"));
    // The product list now shows the products of the remaining company.
    QCOMPARE(ProductTexts(s), QStringList{"Other"});
}

void ProductTabTest::companyClickShowsItsProducts() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.AddProduct("Acme", "Moon Pad");
    s.AddProduct("Zeta", "Other");
    auto* companies = s.window->Products()->CompanyList();
    companies->setCurrentRow(CompanyTexts(s).indexOf("Acme"));
    // Selecting a company lists its products newest first and makes the first row current.
    QCOMPARE(ProductTexts(s), (QStringList{"Moon Pad", "Rocket Pad"}));
    QCOMPARE(s.window->Products()->ProductList()->currentItem()->text(0), QString("Moon Pad"));
    companies->setCurrentRow(CompanyTexts(s).indexOf("Zeta"));
    QCOMPARE(ProductTexts(s), QStringList{"Other"});

    // Choosing a product row and leaving the tab opens that product.
    companies->setCurrentRow(CompanyTexts(s).indexOf("Acme"));
    auto* products = s.window->Products()->ProductList();
    // Row 1 is Rocket Pad, given the order checked above.
    products->setCurrentItem(products->topLevelItem(1));
    s.window->Products()->findChild<QPushButton*>("editProduct")->click();
    QCOMPARE(s.CurrentTab(), int(MainWindow::kInfoTab));
    QCOMPARE(s.app->record.Program_Name, std::string("Rocket Pad"));
    // Opening the product also records its company as the current one.
    QCOMPARE(s.app->files.currentCompany, std::string("Acme"));
}

void ProductTabTest::namesOutsideTheCodePageAreRefused_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("texts");
    // An empty message marks a row where creation must succeed. A non-empty one is the exact
    // refusal text.
    QTest::addColumn<QString>("message"); // empty: created
    // Expected bytes on disk in the chosen code page. They are compared as raw bytes, not as text.
    QTest::addColumn<QByteArray>("stored"); // the name as company.dat / products.dat hold it
    // Suffix shared by every refusal message. Each message names the field, the first character
    // the code page cannot hold, and its code point.
    const QString setting = " (the Code_Page setting in Prefs.ini).";
    QTest::newRow("1252 Japanese company")
        << "CP1252"
        << "newCompany" << QStringList{QString::fromUtf8("株式会社")}
        << QString::fromUtf8("Company Name: \"株\" (U+682A) cannot be stored in the code page CP1252") +
               setting
        << QByteArray();
    QTest::newRow("1251 Japanese company")
        << "CP1251"
        << "newCompany" << QStringList{QString::fromUtf8("株式会社")}
        << QString::fromUtf8("Company Name: \"株\" (U+682A) cannot be stored in the code page CP1251") +
               setting
        << QByteArray();
    // A success row. The expected value is the complete company.dat contents.
    QTest::newRow("1251 Cyrillic company")
        << "CP1251"
        << "newCompany" << QStringList{QString::fromUtf8("ООО Ромашка")} << ""
        << QByteArray("<Company_Name>\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0</Company_Name>");
    QTest::newRow("1252 Cyrillic product")
        << "CP1252"
        << "newProduct" << QStringList{QString::fromUtf8("Ab Жук"), "1.0"}
        << QString::fromUtf8("Product Name: \"Ж\" (U+0416) cannot be stored in the code page CP1252") +
               setting
        << QByteArray();
    QTest::newRow("1252 Cyrillic version")
        << "CP1252"
        << "newProduct" << QStringList{"Ab", QString::fromUtf8("1.0 бета")}
        << QString::fromUtf8("Product Version: \"б\" (U+0431) cannot be stored in the code page CP1252") +
               setting
        << QByteArray();
    // A success row. The expected value is both the record's Program_Name and the products.dat
    // contents, which are the same bytes.
    QTest::newRow("1251 Cyrillic product")
        << "CP1251"
        << "newProduct" << QStringList{QString::fromUtf8("Жук"), "1.0"} << "" << QByteArray("\xC6\xF3\xEA");
}

void ProductTabTest::namesOutsideTheCodePageAreRefused() {
    QFETCH(QString, codePage);
    QFETCH(QString, button);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QByteArray, stored);
    // Constructed without arguments, unlike the other tests, so that StartWithCodePage can write
    // Prefs.ini before the session starts.
    Session s;
    StartWithCodePage(s, codePage);
    // A product needs a company first, so rows that create a product get one before the snapshot
    // is taken.
    if (button == "newProduct") {
        s.app->catalogue.NewCompany("Acme");
        s.window->Products()->ShowTab();
    }
    // Snapshots of the files and of the company list, taken before any click, for a refused row to
    // compare against.
    const auto before = CatalogueFiles(s);
    const QStringList companies = CompanyTexts(s);
    MessageRecorder recorder;
    // Twice: a second name of the same kind is refused as well (and would
    // otherwise have landed on the first one's folder).
    for (int round = 0; round < (message.isEmpty() ? 1 : 2); ++round) {
        WhenDialog([texts](QDialog* dialog) {
            auto* prompt = qobject_cast<PromptDialog*>(dialog);
            // TypeText is used because the names contain characters that QTest::keyClicks cannot
            // send.
            for (int i = 0; i < texts.size(); ++i) TypeText(prompt->Field(i), texts[i]);
            prompt->OkButton()->click();
        });
        // findChild takes a const char*, so the button name from the data row is converted first.
        ButtonOf(s, button.toLatin1().constData())->click();
    }
    if (!message.isEmpty()) {
        // One identical message for each of the two rounds.
        QCOMPARE(recorder.Texts(), (QStringList{message, message}));
        QCOMPARE(CompanyTexts(s), companies);
        QCOMPARE(CatalogueFiles(s), before);
        QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
        return;
    }
    QVERIFY(recorder.messages.empty());
    if (button == "newCompany") {
        // The list shows the name as typed, even though the file holds it in the code page.
        QCOMPARE(CompanyTexts(s), texts);
        // After a successful row the new company is the only one, so Companies().front() names its
        // folder.
        QCOMPARE(FileText(s.app->files.CompanyFolder(s.app->catalogue.Companies().front()) / "company.dat"),
                 stored.toStdString());
    } else {
        // The record keeps the name in code-page bytes, not in UTF-8.
        QCOMPARE(s.app->record.Program_Name, stored.toStdString());
        QCOMPARE(FileText(s.app->files.CompanyFolder("Acme") / "products.dat"), stored.toStdString());
    }
}

void ProductTabTest::importPadRefusesNamesAndListsLostCharacters() {
    Session s;
    StartWithCodePage(s, "CP1252");
    // Writes a minimal PAD file to import.xml in the data folder, with the given company name and
    // any extra lines, and returns its path.
    auto pad = [&](const std::string& company, const std::string& extra) {
        const auto path = s.home / "import.xml";
        SaveFileString(path,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<XML_DIZ_INFO>\n"
                       "<Company_Name>" +
                           company + "</Company_Name>\n" + extra +
                           "<Program_Name>Quill</Program_Name>\n<Program_Version>1.0</Program_Version>\n"
                           "<Primary_Download_URL>http://example.test/q.zip</Primary_Download_URL>\n"
                           "</XML_DIZ_INFO>\n");
        return QString::fromStdString(path.string());
    };
    auto* tab = s.window->Products();
    MessageRecorder recorder;
    const auto before = CatalogueFiles(s);

    QString file = pad("Тест Софт 株式会社", "");
    QStringList openedIn;
    // The file chooser is replaced so the test can record the folder it opens in and choose the
    // answer. An empty return counts as a cancel.
    tab->chooseOpenFile = [&](const QString&, const QString& folder, const QString&) {
        openedIn << folder;
        return file;
    };
    tab->findChild<QPushButton*>("importPad")->click();
    // The dialog opens in the home folder, never in the data folder.
    QCOMPARE(openedIn, QStringList{QDir::homePath()});
    // A company name the code page cannot hold stops the whole import. The error names its first
    // such character.
    QCOMPARE(recorder.Texts(), QStringList{QString::fromUtf8(
                                   "Company_Name: \"Т\" (U+0422) cannot be stored in the code page CP1252 "
                                   "(the Code_Page setting in Prefs.ini).\nNothing was imported.")});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Error);
    // The refused import leaves no file behind.
    QCOMPARE(CatalogueFiles(s), before);
    QVERIFY(CompanyTexts(s).isEmpty());

    recorder.messages.clear();
    // This time only an extra field holds characters the code page cannot hold. The import goes
    // ahead and reports the losses instead of refusing.
    file = pad("Acme", "<City_Town>Москва</City_Town>\n");
    tab->findChild<QPushButton*>("importPad")->click();
    // The last folder was inside the data folder: the home folder again.
    QCOMPARE(openedIn.last(), QDir::homePath());
    QCOMPARE(recorder.Texts(),
             QStringList{FromCodePage(PadImport::kLostIntro) +
                         QString::fromUtf8(
                             "\nCity_Town: \"М\" (U+041C) cannot be stored in the code page CP1252 "
                             "(the Code_Page setting in Prefs.ini); 6 characters were replaced by \"?\"")});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Information);
    QCOMPARE(CompanyTexts(s), QStringList{"Acme"});
    // The imported company.dat is read from the product's folder.
    const std::string company = FileText(s.app->files.ProductFolder("Acme", "Quill") / "company.dat");
    QVERIFY2(company.find("<City_Town>??"
                          "??"
                          "??"
                          "</City_Town>") != std::string::npos,
             company.c_str());

    // A last folder of the user's own is where the next import starts.
    QTemporaryDir own;
    // Setting XML_Dir to a folder outside the data folder makes that folder the starting place for
    // the next import.
    s.app->core.Prefs().XML_Dir = own.path().toStdString();
    file.clear(); // cancelled
    tab->findChild<QPushButton*>("importPad")->click();
    // The chooser is given the canonical form of the path, so the comparison uses canonicalPath
    // too. That matters when the temporary path goes through a symlink.
    QCOMPARE(openedIn.last(), QDir(own.path()).canonicalPath());
}

// The address dialog's answer is fetched from the loopback HTTP server.
void ProductTabTest::importPadFromAnAddress() {
    Session s(true);
    MessageRecorder recorder;
    auto* tab = s.window->Products();
    // Base URL of the test HTTP server. An empty value means the server is not running, and the
    // test stops there.
    const QString base = QString::fromStdString(TestServer("HTTP_BASE"));
    QVERIFY(!base.isEmpty());
    QString url;
    QStringList asked;
    // Replaces the address prompt. The returned url is the answer, and an empty one counts as a
    // cancel.
    tab->askAddress = [&](const QString& title, const QString&) {
        asked << title;
        return url;
    };
    auto* button = tab->findChild<QPushButton*>("importPadAddress");
    QVERIFY(button);

    button->click(); // cancelled
    QCOMPARE(asked, QStringList{"Import PAD from Address"});
    QVERIFY(recorder.messages.empty());

    // An address the server does not have gives a single Error that quotes the URL and the
    // server's status.
    url = base + "/pads/none.xml";
    button->click();
    QCOMPARE(recorder.messages.size(), size_t(1));
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(recorder.Texts()[0],
             "The PAD file could not be downloaded from " + url + ": the server answered 404 Not Found");
    QVERIFY(CompanyTexts(s).isEmpty());

    recorder.messages.clear();
    // A PAD file the server does have. Its import must pass without any message.
    url = base + "/pads/shellscape_Gmail-Notifier-Plus_pad.xml";
    button->click();
    // If a message does appear, its text is printed to help diagnose the failure.
    QVERIFY2(recorder.messages.empty(), qPrintable(recorder.Texts().join(" | ")));
    QCOMPARE(CompanyTexts(s), QStringList{"Shellscape Software"});
    QCOMPARE(ProductTexts(s), QStringList{"Gmail Notifier Plus"});
    // The record keeps the address written inside the PAD file, not the server address it was
    // fetched from.
    QCOMPARE(QString::fromStdString(s.app->record.Application_XML_File_URL),
             QString("http://raw.github.com/shellscape/Gmail-Notifier-Plus/master/pad.xml"));
}

// QTEST_MAIN supplies main() and runs the slots in order. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ProductTabTest)
#include "ProductTabTest.moc"
