// The Sites tab on a small site database of its own: sort orders per
// column, the filter window and its rules, the state icons and row colours,
// the blacklist, the columns editor, the site properties and the browser.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "application/Application.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "ui/BlacklistDialog.h"
#include "ui/ColumnsEditorDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/SiteFilterDialog.h"
#include "ui/SiteListModel.h"
#include "ui/SitePropertiesDialog.h"
#include "ui/SiteStateIcons.h"
#include "ui/SitesTab.h"

using namespace quillon;

namespace {

// One site of the fixture: name becomes both the SITENAME of its index record and the base of its
// package file name, and tags is a run of closed tag pairs that TagLines turns into the record's
// remaining lines.
struct FixtureSite {
    const char* name;
    const char* tags;
};

// Six sites, each failing (or passing) one test for the product below.
const FixtureSite kSites[] = {
    {"Ready1",
     "<ACCEPTS>All</ACCEPTS><CATEGORIES>YES</CATEGORIES><OSSupport>ALL</OSSupport>"
     "<URL>http://ready.test/home</URL><SITECOMMENTS>zz last</SITECOMMENTS>"},
    {"FreeOnly",
     "<ACCEPTS>Freeware only</ACCEPTS><PASSWORD>LOGINPASSWORD</PASSWORD>"
     "<OSSupport>Windows</OSSupport><LANGUAGE>German</LANGUAGE>"
     "<URL>javascript:alert(1)</URL>"},
    {"Linker", "<LinkRequired>YES</LinkRequired><OSSupport>ALL</OSSupport><PADSupport>YES</PADSupport>"},
    {"MacOnly", "<OSSupport>Mac</OSSupport><SITECOMMENTS>apples</SITECOMMENTS>"},
    {"Future", "<MINIMUM_VERSION>2.0</MINIMUM_VERSION><PASSWORD>PASSWORD</PASSWORD>"},
    {"GamesPlace",
     "<ACCEPTS>Games only</ACCEPTS><LANGUAGE>Italian</LANGUAGE>"
     "<AFFILIATE>Required</AFFILIATE><REGNOWAF>supported</REGNOWAF>"},
};

// Parent folders are made first because the temporary folder starts empty, and resources/ and
// Sites/ must exist before a file can be saved under them.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    SaveFileString(path, text);
}

// Splits "<A>x</A><B>y</B>" into one line per tag.
std::string TagLines(std::string tags) {
    // Each pass finds the next "</" from pos and then the '>' after it, so one piece runs up to
    // and including a closing tag. For "<A>x</A><B>y</B>": close=4, end=7 gives "<A>x</A>" and
    // pos=8; then close=12, end=15 gives "<B>y</B>" and pos=16, which ends the loop. The input
    // must consist only of whole closed pairs, as every fixture string does.
    std::string out;
    std::size_t pos = 0;
    while (pos < tags.size()) {
        std::size_t close = tags.find("</", pos);
        std::size_t end = tags.find('>', close);
        // Pieces end in CRLF to match the separators used in the rest of the index written by
        // Fixture.
        out += tags.substr(pos, end + 1 - pos) + "\r\n";
        pos = end + 1;
    }
    return out;
}

// Builds a complete data folder: resource lists, one package per site, the site index and
// preferences, then starts an Application on it. dir is declared first, so it exists before the
// constructor body reads its path. Members are destroyed in reverse order, so app is gone before
// the temporary folder is removed.
class Fixture {
public:
    Fixture() {
        root = std::filesystem::path(dir.path().toStdString());
        // OpenProduct chooses entry 1 of os.txt. The filter test expects exactly the three
        // languages listed here.
        WriteText(root / "resources/os.txt", "Windows 95\r\nWindows XP\r\nLinux\r\nMac OS X");
        WriteText(root / "resources/language.txt", "English\r\nGerman\r\nItalian");
        std::string index;
        // Each site gets one index record and one package. The package's cat member holds the
        // Tools and Games names that the properties test's keyword search finds.
        for (const auto& site : kSites) {
            index += "<SITE>\r\n<SITENAME>" + std::string(site.name) + "</SITENAME>\r\n" +
                     TagLines(site.tags) + "</SITE>\r\n";
            std::vector<PackageMember> members;
            // The sub member is built with the same EncipherMember call as in the refusal test, so
            // both packages carry the same enciphered page.
            members.push_back({MemberFileName(site.name, "sub"), "sub",
                               EncipherMember("page 0", kBuiltInPackageKey, 0x41).value()});
            members.push_back({MemberFileName(site.name, "cat"), "cat", "Tools\r\n1\r\nGames\r\n2"});
            std::filesystem::create_directories(root / "Sites");
            // qFatal stops the whole run. A QVERIFY here would only return from the constructor
            // and leave the fixture half-built.
            if (!SitePackage::Write(root / "Sites" / (std::string(site.name) + ".dat"), members))
                qFatal("package not written");
        }
        // The index is written only after every package exists.
        WriteText(root / "Sites/sites.dat", index);
        WriteText(root / "Prefs.ini", "<Quick_Tips>N</Quick_Tips>");
        // The Application is made last because RunStartup reads everything written above. Tests
        // that change the folder afterwards must build a new Application, as the refusal test
        // does.
        app = std::make_unique<Application>(DataFolder(root), Application::Mode::Desktop);
        app->RunStartup();
    }

    // The product the icons are judged for.
    void OpenProduct() {
        ProductRecord& r = app->record;
        r.Program_Name = "Tool";
        r.Program_Version = "2.0";
        r.Program_Type = "Shareware";
        r.Program_OS_Support.Choose(1); // Windows XP
        r.PAD_Specific_Category = "Utilities";
        r.Links_Page = "http://";
        app->siteList.RefreshSites();
    }

    // The folder is removed when the fixture is destroyed, so each test starts from the same
    // files.
    QTemporaryDir dir;
    std::filesystem::path root;
    std::unique_ptr<Application> app;
};

// Calls fill with the next modal dialog once it shows.
void WhenDialog(std::function<void(QDialog*)> fill) {
    // A modal dialog's exec blocks the test, so the check must run from a timer inside that
    // dialog's event loop. WhenDialog must therefore be called before the call that opens the
    // dialog. The timer polls every 10 ms and gives up after 500 tries, about five seconds,
    // deleting itself so that no timer outlives a dialog that never appeared.
    auto* timer = new QTimer;
    // The count is shared because the lambda is not mutable and is copied into the connection; a
    // plain captured int could not be incremented.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, fill] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // A failed QVERIFY inside fill returns only from fill. The failure is still recorded,
            // and the reject below lets exec return.
            fill(dialog);
            // A check that failed inside fill returned early: close anyway.
            if (dialog->isVisible()) dialog->reject();
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Reads column 0 row by row in model order, so the list reflects the current sort and filter.
QStringList Names(const SitesTab& tab) {
    QStringList names;
    const auto* model = tab.View()->model();
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    return names;
}

// Returns -1 for a name not shown; the icon test checks isValid on the index built from it.
int RowOf(const SitesTab& tab, const QString& name) { return Names(tab).indexOf(name); }

// Matches the caption exactly and returns -1 for a hidden column, which the columns editor test
// relies on.
int ColumnOf(const SitesTab& tab, const QString& caption) {
    const auto* model = tab.View()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

// The column is scrolled into view first because sectionViewportPosition is measured in the
// header's visible area, so an off-screen section would be clicked in the wrong place. The click
// lands 4 px inside the left edge at mid-height, away from the border used for resizing. The tab
// must be shown and sized for this to work.
void ClickHeader(SitesTab& tab, const QString& caption) {
    QHeaderView* header = tab.View()->horizontalHeader();
    const int section = ColumnOf(tab, caption);
    // A failed check here returns only from ClickHeader; the caller's next comparison then fails
    // as well.
    QVERIFY2(section >= 0, qPrintable(caption));
    tab.View()->scrollTo(tab.View()->model()->index(0, section));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 4, header->height() / 2));
}

// The popup actions and OpenSelectedInBrowser act on this selection, so tests select a row before
// triggering them.
void SelectRow(SitesTab& tab, const QString& name) {
    const int row = RowOf(tab, name);
    QVERIFY2(row >= 0, qPrintable(name));
    tab.View()->selectRow(row);
}

std::string FileText(const std::filesystem::path& path) { return LoadFileAsString(path); }

} // namespace

// Each slot builds its own Fixture, so no files or site state carry over from one test to the
// next.
class SitesTabTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Installed once for all tests. Any box shown is logged and answered false instead of
        // waiting for a user.
        MessageBoxes::SetHandler([](MessageBoxes::Kind, const QString& text) {
            qWarning("message box: %s", qPrintable(text));
            return false;
        });
    }

    // At start the list is sorted by site name and no filter file exists yet. columns.ini is
    // written with the default 20 columns.
    void freshFolderShowsEverySite() {
        Fixture f;
        SitesTab tab(*f.app);
        QCOMPARE(Names(tab),
                 QStringList({"FreeOnly", "Future", "GamesPlace", "Linker", "MacOnly", "Ready1"}));
        QVERIFY(!std::filesystem::exists(f.root / "filter.ini"));
        QVERIFY(FileText(f.root / "columns.ini").find("<Column_Name>OS Supported</Column_Name>") !=
                std::string::npos);
        QCOMPARE(tab.View()->model()->columnCount(), 20);
        QVERIFY(tab.CountersText().contains("Total Sites: 6"));
        QVERIFY(tab.CountersText().contains("Showing Sites: 6"));
    }

    void refusedSitesAreNamedAboveTheList() {
        Fixture f;
        {
            // This tab is scoped so it is destroyed before f.app is replaced, because it was built
            // on the old Application.
            SitesTab tab(*f.app);
            QVERIFY(tab.findChild<QLabel*>("siteRefusals")->isHidden());
            QCOMPARE(tab.RefusalsText(), QString());
        }
        // A package that is no archive, a second record of a listed site and a
        // linked site whose category list is larger than a member may be.
        WriteText(f.root / "Sites/Broken.dat", "not a zip archive");
        // The cat member is one byte over kMemberLimit, so this package is read only in part.
        // Broken has no readable archive, and the second Ready1 record duplicates a listed name.
        // Those two make the "2 entries refused"; Twice is still listed.
        std::vector<PackageMember> members;
        members.push_back({MemberFileName("Twice", "sub"), "sub",
                           EncipherMember("page 0", kBuiltInPackageKey, 0x41).value()});
        members.push_back(
            {MemberFileName("Twice", "cat"), "cat", std::string(SitePackage::kMemberLimit + 1, 'x')});
        QVERIFY(SitePackage::Write(f.root / "Sites/Twice.dat", members));
        std::string index = FileText(f.root / "Sites/sites.dat");
        index += "<SITE>\r\n<SITENAME>Broken</SITENAME>\r\n</SITE>\r\n";
        index += "<SITE>\r\n<SITENAME>Ready1</SITENAME>\r\n</SITE>\r\n";
        index += "<SITE>\r\n<SITENAME>Twice</SITENAME>\r\n<LinkRequired>YES</LinkRequired>\r\n</SITE>\r\n";
        WriteText(f.root / "Sites/sites.dat", index);
        // A new Application is needed so that startup rereads the changed folder.
        f.app = std::make_unique<Application>(DataFolder(f.root), Application::Mode::Desktop);
        f.app->RunStartup();

        SitesTab tab(*f.app);
        QVERIFY(!Names(tab).contains("Broken"));
        QVERIFY(Names(tab).contains("Twice"));
        auto* notice = tab.findChild<QLabel*>("siteRefusals");
        QVERIFY(!notice->isHidden());
        QVERIFY2(notice->text().contains("2 entries of the site database were refused."),
                 qPrintable(notice->text()));
        QVERIFY2(notice->text().contains("1 site package was read only in part."),
                 qPrintable(notice->text()));
        const QString why = tab.RefusalsText();
        QVERIFY2(why.contains("Broken: the package is not a readable ZIP archive"), qPrintable(why));
        QVERIFY2(why.contains("Ready1: 1 further record of this site name dropped"), qPrintable(why));
        QVERIFY2(why.contains("Twice: read in part: "), qPrintable(why));
        QCOMPARE(notice->toolTip(), why);

        // "Show why" shows every reason.
        QString shown;
        // SetHandler returns the handler it replaces. That handler is restored afterwards so later
        // tests keep the logging one.
        auto previous = MessageBoxes::SetHandler([&](MessageBoxes::Kind, const QString& text) {
            shown = text;
            return true;
        });
        // Emitting linkActivated with "why" stands for a click on the notice's link.
        emit notice->linkActivated("why");
        MessageBoxes::SetHandler(previous);
        QVERIFY2(shown.contains(why), qPrintable(shown));
    }

    // Icons are compared by cacheKey, which requires SiteStateIcons::Icon to return the same icon
    // for the same state. The colour is checked at columns 0 and 3 to show that it covers the
    // whole row. Entered recomputes the states after the record changes.
    void stateIconsAndRowColours() {
        Fixture f;
        SitesTab tab(*f.app);
        f.OpenProduct();
        struct Expect {
            const char* name;
            SiteState state;
            RowColour colour;
        };
        // Each expectation follows from the fixture tags against the product from OpenProduct.
        // Only Ready1 passes, and it still lacks a category.
        const Expect expected[] = {
            {"Ready1", SiteState::Ready, RowColour::NeedsCategory},
            {"FreeOnly", SiteState::WrongType, RowColour::Unable},
            {"Linker", SiteState::BackLinkMissing, RowColour::Unable},
            {"MacOnly", SiteState::WrongSystem, RowColour::Unable},
            {"Future", SiteState::NewerProgramNeeded, RowColour::Unable},
            {"GamesPlace", SiteState::WrongType, RowColour::Unable},
        };
        const auto* model = tab.View()->model();
        for (const auto& e : expected) {
            const QModelIndex index = model->index(RowOf(tab, e.name), 0);
            QVERIFY2(index.isValid(), e.name);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            QVERIFY2(icon.cacheKey() == SiteStateIcons::Icon(e.state).cacheKey(), e.name);
            const auto legend = LegendText(e.state);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(),
                     QString::fromUtf8(legend.data(), int(legend.size())));
            QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), SiteStateIcons::RowColour(e.colour));
            QCOMPARE(model->index(index.row(), 3).data(Qt::BackgroundRole).value<QColor>(),
                     SiteStateIcons::RowColour(e.colour));
        }
        // Different states draw different icons.
        QVERIFY(SiteStateIcons::Icon(SiteState::Ready).pixmap(16).toImage() !=
                SiteStateIcons::Icon(SiteState::WrongType).pixmap(16).toImage());

        // A links page beyond the bare prefix clears the back-link icon;
        // the affiliate service clears the affiliate test behind the type.
        f.app->record.Links_Page = "http://tool.test/links.html";
        // With the category Games, GamesPlace passes the type test and stops at the affiliate
        // test. Setting RegNowAff then makes it Ready.
        f.app->record.PAD_Specific_Category = "Games";
        tab.Entered();
        QVERIFY(model->index(RowOf(tab, "Linker"), 0).data(Qt::DecorationRole).value<QIcon>().cacheKey() ==
                SiteStateIcons::Icon(SiteState::Ready).cacheKey());
        QVERIFY(
            model->index(RowOf(tab, "GamesPlace"), 0).data(Qt::DecorationRole).value<QIcon>().cacheKey() ==
            SiteStateIcons::Icon(SiteState::AffiliateMissing).cacheKey());
        f.app->record.RegNowAff = "1234-5";
        tab.Entered();
        QVERIFY(
            model->index(RowOf(tab, "GamesPlace"), 0).data(Qt::DecorationRole).value<QIcon>().cacheKey() ==
            SiteStateIcons::Icon(SiteState::Ready).cacheKey());
    }

    // Select all ticks only Ready rows, so only Ready1 is checked. CheckedTableIndices reports
    // database indices from FindDBIndex, not view rows.
    void selectAllLeavesUnsuitableRowsUnchecked() {
        Fixture f;
        SitesTab tab(*f.app);
        f.OpenProduct();
        tab.findChild<QPushButton*>("selectAllButton")->click();
        const auto* model = tab.View()->model();
        QStringList checked;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                checked << model->index(r, 0).data().toString();
        QCOMPARE(checked, QStringList({"Ready1"}));
        QCOMPARE(f.app->siteList.rows.CheckedTableIndices(),
                 std::vector<int>{f.app->sites.FindDBIndex("Ready1")});

        // A check box ticked by the user.
        auto* view = tab.View();
        // setData on column 0 with CheckStateRole goes through to siteList.rows, which is why the
        // count there becomes 2.
        QVERIFY(
            view->model()->setData(model->index(RowOf(tab, "Linker"), 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(f.app->siteList.rows.CheckedTableIndices().size(), std::size_t(2));
        tab.findChild<QPushButton*>("deselectAllButton")->click();
        QVERIFY(f.app->siteList.rows.CheckedTableIndices().empty());
    }

    // The tab is shown so that ClickHeader can click real header positions. SiteTable entries are
    // edited directly, so RefreshSites is needed before the model shows the new values.
    void headerClicksSortEachColumnInItsOrder() {
        Fixture f;
        SitesTab tab(*f.app);
        tab.resize(1000, 500);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        SiteTable& t = f.app->sites;
        t[t.FindDBIndex("Ready1")].Submitted = "45100.5";
        t[t.FindDBIndex("Linker")].Submitted = "45200,25";
        t[t.FindDBIndex("MacOnly")].Submitted = "45000";
        t[t.FindDBIndex("Ready1")].Downloads = "1,500";
        t[t.FindDBIndex("Future")].Downloads = "20";
        t[t.FindDBIndex("GamesPlace")].Downloads = "300";
        t[t.FindDBIndex("Linker")].VersionSubmitted = "1.9";
        t[t.FindDBIndex("MacOnly")].VersionSubmitted = "1.10";
        t[t.FindDBIndex("Ready1")].VersionSubmitted = "2.0";
        f.app->siteList.RefreshSites();
        QCOMPARE(Names(tab).first(), QString("FreeOnly")); // by site name at start

        // Both "45100.5" and "45200,25" are read as numbers, so Linker (45200) comes before Ready1
        // (45100) and MacOnly (45000). The three unsubmitted sites follow, ordered by name.
        ClickHeader(tab, "Submitted"); // later first, unsubmitted last by name
        QCOMPARE(Names(tab),
                 QStringList({"Linker", "Ready1", "MacOnly", "FreeOnly", "Future", "GamesPlace"}));
        QCOMPARE(tab.View()->horizontalHeader()->sortIndicatorSection(), ColumnOf(tab, "Submitted"));
        ClickHeader(tab, "Submitted"); // the whole order reversed
        QCOMPARE(Names(tab),
                 QStringList({"GamesPlace", "Future", "FreeOnly", "MacOnly", "Ready1", "Linker"}));
        QCOMPARE(tab.View()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // "1,500" sorts after 300, so the comma is read as a thousands separator here. The three
        // empty cells come first, by name.
        ClickHeader(tab, "No. Downloads"); // empty first (-1), then by number
        QCOMPARE(Names(tab),
                 QStringList({"FreeOnly", "Linker", "MacOnly", "Future", "GamesPlace", "Ready1"}));
        // 1.9 is placed above 1.10, so versions compare as decimal numbers rather than part by
        // part.
        ClickHeader(tab, "Version Submitted"); // higher first, empty last
        QCOMPARE(Names(tab),
                 QStringList({"Ready1", "Linker", "MacOnly", "FreeOnly", "Future", "GamesPlace"}));
        // "apples" sorts before "zz last"; the four empty cells follow by name.
        ClickHeader(tab, "Comments"); // empty cells last
        QCOMPARE(Names(tab),
                 QStringList({"MacOnly", "Ready1", "FreeOnly", "Future", "GamesPlace", "Linker"}));
        ClickHeader(tab, "Login"); // "n/a" last
        QCOMPARE(Names(tab).first(), QString("FreeOnly"));
        QCOMPARE(Names(tab).last(), QString("Ready1"));
        // The four sites without LANGUAGE come first by name, then German, then Italian.
        ClickHeader(tab, "Site Language");
        QCOMPARE(Names(tab),
                 QStringList({"Future", "Linker", "MacOnly", "Ready1", "FreeOnly", "GamesPlace"}));
        ClickHeader(tab, "PAD Submission"); // empty last
        QCOMPARE(Names(tab).first(), QString("Linker"));
    }

    // Unchecking Game Sites, PAD Supported and German drops GamesPlace, Linker and FreeOnly,
    // leaving three sites. filter.ini stores the chosen languages each followed by ", ".
    void filterWindowAppliesRulesAndWritesItsFile() {
        Fixture f;
        SitesTab tab(*f.app);
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SiteFilterDialog*>(d);
            QVERIFY(dialog);
            QVERIFY(dialog->Box("Game Sites")->isChecked()); // shows the current filter
            dialog->Box("Game Sites")->setChecked(false);
            dialog->Box("PAD Supported")->setChecked(false);
            QListWidget* languages = dialog->Languages();
            QCOMPARE(languages->count(), 3);
            for (int i = 0; i < languages->count(); ++i)
                if (languages->item(i)->text() == "German") languages->item(i)->setCheckState(Qt::Unchecked);
            dialog->accept();
        });
        QVERIFY(tab.OpenFilter());
        QCOMPARE(Names(tab), QStringList({"Future", "MacOnly", "Ready1"}));
        const std::string file = FileText(f.root / "filter.ini");
        QVERIFY(file.find("<Games>N</Games>") != std::string::npos);
        QVERIFY(file.find("<PAD>N</PAD>") != std::string::npos);
        QVERIFY(file.find("<Site_Language>English, Italian, </Site_Language>") != std::string::npos);
        QVERIFY(tab.CountersText().contains("Showing Sites: 3"));

        // Every language checked stores "ALL"; the flags set again show all.
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SiteFilterDialog*>(d);
            QVERIFY(dialog);
            QVERIFY(!dialog->Box("Game Sites")->isChecked());
            dialog->Box("Game Sites")->setChecked(true);
            dialog->Box("PAD Supported")->setChecked(true);
            for (int i = 0; i < dialog->Languages()->count(); ++i)
                dialog->Languages()->item(i)->setCheckState(Qt::Checked);
            dialog->accept();
        });
        // OpenFilter returns whether the dialog was accepted; the cancel case below expects false
        // and an unchanged list.
        QVERIFY(tab.OpenFilter());
        QVERIFY(FileText(f.root / "filter.ini").find("<Site_Language>ALL</Site_Language>") !=
                std::string::npos);
        QCOMPARE(Names(tab).size(), 6);

        // Cancel changes nothing.
        WhenDialog([](QDialog* d) {
            qobject_cast<SiteFilterDialog*>(d)->Box("Freeware Sites")->setChecked(false);
            d->reject();
        });
        QVERIFY(!tab.OpenFilter());
        QCOMPARE(Names(tab).size(), 6);
    }

    // The blacklist action acts on the selected row. The name is written to blacklist.ini, and the
    // test checks that the site stays out after RefreshSites rebuilds the list.
    void blacklistedSiteLeavesAndComesBack() {
        Fixture f;
        SitesTab tab(*f.app);
        SelectRow(tab, "MacOnly");
        tab.PopupMenu()->findChild<QAction*>("blacklistSiteAction")->trigger();
        QVERIFY(!Names(tab).contains("MacOnly"));
        QCOMPARE(FileText(f.root / "blacklist.ini"), std::string("MacOnly"));
        f.app->siteList.RefreshSites();
        QVERIFY(!Names(tab).contains("MacOnly"));

        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<BlacklistDialog*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->List()->count(), 1);
            dialog->List()->item(0)->setSelected(true);
            dialog->findChild<QPushButton*>("removeFromList")->click();
            QCOMPARE(dialog->List()->count(), 0);
            dialog->accept();
        });
        // Removing the only entry empties blacklist.ini, and the site returns without a refresh
        // call.
        QVERIFY(tab.OpenBlacklist());
        QVERIFY(Names(tab).contains("MacOnly"));
        QCOMPARE(FileText(f.root / "blacklist.ini"), std::string());
    }

    // Site Name is pinned first and has no check box. "To The Top" therefore puts Accepts at row
    // 1, just below it. Hiding Comments leaves 19 columns.
    void columnsEditorReordersAndHides() {
        Fixture f;
        SitesTab tab(*f.app);
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<ColumnsEditorDialog*>(d);
            QVERIFY(dialog);
            QListWidget* list = dialog->List();
            QCOMPARE(list->item(0)->text(), QString("Site Name"));
            QVERIFY(!(list->item(0)->flags() & Qt::ItemIsUserCheckable));
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "Comments") list->item(i)->setCheckState(Qt::Unchecked);
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "Accepts") list->setCurrentRow(i);
            dialog->Button("To The Top")->click();
            QCOMPARE(list->item(1)->text(), QString("Accepts"));
            dialog->accept();
        });
        QVERIFY(tab.OpenColumnsEditor());
        const auto* model = tab.View()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Site Name"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Accepts"));
        QCOMPARE(ColumnOf(tab, "Comments"), -1);
        QCOMPARE(model->columnCount(), 19);
        QCOMPARE(model->index(RowOf(tab, "GamesPlace"), 1).data().toString(), QString("Games only"));
        const std::string file = FileText(f.root / "columns.ini");
        QVERIFY(file.find("<Column_Name>Comments</Column_Name>\r\n<Column_Visible>N</Column_Visible>") !=
                std::string::npos);
        // The file lists the columns in their new order, each with visibility and width.
        QVERIFY(file.find("<Column_Name>Site Name</Column_Name>\r\n<Column_Visible>Y</Column_Visible>\r\n"
                          "<Column_Size>100</Column_Size>\r\n<Column_Name>Accepts</Column_Name>") !=
                std::string::npos);

        // A dragged column keeps its width in the file.
        tab.View()->horizontalHeader()->resizeSection(1, 155);
        // Leaving the tab writes the current section widths to columns.ini, so a dragged width of
        // 155 is kept.
        tab.Left();
        QVERIFY(FileText(f.root / "columns.ini").find("<Column_Size>155</Column_Size>") != std::string::npos);
    }

    void onlyWebAddressesOpenInTheBrowser() {
        Fixture f;
        SitesTab tab(*f.app);
        QList<QUrl> opened;
        // openUrl is replaced so that nothing reaches a real browser; each call is only recorded.
        tab.openUrl = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        SelectRow(tab, "Ready1");
        tab.PopupMenu()->findChild<QAction*>("openInBrowserAction")->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl("http://ready.test/home")});
        // The javascript: address and the missing address are both refused, so only the http
        // address is ever opened.
        SelectRow(tab, "FreeOnly"); // javascript: address
        QVERIFY(!tab.OpenSelectedInBrowser());
        SelectRow(tab, "Linker"); // no address
        QVERIFY(!tab.OpenSelectedInBrowser());
        QCOMPARE(opened.size(), 1);
    }

    void sitePropertiesApplyCategoryAndAccount() {
        Fixture f;
        SitesTab tab(*f.app);
        f.OpenProduct();
        // changed is cleared so the test can show that applying the dialog marks the product
        // changed.
        f.app->record.changed = false;
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SitePropertiesDialog*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Ready1"));
            QCOMPARE(dialog->Tabs()->currentIndex(), int(SitePropertiesDialog::kCategoryPage));
            // Ready1 has no PASSWORD tag, so its login shows "n/a" and the field is disabled.
            QVERIFY(!dialog->LoginEdit()->isEnabled()); // "n/a"
            dialog->KeywordsEdit()->setText("tools");
            dialog->findChild<QPushButton*>("findKeywords")->click();
            QCOMPARE(dialog->CategoryBox()->currentText(), QString("Tools"));
            dialog->accept();
        });
        QVERIFY(tab.OpenSiteProperties(RowOf(tab, "Ready1"), SitePropertiesDialog::kCategoryPage));
        const int row = RowOf(tab, "Ready1");
        const auto* model = tab.View()->model();
        QCOMPARE(model->index(row, ColumnOf(tab, "Category")).data().toString(), QString("Tools"));
        // Choosing a category moves Ready1's row colour from NeedsCategory to Ready.
        QCOMPARE(model->index(row, 0).data(Qt::BackgroundRole).value<QColor>(),
                 SiteStateIcons::RowColour(RowColour::Ready));
        QCOMPARE(f.app->sites[f.app->sites.FindDBIndex("Ready1")].Category, std::string("Tools"));
        QVERIFY(f.app->record.changed);

        // Keyword search text is kept for the next opening; the account is stored.
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SitePropertiesDialog*>(d);
            QCOMPARE(dialog->KeywordsEdit()->text(), QString("tools"));
            QVERIFY(dialog->LoginEdit()->isEnabled());
            QCOMPARE(dialog->LoginEdit()->text(), QString("-"));
            dialog->LoginEdit()->setText("me");
            dialog->PasswordEdit()->setText("pw");
            dialog->accept();
        });
        QVERIFY(tab.OpenSiteProperties(RowOf(tab, "FreeOnly"), SitePropertiesDialog::kCategoryPage));
        const int free = RowOf(tab, "FreeOnly");
        QCOMPARE(model->index(free, ColumnOf(tab, "Login")).data().toString(), QString("me"));
        // The list masks the password; the store keeps it.
        QCOMPARE(model->index(free, ColumnOf(tab, "Password")).data().toString(), QString(8, QChar(0x2022)));
        const AccountRow* account = f.app->accounts.FindRow("FreeOnly");
        QVERIFY(account);
        QCOMPARE(account->login, std::string("me"));
        QCOMPARE(account->password, std::string("pw"));

        // Cancel applies nothing.
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SitePropertiesDialog*>(d);
            dialog->CategoryBox()->setCurrentIndex(0);
            dialog->reject();
        });
        // Rejecting returns false, and the category chosen in the dialog is not applied.
        QVERIFY(!tab.OpenSiteProperties(RowOf(tab, "Ready1"), SitePropertiesDialog::kCategoryPage));
        QCOMPARE(f.app->sites[f.app->sites.FindDBIndex("Ready1")].Category, std::string("Tools"));
    }

    // The info page's boxes reflect GamesPlace's tags. Clicking All leaves it unchecked, so the
    // boxes cannot be changed. After the action returns, no modal window is left open.
    void siteInfoShowsTheSiteReadOnly() {
        Fixture f;
        SitesTab tab(*f.app);
        WhenDialog([](QDialog* d) {
            auto* dialog = qobject_cast<SitePropertiesDialog*>(d);
            QVERIFY(dialog);
            dialog->show();
            QCOMPARE(dialog->Tabs()->currentIndex(), int(SitePropertiesDialog::kInfoPage));
            QVERIFY(dialog->InfoBox("Games")->isChecked());
            QVERIFY(!dialog->InfoBox("All")->isChecked());
            QVERIFY(!dialog->InfoBox("Freeware")->isChecked());
            QVERIFY(dialog->InfoBox("Required")->isChecked());
            QVERIFY(dialog->InfoBox("RegNow")->isChecked());
            QVERIFY(!dialog->InfoBox("ShareIt!")->isChecked());
            QCOMPARE(dialog->InfoText("Categories"), QString("No"));
            QCOMPARE(dialog->InfoText("Author account"), QString("No"));
            QTest::mouseClick(dialog->InfoBox("All"), Qt::LeftButton);
            QVERIFY(!dialog->InfoBox("All")->isChecked());
            dialog->reject();
        });
        SelectRow(tab, "GamesPlace");
        tab.PopupMenu()->findChild<QAction*>("siteInfoAction")->trigger();
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Pictures of the tab and its windows, for looking at: only when
    // QUILLON_SHOTS_DIR names a folder.
    void screenshots() {
        // Each shoot call queues a grab before its opener runs. qWait lets the dialog paint before
        // the picture is taken.
        const QString folder = qEnvironmentVariable("QUILLON_SHOTS_DIR");
        if (folder.isEmpty()) QSKIP("QUILLON_SHOTS_DIR not set");
        Fixture f;
        f.OpenProduct();
        SitesTab tab(*f.app);
        tab.resize(1100, 420);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.grab().save(folder + "/sites-tab.png"));
        auto shoot = [folder](const QString& name) {
            WhenDialog([folder, name](QDialog* d) {
                QTest::qWait(50);
                QVERIFY(d->grab().save(folder + "/" + name + ".png"));
                d->reject();
            });
        };
        shoot("filter");
        tab.OpenFilter();
        shoot("columns");
        tab.OpenColumnsEditor();
        // The blacklist is filled so that its window has entries to show.
        f.app->core.Blacklist() = {"Zeta", "Alpha", "Mid"};
        shoot("blacklist");
        tab.OpenBlacklist();
        shoot("site-properties");
        tab.OpenSiteProperties(RowOf(tab, "Ready1"), SitePropertiesDialog::kCategoryPage);
        shoot("site-info");
        tab.OpenSiteProperties(RowOf(tab, "GamesPlace"), SitePropertiesDialog::kInfoPage);
    }
};

// QTEST_MAIN provides the application object that the widgets and the modal dialogs need.
QTEST_MAIN(SitesTabTest)
#include "SitesTabTest.moc"
