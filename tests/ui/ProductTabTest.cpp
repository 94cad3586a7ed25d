// The Product tab on real widgets: the company and product actions with
// their dialogs and messages, the lists as they are rebuilt, and what the
// actions leave on disk.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "UiTestSupport.h"
#include "catalogue/Catalogue.h"
#include "ui/ProductTab.h"
#include "ui/PromptDialog.h"

using namespace quillon;
using namespace quillon::test;

namespace {

QPushButton* ButtonOf(Session& s, const char* name) {
    return s.window->Products()->findChild<QPushButton*>(name);
}

// Clicks a button that opens a name dialog and types the texts into it.
void ClickAndFill(QPushButton* button, const QStringList& texts, bool ok = true) {
    WhenDialog([texts, ok](QDialog* dialog) {
        auto* prompt = qobject_cast<PromptDialog*>(dialog);
        QVERIFY(prompt);
        for (int i = 0; i < texts.size(); ++i) QTest::keyClicks(prompt->Field(i), texts[i]);
        if (ok)
            prompt->OkButton()->click();
        else
            prompt->reject();
    });
    button->click();
}

QStringList CompanyTexts(Session& s) {
    QStringList texts;
    auto* list = s.window->Products()->CompanyList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QStringList ProductTexts(Session& s) {
    QStringList texts;
    auto* list = s.window->Products()->ProductList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(0);
    return texts;
}

} // namespace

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
};

void ProductTabTest::newCompanyDialogAndDuplicates() {
    Session s(true);
    MessageRecorder recorder;
    WhenDialog([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Enter Company Name"));
        auto* prompt = qobject_cast<PromptDialog*>(d);
        QTest::keyClicks(prompt->Field(0), "Acme Soft  ");
        prompt->OkButton()->click();
    });
    ButtonOf(s, "newCompany")->click();
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"});   // trailing blanks removed
    QCOMPARE(s.window->Products()->CompanyList()->currentRow(), 0);
    QCOMPARE(FileText(s.app->files.CompanyFolder("Acme Soft") / "company.dat"),
             std::string("<Company_Name>Acme Soft</Company_Name>"));
    QCOMPARE(s.window->StatusText(), FromCodePage(Catalogue::kHintNoProduct));
    QVERIFY(recorder.messages.empty());

    ClickAndFill(ButtonOf(s, "newCompany"), {"Acme Soft"});
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kCompanyExists)});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Information);
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"});

    // Cancel changes nothing.
    ClickAndFill(ButtonOf(s, "newCompany"), {"Other"}, false);
    QCOMPARE(CompanyTexts(s), QStringList{"Acme Soft"});
}

void ProductTabTest::companyDialogAcceptsOnlyANonEmptyName() {
    PromptDialog dialog("Enter Company Name", {"Company Name:"});
    dialog.setTrimTrailingBlanks(true);
    QVERIFY(!dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.Field(0), "   ");
    QVERIFY(!dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.Field(0), "x");
    QVERIFY(dialog.OkButton()->isEnabled());
    QCOMPARE(dialog.Value(0), QString("   x"));   // only trailing blanks go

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
    QCOMPARE(s.CurrentTab(), int(MainWindow::kInfoTab));
    QCOMPARE(s.app->record.Program_Name, std::string("Rocket Pad"));
    QCOMPARE(s.app->record.Program_Version, std::string("2.1"));
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853 - Rocket Pad"));
    const std::string product = FileText(s.app->files.ProductFolder("Acme", "Rocket Pad") / "product.dat");
    QVERIFY(product.find("<Program_Name>Rocket Pad</Program_Name>") != std::string::npos);
    QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("Rocket Pad"));

    // Back on the Product tab the list shows it with its version.
    s.ShowTab(MainWindow::kProductTab);
    auto* list = s.window->Products()->ProductList();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("Rocket Pad"));
    QCOMPARE(list->topLevelItem(0)->text(1), QString("2.1"));
    QVERIFY(!list->topLevelItem(0)->text(2).isEmpty());   // the save date
}

void ProductTabTest::duplicateProductIsRefused() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    MessageRecorder recorder;
    ClickAndFill(ButtonOf(s, "newProduct"), {"Rocket Pad", "9.0"});
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kProductExists)});
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    QCOMPARE(ProductTexts(s), QStringList{"Rocket Pad"});
    // Another letter case would name the same folder: refused too, and the
    // product keeps its files.
    const std::string before = FileText(s.home / "Products/Acme/Rocket Pad/product.dat");
    ClickAndFill(ButtonOf(s, "newProduct"), {"rocket pad", "1.0"});
    QCOMPARE(recorder.Texts(), (QStringList{FromCodePage(Catalogue::kProductExists),
                                            FromCodePage(Catalogue::kProductExists)}));
    QCOMPARE(ProductTexts(s), QStringList{"Rocket Pad"});
    QCOMPARE(FileText(s.home / "Products/Acme/Rocket Pad/product.dat"), before);
}

void ProductTabTest::deleteProductAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no keeps it") << false;
    QTest::newRow("yes removes it") << true;
}

void ProductTabTest::deleteProductAsksFirst() {
    QFETCH(bool, answer);
    Session s(true);
    s.AddProduct("Acme", "First");
    s.AddProduct("Acme", "Second");
    QCOMPARE(ProductTexts(s), (QStringList{"Second", "First"}));   // the latest first
    MessageRecorder recorder;
    recorder.answers = {answer};
    ButtonOf(s, "deleteProduct")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Are you sure?"});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Question);
    if (answer) {
        QCOMPARE(ProductTexts(s), QStringList{"First"});
        QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("First"));
        // The folder stays on disk.
        QVERIFY(std::filesystem::exists(s.app->files.ProductFolder("Acme", "Second") / "product.dat"));
    } else {
        QCOMPARE(ProductTexts(s), (QStringList{"Second", "First"}));
        QCOMPARE(FileText(s.home / "Products/Acme/products.dat"), std::string("First\r\nSecond"));
    }
}

void ProductTabTest::deleteCompanyAsksWithItsName() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.AddProduct("Zeta", "Other");
    s.window->Products()->CompanyList()->setCurrentRow(
        CompanyTexts(s).indexOf("Acme"));
    MessageRecorder recorder;
    recorder.answers = {false};
    ButtonOf(s, "deleteCompany")->click();
    QCOMPARE(recorder.Texts(), QStringList{"Are you sure you want to delete Acme company?"});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Confirm);
    QCOMPARE(CompanyTexts(s).size(), 2);

    recorder.answers = {true};
    ButtonOf(s, "deleteCompany")->click();
    QCOMPARE(CompanyTexts(s), QStringList{"Zeta"});
    QVERIFY(!std::filesystem::exists(s.home / "Products/Acme/company.dat"));
    QVERIFY(std::filesystem::exists(s.app->files.ProductFolder("Acme", "Rocket Pad") / "product.dat"));
    QCOMPARE(ProductTexts(s), QStringList{"Other"});
}

void ProductTabTest::companyClickShowsItsProducts() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.AddProduct("Acme", "Moon Pad");
    s.AddProduct("Zeta", "Other");
    auto* companies = s.window->Products()->CompanyList();
    companies->setCurrentRow(CompanyTexts(s).indexOf("Acme"));
    QCOMPARE(ProductTexts(s), (QStringList{"Moon Pad", "Rocket Pad"}));
    QCOMPARE(s.window->Products()->ProductList()->currentItem()->text(0), QString("Moon Pad"));
    companies->setCurrentRow(CompanyTexts(s).indexOf("Zeta"));
    QCOMPARE(ProductTexts(s), QStringList{"Other"});

    // Choosing a product row and leaving the tab opens that product.
    companies->setCurrentRow(CompanyTexts(s).indexOf("Acme"));
    auto* products = s.window->Products()->ProductList();
    products->setCurrentItem(products->topLevelItem(1));
    s.window->Products()->findChild<QPushButton*>("editProduct")->click();
    QCOMPARE(s.CurrentTab(), int(MainWindow::kInfoTab));
    QCOMPARE(s.app->record.Program_Name, std::string("Rocket Pad"));
    QCOMPARE(s.app->files.currentCompany, std::string("Acme"));
}

QTEST_MAIN(ProductTabTest)
#include "ProductTabTest.moc"
