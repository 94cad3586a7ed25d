// Keyword Search and Auto-Select on the Category tab, on the demo site
// database: the "Searching for Categories..." window, the "Categories
// Found" dialog with Confirm, Skip and Close, the follow-up steps, and
// Auto-Select giving the same choices as quillon-cli categories auto.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <deque>
#include <map>

#include "UiTestSupport.h"
#include "categories/KeywordSearch.h"
#include "sites/SiteTable.h"
#include "ui/CategoriesFoundDialog.h"
#include "ui/CategoryTab.h"
#include "ui/KeywordSearchWindow.h"
#include "ui/SiteListModel.h"
#include "ui/SitesTab.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// The class as the PAD class box lists it. The Category tab selects it by its text, and the
// command line gets the same text as Program_Category_Class, so both sides start from the same
// class.
const QString kCClass = "Development::C / C++ / C#";

// Each test builds its own session with product "Acme"/"Rocket Pad" open on the Category tab, so
// no category choice or window option carries over from one test to the next.
struct CategorySession : Session {
    CategorySession() : Session(true) {
        AddProduct("Acme", "Rocket Pad");
        ShowTab(MainWindow::kCategoryTab);
    }
    CategoryTab* Tab() const { return window->Categories(); }
    QTableWidget* Table() const { return Tab()->Table(); }
    void SetClass(const QString& text) {
        auto* box = Tab()->PadClass();
        // An empty text picks the box's first entry. A text the box lacks gives -1, and QVERIFY2
        // then fails the test with that text; the failure returns from SetClass only, so the
        // caller goes on.
        const int index = text.isEmpty() ? 0 : box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }
    // Site name -> the category the grid shows.
    std::map<QString, QString> Shown() const {
        // A std::map keeps the sites sorted by name. The last test relies on this order when it
        // builds the output it expects from the command line.
        std::map<QString, QString> shown;
        for (int r = 0; r < Table()->rowCount(); ++r)
            shown[Table()->item(r, 0)->text()] = Table()->item(r, 1)->text();
        return shown;
    }
    QString Category(const char* site) const {
        // The category stored in the site table, which the grid may not yet show; "-" stands for
        // no choice.
        return FromCodePage(app->sites[app->sites.FindDBIndex(site)].Category);
    }
    // The Category cell of the site list's row of that site.
    QString ListCell(const char* site) const {
        SiteListModel* model = window->findChild<SitesTab*>()->Model();
        // The marker strings, rather than a failure, make a failing QCOMPARE show which case was
        // met.
        if (!model->HasColumn("Category")) return "no Category column";
        for (int r = 0; r < model->RowCount(); ++r)
            if (model->RowName(r) == site) return FromCodePage(model->Cell(r, "Category"));
        return "no row";
    }
};

// Acts on each modal widget of type T as it comes up, in turn, while the
// test waits in a modal loop (a nested one included).
template <typename T>
class WhenModal {
public:
    // A timer runs inside every modal event loop, nested ones too, so the 10 ms poll sees each
    // dialog while its exec() is still waiting. Actions run in queue order, one for each showing.
    explicit WhenModal(std::deque<std::function<void(T*)>> actions) : actions_(std::move(actions)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            // last_ keeps one showing from being acted on twice when the timer fires again before
            // the dialog has closed.
            if (!widget || !widget->isVisible() || widget == last_) return;
            // A showing beyond the queued actions is left open, so Done() is the way to tell
            // whether every expected showing came.
            if (actions_.empty()) return;
            last_ = widget;
            auto action = std::move(actions_.front());
            actions_.pop_front();
            action(widget);
            // An action that failed before closing its dialog must not
            // leave the test waiting.
            if (widget->isVisible()) widget->reject();
            // The same widget shown again is acted on again.
            QTimer::singleShot(0, [this] { last_ = nullptr; });
        });
        timer_.start(10);
    }
    // True once every queued action has run, that is, once as many showings as actions have been
    // seen.
    bool Done() const { return actions_.empty(); }

private:
    std::deque<std::function<void(T*)>> actions_;
    QTimer timer_;
    // Compared by address only, and cleared one event-loop turn after each action.
    T* last_ = nullptr;
};

QString OutputFolder() {
    // Beside the build's bin folder. mkpath also creates missing parents and does nothing when the
    // folder exists.
    const QString folder = QString(QUILLON_BIN_DIR) + "/../test-output";
    QDir().mkpath(folder);
    return folder;
}

void Shot(QWidget* widget, const QString& name) {
    // Handles pending layout and paint events first, so the grab shows the widget as it now is.
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(OutputFolder() + "/" + name + ".png"));
}

QStringList Column(QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

struct CliResult {
    int code = -1;
    QString out;
};

// --home comes before the command so that each call works on the given data folder. Only standard
// output goes into out, and the wait lasts up to a minute.
CliResult Cli(const QString& home, const QStringList& args) {
    QProcess process;
    process.start(QString(QUILLON_BIN_DIR) + "/quillon-cli", QStringList{"--home", home} + args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

class KeywordSearchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowFilledFromTheClassAndKept();
    void confirmSkipAndCloseInTheFoundDialog();
    void autoSelectNeedsAClassAndKeepsTheOptions();
    void autoSelectOnTheDemoSitesMatchesTheCommandLine();
};

void KeywordSearchWindowTest::windowFilledFromTheClassAndKept() {
    CategorySession s;
    s.SetClass("Games & Entertainment::Strategy & War Games");
    bool seen = false;
    // A single action, for the window's first showing.
    WhenModal<KeywordSearchWindow> window({[&](KeywordSearchWindow* w) {
        seen = true;
        QCOMPARE(w->windowTitle(), QString("Searching for Categories..."));
        QTableWidget* grid = w->Grid();
        QCOMPARE(grid->rowCount(), 19);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Keyword"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Weight"));
        // The class splits into words at "::", "&" and spaces. The "&" is dropped and the repeated
        // "Games" is kept, giving five keywords at weight 10 each.
        const QStringList words = {"Games", "Entertainment", "Strategy", "War", "Games"};
        for (int r = 0; r < 19; ++r) {
            QCOMPARE(grid->item(r, 0)->text(), r < words.size() ? words[r] : QString());
            QCOMPARE(grid->item(r, 1)->text(), r < words.size() ? QString("10") : QString());
        }
        QVERIFY(w->ConfirmBox()->isChecked());
        QCOMPARE(w->ConfirmBox()->text(), QString("Confirm each category selection manually"));
        QVERIFY(w->OnlyIfNoneBox()->isChecked());
        QCOMPARE(w->OnlyIfNoneBox()->text(), QString("Do the search only if no category selected"));
        QCOMPARE(w->MinScore()->value(), 15);
        auto* hint = w->findChild<QLabel*>("searchHint");
        QVERIFY(hint);
        QVERIFY(hint->text().startsWith("Enter up to 20 keywords and a weight for each keyword."));
        QCOMPARE(w->StartButton()->text(), QString("Start the Search"));
        QCOMPARE(w->CloseButton()->text(), QString("Close"));
        Shot(w, "keyword-search-window");
        // The user's own keyword, typed over the class's.
        grid->item(0, 0)->setText("Strategy");
        grid->item(0, 1)->setText("7");
        w->MinScore()->setValue(5);
        // Close keeps the edits: the tab's search rows afterwards hold the typed keyword and
        // weight.
        w->CloseButton()->click();
    }});
    // The click returns only once the modal window has closed, so the action above has already run
    // by the next line.
    s.Tab()->KeywordSearchButton()->click();
    QVERIFY(seen);
    // The tab keeps the keyword and weight as strings, just as they were typed into the grid.
    QCOMPARE(s.Tab()->Search().rows[0], (KeywordSearch::Row{"Strategy", "7"}));

    // Shown again after the class changed: the same window, the keywords
    // and options as the user left them.
    s.SetClass("Business::Office Suites & Tools");
    // The tab keeps one window object, so the next showing can be compared by address.
    KeywordSearchWindow* first = s.Tab()->SearchWindow();
    seen = false;
    WhenModal<KeywordSearchWindow> again({[&](KeywordSearchWindow* w) {
        seen = true;
        QCOMPARE(w, first);
        QCOMPARE(w->Grid()->item(0, 0)->text(), QString("Strategy"));
        // The class changed, but the first keyword was not empty, so none of the keywords were
        // refilled from the new class.
        QCOMPARE(w->Grid()->item(1, 0)->text(), QString("Entertainment"));
        QCOMPARE(w->MinScore()->value(), 5);
        // An emptied first keyword: the next showing fills from the class.
        w->Grid()->item(0, 0)->setText("");
        // Reject keeps the emptied cell as well; the third showing depends on it.
        w->reject();
    }});
    s.Tab()->KeywordSearchButton()->click();
    QVERIFY(seen);
    seen = false;
    WhenModal<KeywordSearchWindow> third({[&](KeywordSearchWindow* w) {
        seen = true;
        // "Business::Office Suites & Tools" fills rows 0 to 3 with Business, Office, Suites and
        // Tools.
        QCOMPARE(w->Grid()->item(0, 0)->text(), QString("Business"));
        QCOMPARE(w->Grid()->item(3, 0)->text(), QString("Tools"));
        QCOMPARE(w->Grid()->item(4, 0)->text(), QString("Games")); // the rest is kept
        w->reject();
    }});
    s.Tab()->KeywordSearchButton()->click();
    QVERIFY(seen);
}

void KeywordSearchWindowTest::confirmSkipAndCloseInTheFoundDialog() {
    CategorySession s;
    MessageRecorder messages;
    // The session's product lists four sites, and the Selected counter below counts out of this
    // total.
    const int rows = s.Table()->rowCount();
    QCOMPARE(rows, 4);
    // Utilities and Internet, 20 each: FreewareHarbor offers both names,
    // ProgrammiItalia "Internet e reti", ShareSpot both, GameDepot none.
    struct Seen {
        QString label;
        QStringList names, scores, selected;
        bool confirm;
    };
    std::vector<Seen> seen;
    // The dialog's state is recorded before the action changes its selection or its box.
    auto record = [&](CategoriesFoundDialog* d) {
        QStringList selected;
        for (auto* item : d->List()->selectedItems()) selected << item->text(0);
        seen.push_back({d->SiteLabel()->text(), Column(d->List(), 0), Column(d->List(), 1), selected,
                        d->ConfirmBox()->isChecked()});
    };
    // The three actions go, in order, to FreewareHarbor, ProgrammiItalia and ShareSpot. GameDepot
    // matches no keyword, so no dialog is shown for it.
    WhenModal<CategoriesFoundDialog> found({
        [&](CategoriesFoundDialog* d) {
            record(d);
            QCOMPARE(d->windowTitle(), QString("Categories Found"));
            QVERIFY(d->ConfirmButton()->isDefault());
            Shot(d, "categories-found");
            // The first item, Utilities, starts out selected. Picking row 1 confirms Internet for
            // FreewareHarbor instead.
            d->List()->setCurrentItem(d->List()->topLevelItem(1));
            d->ConfirmButton()->click();
        },
        [&](CategoriesFoundDialog* d) {
            record(d);
            // Skip leaves the site's category at "-".
            d->SkipButton()->click();
        },
        [&](CategoriesFoundDialog* d) {
            record(d);
            d->ConfirmBox()->setChecked(false); // the rest of the search is automatic
            // Confirm with the preselected first item gives ShareSpot "Utilities".
            d->ConfirmButton()->click();
        },
    });
    bool searched = false;
    WhenModal<KeywordSearchWindow> window({[&](KeywordSearchWindow* w) {
        w->Grid()->item(0, 0)->setText("Utilities");
        w->Grid()->item(0, 1)->setText("20");
        w->Grid()->item(1, 0)->setText("Internet");
        w->Grid()->item(1, 1)->setText("20");
        // The whole search, its found dialogs included, runs inside this click, so by the next
        // line every dialog has been answered.
        w->StartButton()->click();
        searched = true;
        QVERIFY(!w->ConfirmBox()->isChecked()); // copied back from the dialog
        w->CloseButton()->click();
    }});
    s.Tab()->KeywordSearchButton()->click();
    QVERIFY(searched);
    // Done shows that each of the three dialogs came up.
    QVERIFY(found.Done());
    QCOMPARE(seen.size(), size_t(3));
    QCOMPARE(seen[0].label, QString("Site Name: FreewareHarbor"));
    QCOMPARE(seen[0].names, (QStringList{"Utilities", "Internet"})); // equal scores: names in reverse
    QCOMPARE(seen[0].scores, (QStringList{"20", "20"}));
    QCOMPARE(seen[0].selected, QStringList{"Utilities"});
    QVERIFY(seen[0].confirm);
    QCOMPARE(seen[1].label, QString("Site Name: ProgrammiItalia"));
    QCOMPARE(seen[1].names, QStringList{FromCodePage("Internet e reti")});
    QCOMPARE(seen[2].label, QString("Site Name: ShareSpot"));
    QCOMPARE(seen[2].names, (QStringList{"Utilities", "Internet"}));
    // Confirmed choices are not counted: no message.
    QVERIFY(messages.Texts().isEmpty());

    QCOMPARE(s.Category("FreewareHarbor"), QString("Internet"));
    QCOMPARE(s.Category("ProgrammiItalia"), QString("-"));
    QCOMPARE(s.Category("ShareSpot"), QString("Utilities"));
    // Follow-up steps: the grid, the counter, the site list and the saved
    // site state.
    QCOMPARE(s.Shown()["FreewareHarbor"], QString("Internet"));
    QCOMPARE(s.Shown()["ShareSpot"], QString("Utilities"));
    // Two sites are chosen out of the four.
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [2/4]"));
    QCOMPARE(s.ListCell("FreewareHarbor"), QString("Internet"));
    QCOMPARE(s.ListCell("ShareSpot"), QString("Utilities"));
    // The file name is looked up without regard to case. The file holds each site's saved state,
    // both new categories included.
    const std::string state = FileText(ResolveNoCase(s.app->ProductFolder(), "sites.dat"));
    QVERIFY(state.find("<Category>Internet</Category>") != std::string::npos);
    QVERIFY(state.find("<Category>Utilities</Category>") != std::string::npos);

    // Without confirmation the rest is chosen automatically and counted;
    // chosen sites stay as they are.
    WhenModal<KeywordSearchWindow> automatic({[&](KeywordSearchWindow* w) {
        // The keywords of the last search are still in the window, and its confirmation box was
        // left off, so no dialog comes up. With "only if no category selected" still on from the
        // defaults, only ProgrammiItalia, still at "-", can be chosen.
        w->StartButton()->click();
        w->CloseButton()->click();
    }});
    s.Tab()->KeywordSearchButton()->click();
    QCOMPARE(messages.Texts(), QStringList{"1 categories has been selected automatically."});
    QCOMPARE(s.Category("ProgrammiItalia"), FromCodePage("Internet e reti"));
    QCOMPARE(s.Category("FreewareHarbor"), QString("Internet"));
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [3/4]"));

    // "Close" in the dialog stops the search at once.
    for (const char* site : {"ProgrammiItalia", "ShareSpot"}) {
        // Both sites go back to "-" in the table, and ShowCategory brings their rows in the site
        // list up to date, so the next search finds two sites without a category.
        const int index = s.app->sites.FindDBIndex(site);
        s.app->sites[index].Category = "-";
        s.app->siteList.ShowCategory(index);
    }
    int asked = 0;
    // Only one action is queued: a second dialog would not be answered, and the single count shows
    // that none came.
    WhenModal<CategoriesFoundDialog> closing({[&](CategoriesFoundDialog* d) {
        ++asked;
        d->CloseButton()->click();
    }});
    WhenModal<KeywordSearchWindow> stop({[&](KeywordSearchWindow* w) {
        // The earlier dialog left confirmation off; without it no found dialog would appear.
        w->ConfirmBox()->setChecked(true);
        w->StartButton()->click();
        w->CloseButton()->click();
    }});
    s.Tab()->KeywordSearchButton()->click();
    QCOMPARE(asked, 1);
    QCOMPARE(s.Category("ProgrammiItalia"), QString("-"));
    QCOMPARE(s.Category("ShareSpot"), QString("-"));
}

void KeywordSearchWindowTest::autoSelectNeedsAClassAndKeepsTheOptions() {
    CategorySession s;
    MessageRecorder messages;
    // With no class there are no keywords. The click shows the error and chooses nothing, as the
    // counter shows.
    s.Tab()->AutoSelectButton()->click();
    QCOMPARE(messages.messages.size(), size_t(1));
    QCOMPARE(messages.messages[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(messages.messages[0].text, QString("You must select Category Class first."));
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [0/4]"));

    // The user's options in the window.
    WhenModal<KeywordSearchWindow> window({[&](KeywordSearchWindow* w) {
        // The options are set before any class is chosen, and the end of the test checks that
        // auto-select left them as they were.
        w->MinScore()->setValue(40);
        w->OnlyIfNoneBox()->setChecked(false);
        w->CloseButton()->click();
    }});
    s.Tab()->KeywordSearchButton()->click();

    // The demo product's class: every name scores at most 10.
    s.SetClass("Business::Office Suites & Tools");
    s.app->record.changed = false;
    messages.messages.clear();
    s.Tab()->AutoSelectButton()->click();
    QVERIFY(messages.Texts().isEmpty());
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [0/4]"));
    QVERIFY(!s.app->record.changed);

    // Keywords of the user's own: ShareSpot's "Security & Privacy" scores
    // 20; FreewareHarbor's "Multimedia" would score 30, but a category is
    // chosen there.
    s.app->sites[s.app->sites.FindDBIndex("FreewareHarbor")].Category = "Internet";
    s.app->siteList.ShowCategory(s.app->sites.FindDBIndex("FreewareHarbor"));
    // The rows are changed on the tab's search directly, without the window. Only rows 0 to 2 are
    // replaced, and the later rows keep the class's words at weight 10.
    s.Tab()->Search().rows[0] = {"Security", "10"};
    s.Tab()->Search().rows[1] = {"Privacy", "10"};
    s.Tab()->Search().rows[2] = {"Multimedia", "30"};
    s.Tab()->AutoSelectButton()->click();
    QCOMPARE(messages.Texts(), QStringList{"1 categories has been selected automatically."});
    QCOMPARE(s.Category("ShareSpot"), QString("Security & Privacy"));
    QCOMPARE(s.Category("FreewareHarbor"), QString("Internet")); // chosen before: untouched
    QCOMPARE(s.Tab()->Counter()->text(), QString("Selected: [2/4]"));
    QCOMPARE(s.ListCell("ShareSpot"), QString("Security & Privacy"));
    QVERIFY(s.app->record.changed); // saved with the product later
    // The window keeps its options after auto-select: minimum 40, "only if none" off, and
    // confirmation on as set by default.
    KeywordSearchWindow* w = s.Tab()->SearchWindow();
    QCOMPARE(w->MinScore()->value(), 40);
    QVERIFY(!w->OnlyIfNoneBox()->isChecked());
    QVERIFY(w->ConfirmBox()->isChecked());
}

void KeywordSearchWindowTest::autoSelectOnTheDemoSitesMatchesTheCommandLine() {
    CategorySession s;
    MessageRecorder messages;
    s.SetClass(kCClass);
    s.Tab()->AutoSelectButton()->click();
    QCOMPARE(messages.Texts(), QStringList{"4 categories has been selected automatically."});
    const std::map<QString, QString> shown = s.Shown();
    // A fixed size for the screenshot, so the grid's columns show.
    s.window->resize(1100, 600);
    Shot(s.window.get(), "category-auto-select");
    // Leaving the tab saves the product.
    s.ShowTab(MainWindow::kSitesTab);
    // The save puts the choices into the GUI's data folder, which the last command at the end of
    // the test reads.
    QVERIFY(!s.app->record.changed);

    // The same product, made on the command line in a fresh data folder.
    QTemporaryDir other;
    // The folder is removed when `other` goes out of scope, at the end of the test.
    const QString home = other.path();
    QCOMPARE(Cli(home, {"--demo", "company", "add", "Acme"}).code, 0);
    QCOMPARE(
        Cli(home, {"product", "new", "--company", "Acme", "--name", "Rocket Pad", "--version", "1.0"}).code,
        0);
    QCOMPARE(Cli(home, {"product", "set", "--company", "Acme", "--product", "Rocket Pad",
                        "Program_Category_Class=" + kCClass})
                 .code,
             0);
    const CliResult chosen =
        Cli(home, {"categories", "auto", "--company", "Acme", "--product", "Rocket Pad"});
    QCOMPARE(chosen.code, 0);
    // Only chosen sites appear, each as name, category and a score of 30, in site-name order,
    // followed by the count line.
    QString expected;
    for (const auto& [site, category] : shown)
        if (category != "-") expected += site + "\t" + category + "\t30\n";
    expected += "4 categories has been selected automatically.\n";
    QCOMPARE(chosen.out, expected);

    // Both data folders now hold the same choices.
    QString rows;
    // show lists every site, "-" included, so both folders must hold the same choice for all four
    // sites.
    for (const auto& [site, category] : shown) rows += site + "\t" + category + "\n";
    const QStringList show = {"categories", "show", "--company", "Acme", "--product", "Rocket Pad"};
    QCOMPARE(Cli(home, show).out, rows);
    QCOMPARE(Cli(QString::fromStdString(s.home.Root().string()), show).out, rows);
}

QTEST_MAIN(KeywordSearchWindowTest)
#include "KeywordSearchWindowTest.moc"
