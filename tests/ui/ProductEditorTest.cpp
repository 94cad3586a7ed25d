// The product editor on real widgets: a fresh data folder seeded from the
// defaults, the demo site database loaded, a company and product created
// through the catalogue and the editor filled from the open product.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "application/Application.h"
#include "core/DataFolder.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "ui/ProductEditor.h"
#include "ui/ProductEditorRateBox.h"

using namespace quillon;

namespace {

// Returns the folder of default data: the QUILLON_DEFAULTS environment variable wins when it is
// set and not empty, and otherwise the compiled-in QUILLON_DEFAULTS_DIR is used.
std::filesystem::path DefaultsDir() {
    const QByteArray env = qgetenv("QUILLON_DEFAULTS");
    return env.isEmpty() ? std::filesystem::path(QUILLON_DEFAULTS_DIR)
                         : std::filesystem::path(env.toStdString());
}

// Sends a synthetic FocusOut event with TabFocusReason straight to the widget, so its leave-time
// handling runs without focus really moving; the tests use it where a user would tab out of a
// field.
void Leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// Replaces the text as a user would: select all, then type (or delete).
void Type(QLineEdit* e, const QString& text) {
    // Selecting first makes the typed keys replace the whole text. An empty target needs the
    // Delete key, because keyClicks with an empty string sends no events and would leave the old
    // text in place.
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, text);
}

// Types text that is not Latin-1 (QTest::keyClicks only sends Latin-1).
void TypeText(QWidget* w, const QString& text) {
    // A single KeyPress with Key_unknown carries the whole string as its text, so the widget
    // inserts it in one step, replacing any selection; no KeyRelease is sent.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Fills every checked field of the record with a valid value.
void MakeValid(ProductRecord& r) {
    // The values here are the ones the examination tests need to pass; ExamineErrors is expected
    // to return true after these are loaded into the editor.
    r.Program_Version = "1.0";
    r.Program_Type = "Shareware";
    r.Program_Release_Status = "New Release";
    r.Program_Install_Support = "Install Only";
    r.Program_Release_Day = "05";
    r.Program_Release_Month = "March";
    r.Program_Release_Year = "2009";
    r.Program_Cost_Dollars = "19.95";
    r.File_Size_Bytes = "1234";
    r.Program_OS_Support.Choose(0);
    r.Program_Language.Choose(0);
    r.English.Keywords = u"quill, writer";
    r.English.Char_Desc_45 = u"Short";
    r.English.Char_Desc_80 = u"Longer";
    r.English.Char_Desc_250 = u"Text 250";
    r.English.Char_Desc_450 = u"Text 450";
    r.English.Char_Desc_2000 = u"Text 2000";
    r.Company_WebSite_URL = "http://acme.example/";
    // Loops over pointers to members so the five e-mail fields get the same address through r.*m;
    // all five must share one type, or the braced list of member pointers cannot be deduced.
    for (auto m : {&ProductRecord::General_Email, &ProductRecord::Support_Email, &ProductRecord::Sales_Email,
                   &ProductRecord::Contact_Email, &ProductRecord::Author_Email})
        r.*m = "me@acme.example";
    r.Application_Info_URL = "http://acme.example/quill";
    r.Application_XML_File_URL = "http://acme.example/quill.xml";
    r.Primary_Download_URL = "http://acme.example/quill.zip";
}

} // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after every one, so
// each test starts with its own temporary data folder, application and editor.
class ProductEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The root of the temporary data folder; the file-chooser test reads Prefs.ini from here.
    std::filesystem::path root_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<ProductEditor> editor_;
    // Every text passed to the information and question hooks, in order; several tests compare it
    // as a whole list, so it is cleared in init.
    QStringList messages_;
    // Queued replies for the question hook, taken from the front; when the queue is empty the hook
    // answers false.
    std::deque<bool> answers_;
    // The reply given to every language prompt, so one value serves both AddLanguage and
    // AddNewLanguage.
    QString languageAnswer_;
    // The path every file chooser returns; an empty string stands for a cancelled chooser.
    QString chosenFile_;
    // Three entries per chooser call, in the order title, folder, filter, so indices 0, 1 and 2
    // describe the first call after a clear.
    QStringList chooserCalls_;

    // Looks a child up by object name and type, searching all descendants; qFatal stops the whole
    // run when it is absent, so a renamed widget shows up at once instead of as a null crash
    // later.
    template <class T>
    T* Field(const QString& name) const {
        T* w = editor_->findChild<T*>(name);
        if (!w) qFatal("no field %s", qPrintable(name));
        return w;
    }
    QLineEdit* Line(const QString& name) const { return Field<QLineEdit>(name); }
    // Pages are found as plain QWidget by their key, such as "page.Program", so any widget type
    // with that name matches.
    QWidget* Page(const QString& key) const { return Field<QWidget>(key); }
    // Reads one file of the open product, resolved through files.ProductFile, whole into a string
    // for substring checks.
    std::string ProductFile(const std::string& name) const {
        return LoadFileAsString(app_->files.ProductFile(name));
    }

private slots:
    // The defaults are seeded before the demo folder, then the application starts; RunStartup must
    // succeed before the catalogue is used, and the product is created only after its company is
    // selected.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        root_ = dir_->path().toStdString();
        DataFolder::Seed(root_, DefaultsDir());
        DataFolder::Seed(root_, QUILLON_DEMO_DIR);
        app_ = std::make_unique<Application>(DataFolder(root_), Application::Mode::Desktop);
        QVERIFY(app_->RunStartup());
        QVERIFY(app_->catalogue.NewCompany("Acme").done);
        app_->catalogue.SelectCompany(app_->catalogue.FindCompany("Acme"));
        QVERIFY(app_->catalogue.NewProduct("Quill", "1.0").done);
        // Creating the product leaves the record marked changed; clearing the mark lets fieldCheck
        // expect changed to be true only when typing really altered a field.
        app_->record.changed = false;

        // The editor is built from the application, and its hooks are replaced before anything can
        // call them, so no modal dialog ever opens during a test.
        editor_ = std::make_unique<ProductEditor>(*app_);
        messages_.clear();
        answers_.clear();
        chooserCalls_.clear();
        editor_->information = [this](const QString& t) { messages_ << t; };
        // Records the question text and answers from answers_; for example, answers_ = {false}
        // makes the next question decline and leaves the queue empty.
        editor_->question = [this](const QString& t) {
            messages_ << t;
            if (answers_.empty()) return false;
            bool a = answers_.front();
            answers_.pop_front();
            return a;
        };
        editor_->askLanguage = [this](const QString&, const QStringList&) { return languageAnswer_; };
        editor_->chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
            chooserCalls_ << title << folder << filter;
            return chosenFile_;
        };
        // The editor is shown because key events, focus handling and isVisible checks need a
        // visible widget; LoadFromRecord then fills every field from app_->record.
        editor_->resize(1200, 700);
        editor_->show();
        editor_->LoadFromRecord();
    }

    // The editor was built from *app_, so it is destroyed first; the changed mark is cleared
    // before the application goes, and the temporary folder is removed last, after nothing uses
    // its files.
    void cleanup() {
        editor_.reset();
        app_->record.changed = false;
        app_.reset();
        dir_.reset();
    }

    // --- the field checks, one field at a time ---------------------------------

    void fieldCheck_data() {
        // Columns: the field's object name, the text typed, the tooltip expected after leaving
        // (empty means no error), and the text expected after leaving, which may differ from the
        // input.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("after");
        const QString http = "A URL must begin with http:// or https://";
        const QString httpFtp = "A URL must begin with http://, https:// or ftp://";
        const QString download =
            "A downloadable file must be in ZIP, EXE, MSI, DMG, SIT, TAR, JAR or TGZ format.";
        QTest::newRow("version empty") << "Program_Version"
                                       << ""
                                       << "Product version must be entered."
                                       << "";
        // "19,95" in the dollar price is accepted and rewritten to "19.95" on leaving, while the
        // same input in Program_Cost_Other below keeps its comma and is flagged.
        QTest::newRow("price comma") << "Program_Cost_Dollars"
                                     << "19,95"
                                     << ""
                                     << "19.95";
        QTest::newRow("price dollar sign")
            << "Program_Cost_Dollars"
            << "$5"
            << "A numeric value must be entered into the price field without the dollar sign ($)."
            << "$5";
        QTest::newRow("other price comma")
            << "Program_Cost_Other"
            << "19,95"
            << "A numeric value must be entered into the price field without the currency."
            << "19,95";
        // "1,234 KB" becomes "1234" with no error, so only the digits are kept; "KB" alone leaves
        // no digit, the field ends empty and is flagged.
        QTest::newRow("file size KB") << "File_Size_Bytes"
                                      << "1,234 KB"
                                      << ""
                                      << "1234";
        QTest::newRow("file size no digit") << "File_Size_Bytes"
                                            << "KB"
                                            << "The field must not be empty."
                                            << "";
        // A lone comma and a blank-separated "a b" both fail with the same message, while "a, b"
        // passes unchanged.
        QTest::newRow("keywords comma") << "English.Keywords"
                                        << ","
                                        << "Keywords must be separated with commas."
                                        << ",";
        QTest::newRow("keywords blank") << "English.Keywords"
                                        << "a b"
                                        << "Keywords must be separated with commas."
                                        << "a b";
        QTest::newRow("keywords ok") << "English.Keywords"
                                     << "a, b"
                                     << ""
                                     << "a, b";
        QTest::newRow("keywords empty") << "English.Keywords"
                                        << ""
                                        << "Keywords must be entered."
                                        << "";
        QTest::newRow("45 empty") << "English.Char_Desc_45"
                                  << ""
                                  << "45 Chars Description must be entered."
                                  << "";
        QTest::newRow("80 empty") << "English.Char_Desc_80"
                                  << ""
                                  << "80 Chars Description must be entered."
                                  << "";
        QTest::newRow("company url") << "Company_WebSite_URL"
                                     << ""
                                     << "A Company URL must be entered."
                                     << "";
        QTest::newRow("company url scheme") << "Company_WebSite_URL"
                                            << "www.acme.example" << http << "www.acme.example";
        QTest::newRow("general mail") << "General_Email"
                                      << ""
                                      << "General E-Mail must be entered."
                                      << "";
        QTest::newRow("author mail format") << "Author_Email"
                                            << "me@acme"
                                            << "Incorrect E-Mail format"
                                            << "me@acme";
        QTest::newRow("order https") << "Application_Order_URL"
                                     << "https://acme.example/buy"
                                     << ""
                                     << "https://acme.example/buy";
        QTest::newRow("info https") << "Application_Info_URL"
                                    << "https://acme.example/buy"
                                    << ""
                                    << "https://acme.example/buy";
        QTest::newRow("info ftp") << "Application_Info_URL"
                                  << "ftp://acme.example/buy" << http << "ftp://acme.example/buy";
        QTest::newRow("info empty") << "Application_Info_URL"
                                    << ""
                                    << "A required field can not be empty."
                                    << "";
        QTest::newRow("pad ext") << "Application_XML_File_URL"
                                 << "http://a.example/pad.txt"
                                 << "A PAD file is an XML file and must have .xml extention."
                                 << "http://a.example/pad.txt";
        // The primary download accepts ".tar.gz", while Additional_Download_URL_1 refuses the same
        // URL with the list of allowed formats.
        QTest::newRow("primary tar.gz") << "Primary_Download_URL"
                                        << "http://a.example/q.tar.gz"
                                        << ""
                                        << "http://a.example/q.tar.gz";
        QTest::newRow("additional tar.gz")
            << "Additional_Download_URL_1"
            << "http://a.example/q.tar.gz" << download << "http://a.example/q.tar.gz";
        QTest::newRow("secondary gz") << "Secondary_Download_URL"
                                      << "ftp://a.example/q.gz"
                                      << ""
                                      << "ftp://a.example/q.gz";
        QTest::newRow("secondary https") << "Secondary_Download_URL"
                                         << "https://a.example/q.zip"
                                         << ""
                                         << "https://a.example/q.zip";
        QTest::newRow("secondary scheme") << "Secondary_Download_URL"
                                          << "a.example/q.zip" << httpFtp << "a.example/q.zip";
        // The uppercase ".JPEG" extension passes, so the extension compare ignores case here.
        QTest::newRow("screenshot JPEG") << "Application_Screenshot_URL"
                                         << "http://a.example/s.JPEG"
                                         << ""
                                         << "http://a.example/s.JPEG";
        QTest::newRow("icon png") << "Application_Icon_URL"
                                  << "https://a.example/i.png"
                                  << ""
                                  << "https://a.example/i.png";
        QTest::newRow("icon bmp") << "Application_Icon_URL"
                                  << "http://a.example/i.bmp"
                                  << "An icon must be in GIF, JPG or PNG format."
                                  << "http://a.example/i.bmp";
        QTest::newRow("icon bare prefix") << "Application_Icon_URL"
                                          << "http://"
                                          << ""
                                          << "http://";
        QTest::newRow("links page") << "Links_Page"
                                    << "a.example/links" << http << "a.example/links";
        QTest::newRow("links page https") << "Links_Page"
                                          << "https://a.example/links"
                                          << ""
                                          << "https://a.example/links";
        // A slash in the ID fails the pattern given in the message.
        QTest::newRow("regnow id") << "RegNowAff"
                                   << "12/3"
                                   << "A RegNow Product ID must be entered in xxxx-x format."
                                   << "12/3";
        // "str123" fails and "STR123" passes, so the company ID prefix is compared
        // case-sensitively.
        QTest::newRow("esellerate lower") << "ESellerateCompanyAff"
                                          << "str123"
                                          << "A eSellerate Company ID must be entered in STRxxxxxxxxx format."
                                          << "str123";
        QTest::newRow("esellerate upper") << "ESellerateCompanyAff"
                                          << "STR123"
                                          << ""
                                          << "STR123";
        QTest::newRow("esellerate product")
            << "ESellerateAff"
            << "sku1"
            << "A eSellerate Product ID must be entered in SKUxxxxxxxxx format."
            << "sku1";
    }

    // Whether the text differs is taken before typing, so a row that types the field's current
    // value expects changed to stay false. After leaving, tooltip, text and the flagged list are
    // checked; an empty error must not appear in FlaggedErrors.
    void fieldCheck() {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, error);
        QFETCH(QString, after);
        QLineEdit* e = Line(field);
        const bool differs = e->text() != input;
        Type(e, input);
        QCOMPARE(e->text(), input);
        QCOMPARE(app_->record.changed, differs);
        Leave(e);
        QCOMPARE(e->toolTip(), error);
        QCOMPARE(e->text(), after);
        QCOMPARE(editor_->FlaggedErrors().contains(error), !error.isEmpty());
    }

    // The commission box starts at 30; clearing it and leaving flags it as empty.
    void commissionRate() {
        auto* box = Field<ProductEditorRateBox>("RegNowCommission");
        QCOMPARE(box->Text(), QString("30"));
        Type(box->Edit(), "");
        Leave(box->Edit());
        QCOMPARE(box->toolTip(), QString("Affiliate commission percent cannot be empty."));
        // Flagged, so every keystroke is examined: "3" passes and removes
        // the flag, "3O" is then only examined when left.
        Type(box->Edit(), "3");
        QVERIFY(box->toolTip().isEmpty());
        QTest::keyClicks(box->Edit(), "O");
        QVERIFY(box->toolTip().isEmpty());
        Leave(box->Edit());
        QCOMPARE(box->toolTip(), QString("Affiliate commission percent must be a numeric value."));
        // SetText sets 99; stepping by 5 from there stops at 100, and the in-range value clears
        // the flag left by "3O".
        box->SetText("99");
        box->stepBy(5); // the selector stops at 100
        QCOMPARE(box->Text(), QString("100"));
        QVERIFY(box->toolTip().isEmpty());
        // Commission rates are not part of a full examination.
        Type(box->Edit(), "");
        // The return value is ignored; only the absence of the empty-commission message matters.
        editor_->ExamineErrors();
        QVERIFY(!editor_->FlaggedErrors().contains("Affiliate commission percent cannot be empty."));
    }

    // Entering another price and leaving flags the currency combo, not the price field.
    void currencyFollowsOtherPrice() {
        QLineEdit* other = Line("Program_Cost_Other");
        auto* currency = Field<QComboBox>("Program_Cost_Other_Code");
        Type(other, "10");
        Leave(other);
        QVERIFY(other->toolTip().isEmpty());
        QCOMPARE(currency->toolTip(), QString("A currency code must be selected."));
        // Emptying the price removes the currency flag at once.
        Type(other, "");
        QVERIFY(currency->toolTip().isEmpty());
        // The whole flagged list is empty, so the currency flag was the only one.
        QVERIFY(editor_->FlaggedErrors().isEmpty());
    }

    void choicesAndExpiryUnit() {
        auto* day = Field<QComboBox>("Program_Release_Day");
        // A new product shows the "Day" placeholder, which counts as nothing selected.
        QCOMPARE(day->currentText(), QString("Day"));
        Leave(day);
        QCOMPARE(day->toolTip(), QString("Release day must be selected."));
        // activated is emitted by hand because setCurrentIndex alone does not emit it; it only
        // follows user interaction.
        day->setCurrentIndex(3);
        emit day->activated(3); // a flagged field is examined on change
        QVERIFY(day->toolTip().isEmpty());

        // The expiry unit is not flagged while Has_Expire_Info is unchecked; after the click
        // checks the box, leaving the unit flags it.
        auto* unit = Field<QComboBox>("Expire_Based_On");
        Leave(unit);
        QVERIFY(unit->toolTip().isEmpty());
        Field<QCheckBox>("Has_Expire_Info")->click();
        Leave(unit);
        QCOMPARE(unit->toolTip(),
                 QString("You should choose what expire is based on: Days, Uses or Either/Or."));
        auto* os = Field<QListWidget>("Program_OS_Support");
        Leave(os);
        QCOMPARE(os->toolTip(), QString("At least one operating system must be selected."));
        os->item(0)->setCheckState(Qt::Checked); // a tick is a change
        QVERIFY(os->toolTip().isEmpty());
    }

    // A freshly created product fails the full examination; the listed messages sample fields from
    // the Program, Descriptions, Company and URL pages.
    void examineErrorsCoversEveryPage() {
        QVERIFY(!editor_->ExamineErrors());
        const QStringList errors = editor_->FlaggedErrors();
        for (const char* e :
             {"Program type must be selected.", "Release status must be selected.",
              "Install support must be selected.", "Release year must be selected.",
              "The field must not be empty.", "At least one operating system must be selected.",
              "At least one language must be selected.", "Keywords must be entered.",
              "2000 Chars Description must be entered.", "A Company URL must be entered.",
              "Sales E-Mail must be entered.", "A required field can not be empty."})
            QVERIFY2(errors.contains(e), e);
        // Program page fields come first.
        QCOMPARE(errors.first(), QString("Program type must be selected."));
        // The blinking starts at once: every page with a flagged field gets
        // the blink icon, then the plain one on the next tick.
        const char* flaggedPages[] = {"page.Program", "page.Descriptions", "lang.English", "page.Company",
                                      "page.Urls"};
        // Straight after ExamineErrors, without any tick, each page holding a flagged field has
        // blinkIcon "blink".
        for (const char* page : flaggedPages)
            QCOMPARE(Page(page)->property("blinkIcon").toString(), QString("blink"));
        QVERIFY(Line("Company_WebSite_URL")->property("flashHighlight").toBool());
        // The Affiliates page has no flagged field, so it never gets the property and toString of
        // the empty value gives an empty string.
        QCOMPARE(Page("page.Affiliates")->property("blinkIcon").toString(), QString());
        // One tick turns the page icons to "plain" and the field highlight off.
        editor_->FlashTick();
        for (const char* page : flaggedPages)
            QCOMPARE(Page(page)->property("blinkIcon").toString(), QString("plain"));
        QVERIFY(!Line("Company_WebSite_URL")->property("flashHighlight").toBool());

        // A valid product passes and leaves nothing blinking.
        MakeValid(app_->record);
        // MakeValid changes only the record, so the widgets must be reloaded before examining
        // again.
        editor_->LoadFromRecord();
        // On failure the flagged messages are joined into the failure text.
        QVERIFY2(editor_->ExamineErrors(), qPrintable(editor_->FlaggedErrors().join(" | ")));
        // A passing examination clears the blink icon of the Program page.
        QCOMPARE(Page("page.Program")->property("blinkIcon").toString(), QString());
    }

    // --- PAD 4.0 warnings beside the checks ---------------------------------------------

    void padWarningsBesideTheChecks() {
        MakeValid(app_->record);
        editor_->LoadFromRecord();
        // The record is valid first, so any PAD warning below comes without a flag.
        QVERIFY2(editor_->ExamineErrors(), qPrintable(editor_->FlaggedErrors().join(" | ")));
        auto* list = Field<QListWidget>("PadWarnings");
        const QString icon =
            "Application_Icon_URL: \"\" breaks the PAD 4.0 rule for Icon URL: URL http or https:// + 2-120 "
            "characters with extension gif, jpg, or png";
        // The empty icon URL is accepted by the editor but breaks the PAD rule, so it shows only
        // as a warning.
        QVERIFY2(editor_->PadWarnings().contains(icon), qPrintable(editor_->PadWarnings().join("\n")));
        // The warning list is visible while there are warnings and holds one row per warning.
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), editor_->PadWarnings().size());

        // A version the editor accepts but the PAD 4.0 rule does not: a warning,
        // no flag. Leaving a field brings the list up to date.
        QLineEdit* version = Line("Program_Version");
        // "1.0 beta" contains a space, which the quoted rule does not allow, so it gives a warning
        // but no flag.
        Type(version, "1.0 beta");
        Leave(version);
        QVERIFY(editor_->FlaggedErrors().isEmpty());
        QVERIFY(editor_->PadWarnings().contains(
            "Program_Version: \"1.0 beta\" breaks the PAD 4.0 rule for Version: Alphanumeric with "
            "punctuations (allowed: ._-) 1-15 characters"));
        QLineEdit* iconUrl = Line("Application_Icon_URL");
        Type(iconUrl, "https://acme.example/quill.png");
        Leave(iconUrl);
        // A valid icon URL removes that warning on leaving.
        QVERIFY(!editor_->PadWarnings().contains(icon));
        QVERIFY(editor_->FlaggedErrors().isEmpty());
    }

    // --- typing in a flagged field ------------------------------------------------------

    void typingFollowsTheError() {
        // Leaving the empty keywords field flags it, which makes every later keystroke re-examine
        // it.
        QLineEdit* kw = Line("English.Keywords");
        Leave(kw);
        QCOMPARE(kw->toolTip(), QString("Keywords must be entered."));
        QTest::keyClicks(kw, "a");
        // After typing "a" the message switches from "must be entered" to the separator message,
        // replacing the first flag in the list.
        QCOMPARE(kw->toolTip(), QString("Keywords must be separated with commas."));
        QCOMPARE(editor_->FlaggedErrors(), QStringList{"Keywords must be separated with commas."});
        // With "a," the field passes, so the flag and its list entry disappear at once.
        QTest::keyClicks(kw, ",");
        QVERIFY(kw->toolTip().isEmpty());
        QVERIFY(editor_->FlaggedErrors().isEmpty());
        // An unflagged field is examined only when left.
        QTest::keyClick(kw, Qt::Key_Backspace);
        QVERIFY(kw->toolTip().isEmpty());
        Leave(kw);
        QCOMPARE(kw->toolTip(), QString("Keywords must be separated with commas."));
    }

    // --- blinking ----------------------------------------------------------------------

    void blinkingOnAndOff() {
        // The flash timer already runs after the editor is shown, before anything is flagged.
        QVERIFY(editor_->findChild<QTimer*>("FlashTimer")->isActive());
        QLineEdit* url = Line("Application_Icon_URL");
        Type(url, "http://a.example/i.bmp");
        Leave(url);
        QWidget* page = Page("page.Urls");
        // The tab index is needed to read the tab's icon from the page tab widget.
        const int index = editor_->Pages()->indexOf(page);
        // Three ticks alternate the highlight on, off and on; while on, the field's Base colour is
        // yellow and the tab shows an icon.
        editor_->FlashTick();
        QVERIFY(url->property("flashHighlight").toBool());
        QCOMPARE(url->palette().color(QPalette::Base), QColor(Qt::yellow));
        QCOMPARE(page->property("blinkIcon").toString(), QString("blink"));
        QVERIFY(!editor_->Pages()->tabIcon(index).isNull());
        editor_->FlashTick();
        QVERIFY(!url->property("flashHighlight").toBool());
        QVERIFY(url->palette().color(QPalette::Base) != QColor(Qt::yellow));
        QCOMPARE(page->property("blinkIcon").toString(), QString("plain"));
        editor_->FlashTick();
        QVERIFY(url->property("flashHighlight").toBool());
        // Fixing the field stops it: normal colour, no icon, no hint.
        for (int i = 0; i < 3; ++i) QTest::keyClick(url, Qt::Key_Backspace);
        QTest::keyClicks(url, "gif");
        QCOMPARE(url->text(), QString("http://a.example/i.gif"));
        QVERIFY(url->toolTip().isEmpty());
        QVERIFY(!url->property("flashHighlight").toBool());
        QCOMPARE(page->property("blinkIcon").toString(), QString());
        QVERIFY(editor_->Pages()->tabIcon(index).isNull());
        // Clearing the marks (the Product tab is shown) empties everything.
        Leave(Line("Program_Version"));
        Type(Line("Program_Version"), "");
        Leave(Line("Program_Version"));
        QVERIFY(!editor_->FlaggedErrors().isEmpty());
        // Showing the product tab through the catalogue clears every mark in the editor, tooltips
        // included.
        app_->catalogue.ShowProductTab();
        QVERIFY(editor_->FlaggedErrors().isEmpty());
        QVERIFY(Line("Program_Version")->toolTip().isEmpty());
    }

    // --- length counters ------------------------------------------------------------------

    void counters() {
        // Each counter shows the characters left, so an empty description shows its full limit.
        auto* c45 = Field<QLabel>("English.Char_Desc_45.Counter");
        auto* c2000 = Field<QLabel>("English.Char_Desc_2000.Counter");
        QCOMPARE(c45->text(), QString("45"));
        QCOMPARE(Field<QLabel>("English.Char_Desc_80.Counter")->text(), QString("80"));
        QCOMPARE(Field<QLabel>("English.Char_Desc_250.Counter")->text(), QString("250"));
        QCOMPARE(Field<QLabel>("English.Char_Desc_450.Counter")->text(), QString("450"));
        QCOMPARE(c2000->text(), QString("2000"));

        QLineEdit* d45 = Line("English.Char_Desc_45");
        QTest::keyClicks(d45, "abc");
        // Three typed characters leave 45 − 3 = 42.
        QCOMPARE(c45->text(), QString("42"));
        // Of the fifty characters typed, input stops at 45, so the counter reads 0.
        QTest::keyClicks(d45, QString(50, 'x')); // input stops at 45 characters
        QCOMPARE(d45->text().size(), 45);
        QCOMPARE(c45->text(), QString("0"));

        auto* d2000 = Field<QPlainTextEdit>("English.Char_Desc_2000");
        // setPlainText bypasses any typing limit: 2001 characters give 2000 − 2001 = −1, the
        // overLimit property and a red Window colour.
        d2000->setPlainText(QString(2001, 'y'));
        QCOMPARE(c2000->text(), QString("-1"));
        QVERIFY(c2000->property("overLimit").toBool());
        QCOMPARE(c2000->palette().color(QPalette::Window), QColor(Qt::red));
        // Flagged at once, without leaving the field.
        QCOMPARE(d2000->toolTip(), QString("The description must not exceed 2000 characters."));
        d2000->setPlainText("\n"); // two empty lines: not empty
        // The test expects the counter to stay at 2000 for a lone line break.
        QCOMPARE(c2000->text(), QString("2000"));
        QVERIFY(!c2000->property("overLimit").toBool());
        QVERIFY(d2000->toolTip().isEmpty());
    }

    // A stored 45-character description longer than its limit is loaded without cutting: 50
    // characters give a counter of 45 − 50 = −5.
    void longStoredShortDescriptionIsKept() {
        DescriptionSet german;
        german.language = "German";
        german.Char_Desc_45 = std::u16string(50, u'ä');
        german.Keywords = u"Größe, Ärger";
        app_->record.furtherLanguages.push_back(german);
        editor_->LoadFromRecord();
        QCOMPARE(Line("German.Char_Desc_45")->text(), QString(50, QChar(0xE4)));
        QCOMPARE(Field<QLabel>("German.Char_Desc_45.Counter")->text(), QString("-5"));
        QCOMPARE(Line("German.Keywords")->text(), QString::fromUtf8("Größe, Ärger"));
        editor_->StoreToRecord();
        // StoreToRecord writes back all 50 characters, so nothing is lost just by opening the
        // product.
        QCOMPARE(app_->record.FindLanguage("German")->Char_Desc_45.size(), 50u);
        // Once shortened below the limit, input stops at 45 characters again.
        QLineEdit* d45 = Line("German.Char_Desc_45");
        // The cursor goes to the end; six backspaces leave 50 − 6 = 44 characters.
        d45->end(false);
        for (int i = 0; i < 6; ++i) QTest::keyClick(d45, Qt::Key_Backspace);
        QCOMPARE(d45->text().size(), 44);
        // Of "xyz" only one character fits, reaching the limit of 45 with a counter of 0.
        QTest::keyClicks(d45, "xyz");
        QCOMPARE(d45->text().size(), 45);
        QCOMPARE(Field<QLabel>("German.Char_Desc_45.Counter")->text(), QString("0"));
    }

    // --- saving --------------------------------------------------------------------------

    void pageChangeSavesTheFiles() {
        // Changing the version sets versionChanged on the record, beside changed.
        Type(Line("Program_Version"), "2.5");
        QVERIFY(app_->record.versionChanged);
        Type(Line("English.Keywords"), "quill, pen");
        QVERIFY(app_->record.changed);
        // Switching to another page saves the changed record, clears changed and writes
        // product.dat and description.dat without any message.
        editor_->Pages()->setCurrentWidget(Page("page.Additional"));
        QVERIFY(!app_->record.changed);
        QVERIFY(ProductFile("product.dat").find("<Program_Version>2.5</Program_Version>") !=
                std::string::npos);
        QVERIFY(ProductFile("description.dat").find("<Keywords>quill, pen</Keywords>") != std::string::npos);
        QVERIFY(messages_.isEmpty());

        // No change, no save: the file stays as it is.
        std::filesystem::remove(app_->files.ProductFile("urls.dat"));
        editor_->Pages()->setCurrentWidget(Page("page.Program"));
        QVERIFY(!std::filesystem::exists(app_->files.ProductFile("urls.dat")));

        // A further language is written in UTF-8.
        languageAnswer_ = "Russian";
        Field<QPushButton>("AddLanguage")->click();
        TypeText(Line("Russian.Keywords"), QString::fromUtf8("перо, ручка"));
        QCOMPARE(Line("Russian.Keywords")->text(), QString::fromUtf8("перо, ручка"));
        editor_->Pages()->setCurrentWidget(Page("page.Company"));
        QVERIFY(ProductFile("description.dat").find("<Keywords>перо, ручка</Keywords>") != std::string::npos);
    }

    // An empty program name makes the page change refuse the save and show one message;
    // SaveIfChanged and CanLeave then also report false.
    void refusedSaveShowsItsMessage() {
        Type(Line("Program_Name"), "");
        editor_->Pages()->setCurrentWidget(Page("page.Additional"));
        QCOMPARE(messages_, QStringList{"Enter program name and version."});
        QVERIFY(!editor_->SaveIfChanged());
        QVERIFY(!editor_->CanLeave());
        Type(Line("Program_Name"), "Quill Pro");
        // The spy is created after the name is retyped, so it counts only the caption emitted
        // while CanLeave saves.
        QSignalSpy caption(editor_.get(), &ProductEditor::captionChanged);
        QVERIFY(editor_->CanLeave());
        QCOMPARE(caption.count(), 1);
        QCOMPARE(caption.first().first().toString(), QString("Quill Pro"));
        QVERIFY(LoadFileAsString(app_->files.ProductFile("product.dat"))
                    .find("<Program_Name>Quill Pro</Program_Name>") != std::string::npos);
    }

    // A second product and a second company are added, then the first company and product are
    // selected and opened again; EditProduct must report done before the editor is reloaded.
    void namesTakenByAnotherProductOrCompanyAreRefused() {
        // A second product and a second company beside the open one.
        QVERIFY(app_->catalogue.NewProduct("Pen", "3.0").done);
        QVERIFY(app_->catalogue.NewCompany("Other").done);
        app_->catalogue.SelectCompany(app_->catalogue.FindCompany("Acme"));
        app_->catalogue.SelectProduct(app_->catalogue.FindProduct("Quill"));
        QVERIFY(app_->catalogue.EditProduct([](const std::string&) { return false; }).done);
        editor_->LoadFromRecord();
        const auto penFolder = app_->files.ProductFolder("Acme", "Pen");
        const std::string pen = LoadFileAsString(penFolder / "product.dat");

        // "pen" differs only in case from the existing "Pen", is refused with the stored spelling
        // in the message, and the field returns to "Quill"; the other product's file stays byte
        // for byte the same.
        Type(Line("Program_Name"), "pen");
        QVERIFY(!editor_->SaveIfChanged());
        QCOMPARE(messages_, QStringList{"Another product of this company is already named \"Pen\". "
                                        "Please choose another name."});
        QCOMPARE(Line("Program_Name")->text(), QString("Quill"));
        QCOMPARE(LoadFileAsString(penFolder / "product.dat"), pen);

        messages_.clear();
        // "OTHER" matches "Other" regardless of case, so the company rename is refused and the
        // field goes back to its old name.
        Type(Line("Company_Name"), "OTHER");
        QVERIFY(!editor_->SaveIfChanged());
        QCOMPARE(messages_, QStringList{"A company with the name you have entered already exists"});
        QCOMPARE(Line("Company_Name")->text(), QString("Acme"));

        // A free company name renames the company with its products.
        messages_.clear();
        // A free name saves without a message; after the product tab is shown, the company is
        // found only under the new name.
        Type(Line("Company_Name"), "Acme Tools");
        QVERIFY(editor_->SaveIfChanged());
        QVERIFY(messages_.isEmpty());
        app_->catalogue.ShowProductTab();
        const int renamed = app_->catalogue.FindCompany("Acme Tools");
        QVERIFY(renamed >= 0);
        QCOMPARE(app_->catalogue.FindCompany("Acme"), -1);
        app_->catalogue.SelectCompany(renamed);
        // Both products moved with the company, and Pen's product.dat is unchanged after the move.
        QCOMPARE(app_->catalogue.Products().size(), size_t(2));
        QCOMPARE(LoadFileAsString(app_->files.ProductFolder("Acme Tools", "Pen") / "product.dat"), pen);
    }

    void saveNormalisesCountry() {
        // Saving rewrites "us" as "USA" in the field and in company.dat.
        Type(Line("Country"), "us");
        Type(Line("State_Province"), "Texas");
        QVERIFY(editor_->SaveIfChanged());
        QCOMPARE(Line("Country")->text(), QString("USA"));
        QVERIFY(ProductFile("company.dat").find("<Country>USA</Country>") != std::string::npos);
    }

    // --- description languages -------------------------------------------------------------

    void languages() {
        // The description tabs begin with English alone, so adding German gives two tabs.
        auto* tabs = Field<QTabWidget>("DescriptionLanguages");
        languageAnswer_ = "German";
        Field<QPushButton>("AddLanguage")->click();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QString("German"));
        // The duplicate check ignores case, and the message quotes the name as typed.
        languageAnswer_ = "german";
        Field<QPushButton>("AddLanguage")->click();
        QCOMPARE(messages_.last(), QString("german description is already created."));
        QCOMPARE(tabs->count(), 2);

        // A flagged German field is dropped with its language.
        QLineEdit* kw = Line("German.Keywords");
        // Leaving the empty German keywords field adds one flag, which must go with the language.
        Leave(kw);
        QCOMPARE(editor_->FlaggedErrors(), QStringList{"Keywords must be entered."});
        // The English tab is refused for deletion before any question is asked.
        tabs->setCurrentIndex(0);
        Field<QPushButton>("DeleteLanguage")->click();
        QCOMPARE(messages_.last(), QString("English language cannot be deleted"));
        tabs->setCurrentIndex(1);
        // A declined question keeps the tab; its text is recorded as the latest message.
        answers_ = {false};
        Field<QPushButton>("DeleteLanguage")->click();
        QCOMPARE(messages_.last(), QString("Are you sure you want to delete this language?"));
        QCOMPARE(tabs->count(), 2);
        // An accepted question removes the tab, the further language in the record and its flag.
        answers_ = {true};
        Field<QPushButton>("DeleteLanguage")->click();
        QCOMPARE(tabs->count(), 1);
        QVERIFY(app_->record.furtherLanguages.empty());
        QVERIFY(editor_->FlaggedErrors().isEmpty());
        editor_->FlashTick(); // nothing left that refers to the deleted page
        QCOMPARE(Page("page.Descriptions")->property("blinkIcon").toString(), QString());

        // Add New Language beside Supported Languages.
        auto* list = Field<QListWidget>("Program_Language");
        const int before = list->count();
        // "english" matches an existing entry regardless of case; a new name is appended at the
        // end, unchecked.
        languageAnswer_ = "english";
        Field<QPushButton>("AddNewLanguage")->click();
        QCOMPARE(messages_.last(), QString("english language already is in the list."));
        languageAnswer_ = "Klingon";
        Field<QPushButton>("AddNewLanguage")->click();
        QCOMPARE(list->count(), before + 1);
        QCOMPARE(list->item(before)->text(), QString("Klingon"));
        QCOMPARE(list->item(before)->checkState(), Qt::Unchecked);
    }

    // --- affiliates --------------------------------------------------------------------------

    void affiliateSupportAndSiteList() {
        // One site requires affiliate details and one treats them as optional; both go straight
        // into the site list before the Affiliates page is shown.
        SitesR req;
        req.SiteName = "AffSite";
        req.Affiliate = "Required";
        req.RegNowAff = "-";
        req.EsellerateAff = "Supported";
        SitesR optional;
        optional.SiteName = "OptSite";
        optional.Affiliate = "Optional";
        app_->sites.Sites().push_back(req);
        app_->sites.Sites().push_back(optional);

        editor_->Pages()->setCurrentWidget(Page("page.Affiliates"));
        auto* list = Field<QTreeWidget>("AffiliateSites");
        // Only sites with affiliate details are listed, so the two added sites make the whole
        // list.
        QCOMPARE(list->topLevelItemCount(), 2); // demo sites have no affiliate notes
        QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->text(0), QString("AffSite"));
        // The first row shows "Supported", the EsellerateAff value set above, in column 4; column
        // 5 is bold and red, and the row's UserRole data reads "affiliate" while the optional site
        // reads "ready".
        QCOMPARE(row->text(4), QString("Supported"));
        QVERIFY(row->font(5).bold());
        QCOMPARE(row->foreground(5).color(), QColor(Qt::red));
        QCOMPARE(row->data(0, Qt::UserRole).toString(), QString("affiliate"));
        QCOMPARE(list->topLevelItem(1)->data(0, Qt::UserRole).toString(), QString("ready"));
        QVERIFY(!list->topLevelItem(1)->font(5).bold());

        // The support box is ticked only once both the company and the product ID are filled, and
        // that turns the required site's row to "ready".
        auto* eSell = Field<QCheckBox>("ESellerateSupport");
        Type(Line("ESellerateCompanyAff"), "STR1");
        QVERIFY(!eSell->isChecked());
        QCOMPARE(row->data(0, Qt::UserRole).toString(), QString("affiliate"));
        Type(Line("ESellerateAff"), "SKU1");
        QVERIFY(eSell->isChecked());
        QCOMPARE(row->data(0, Qt::UserRole).toString(), QString("ready"));

        // The support box follows the two ShareIt fields: one ID leaves it unticked, and clicking
        // does not toggle it because it is derived again from the fields.
        auto* shareIt = Field<QCheckBox>("ShareItSupport");
        Type(Line("ShareItAff"), "123");
        QVERIFY(!shareIt->isChecked());
        shareIt->click(); // re-derived, not toggled
        QVERIFY(!shareIt->isChecked());
        Type(Line("ShareItCompanyAff"), "45");
        QVERIFY(shareIt->isChecked());
        shareIt->click();
        QVERIFY(shareIt->isChecked());
        // The derived box changes still mark the record as changed.
        QVERIFY(app_->record.changed);
    }

    // --- registration code ------------------------------------------------------------------

    void codeTypeFollowsTyping() {
        // A new product starts with the single-code option.
        QVERIFY(Field<QRadioButton>("CodeTypeSingle")->isChecked());
        QCOMPARE(Field<QRadioButton>("CodeTypeComplex")->text(),
                 QString("Product registration requires more than 1 code or other complicated "
                         "method is used. Describe it below and enter codes in one line."));
        // Typing a registration name selects the personal option, and typing into Complex_Code
        // then selects the complex one.
        QTest::keyClicks(Line("Registration_Name"), "Reviewer");
        QVERIFY(Field<QRadioButton>("CodeTypePersonal")->isChecked());
        QTest::keyClicks(Line("Complex_Code"), "two codes: A B");
        QVERIFY(Field<QRadioButton>("CodeTypeComplex")->isChecked());
        // StoreToRecord copies the chosen option into Code_Type, and SaveIfChanged writes it to
        // regkey.dat.
        editor_->StoreToRecord();
        QCOMPARE(app_->record.Code_Type, std::string("Complex"));
        QVERIFY(editor_->SaveIfChanged());
        QVERIFY(ProductFile("regkey.dat").find("<Code_Type>Complex</Code_Type>") != std::string::npos);
    }

    // --- back link ---------------------------------------------------------------------------

    void backLinkCodes() {
        // An added site requires a back link and has its code preloaded, while the demo site's
        // package is cleared so its code must be loaded on demand.
        SitesR second;
        second.SiteName = "LinkSite";
        second.LinkRequired = "YES";
        second.Cod = "<a href=\"http://127.0.0.1/linksite/\">LinkSite</a>";
        second.PackageLoaded = true;
        app_->sites.Sites().push_back(second);
        const int shareSpot = app_->sites.FindDBIndex("ShareSpot");
        QVERIFY(shareSpot >= 0);
        app_->sites[shareSpot].ClearPackage(); // loaded when its code is needed

        editor_->Pages()->setCurrentWidget(Page("page.BackLink"));
        auto* sites = Field<QListWidget>("BackLinkSites");
        auto* codes = Field<QListWidget>("BackLinkCodes");
        // The first row lists all sites, followed by the two sites needing a link, and it is
        // selected at first.
        QCOMPARE(sites->count(), 3);
        QCOMPARE(sites->item(0)->text(), QString(" -= ALL SITES =- "));
        QCOMPARE(sites->currentRow(), 0);
        QCOMPARE(codes->count(), 2);
        // The expected code is read from the source tree and trimmed before comparing.
        const QString shareSpotCode =
            QString::fromStdString(LoadFileAsString(std::filesystem::path(QUILLON_SOURCE_DIR) /
                                                    "data/sites-src/ShareSpot/ShareSpot.cod"))
                .trimmed();
        QVERIFY(shareSpotCode.startsWith("<a href="));
        QCOMPARE(codes->item(0)->text(), shareSpotCode);
        QCOMPARE(codes->item(1)->text(), QString::fromStdString(second.Cod));
        // Selecting one site shows only that site's code.
        sites->setCurrentRow(2);
        QCOMPARE(codes->count(), 1);
        QCOMPARE(codes->item(0)->text(), QString::fromStdString(second.Cod));
    }

    // --- file choosers -----------------------------------------------------------------------

    void fileChoosersRememberTheirFolders() {
        // A file of 1234 bytes is written; the inner scope closes the stream so the size is final
        // before any chooser reads it.
        QTemporaryDir files;
        const QString pad = files.filePath("quill.xml");
        {
            std::ofstream out(pad.toStdString(), std::ios::binary);
            out << std::string(1234, 'x');
        }
        chosenFile_ = pad;
        Field<QPushButton>("Upload_PAD_Location.Choose")->click();
        // The title and filter of the first call are checked at indices 0 and 2; the chosen file's
        // folder, with a trailing slash, is kept in XML_Dir and written to Prefs.ini.
        QCOMPARE(chooserCalls_.at(0), QString("Select PAD file for upload"));
        QCOMPARE(chooserCalls_.at(2), QString("XML PAD Files (*.xml);;All Files (*.*)"));
        QCOMPARE(Line("Upload_PAD_Location")->text(), pad);
        const std::string folder = files.path().toStdString() + "/";
        QCOMPARE(app_->core.Prefs().XML_Dir, folder);
        QVERIFY(LoadFileAsString(root_ / "Prefs.ini").find(folder) != std::string::npos);

        // The next chooser of that kind starts there; a missing file changes
        // only the remembered folder.
        chooserCalls_.clear();
        // A chosen file that does not exist leaves the field empty, yet its folder still becomes
        // Shot_Dir.
        chosenFile_ = files.filePath("gone/shot.png");
        Field<QPushButton>("Upload_Screenshot_Location.Choose")->click();
        QCOMPARE(chooserCalls_.at(0), QString("Select screenshot for upload"));
        QCOMPARE(chooserCalls_.at(2),
                 QString("JPG Screenshot (*.jpg,*.jpeg) (*.jp*);;PNG Screenshot (*.png);;GIF "
                         "Screenshot (*.gif);;All Files (*.*)"));
        QVERIFY(Line("Upload_Screenshot_Location")->text().isEmpty());
        QCOMPARE(app_->core.Prefs().Shot_Dir, folder + "gone/");
        chooserCalls_.clear();
        chosenFile_ = pad;
        Field<QPushButton>("Upload_PAD_Location.Choose")->click();
        // The next PAD chooser starts in the folder remembered by the first one, checked at index
        // 1.
        QCOMPARE(chooserCalls_.at(1), QString::fromStdString(folder));

        // A cancelled chooser changes nothing.
        chosenFile_.clear();
        // An empty reply counts as a cancel and leaves the field empty.
        Field<QPushButton>("Upload_Icon_Location.Choose")->click();
        QVERIFY(Line("Upload_Icon_Location")->text().isEmpty());

        // File size: the chosen file's size in bytes.
        chosenFile_ = pad;
        // The size field receives the chosen file's size in bytes, 1234 here.
        Field<QPushButton>("File_Size_Bytes.Choose")->click();
        QCOMPARE(Line("File_Size_Bytes")->text(), QString("1234"));
    }

    // --- text the code page cannot hold -------------------------------------------------------

    void textOutsideTheCodePageIsRefused_data() {
        // Each row gives a code page, a field, the text typed, the expected message, the product
        // file to check and the bytes that must appear in it.
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("stored");
        // Suffix shared by every refusal message, naming where the code page is set.
        const QString setting = " (the Code_Page setting in Prefs.ini).";
        QTest::newRow("1252 name")
            << "CP1252"
            << "Program_Name" << QString::fromUtf8("Ab Жук")
            << QString::fromUtf8("Program Name: \"Ж\" (U+0416) cannot be stored in the code page CP1252") +
                   setting
            << "product.dat" << QByteArray("<Program_Name>Quill</Program_Name>");
        QTest::newRow("1251 limitations")
            << "CP1251"
            << "Program_Limitations" << QString::fromUtf8("Без ограничений") << ""
            << "product.dat"
            << QByteArray(
                   "<Program_Limitations>\xC1\xE5\xE7 \xEE\xE3\xF0\xE0\xED\xE8\xF7\xE5\xED\xE8\xE9</Program_Limitations>");
        QTest::newRow("1252 city") << "CP1252"
                                   << "City_Town" << QString::fromUtf8("Société") << ""
                                   << "company.dat" << QByteArray("<City_Town>Soci\xE9t\xE9</City_Town>");
        QTest::newRow("1251 city")
            << "CP1251"
            << "City_Town" << QString::fromUtf8("Société")
            << QString::fromUtf8("City/Town: \"é\" (U+00E9) cannot be stored in the code page CP1251") +
                   setting
            << "company.dat" << QByteArray("<City_Town></City_Town>");
        QTest::newRow("1252 English keywords")
            << "CP1252"
            << "English.Keywords" << QString::fromUtf8("перо, ручка")
            << QString::fromUtf8(
                   "Keywords (English): \"п\" (U+043F) cannot be stored in the code page CP1252") +
                   setting
            << "description.dat" << QByteArray("<Keywords></Keywords>");
        QTest::newRow("1251 English keywords")
            << "CP1251"
            << "English.Keywords" << QString::fromUtf8("перо, ручка") << ""
            << "description.dat" << QByteArray("<Keywords>\xEF\xE5\xF0\xEE, \xF0\xF3\xF7\xEA\xE0</Keywords>");
        QTest::newRow("1252 English 250")
            << "CP1252"
            << "English.Char_Desc_250" << QString::fromUtf8("Привет")
            << QString::fromUtf8(
                   "250 Char. Description (English): \"П\" (U+041F) cannot be stored in the code page CP1252") +
                   setting
            << "description.dat" << QByteArray("<Char_Desc_250>\r\n</Char_Desc_250>");
        QTest::newRow("1251 Japanese changes")
            << "CP1251"
            << "Program_Change_Info" << QString::fromUtf8("株式会社")
            << QString::fromUtf8("Recent Changes: \"株\" (U+682A) cannot be stored in the code page CP1251") +
                   setting
            << "product.dat" << QByteArray("<Program_Change_Info>\r\n</Program_Change_Info>");
    }

    // The code page is changed the way the Preferences dialog changes it, then the field's text is
    // read from either a plain-text edit or a line edit.
    void textOutsideTheCodePageIsRefused() {
        QFETCH(QString, codePage);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, file);
        QFETCH(QByteArray, stored);
        // As the Preferences dialog changes it.
        app_->core.Prefs().Code_Page = codePage.toStdString();
        app_->SettingsChanged();
        QWidget* w = Field<QWidget>(field);
        auto text = [w] {
            auto* p = qobject_cast<QPlainTextEdit*>(w);
            return p ? p->toPlainText() : qobject_cast<QLineEdit*>(w)->text();
        };
        const QString before = text();
        // Focus and a full selection let one key event replace the whole text; a refused string
        // leaves the old text and gives exactly one message.
        w->setFocus();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->selectAll();
        else
            qobject_cast<QLineEdit*>(w)->selectAll();
        TypeText(w, typed);
        if (message.isEmpty()) {
            QVERIFY(messages_.isEmpty());
            QCOMPARE(text(), typed);
        } else {
            QCOMPARE(messages_, QStringList{message});
            QCOMPARE(text(), before); // the field keeps its value
        }
        // Leaving the tab saves; nothing is replaced on the way.
        QVERIFY(editor_->CanLeave());
        const std::string onDisk = ProductFile(file.toStdString());
        QVERIFY2(onDisk.find(stored.toStdString()) != std::string::npos, onDisk.c_str());
        QVERIFY(onDisk.find('?') == std::string::npos);
        QCOMPARE(messages_.size(), message.isEmpty() ? 0 : 1);
    }

    // Each row gives a code page, a language name and the expected message; an empty message means
    // the name is added.
    void languageNamesOutsideTheCodePageAreRefused_data() {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: added
        const QString setting = " (the Code_Page setting in Prefs.ini).";
        QTest::newRow("1252 Czech")
            << "CP1252" << QString::fromUtf8("Česky")
            << QString::fromUtf8("Language: \"Č\" (U+010C) cannot be stored in the code page CP1252") +
                   setting;
        QTest::newRow("1251 Czech")
            << "CP1251" << QString::fromUtf8("Česky")
            << QString::fromUtf8("Language: \"Č\" (U+010C) cannot be stored in the code page CP1251") +
                   setting;
        QTest::newRow("1252 Russian")
            << "CP1252" << QString::fromUtf8("Русский")
            << QString::fromUtf8("Language: \"Р\" (U+0420) cannot be stored in the code page CP1252") +
                   setting;
        QTest::newRow("1251 Russian") << "CP1251" << QString::fromUtf8("Русский") << "";
        QTest::newRow("1252 Francais") << "CP1252" << QString::fromUtf8("Français") << "";
    }

    void languageNamesOutsideTheCodePageAreRefused() {
        QFETCH(QString, codePage);
        QFETCH(QString, name);
        QFETCH(QString, message);
        app_->core.Prefs().Code_Page = codePage.toStdString();
        app_->SettingsChanged();
        auto* tabs = Field<QTabWidget>("DescriptionLanguages");
        auto* list = Field<QListWidget>("Program_Language");
        const int entries = list->count();
        languageAnswer_ = name;
        // Both buttons ask with the same name, so a refused name gives the same message twice and
        // changes neither the tabs, the record nor the list.
        Field<QPushButton>("AddLanguage")->click();
        Field<QPushButton>("AddNewLanguage")->click();
        if (!message.isEmpty()) {
            QCOMPARE(messages_, (QStringList{message, message}));
            QCOMPARE(tabs->count(), 1);
            QVERIFY(app_->record.furtherLanguages.empty());
            QCOMPARE(list->count(), entries);
            return;
        }
        QVERIFY(messages_.isEmpty());
        // An accepted name becomes the second tab and the last list entry.
        QCOMPARE(tabs->tabText(1), name);
        QCOMPARE(list->item(entries)->text(), name);
        // The description section is named in the code page.
        QVERIFY(editor_->CanLeave());
        // The section header is the name converted strictly to the code page; the optional is
        // dereferenced only for names that have been accepted.
        const std::string header = "<" + *FromWideStrict(name.toStdU16String()) + ">";
        QVERIFY(ProductFile("description.dat").find(header) != std::string::npos);
    }

    void chosenPathsOutsideTheCodePageAreRefused() {
        // No code page is set here, and the expected message shows CP1252 in force; the path is
        // refused and the field stays empty.
        chosenFile_ = QString::fromUtf8("/tmp/株式会社/tool.zip");
        Field<QPushButton>("Upload_File_Location.Choose")->click();
        QCOMPARE(messages_,
                 QStringList{QString::fromUtf8(
                     "Upload file location: \"株\" (U+682A) cannot be stored in the code page CP1252 "
                     "(the Code_Page setting in Prefs.ini).")});
        QCOMPARE(Line("Upload_File_Location")->text(), QString());
    }

    // Proceed on the Program page moves to the Additional page without signalling, while Proceed
    // on the BackLink page emits proceedToNextTab once.
    void proceedWalksThePages() {
        QSignalSpy next(editor_.get(), &ProductEditor::proceedToNextTab);
        editor_->ShowProgramPage();
        Field<QPushButton>("page.Program.Proceed")->click();
        QCOMPARE(editor_->Pages()->currentWidget(), Page("page.Additional"));
        QCOMPARE(next.count(), 0);
        editor_->Pages()->setCurrentWidget(Page("page.BackLink"));
        Field<QPushButton>("page.BackLink.Proceed")->click();
        QCOMPARE(next.count(), 1);
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc file is included
// because the Q_OBJECT class is declared in this source.
QTEST_MAIN(ProductEditorTest)
#include "ProductEditorTest.moc"
