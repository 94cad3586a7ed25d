// The Sites tab in a main window the size of a laptop screen (1366x768):
// ctest runs it once as it is and once with QT_SCALE_FACTOR=2, a high
// density screen. Site names, captions, the legend and the counters must
// show whole; a text cut by its column is whole in the tooltip.
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/SitesTab.h"

using namespace quillon;
using namespace quillon::test;

class SitesTabLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void namesCaptionsLegendAndCountersShowWhole();
    void emptyFolderSaysHowToGetSites();
};

void SitesTabLayoutTest::namesCaptionsLegendAndCountersShowWhole() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.window->resize(1366, 768);
    s.ShowTab(MainWindow::kSitesTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kSitesTab));
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // The window fits the screen: nothing forces it wider or taller.
    QCOMPARE(s.window->size(), QSize(1366, 768));

    auto* tab = s.window->findChild<SitesTab*>("sitesTab");
    QVERIFY(tab);
    QTableView* view = tab->View();
    QAbstractItemModel* model = view->model();
    QVERIFY(model->rowCount() >= 10);
    const QFontMetrics metrics = view->fontMetrics();
    QHeaderView* header = view->horizontalHeader();
    const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(caption));
        QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(), caption);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            const int room =
                header->sectionSize(column) - (column == 0 ? indicator + view->iconSize().width() : 0);
            if (column == 0 || text.size() <= 40) {
                // Names and short texts show whole.
                QVERIFY2(room >= metrics.horizontalAdvance(text), qPrintable(caption + ": " + text));
            } else {
                QCOMPARE(index.data(Qt::ToolTipRole).toString(), text);
            }
        }
    }
    // The legend and the counters are not squeezed.
    for (QLabel* label : tab->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    QVERIFY(tab->findChild<QLabel*>("siteCounters")->text().startsWith("Total Sites: "));

    // A picture for looking at, when asked for.
    const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
    if (!folder.isEmpty()) {
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
        QVERIFY(s.window->grab().save(folder + "/sites-tab-1366x768-scale" + scale + ".png"));
    }
}

void SitesTabLayoutTest::emptyFolderSaysHowToGetSites() {
    TempHome home;
    std::filesystem::remove_all(home / "Sites");
    auto app = home.MakeApp();
    app->RunStartup();
    SitesTab tab(*app);
    tab.resize(1366, 700);
    tab.show();
    auto* notice = tab.findChild<QLabel*>("siteRefusals");
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().startsWith("There is no site database in " +
                                       QString::fromStdString(home.Root().string())),
             qPrintable(notice->text()));
    QVERIFY(notice->text().contains("Tools &gt; Update Site Database"));
    QVERIFY(notice->text().contains("--demo"));
}

QTEST_MAIN(SitesTabLayoutTest)
#include "SitesTabLayoutTest.moc"
