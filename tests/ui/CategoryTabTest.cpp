// The Category tab on real widgets: the grid of sites with categories,
// the counter, the drop-down list of a cell, the product's PAD category
// fields, and the choices saved with the product.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

#include "UiTestSupport.h"
#include "categories/CategoryGrid.h"
#include "core/text/TextHelpers.h"
#include "sites/SiteTable.h"
#include "ui/CategoryTab.h"
#include "ui/ErrorHint.h"
#include "ui/SiteListModel.h"
#include "ui/SitesTab.h"

using namespace quillon;
using namespace quillon::test;

namespace {

struct CategorySession : Session {
    // Each test gets a fresh session with the product Acme / Rocket Pad and the Category tab
    // showing.
    CategorySession() : Session(true) {
        AddProduct("Acme", "Rocket Pad");
        ShowTab(MainWindow::kCategoryTab);
    }
    CategoryTab* Tab() const { return window->Categories(); }
    QTableWidget* Table() const { return Tab()->Table(); }
};

} // namespace

class CategoryTabTest : public QObject {
    Q_OBJECT
private slots:
    void gridListsSitesWithCategoriesSorted();
    void dropDownOffersNamesOnly();
    void choosingInTheCellUpdatesCounterAndIsSaved();
    void padCategoryFieldsFollowTheProduct();
    void changedChoiceReachesTheSiteListAndIsSaved();
};

void CategoryTabTest::gridListsSitesWithCategoriesSorted() {
    CategorySession s;
    QStringList expected;
    // The expected rows are the names of sites flagged HasCategories, decoded from the code page
    // and sorted by their upper-cased form, so the order ignores case.
    for (const auto& site : s.app->sites.Sites())
        if (site.HasCategories) expected << FromCodePage(site.SiteName);
    QVERIFY(expected.size() >= 2);
    // A strict count below the site total proves that the grid leaves out sites without
    // categories.
    QVERIFY(expected.size() < s.app->sites.Count()); // some sites have none
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
    QStringList shown;
    for (int r = 0; r < s.Table()->rowCount(); ++r) {
        shown << s.Table()->item(r, 0)->text();
        // Every row starts with "-" in the choice column, meaning nothing is chosen yet.
        QCOMPARE(s.Table()->item(r, 1)->text(), QString("-"));
    }
    QCOMPARE(shown, expected);
    QCOMPARE(s.Table()->horizontalHeaderItem(0)->text(), QString("Site Name"));
    QCOMPARE(s.Table()->horizontalHeaderItem(1)->text(), QString("Selected Category"));
    // The counter reads chosen/total, where the total is the number of grid rows. With nothing
    // chosen it reads "Selected: [0/N]".
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [0/%1]").arg(expected.size()));
}

void CategoryTabTest::dropDownOffersNamesOnly() {
    CategorySession s;
    for (int r = 0; r < s.Table()->rowCount(); ++r) {
        // Maps the grid row back to its site record through the site's name, encoded back to the
        // code page.
        const int index = s.app->sites.FindDBIndex(ToCodePage(s.Table()->item(r, 0)->text()));
        const Lines cat = SplitLines(s.app->sites[index].Cat);
        QStringList names;
        for (size_t i = 0; i < cat.size(); i += 2) names << FromCodePage(cat[i]);
        // Selected starts at 99, so the -1 check proves that OpenItems wrote to it.
        int selected = 99;
        QCOMPARE(s.Tab()->OpenItems(r, &selected), names);
        QCOMPARE(selected, -1); // "-" is not among them
    }
}

void CategoryTabTest::choosingInTheCellUpdatesCounterAndIsSaved() {
    CategorySession s;
    const int rows = s.Table()->rowCount();
    // Selecting the cell puts the drop-down list over it.
    s.Table()->setCurrentCell(0, 1);
    auto* combo = s.Table()->findChild<QComboBox*>("categoryChoice");
    QVERIFY(combo);
    QVERIFY(combo->isVisible());
    QCOMPARE(combo->count(), s.Tab()->OpenItems(0).size());
    QVERIFY(combo->count() >= 2);
    const QString name = combo->itemText(1);
    combo->setCurrentIndex(1);
    // Qt emits activated only for user interaction, so it is emitted here by hand after setting
    // the index.
    emit combo->activated(1);
    QCOMPARE(s.Table()->item(0, 1)->text(), name);
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [1/%1]").arg(rows));
    // The choice marks the record as changed and writes the name into the site's Category. Leaving
    // the tab clears the flag again.
    QVERIFY(s.app->record.changed);
    const int site = s.app->sites.FindDBIndex(ToCodePage(s.Table()->item(0, 0)->text()));
    QCOMPARE(FromCodePage(s.app->sites[site].Category), name);

    // A name that is not the site's is refused.
    QVERIFY(!s.Tab()->Choose(1, "No such category"));
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [1/%1]").arg(rows));

    // Leaving the tab saves; opening the product again shows the choice.
    s.ShowTab(MainWindow::kSitesTab);
    QVERIFY(!s.app->record.changed);
    s.ShowTab(MainWindow::kProductTab);
    // Going through the Product tab and back reloads the grid from the saved product.
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.Table()->item(0, 1)->text(), name);
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [1/%1]").arg(rows));
}

void CategoryTabTest::padCategoryFieldsFollowTheProduct() {
    CategorySession s;
    auto* specific = s.Tab()->PadSpecific();
    auto* klass = s.Tab()->PadClass();
    // A fresh product has no specific PAD category, and the class list offers more than its first
    // entry.
    QCOMPARE(specific->currentText(), QString());
    QVERIFY(klass->count() > 1);
    specific->setCurrentIndex(specific->findText("Games"));
    klass->setCurrentIndex(2);
    const QString chosenClass = klass->currentText();
    QCOMPARE(s.app->record.PAD_Specific_Category, std::string("Games"));
    QVERIFY(!HasErrorHint(specific));
    // No entry chosen: flagged with its hint.
    specific->setCurrentIndex(0);
    QCOMPARE(ErrorHintText(specific), QString("PAD File Specific Category must be selected."));
    QCOMPARE(specific->toolTip(), ErrorHintText(specific));
    specific->setCurrentIndex(specific->findText("Games"));
    QVERIFY(!HasErrorHint(specific));
    // Clearing and then choosing the specific category again does not change the chosen class.
    QCOMPARE(FromCodePage(s.app->record.Program_Category_Class), chosenClass);
    s.ShowTab(MainWindow::kProductTab); // saves
    s.ShowTab(MainWindow::kCategoryTab); // opens again
    QCOMPARE(specific->currentText(), QString("Games"));
    QCOMPARE(klass->currentText(), chosenClass);
}

void CategoryTabTest::changedChoiceReachesTheSiteListAndIsSaved() {
    CategorySession s;
    const QStringList names = s.Tab()->OpenItems(0);
    QVERIFY(names.size() >= 2);
    const QString site = s.Table()->item(0, 0)->text();
    // The Sites tab is found by type. Its model must have a Category column for the choice to show
    // in the list.
    SiteListModel* model = s.window->findChild<SitesTab*>()->Model();
    QVERIFY(model->HasColumn("Category"));
    // Finds the list row by site name. If the site is missing, the text "no row" is returned and
    // fails the comparison.
    auto listCell = [&] {
        for (int r = 0; r < model->RowCount(); ++r)
            if (FromCodePage(model->RowName(r)) == site) return FromCodePage(model->Cell(r, "Category"));
        return QString("no row");
    };
    QVERIFY(s.Tab()->Choose(0, names[0]));
    // The choice appears in the site list at once, before any save.
    QCOMPARE(listCell(), names[0]);
    s.ShowTab(MainWindow::kSitesTab); // saves
    s.ShowTab(MainWindow::kCategoryTab);
    // Another name for the same site: the list's cell follows, so saving
    // keeps the new name.
    QVERIFY(s.Tab()->Choose(0, names[1]));
    QCOMPARE(listCell(), names[1]);
    s.ShowTab(MainWindow::kSitesTab);
    s.ShowTab(MainWindow::kProductTab);
    s.ShowTab(MainWindow::kCategoryTab);
    // After saving and reopening, the grid shows the second name.
    QCOMPARE(s.Table()->item(0, 1)->text(), names[1]);
}

QTEST_MAIN(CategoryTabTest)
#include "CategoryTabTest.moc"
