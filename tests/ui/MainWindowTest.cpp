// The main window: start-up behind the progress window, the first-run
// question, the caption, the rules for leaving a tab, saving on tab
// changes, the close sequence, the tips menu items and the dispatcher that
// workers use to reach the windows.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"
#include "accounts/AccountStore.h"
#include "catalogue/Catalogue.h"
#include "core/AppCore.h"
#include "core/text/TextHelpers.h"
#include "ui/AccountsTab.h"
#include "ui/CategoryTab.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiDispatcher.h"
#include "ui/UserGuideWindow.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// The real progress window, with what it was asked to show kept in order.
class RecordingLoadingWindow : public LoadingWindow {
public:
    using LoadingWindow::LoadingWindow;
    void Status(const std::string& text) override {
        statuses << QString::fromStdString(text);
        LoadingWindow::Status(text);
    }
    void Count(const std::string& text) override {
        counts << QString::fromStdString(text);
        LoadingWindow::Count(text);
        visibleWhileLoading = visibleWhileLoading && isVisible();
    }
    void Percent(int percent) override {
        percents << percent;
        LoadingWindow::Percent(percent);
    }
    QStringList statuses;
    QStringList counts;
    QList<int> percents;
    bool visibleWhileLoading = true;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startupShowsEveryStepAndCount();
    void firstRunQuestionOnlyWithoutSettings();
    void captionFollowsTheTab();
    void leavingProductTabNeedsAProduct();
    void leavingProductTabWithoutSiteDatabaseAsks();
    void leavingTabsSavesTheProduct();
    void closeSavesOnOtherTabs();
    void tipsMenuItemsWriteSettings();
    void fileMenuCommandsAndKeys();
    void userGuideOnF1AndButtonsOnTheKeyboard();
    void dispatcherRunsPostedWorkOnUiThread();
};

// F1 opens the user guide, with its pictures, from any field; every button
// of every tab takes the focus from the Tab key.
void MainWindowTest::userGuideOnF1AndButtonsOnTheKeyboard() {
    Session s(true);
    s.window->guideFile = QString(QUILLON_BIN_DIR) + "/../share/doc/quillon/guide/user-guide.md";
    auto* action = s.window->findChild<QAction*>("userGuideAction");
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
    s.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    auto* field = s.window->findChild<QLineEdit*>();
    QVERIFY(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F1);
    UserGuideWindow* guide = s.window->UserGuide();
    QVERIFY(guide && guide->isVisible());
    const QString text = guide->Browser()->toPlainText();
    QVERIFY2(text.contains("The main job, step by step"), qPrintable(text.left(200)));
    QVERIFY(text.contains("--fail-on-error"));
    const QVariant picture =
        guide->Browser()->document()->resource(QTextDocument::ImageResource, QUrl("images/sites-tab.png"));
    QVERIFY(picture.isValid());
    if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS_DIR"); !shots.isEmpty())
        QVERIFY(guide->grab().save(shots + "/user-guide.png"));
    guide->close();

    // A guide that is not there is said so.
    MessageRecorder recorder;
    s.window->guideFile = "/nonexistent/user-guide.md";
    action->trigger();
    QCOMPARE(recorder.messages.size(), size_t(1));
    QVERIFY(recorder.messages[0].text.contains("/nonexistent/user-guide.md"));

    for (int tab = 0; tab < s.window->Tabs()->count(); ++tab) {
        for (QAbstractButton* button : s.window->Tabs()->widget(tab)->findChildren<QAbstractButton*>()) {
            // A table's corner button belongs to the table (Ctrl+A does its work).
            if (qobject_cast<QAbstractItemView*>(button->parentWidget())) continue;
            QVERIFY2(button->focusPolicy() & Qt::TabFocus,
                     qPrintable(s.window->Tabs()->tabText(tab) + ": " + button->metaObject()->className() +
                                " " + button->objectName() + " " + button->text()));
        }
    }
}

// File holds the Product tab's main commands and Save, each with its key;
// they run on the Product tab, Save only for an open product.
void MainWindowTest::fileMenuCommandsAndKeys() {
    Session s(true);
    const struct {
        const char* name;
        QKeySequence key;
    } actions[] = {{"newProductAction", QKeySequence::New},
                   {"importPadAction", QKeySequence::Open},
                   {"createPadAction", QKeySequence()},
                   {"saveAction", QKeySequence::Save},
                   {"exitAction", QKeySequence::Quit}};
    for (const auto& a : actions) {
        auto* action = s.window->findChild<QAction*>(a.name);
        QVERIFY2(action, a.name);
        QCOMPARE(action->shortcut(), a.key);
    }

    // New Product from another tab: the Product tab shows and asks for a
    // company first.
    s.AddProduct("Acme", "Rocket Pad");
    s.ShowTab(MainWindow::kAccountsTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kAccountsTab));
    // Save: a change on the Accounts tab is saved at once.
    QTest::keyClicks(s.window->Accounts()->DefaultLogin(), "pilot");
    QVERIFY(s.app->record.changed);
    std::filesystem::remove(s.ProductFile("product.dat"));
    s.window->findChild<QAction*>("saveAction")->trigger();
    QVERIFY(!s.app->record.changed);
    QVERIFY(std::filesystem::exists(s.ProductFile("product.dat")));

    MessageRecorder recorder;
    QStringList chooserFolders;
    s.window->Products()->chooseOpenFile = [&](const QString&, const QString& folder, const QString&) {
        chooserFolders << folder;
        return QString();
    };
    s.window->findChild<QAction*>("importPadAction")->trigger();
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    QCOMPARE(chooserFolders.size(), 1);
    // On the Product tab nothing is open: Save does nothing and says nothing.
    s.window->findChild<QAction*>("saveAction")->trigger();
    QVERIFY(recorder.messages.empty());
}

void MainWindowTest::startupShowsEveryStepAndCount() {
    TempHome home;
    auto app = home.MakeApp();
    MainWindow window(*app);
    window.show();
    RecordingLoadingWindow loading(&window);
    QVERIFY(window.RunStartup(loading));

    QCOMPARE(loading.windowTitle(), QString("Loading necessary files"));
    QVERIFY(loading.visibleWhileLoading);
    QVERIFY(!loading.isVisible()); // closed at the end

    const int count = app->sites.Count();
    QVERIFY(count > 1);
    QStringList expectedStatuses{"Loading custom sites columns...", "Loading custom site filters...",
                                 "Loading site database...", "Loading sites..."};
    QStringList expectedCounts;
    QList<int> expectedPercents;
    for (int i = 0; i < count; ++i) {
        expectedStatuses << "Loading site: " + FromCodePage(app->sites[i].SiteName);
        expectedCounts << QString("%1 of %2 sites loaded.").arg(i).arg(count);
        expectedPercents << qRound(100.0 * i / count);
    }
    expectedCounts << "All sites loaded.";
    expectedStatuses << "Loading passwords base..."
                     << "Loading fast categories..."
                     << "Checking integrity of the sites index..."
                     << "Checking integrity of the site database...";
    QCOMPARE(loading.statuses, expectedStatuses);
    QCOMPARE(loading.counts, expectedCounts);
    QCOMPARE(loading.percents, expectedPercents);
    // The widgets show the last texts.
    QCOMPARE(loading.findChild<QLabel*>("loadingStatus")->text(), expectedStatuses.last());
    QCOMPARE(loading.findChild<QLabel*>("loadingCount")->text(), QString("All sites loaded."));
    QCOMPARE(loading.findChild<QProgressBar*>("loadingProgress")->value(), expectedPercents.last());

    // Loading runs once; the Product tab is current with its hint.
    QCOMPARE(window.Tabs()->currentIndex(), int(MainWindow::kProductTab));
    QCOMPARE(window.StatusText(), FromCodePage(Catalogue::kHintNoCompany));
    RecordingLoadingWindow again(&window);
    QVERIFY(!window.RunStartup(again));
    QVERIFY(again.counts.isEmpty());
    // The accounts were loaded from the site table.
    QVERIFY(!app->accounts.Rows().empty());
    window.CloseSequence();
}

void MainWindowTest::firstRunQuestionOnlyWithoutSettings() {
    TempHome home;
    {
        Session s;
        s.app = home.MakeApp();
        s.window = std::make_unique<MainWindow>(*s.app);
        MessageRecorder recorder;
        s.window->FirstActivation();
        s.window->FirstActivation(); // later activations do nothing
        QCOMPARE(recorder.messages.size(), size_t(1));
        QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Question);
        QCOMPARE(recorder.messages[0].text, FromCodePage(AppCore::kFirstRunQuestion));
        QVERIFY(recorder.messages[0].text.startsWith("Welcome to Quillon of Norvane!\n\n"));
        s.app->core.SaveINI();
        s.window->CloseSequence();
    }
    // With Prefs.ini in place the next start asks nothing.
    auto app = home.MakeApp();
    MainWindow window(*app);
    MessageRecorder recorder;
    window.FirstActivation();
    QVERIFY(recorder.messages.empty());
    window.CloseSequence();
}

void MainWindowTest::captionFollowsTheTab() {
    Session s(true);
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853"));
    s.AddProduct("Acme", "Rocket Pad");
    s.ShowTab(MainWindow::kAccountsTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kAccountsTab));
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853 - Rocket Pad"));
    QCOMPARE(s.window->StatusText(), QString("Editing Rocket Pad"));
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853 - Rocket Pad"));
    s.ShowTab(MainWindow::kProductTab);
    QCOMPARE(s.window->windowTitle(), QString("Quillon 1.853"));
}

void MainWindowTest::leavingProductTabNeedsAProduct() {
    Session s(true);
    MessageRecorder recorder;
    for (int tab : {int(MainWindow::kInfoTab), int(MainWindow::kAccountsTab), int(MainWindow::kSitesTab),
                    int(MainWindow::kSubmitTab)}) {
        s.ShowTab(tab);
        QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    }
    // A company without products: still refused.
    s.app->catalogue.NewCompany("Acme");
    s.window->Products()->ShowTab();
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    QVERIFY(recorder.messages.empty());
}

void MainWindowTest::leavingProductTabWithoutSiteDatabaseAsks() {
    Session s;
    std::filesystem::remove(s.home / "Sites/sites.dat");
    s.Start();
    QCOMPARE(s.app->sites.Count(), 0);
    s.AddProduct("Acme", "Rocket Pad");
    MessageRecorder recorder;
    recorder.answers = {true};
    s.ShowTab(MainWindow::kAccountsTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kProductTab));
    QCOMPARE(recorder.Texts(), QStringList{FromCodePage(Catalogue::kAskDownloadDatabase)});
    QCOMPARE(recorder.messages[0].kind, MessageBoxes::Kind::Question);
    // Yes starts the update once the tab change is over; without a database
    // server it sends the user to Preferences.
    bool preferencesShown = false;
    WhenDialog([&](QDialog* dialog) {
        preferencesShown = dialog == s.window->Preferences();
        dialog->reject();
    });
    QTRY_VERIFY(preferencesShown);
    QCOMPARE(recorder.Texts().size(), 2);
    QVERIFY(recorder.Texts()[1].startsWith("No site database server is set."));
}

void MainWindowTest::leavingTabsSavesTheProduct() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.ShowTab(MainWindow::kCategoryTab);
    QCOMPARE(s.CurrentTab(), int(MainWindow::kCategoryTab));

    // A change on the Category tab is saved when the tab changes.
    auto* specific = s.window->Categories()->PadSpecific();
    specific->setCurrentIndex(specific->findText("Utilities"));
    QVERIFY(s.app->record.changed);
    s.ShowTab(MainWindow::kSitesTab);
    QVERIFY(!s.app->record.changed);
    QVERIFY(FileText(s.ProductFile("category.dat")).find("Utilities") != std::string::npos);

    // Leaving the Accounts tab always saves, the account files included.
    s.ShowTab(MainWindow::kAccountsTab);
    QTest::keyClicks(s.window->Accounts()->DefaultLogin(), "rocketeer");
    s.ShowTab(MainWindow::kSubmitTab);
    QVERIFY(FileText(s.ProductFile("password.dat")).find("<Common_Login>rocketeer</Common_Login>") !=
            std::string::npos);

    // Without changes, leaving the Sites tab writes nothing.
    s.ShowTab(MainWindow::kSitesTab);
    std::filesystem::remove(s.ProductFile("category.dat"));
    s.ShowTab(MainWindow::kCategoryTab);
    QVERIFY(!std::filesystem::exists(s.ProductFile("category.dat")));
}

void MainWindowTest::closeSavesOnOtherTabs() {
    Session s(true);
    s.AddProduct("Acme", "Rocket Pad");
    s.ShowTab(MainWindow::kCategoryTab);
    auto* specific = s.window->Categories()->PadSpecific();
    specific->setCurrentIndex(specific->findText("Games"));
    const auto temp = s.app->core.TempFolder();
    std::filesystem::create_directories(temp);
    s.window->close(); // the close sequence
    QVERIFY(FileText(s.ProductFile("category.dat")).find("Games") != std::string::npos);
    QVERIFY(!std::filesystem::exists(temp));

    // On the Product tab with an empty product nothing is saved and no
    // message is shown.
    Session t(true);
    MessageRecorder recorder;
    t.window->close();
    QVERIFY(recorder.messages.empty());
}

void MainWindowTest::tipsMenuItemsWriteSettings() {
    Session s(true);
    auto* quick = s.window->findChild<QAction*>("quickTipsAction");
    auto* popup = s.window->findChild<QAction*>("popupTipsAction");
    QVERIFY(quick && popup);
    QVERIFY(quick->isChecked() && popup->isChecked()); // the defaults
    quick->trigger();
    QVERIFY(!s.app->core.Prefs().Quick_Tips);
    std::string prefs = FileText(s.home / "Prefs.ini");
    QVERIFY(prefs.find("<Quick_Tips>N</Quick_Tips>") != std::string::npos);
    QVERIFY(prefs.find("<Popup_Tips>Y</Popup_Tips>") != std::string::npos);
    popup->trigger();
    prefs = FileText(s.home / "Prefs.ini");
    QVERIFY(prefs.find("<Popup_Tips>N</Popup_Tips>") != std::string::npos);
    quick->trigger();
    QVERIFY(FileText(s.home / "Prefs.ini").find("<Quick_Tips>Y</Quick_Tips>") != std::string::npos);
}

void MainWindowTest::dispatcherRunsPostedWorkOnUiThread() {
    UiDispatcher dispatcher;
    QList<int> order;
    std::atomic<bool> allOnUiThread{true};
    QThread* ui = QThread::currentThread();
    std::atomic<int> called{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            dispatcher.Post([&, i] {
                order << i;
                if (QThread::currentThread() != ui) allOnUiThread = false;
            });
        // A synchronized call returns only after it ran on the UI thread.
        dispatcher.Call([&] {
            if (QThread::currentThread() != ui) allOnUiThread = false;
            called = order.size();
        });
        auto forward =
            dispatcher.Forward<std::string>([&](const std::string& text) { order << int(text.size()); });
        forward("abcdefg");
    });
    while (called == 0) QCoreApplication::processEvents();
    worker.join();
    QTRY_COMPARE(order, (QList<int>{0, 1, 2, 3, 4, 7}));
    QVERIFY(allOnUiThread);
    QCOMPARE(called.load(), 5); // queued work ran first, in order
    // On the UI thread a call runs at once.
    bool ran = false;
    dispatcher.Call([&] { ran = true; });
    QVERIFY(ran);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
