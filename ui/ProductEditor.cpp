#include "ui/ProductEditor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <vector>

#include "application/Application.h"
#include "catalogue/FlashingList.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadValidator.h"
#include "catalogue/ProductChecks.h"
#include "catalogue/ValueLists.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "ui/FieldFlasher.h"
#include "ui/ProductEditorRateBox.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

const char* const kEnglish = "English";

QWidget* FirstWidget(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget()) return item->widget();
        if (item->layout())
            if (QWidget* w = FirstWidget(item->layout())) return w;
    }
    return nullptr;
}

// Form rows whose field is a layout get the layout's first widget as the
// label's buddy, so that the label's mnemonic works.
void SetFormBuddies(QWidget* root) {
    for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* l = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (!l || l->buddy() || !field) continue;
            QWidget* buddy = field->widget()   ? field->widget()
                             : field->layout() ? FirstWidget(field->layout())
                                               : nullptr;
            if (buddy) l->setBuddy(buddy);
        }
    }
}

// Short values (versions, prices, sizes) get a field of sensible width.
template <class W>
W* Short(W* w) {
    w->setMaximumWidth(w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    return w;
}

} // namespace

// ---------------------------------------------------------------------------

class ProductEditor::Impl {
public:
    // The widgets of one description language.
    struct LanguagePage {
        QString language;
        QPointer<QWidget> page;
        QLineEdit* keywords = nullptr;
        QLineEdit* d45 = nullptr;
        QLineEdit* d80 = nullptr;
        QPlainTextEdit* d250 = nullptr;
        QPlainTextEdit* d450 = nullptr;
        QPlainTextEdit* d2000 = nullptr;
    };

    Impl(ProductEditor* owner, Application& application) : q(owner), app(application) {}

    ProductEditor* q;
    Application& app;
    ProductFieldBinder* binder = nullptr;
    FieldFlasher* flasher = nullptr;

    QTabWidget* pages = nullptr;
    QTabWidget* langTabs = nullptr;
    // The PAD 4.0 findings of the file Create PAD would write: warnings
    // beside the editor's own checks, which never stop anything.
    QLabel* padWarningsTitle = nullptr;
    QListWidget* padWarnings = nullptr;
    std::vector<LanguagePage> languages;

    // Program page
    QLineEdit* version = nullptr;
    QLineEdit* priceOther = nullptr;
    QComboBox* currency = nullptr;
    QCheckBox* hasExpire = nullptr;
    QComboBox* expiryUnit = nullptr;
    QLineEdit* fileSize = nullptr;
    QListWidget* osList = nullptr;
    QListWidget* languageList = nullptr;
    // Author and Company
    QLineEdit* state = nullptr;
    QLineEdit* country = nullptr;
    // URL and File
    QLineEdit* uploadFile = nullptr;
    QLineEdit* uploadPad = nullptr;
    QLineEdit* uploadIcon = nullptr;
    QLineEdit* uploadShot = nullptr;
    // Affiliates
    QLineEdit* regNowId = nullptr;
    QLineEdit* regSoftId = nullptr;
    QLineEdit* shareItId = nullptr;
    QLineEdit* shareItCompany = nullptr;
    QLineEdit* eSellerateCompany = nullptr;
    QLineEdit* eSellerateId = nullptr;
    QCheckBox* regNowSupport = nullptr;
    QCheckBox* regSoftSupport = nullptr;
    QCheckBox* shareItSupport = nullptr;
    QCheckBox* eSellerateSupport = nullptr;
    QTreeWidget* affiliateSites = nullptr;
    // Registration code
    QRadioButton* codeSingle = nullptr;
    QRadioButton* codePersonal = nullptr;
    QRadioButton* codeComplex = nullptr;
    // Back link
    QListWidget* backLinkSites = nullptr;
    QListWidget* backLinkCodes = nullptr;

    // --- building -----------------------------------------------------------
    void Build();
    QWidget* MakePage(const QString& key, const QString& title, QWidget* content, bool scroll = true);
    QWidget* BuildProgram();
    QWidget* BuildAdditional();
    QWidget* BuildDescriptions();
    QWidget* BuildCompany();
    QWidget* BuildUrls();
    QWidget* BuildAffiliates();
    QWidget* BuildRegistration();
    QWidget* BuildBackLink();
    void AddLanguagePage(const QString& language);
    void RemoveLanguagePage(int index);

    // --- behaviour ------------------------------------------------------------
    void Changed(QWidget* widget, bool typed);
    void MarkChanged();
    void Left(QWidget* widget);

    void DeriveSupport();
    void FillAffiliateSites();
    void MarkAffiliateSites();
    void FillBackLinkSites();
    void ShowBackLinkCodes();
    void ChooseFileSize();
    void ChooseLocalFile(QLineEdit* edit, const FileChooser& chooser, std::string Settings::*dir);
    void CodeTypeTyped(QRadioButton* type);

    void LoadLanguages();
    QStringList StoreLanguages();
    void FillChoiceList(QListWidget* list, const ChoiceList& choice);
    void StoreChoiceList(QListWidget* list, ChoiceList& choice);
    void AddLanguage();
    void DeleteLanguage();
    void AddNewLanguage();
    bool Save(bool onlyWhenChanged);
};

// --- building -----------------------------------------------------------------

QWidget* ProductEditor::Impl::MakePage(const QString& key, const QString& title, QWidget* content,
                                       bool scroll) {
    auto* page = new QWidget;
    page->setObjectName(key);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    if (scroll) {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(content);
        v->addWidget(area, 1);
    } else {
        v->addWidget(content, 1);
    }
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(9, 0, 9, 9);
    bottom->addStretch(1);
    auto* proceed = new QPushButton(ProductEditor::tr("&Proceed"));
    proceed->setObjectName(key + QStringLiteral(".Proceed"));
    bottom->addWidget(proceed);
    v->addLayout(bottom);
    QObject::connect(proceed, &QPushButton::clicked, q, [this, page] {
        int i = pages->indexOf(page);
        if (i + 1 < pages->count())
            pages->setCurrentIndex(i + 1);
        else
            emit q->proceedToNextTab();
    });
    pages->addTab(page, title);
    flasher->AddPage(key, page);
    return page;
}

QWidget* ProductEditor::Impl::BuildProgram() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form);

    form->addRow(ProductEditor::tr("Program &Name:"),
                 binder->Line("Program_Name", &ProductRecord::Program_Name));
    version = Short(binder->Line("Program_Version", &ProductRecord::Program_Version));
    binder->Check(version, FieldRule::Version);
    form->addRow(ProductEditor::tr("&Version:"), version);

    auto* type = binder->Combo("Program_Type", &ProductRecord::Program_Type, ProgramTypeList(), false);
    binder->Check(type, FieldRule::ProgramType);
    form->addRow(ProductEditor::tr("&Type:"), type);
    auto* status = binder->Combo("Program_Release_Status", &ProductRecord::Program_Release_Status,
                                 ReleaseStatusList(), false);
    binder->Check(status, FieldRule::ReleaseStatus);
    form->addRow(ProductEditor::tr("Release &Status:"), status);
    auto* install = binder->Combo("Program_Install_Support", &ProductRecord::Program_Install_Support,
                                  InstallSupportList(), false);
    binder->Check(install, FieldRule::InstallSupport);
    form->addRow(ProductEditor::tr("&Install Support:"), install);

    auto* date = new QHBoxLayout;
    auto* day = binder->Combo("Program_Release_Day", &ProductRecord::Program_Release_Day, DayList(), true);
    auto* month =
        binder->Combo("Program_Release_Month", &ProductRecord::Program_Release_Month, MonthList(), true);
    auto* year =
        binder->Combo("Program_Release_Year", &ProductRecord::Program_Release_Year, YearList(), true);
    binder->Check(day, FieldRule::ReleaseDay);
    binder->Check(month, FieldRule::ReleaseMonth);
    binder->Check(year, FieldRule::ReleaseYear);
    date->addWidget(day);
    date->addWidget(month);
    date->addWidget(year);
    date->addStretch(1);
    form->addRow(ProductEditor::tr("Release &Date:"), date);

    auto* dollars = Short(binder->Line("Program_Cost_Dollars", &ProductRecord::Program_Cost_Dollars));
    binder->Check(dollars, FieldRule::PriceDollars);
    form->addRow(ProductEditor::tr("Price (&US$):"), dollars);
    auto* other = new QHBoxLayout;
    priceOther = Short(binder->Line("Program_Cost_Other", &ProductRecord::Program_Cost_Other));
    binder->Check(priceOther, FieldRule::PriceOther);
    currency = binder->Combo("Program_Cost_Other_Code", &ProductRecord::Program_Cost_Other_Code,
                             CurrencyList(), false);
    binder->Check(currency, FieldRule::Currency);
    other->addWidget(priceOther, 1);
    auto* curLabel = new QLabel(ProductEditor::tr("&Currency:"));
    curLabel->setBuddy(currency);
    other->addWidget(curLabel);
    other->addWidget(currency);
    other->addStretch(1);
    form->addRow(ProductEditor::tr("Price (&other):"), other);

    auto* expire = new QGroupBox(ProductEditor::tr("Expire Information"));
    auto* ef = new QFormLayout(expire);
    hasExpire = binder->Flag("Has_Expire_Info", ProductEditor::tr("Program &has expire info"),
                             &ProductRecord::Has_Expire_Info);
    ef->addRow(hasExpire);
    auto* after = new QHBoxLayout;
    after->addWidget(Short(binder->Line("Expire_Count", &ProductRecord::Expire_Count)), 1);
    expiryUnit = binder->Combo("Expire_Based_On", &ProductRecord::Expire_Based_On, ExpiryUnitList(), false);
    binder->Check(expiryUnit, FieldRule::ExpiryUnit);
    after->addWidget(expiryUnit);
    after->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires &After:"), after);
    auto* on = new QHBoxLayout;
    on->addWidget(binder->Combo("Expire_Day", &ProductRecord::Expire_Day, DayList(), true));
    on->addWidget(binder->Combo("Expire_Month", &ProductRecord::Expire_Month, MonthList(), true));
    on->addWidget(binder->Combo("Expire_Year", &ProductRecord::Expire_Year, YearList(), true));
    on->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires O&n:"), on);
    ef->addRow(ProductEditor::tr("Other Expire Info:"),
               binder->Line("Expire_Other_Info", &ProductRecord::Expire_Other_Info));
    v->addWidget(expire);

    auto* form2 = new QFormLayout;
    form2->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form2);
    fileSize = Short(binder->Line("File_Size_Bytes", &ProductRecord::File_Size_Bytes));
    binder->Check(fileSize, FieldRule::FileSize);
    form2->addRow(ProductEditor::tr("File Size in &Bytes:"),
                  binder->WithChooser(fileSize, ProductEditor::tr("Let Quillon &calculate"),
                                      [this] { ChooseFileSize(); }));

    auto* lists = new QHBoxLayout;
    auto* osBox = new QGroupBox(ProductEditor::tr("Supported Operating Systems"));
    auto* osv = new QVBoxLayout(osBox);
    osList = new QListWidget;
    osList->setObjectName("Program_OS_Support");
    osList->setMinimumHeight(140);
    osv->addWidget(osList);
    binder->Check(osList, FieldRule::OperatingSystems);
    QObject::connect(osList, &QListWidget::itemChanged, q, [this] {
        if (!binder->Loading()) binder->Changed(osList, false);
    });
    lists->addWidget(osBox);
    auto* langBox = new QGroupBox(ProductEditor::tr("Supported Languages"));
    auto* lv = new QVBoxLayout(langBox);
    languageList = new QListWidget;
    languageList->setObjectName("Program_Language");
    languageList->setMinimumHeight(140);
    lv->addWidget(languageList);
    binder->Check(languageList, FieldRule::Languages);
    QObject::connect(languageList, &QListWidget::itemChanged, q, [this] {
        if (!binder->Loading()) binder->Changed(languageList, false);
    });
    auto* addNew = new QPushButton(ProductEditor::tr("Add New &Language"));
    addNew->setObjectName("AddNewLanguage");
    QObject::connect(addNew, &QPushButton::clicked, q, [this] { AddNewLanguage(); });
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(addNew);
    lv->addLayout(addRow);
    lists->addWidget(langBox);
    v->addLayout(lists);

    auto* form3 = new QFormLayout;
    form3->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form3->addRow(ProductEditor::tr("System &Requirements:"),
                  binder->Line("Program_System_Requirements", &ProductRecord::Program_System_Requirements));
    form3->addRow(ProductEditor::tr("Li&mitations of demo:"),
                  binder->Line("Program_Limitations", &ProductRecord::Program_Limitations));
    v->addLayout(form3);

    auto* saveRow = new QHBoxLayout;
    auto* save = new QPushButton(ProductEditor::tr("Sa&ve Changes"));
    save->setObjectName("SaveChanges");
    QObject::connect(save, &QPushButton::clicked, q, [this] { Save(false); });
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    v->addLayout(saveRow);
    v->addStretch(1);

    QObject::connect(hasExpire, &QCheckBox::toggled, q, [this] {
        if (!binder->Loading()) flasher->ExamineIfFlagged(expiryUnit->objectName());
    });
    QObject::connect(priceOther, &QLineEdit::textChanged, q, [this] {
        if (!binder->Loading()) flasher->ExamineIfFlagged(currency->objectName());
    });
    return w;
}

QWidget* ProductEditor::Impl::BuildAdditional() {
    auto* w = new QWidget;
    auto* form = new QFormLayout(w);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(ProductEditor::tr("Recent &Changes:"),
                 binder->Block("Program_Change_Info", &ProductRecord::Program_Change_Info));
    form->addRow(ProductEditor::tr("&Awards:"),
                 binder->Block("Program_Awards", &ProductRecord::Program_Awards));
    form->addRow(ProductEditor::tr("&Distribution Agreements:"),
                 binder->Block("Distribution_Permissions", &ProductRecord::Distribution_Permissions));
    form->addRow(ProductEditor::tr("&License Agreement:"), binder->Block("EULA", &ProductRecord::EULA));
    return w;
}

QWidget* ProductEditor::Impl::BuildDescriptions() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    langTabs = new QTabWidget;
    langTabs->setObjectName("DescriptionLanguages");
    langTabs->setDocumentMode(true);
    v->addWidget(langTabs, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(ProductEditor::tr("&Add Language"));
    add->setObjectName("AddLanguage");
    auto* del = new QPushButton(ProductEditor::tr("D&elete Language"));
    del->setObjectName("DeleteLanguage");
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    v->addLayout(row);
    QObject::connect(add, &QPushButton::clicked, q, [this] { AddLanguage(); });
    QObject::connect(del, &QPushButton::clicked, q, [this] { DeleteLanguage(); });
    AddLanguagePage(QString::fromLatin1(kEnglish));
    return w;
}

void ProductEditor::Impl::AddLanguagePage(const QString& language) {
    LanguagePage lp;
    lp.language = language;
    const QString prefix = language + QLatin1Char('.');
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The English descriptions are stored in the code page, the others in UTF-8.
    const bool english = language == QLatin1String(kEnglish);
    auto single = [&](const QString& tag, int limit, FieldRule rule) {
        auto* e = binder->Line(prefix + tag, nullptr);
        if (english) binder->GuardCodePage(e);
        if (limit > 0) e->setMaxLength(limit);
        QLabel* counter = limit > 0 ? binder->Counter(e->objectName()) : nullptr;
        binder->Check(e, rule, language, counter);
        return std::make_pair(e, counter);
    };
    auto multi = [&](const QString& tag, FieldRule rule) {
        auto* e = binder->TextBox(prefix + tag, english);
        e->setMinimumHeight(rule == FieldRule::Desc2000 ? 160 : 80);
        QLabel* counter = binder->Counter(e->objectName());
        binder->Check(e, rule, language, counter);
        return std::make_pair(e, counter);
    };
    auto withCounter = [](QWidget* field, QLabel* counter) {
        auto* h = new QHBoxLayout;
        h->addWidget(field, 1);
        h->addWidget(counter, 0, Qt::AlignTop);
        return h;
    };

    auto kw = single("Keywords", 0, FieldRule::Keywords);
    lp.keywords = kw.first;
    form->addRow(ProductEditor::tr("&Keywords:"), kw.first);
    auto d45 = single("Char_Desc_45", 45, FieldRule::Desc45);
    lp.d45 = d45.first;
    form->addRow(ProductEditor::tr("&45 Char. Description:"), withCounter(d45.first, d45.second));
    auto d80 = single("Char_Desc_80", 80, FieldRule::Desc80);
    lp.d80 = d80.first;
    form->addRow(ProductEditor::tr("&80 Char. Description:"), withCounter(d80.first, d80.second));
    auto d250 = multi("Char_Desc_250", FieldRule::Desc250);
    lp.d250 = d250.first;
    form->addRow(ProductEditor::tr("&250 Char. Description:"), withCounter(d250.first, d250.second));
    auto d450 = multi("Char_Desc_450", FieldRule::Desc450);
    lp.d450 = d450.first;
    form->addRow(ProductEditor::tr("45&0 Char. Description:"), withCounter(d450.first, d450.second));
    auto d2000 = multi("Char_Desc_2000", FieldRule::Desc2000);
    lp.d2000 = d2000.first;
    form->addRow(ProductEditor::tr("2&000 Char. Description:"), withCounter(d2000.first, d2000.second));

    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    area->setObjectName(QStringLiteral("lang.") + language);
    lp.page = area;
    flasher->AddPage(area->objectName(), area);
    langTabs->addTab(area, language);
    languages.push_back(lp);
    for (const char* tag :
         {"Char_Desc_45", "Char_Desc_80", "Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"})
        binder->UpdateCounter(prefix + QLatin1String(tag));
}

void ProductEditor::Impl::RemoveLanguagePage(int index) {
    LanguagePage lp = languages[static_cast<size_t>(index)];
    const QString prefix = lp.language + QLatin1Char('.');
    flasher->RemoveKeys(prefix);
    binder->RemoveLanguage(lp.language);
    flasher->RemovePage(lp.page->objectName());
    langTabs->removeTab(index);
    delete lp.page;
    languages.erase(languages.begin() + index);
}

QWidget* ProductEditor::Impl::BuildCompany() {
    auto* w = new QWidget;
    auto* cols = new QHBoxLayout(w);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    left->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    right->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    cols->addLayout(left, 1);
    cols->addSpacing(12);
    cols->addLayout(right, 1);

    left->addRow(ProductEditor::tr("Company &Name:"),
                 binder->Line("Company_Name", &ProductRecord::Company_Name));
    left->addRow(ProductEditor::tr("Address&1:"), binder->Line("Address_1", &ProductRecord::Address_1));
    left->addRow(ProductEditor::tr("Address&2:"), binder->Line("Address_2", &ProductRecord::Address_2));
    left->addRow(ProductEditor::tr("City/&Town:"), binder->Line("City_Town", &ProductRecord::City_Town));
    state = binder->Line("State_Province", &ProductRecord::State_Province);
    auto* completer = new QCompleter(FromCodePageLines(StateSuggestions()), state);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    state->setCompleter(completer);
    binder->WatchLeaving(state);
    left->addRow(ProductEditor::tr("State/&Province:"), state);
    left->addRow(ProductEditor::tr("&Zip/Postal Code:"),
                 binder->Line("Zip_Postal_Code", &ProductRecord::Zip_Postal_Code));
    country = binder->Line("Country", &ProductRecord::Country);
    left->addRow(ProductEditor::tr("C&ountry:"), country);
    auto* url = binder->Line("Company_WebSite_URL", &ProductRecord::Company_WebSite_URL);
    binder->Check(url, FieldRule::CompanyUrl);
    left->addRow(ProductEditor::tr("Company &URL:"), url);

    auto mail = [&](const char* tag, std::string ProductRecord::*m, FieldRule rule) {
        auto* e = binder->Line(tag, m);
        binder->Check(e, rule);
        return e;
    };
    left->addRow(ProductEditor::tr("General E-&mail:"),
                 mail("General_Email", &ProductRecord::General_Email, FieldRule::GeneralEmail));
    left->addRow(ProductEditor::tr("Support E-Mail:"),
                 mail("Support_Email", &ProductRecord::Support_Email, FieldRule::SupportEmail));
    left->addRow(ProductEditor::tr("Sales E-Mail:"),
                 mail("Sales_Email", &ProductRecord::Sales_Email, FieldRule::SalesEmail));

    right->addRow(ProductEditor::tr("Contact &First Name:"),
                  binder->Line("Contact_First_Name", &ProductRecord::Contact_First_Name));
    right->addRow(ProductEditor::tr("Contact &Last Name:"),
                  binder->Line("Contact_Last_Name", &ProductRecord::Contact_Last_Name));
    right->addRow(ProductEditor::tr("Contact &E-Mail:"),
                  mail("Contact_Email", &ProductRecord::Contact_Email, FieldRule::ContactEmail));
    right->addRow(ProductEditor::tr("Author First Name:"),
                  binder->Line("Author_First_Name", &ProductRecord::Author_First_Name));
    right->addRow(ProductEditor::tr("Author Last Name:"),
                  binder->Line("Author_Last_Name", &ProductRecord::Author_Last_Name));
    right->addRow(ProductEditor::tr("&Author E-Mail:"),
                  mail("Author_Email", &ProductRecord::Author_Email, FieldRule::AuthorEmail));
    right->addRow(ProductEditor::tr("General &Phone:"),
                  binder->Line("General_Phone", &ProductRecord::General_Phone));
    right->addRow(ProductEditor::tr("Support Phone:"),
                  binder->Line("Support_Phone", &ProductRecord::Support_Phone));
    right->addRow(ProductEditor::tr("Sales Phone:"),
                  binder->Line("Sales_Phone", &ProductRecord::Sales_Phone));
    right->addRow(ProductEditor::tr("Fa&x Phone:"), binder->Line("Fax_Phone", &ProductRecord::Fax_Phone));
    auto* asp = new QHBoxLayout;
    asp->addWidget(binder->Flag("ASP_Member", ProductEditor::tr("A&SP Member"), &ProductRecord::ASP_Member));
    asp->addWidget(new QLabel(ProductEditor::tr("ID:")));
    asp->addWidget(binder->Line("ASP_Member_Number", &ProductRecord::ASP_Member_Number), 1);
    right->addRow(asp);
    auto* tpa = new QHBoxLayout;
    tpa->addWidget(binder->Flag("TPA_Member", ProductEditor::tr("TPA &Member"), &ProductRecord::TPA_Member));
    tpa->addWidget(new QLabel(ProductEditor::tr("ID:")));
    tpa->addWidget(binder->Line("TPA_Member_ID", &ProductRecord::TPA_Member_ID), 1);
    right->addRow(tpa);
    return w;
}

QWidget* ProductEditor::Impl::BuildUrls() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form);
    struct Url {
        const char* tag;
        std::string ProductRecord::*member;
        FieldRule rule;
        const char* label;
    };
    const Url urls[] = {
        {"Application_Info_URL", &ProductRecord::Application_Info_URL, FieldRule::InfoUrl,
         QT_TR_NOOP("Application &Info URL:")},
        {"Application_Order_URL", &ProductRecord::Application_Order_URL, FieldRule::OrderUrl,
         QT_TR_NOOP("&Order Page URL:")},
        {"Application_Screenshot_URL", &ProductRecord::Application_Screenshot_URL, FieldRule::ScreenshotUrl,
         QT_TR_NOOP("&Screenshot URL:")},
        {"Application_Small_Screenshot_URL", &ProductRecord::Application_Small_Screenshot_URL,
         FieldRule::SmallScreenshotUrl, QT_TR_NOOP("Screenshot(100x100) URL:")},
        {"Application_Icon_URL", &ProductRecord::Application_Icon_URL, FieldRule::IconUrl,
         QT_TR_NOOP("Program Ico&n URL:")},
        {"Application_XML_File_URL", &ProductRecord::Application_XML_File_URL, FieldRule::PadUrl,
         QT_TR_NOOP("&PAD XML file URL:")},
        {"Primary_Download_URL", &ProductRecord::Primary_Download_URL, FieldRule::PrimaryDownloadUrl,
         QT_TR_NOOP("Primary &Download URL:")},
        {"Secondary_Download_URL", &ProductRecord::Secondary_Download_URL, FieldRule::SecondaryDownloadUrl,
         QT_TR_NOOP("S&econdary Download URL:")},
        {"Additional_Download_URL_1", &ProductRecord::Additional_Download_URL_1,
         FieldRule::AdditionalDownloadUrl1, QT_TR_NOOP("Additional Download URL&1:")},
        {"Additional_Download_URL_2", &ProductRecord::Additional_Download_URL_2,
         FieldRule::AdditionalDownloadUrl2, QT_TR_NOOP("Additional Download URL&2:")},
    };
    for (const Url& u : urls) {
        auto* e = binder->Line(u.tag, u.member);
        binder->Check(e, u.rule);
        form->addRow(ProductEditor::tr(u.label), e);
    }

    auto* files = new QGroupBox(ProductEditor::tr("Files to upload"));
    auto* ff = new QFormLayout(files);
    ff->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    uploadFile = binder->Line("Upload_File_Location", &ProductRecord::Upload_File_Location);
    uploadPad = binder->Line("Upload_PAD_Location", &ProductRecord::Upload_PAD_Location);
    uploadIcon = binder->Line("Upload_Icon_Location", &ProductRecord::Upload_Icon_Location);
    uploadShot = binder->Line("Upload_Screenshot_Location", &ProductRecord::Upload_Screenshot_Location);
    const QString browse = ProductEditor::tr("Browse...");
    ff->addRow(ProductEditor::tr("Upload &file location:"), binder->WithChooser(uploadFile, browse, [this] {
        ChooseLocalFile(uploadFile, kChooseUploadFile, &Settings::EXE_Dir);
    }));
    ff->addRow(ProductEditor::tr("P&AD file location:"), binder->WithChooser(uploadPad, browse, [this] {
        ChooseLocalFile(uploadPad, kChoosePadFile, &Settings::XML_Dir);
    }));
    ff->addRow(ProductEditor::tr("Upload i&con location:"), binder->WithChooser(uploadIcon, browse, [this] {
        ChooseLocalFile(uploadIcon, kChooseIconFile, &Settings::Icon_Dir);
    }));
    ff->addRow(ProductEditor::tr("Upload scree&nshot location:"),
               binder->WithChooser(uploadShot, browse, [this] {
                   ChooseLocalFile(uploadShot, kChooseScreenshotFile, &Settings::Shot_Dir);
               }));
    v->addWidget(files);
    v->addStretch(1);
    return w;
}

QWidget* ProductEditor::Impl::BuildAffiliates() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    v->addLayout(grid);

    auto rate = [&](const char* tag, std::string ProductRecord::*member) {
        auto* box = binder->Rate(tag, member);
        binder->Check(box, FieldRule::Commission);
        return box;
    };
    auto id = [&](const char* tag, std::string ProductRecord::*member, FieldRule rule) {
        auto* e = binder->Line(tag, member);
        binder->Check(e, rule);
        QObject::connect(e, &QLineEdit::textChanged, q, [this] {
            if (!binder->Loading()) DeriveSupport();
        });
        return e;
    };
    auto support = [&](const char* tag, const QString& text) {
        auto* c = new QCheckBox(text);
        c->setObjectName(tag);
        QObject::connect(c, &QCheckBox::clicked, q, [this] { DeriveSupport(); });
        return c;
    };
    auto group = [&](const QString& title, int row, int col) {
        auto* g = new QGroupBox(title);
        auto* f = new QFormLayout(g);
        f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        grid->addWidget(g, row, col);
        return f;
    };
    const QString productId = ProductEditor::tr("Product ID:");
    const QString companyId = ProductEditor::tr("Company ID:");
    const QString maxRate = ProductEditor::tr("Maximum commission rate:");

    auto* regNow = group(QStringLiteral("RegNow"), 0, 0);
    regNowId = id("RegNowAff", &ProductRecord::RegNowAff, FieldRule::RegNowId);
    regNow->addRow(productId, regNowId);
    regNow->addRow(maxRate, rate("RegNowCommission", &ProductRecord::RegNowCommission));
    regNowSupport = support("RegNowSupport", ProductEditor::tr("RegNow Affiliate Support"));
    regNow->addRow(regNowSupport);

    auto* regSoft = group(QStringLiteral("RegSoft"), 0, 1);
    regSoftId = id("RegSoftAff", &ProductRecord::RegSoftAff, FieldRule::RegSoftId);
    regSoft->addRow(productId, regSoftId);
    regSoft->addRow(maxRate, rate("RegSoftCommission", &ProductRecord::RegSoftCommission));
    regSoftSupport = support("RegSoftSupport", ProductEditor::tr("RegSoft Affiliate Support"));
    regSoft->addRow(regSoftSupport);

    auto* shareIt = group(QStringLiteral("ShareIt!"), 1, 0);
    shareItId = id("ShareItAff", &ProductRecord::ShareItAff, FieldRule::ShareItProductId);
    shareIt->addRow(productId, shareItId);
    shareItCompany = id("ShareItCompanyAff", &ProductRecord::ShareItCompanyAff, FieldRule::ShareItCompanyId);
    shareIt->addRow(companyId, shareItCompany);
    shareIt->addRow(maxRate, rate("ShareItCommission", &ProductRecord::ShareItCommission));
    shareItSupport = support("ShareItSupport", ProductEditor::tr("ShareIt! Affiliate Support"));
    shareIt->addRow(shareItSupport);

    auto* eSell = group(QStringLiteral("eSellerate"), 1, 1);
    eSellerateCompany =
        id("ESellerateCompanyAff", &ProductRecord::ESellerateCompanyAff, FieldRule::ESellerateCompanyId);
    eSell->addRow(companyId, eSellerateCompany);
    eSellerateId = id("ESellerateAff", &ProductRecord::ESellerateAff, FieldRule::ESellerateProductId);
    eSell->addRow(productId, eSellerateId);
    eSell->addRow(maxRate, rate("ESellerateCommission", &ProductRecord::ESellerateCommission));
    eSellerateSupport = support("ESellerateSupport", ProductEditor::tr("eSellerate Affiliate Support"));
    eSell->addRow(eSellerateSupport);

    auto* hint = new QLabel(QString::fromStdString(std::string(kAffiliatePageHint)));
    hint->setWordWrap(true);
    v->addWidget(hint);
    affiliateSites = new QTreeWidget;
    affiliateSites->setObjectName("AffiliateSites");
    affiliateSites->setRootIsDecorated(false);
    affiliateSites->setAlternatingRowColors(true);
    affiliateSites->setHeaderLabels({QStringLiteral("Site"), QStringLiteral("RegNow"),
                                     QStringLiteral("RegSoft"), QStringLiteral("ShareIt!"),
                                     QStringLiteral("eSellerate"), QStringLiteral("Affiliate")});
    affiliateSites->header()->setStretchLastSection(true);
    affiliateSites->header()->setDefaultSectionSize(
        affiliateSites->fontMetrics().horizontalAdvance(QStringLiteral("eSellerate")) + 40);
    affiliateSites->setColumnWidth(
        0, affiliateSites->fontMetrics().horizontalAdvance(QStringLiteral("A long site name")) + 40);
    affiliateSites->setMinimumHeight(150);
    v->addWidget(affiliateSites, 1);
    return w;
}

QWidget* ProductEditor::Impl::BuildRegistration() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* types = new QButtonGroup(w);
    auto radio = [&](const char* name, std::string_view text) {
        auto* r = new QRadioButton(FromCodePage(std::string(text)));
        r->setObjectName(name);
        types->addButton(r);
        QObject::connect(r, &QRadioButton::clicked, q, [this, r] { binder->Changed(r, false); });
        return r;
    };
    auto form = [&]() {
        auto* f = new QFormLayout;
        f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        f->setContentsMargins(24, 0, 0, 8);
        return f;
    };
    auto typed = [&](QLineEdit* e, QRadioButton** type) {
        QObject::connect(e, &QLineEdit::textEdited, q, [this, type] { CodeTypeTyped(*type); });
        return e;
    };

    codeSingle = radio("CodeTypeSingle", kCodeTypeSingleText);
    v->addWidget(codeSingle);
    auto* f1 = form();
    f1->addRow(ProductEditor::tr("Registration code:"),
               typed(binder->Line("Single_Registration_Code", &ProductRecord::Single_Registration_Code),
                     &codeSingle));
    v->addLayout(f1);

    codePersonal = radio("CodeTypePersonal", kCodeTypePersonalText);
    v->addWidget(codePersonal);
    auto* f2 = form();
    f2->addRow(ProductEditor::tr("Registration name:"),
               typed(binder->Line("Registration_Name", &ProductRecord::Registration_Name), &codePersonal));
    f2->addRow(ProductEditor::tr("Registration code:"),
               typed(binder->Line("Registration_Code", &ProductRecord::Registration_Code), &codePersonal));
    v->addLayout(f2);

    codeComplex = radio("CodeTypeComplex", kCodeTypeComplexText);
    codeComplex->setText(codeComplex->text());
    v->addWidget(codeComplex);
    auto* f3 = form();
    f3->addRow(typed(binder->Line("Complex_Code", &ProductRecord::Complex_Code), &codeComplex));
    v->addLayout(f3);

    auto* reviewers = new QGroupBox(ProductEditor::tr("Codes licensed to reviewers"));
    auto* g = new QGridLayout(reviewers);
    auto fixedName = [](std::string_view name) {
        auto* e = new QLineEdit(FromCodePage(std::string(name)));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    g->addWidget(new QLabel(ProductEditor::tr("Registration name:")), 0, 0);
    g->addWidget(new QLabel(ProductEditor::tr("Registration code:")), 0, 1);
    g->addWidget(fixedName(kWinPicksName), 1, 0);
    g->addWidget(binder->Line("WinPicks_Code", &ProductRecord::WinPicks_Code), 1, 1);
    g->addWidget(fixedName(kFDepotName), 2, 0);
    g->addWidget(binder->Line("FDepot_Code", &ProductRecord::FDepot_Code), 2, 1);
    g->setColumnStretch(1, 1);
    v->addWidget(reviewers);
    v->addStretch(1);
    return w;
}

QWidget* ProductEditor::Impl::BuildBackLink() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* links = binder->Line("Links_Page", &ProductRecord::Links_Page);
    binder->Check(links, FieldRule::LinksPageUrl);
    form->addRow(ProductEditor::tr("&Links Page URL:"), links);
    v->addLayout(form);
    auto* l1 = new QLabel(ProductEditor::tr("The sites that demand placing a back link"));
    v->addWidget(l1);
    backLinkSites = new QListWidget;
    backLinkSites->setObjectName("BackLinkSites");
    l1->setBuddy(backLinkSites);
    v->addWidget(backLinkSites, 1);
    auto* l2 = new QLabel(ProductEditor::tr("HTML code that should be placed at the Links Page"));
    v->addWidget(l2);
    backLinkCodes = new QListWidget;
    backLinkCodes->setObjectName("BackLinkCodes");
    backLinkCodes->setWordWrap(true);
    backLinkCodes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l2->setBuddy(backLinkCodes);
    v->addWidget(backLinkCodes, 2);
    QObject::connect(backLinkSites, &QListWidget::currentRowChanged, q, [this] { ShowBackLinkCodes(); });
    return w;
}

void ProductEditor::Impl::Build() {
    auto* v = new QVBoxLayout(q);
    v->setContentsMargins(0, 0, 0, 0);
    pages = new QTabWidget;
    pages->setObjectName("EditorPages");
    v->addWidget(pages, 1);
    padWarningsTitle =
        new QLabel(ProductEditor::tr("PAD 4.0 warnings (the fields download sites may refuse):"));
    padWarningsTitle->setObjectName("PadWarningsTitle");
    padWarnings = new QListWidget;
    padWarnings->setObjectName("PadWarnings");
    padWarnings->setMaximumHeight(96);
    padWarningsTitle->setBuddy(padWarnings);
    v->addWidget(padWarningsTitle);
    v->addWidget(padWarnings);
    padWarningsTitle->hide();
    padWarnings->hide();

    binder = new ProductFieldBinder(q, app.record, [this](const QString& text) { q->information(text); });
    flasher = new FieldFlasher(q, *binder, [this] { MarkChanged(); });
    QObject::connect(binder, &ProductFieldBinder::edited, q,
                     [this](QWidget* widget, bool typed) { Changed(widget, typed); });
    QObject::connect(binder, &ProductFieldBinder::left, q, [this](QWidget* widget) {
        Left(widget);
        if (!binder->Loading()) q->RefreshPadWarnings();
    });

    MakePage("page.Program", ProductEditor::tr("Program"), BuildProgram());
    MakePage("page.Additional", ProductEditor::tr("Additional"), BuildAdditional());
    MakePage("page.Descriptions", ProductEditor::tr("Descriptions"), BuildDescriptions(), false);
    MakePage("page.Company", ProductEditor::tr("Author and Company"), BuildCompany());
    MakePage("page.Urls", ProductEditor::tr("URL and File"), BuildUrls());
    MakePage("page.Affiliates", ProductEditor::tr("Affiliates"), BuildAffiliates());
    MakePage("page.Registration", ProductEditor::tr("Registration code"), BuildRegistration());
    MakePage("page.BackLink", ProductEditor::tr("Back link"), BuildBackLink());

    QObject::connect(pages, &QTabWidget::currentChanged, q, [this](int index) {
        if (binder->Loading()) return;
        q->StoreToRecord();
        if (SavesOnPageChange(app.record.changed)) Save(true);
        QWidget* page = pages->widget(index);
        if (page == flasher->Page("page.Affiliates")) {
            FillAffiliateSites();
        } else if (page == flasher->Page("page.BackLink")) {
            FillBackLinkSites();
            if (backLinkSites->currentRow() < 0 && backLinkSites->count() > 0)
                backLinkSites->setCurrentRow(0);
            ShowBackLinkCodes();
        }
    });

    SetFormBuddies(q);

    flasher->Start();
}

// --- behaviour ------------------------------------------------------------------

void ProductEditor::Impl::MarkChanged() {
    app.record.changed = true;
    emit q->changed();
}

void ProductEditor::Impl::Changed(QWidget* widget, bool typed) {
    MarkChanged();
    if (widget == version) app.record.versionChanged = true;
    const ProductFieldBinder::Field* found = binder->Find(widget->objectName());
    if (!found) {
        if (binder->IsRateBox(widget)) MarkAffiliateSites();
        return;
    }
    const ProductFieldBinder::Field f = *found;
    if (IsDescriptionRule(f.rule)) {
        binder->UpdateCounter(f);
        // A stored over-long short description was shown whole; once the
        // user has shortened it the input limit holds again.
        if (auto* e = qobject_cast<QLineEdit*>(widget);
            e && e->maxLength() > DescriptionLimit(f.rule) && e->text().size() <= DescriptionLimit(f.rule))
            e->setMaxLength(DescriptionLimit(f.rule));
    }
    bool examine = flasher->HasHint(f.key);
    // The long descriptions are flagged as soon as they run over their limit.
    if ((f.rule == FieldRule::Desc250 || f.rule == FieldRule::Desc450 || f.rule == FieldRule::Desc2000) &&
        RemainingLength(f.rule, ToWideText(ProductFieldBinder::TextOf(f))) < 0)
        examine = true;
    if (examine) {
        if (typed) flasher->SetTyping(true);
        flasher->Examine(f.key);
    }
    if (f.rule == FieldRule::Commission) MarkAffiliateSites();
}

void ProductEditor::Impl::Left(QWidget* widget) {
    if (binder->Loading()) return;
    flasher->SetTyping(false);
    if (widget == state) {
        const std::string looked = StateLookup(app.core.Folder().Root(), ToCodePage(state->text()));
        if (FromCodePage(looked) != state->text()) {
            state->setText(FromCodePage(looked));
            MarkChanged();
        }
        return;
    }
    if (binder->Find(widget->objectName())) flasher->Examine(widget->objectName());
}

// --- affiliates --------------------------------------------------------------------

void ProductEditor::Impl::DeriveSupport() {
    const AffiliateSupport s =
        DeriveAffiliateSupport(ToCodePage(regNowId->text()), ToCodePage(regSoftId->text()),
                               ToCodePage(shareItId->text()), ToCodePage(shareItCompany->text()),
                               ToCodePage(eSellerateCompany->text()), ToCodePage(eSellerateId->text()));
    regNowSupport->setChecked(s.regNow);
    regSoftSupport->setChecked(s.regSoft);
    shareItSupport->setChecked(s.shareIt);
    eSellerateSupport->setChecked(s.eSellerate);
    MarkAffiliateSites();
}

void ProductEditor::Impl::FillAffiliateSites() {
    affiliateSites->clear();
    for (const SitesR& s : app.sites.Sites()) {
        if (!IsAffiliateSite(s.Affiliate)) continue;
        auto* item = new QTreeWidgetItem(affiliateSites);
        const std::string cells[] = {s.SiteName,   s.RegNowAff,     s.RegSoftAff,
                                     s.ShareItAff, s.EsellerateAff, s.Affiliate};
        for (int c = 0; c < 6; ++c) item->setText(c, FromCodePage(cells[c]));
    }
    MarkAffiliateSites();
}

void ProductEditor::Impl::MarkAffiliateSites() {
    const AffiliateSupport support{regNowSupport->isChecked(), regSoftSupport->isChecked(),
                                   shareItSupport->isChecked(), eSellerateSupport->isChecked()};
    const QIcon ready = q->style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon missing = q->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < affiliateSites->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = affiliateSites->topLevelItem(i);
        AffiliateSiteRow row{ToCodePage(item->text(0)), ToCodePage(item->text(1)), ToCodePage(item->text(2)),
                             ToCodePage(item->text(3)), ToCodePage(item->text(4)), ToCodePage(item->text(5))};
        const bool ok = AffiliateRowReady(row, support);
        item->setIcon(0, ok ? ready : missing);
        item->setData(0, Qt::UserRole, ok ? QStringLiteral("ready") : QStringLiteral("affiliate"));
        item->setToolTip(0, ok ? ProductEditor::tr("The site is ready for submission")
                               : ProductEditor::tr("The site demands affiliate program"));
        const bool required = row.affiliate == kAffiliateRequired;
        QFont font = affiliateSites->font();
        font.setBold(required);
        item->setFont(5, font);
        item->setForeground(5, required ? QBrush(Qt::red) : affiliateSites->palette().text());
    }
}

// --- back link ---------------------------------------------------------------------

void ProductEditor::Impl::FillBackLinkSites() {
    const QString current = backLinkSites->currentItem() ? backLinkSites->currentItem()->text() : QString();
    QSignalBlocker block(backLinkSites);
    backLinkSites->clear();
    backLinkSites->addItem(FromCodePage(std::string(kAllSitesEntry)));
    for (const SitesR& s : app.sites.Sites())
        if (IsBackLinkSite(s.LinkRequired)) backLinkSites->addItem(FromCodePage(s.SiteName));
    if (!current.isEmpty()) {
        auto found = backLinkSites->findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) backLinkSites->setCurrentItem(found.first());
    }
}

void ProductEditor::Impl::ShowBackLinkCodes() {
    backLinkCodes->clear();
    Lines names;
    for (int i = 1; i < backLinkSites->count(); ++i)
        names.push_back(ToCodePage(backLinkSites->item(i)->text()));
    auto codeOf = [this](const std::string& site) {
        app.sites.LoadCurrentSite(site);
        return app.sites.ReadMemberText(site + ".cod", app.sites.PackageKey());
    };
    for (const auto& code : BackLinkCodes(backLinkSites->currentRow(), names, codeOf))
        backLinkCodes->addItem(FromCodePage(code).trimmed());
}

// --- file choosers ---------------------------------------------------------------------

void ProductEditor::Impl::ChooseFileSize() {
    const QString file = q->chooseFile(QString(), QString(), QtFileFilter(kChooseFileSize.filter));
    if (file.isEmpty()) return;
    QFileInfo info(file);
    if (!info.exists()) return;
    fileSize->setText(QString::number(info.size()));
    binder->Changed(fileSize, false);
}

void ProductEditor::Impl::ChooseLocalFile(QLineEdit* edit, const FileChooser& chooser,
                                          std::string Settings::*dir) {
    const QString file = q->chooseFile(FromCodePage(std::string(chooser.title)),
                                       FromCodePage(app.core.Prefs().*dir), QtFileFilter(chooser.filter));
    if (file.isEmpty()) return;
    QString refusal;
    if (!ToCodePageChecked(file, binder->LabelOf(edit), &refusal)) {
        q->information(refusal);
        return;
    }
    if (QFileInfo(file).isFile()) {
        edit->setText(file);
        binder->Changed(edit, false);
    }
    app.core.Prefs().*dir = ToCodePage(QString::fromStdString(RememberedFolder(file.toStdString())));
    try {
        app.core.SaveINI();
    } catch (const std::exception& e) {
        q->information(QString::fromLocal8Bit(e.what()));
    }
}

void ProductEditor::Impl::CodeTypeTyped(QRadioButton* type) { type->setChecked(true); }

// --- languages -------------------------------------------------------------------------

void ProductEditor::Impl::LoadLanguages() {
    while (languages.size() > 1) RemoveLanguagePage(static_cast<int>(languages.size()) - 1);
    auto fill = [this](LanguagePage& lp, const DescriptionSet& set) {
        auto limited = [](QLineEdit* e, const std::u16string& text, int limit) {
            // A stored text longer than the limit is shown whole; the limit
            // holds again once the user shortened it.
            e->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
            e->setText(FromWideText(text));
        };
        lp.keywords->setText(FromWideText(set.Keywords));
        limited(lp.d45, set.Char_Desc_45, 45);
        limited(lp.d80, set.Char_Desc_80, 80);
        lp.d250->setPlainText(FromWideText(set.Char_Desc_250));
        lp.d450->setPlainText(FromWideText(set.Char_Desc_450));
        lp.d2000->setPlainText(FromWideText(set.Char_Desc_2000));
    };
    fill(languages[0], app.record.English);
    for (const auto& set : app.record.furtherLanguages) {
        AddLanguagePage(FromCodePage(set.language));
        fill(languages.back(), set);
    }
    binder->UpdateCounters();
}

QStringList ProductEditor::Impl::StoreLanguages() {
    QStringList refusals;
    auto store = [&](const LanguagePage& lp, DescriptionSet& set, bool english) {
        auto one = [&](QWidget* w, std::u16string& into) {
            const QString text = ProductFieldBinder::PlainText(w);
            // The English texts are stored in the code page: one it cannot
            // hold keeps the stored text.
            if (english && !binder->Checked(w, text, refusals)) {
                binder->RestoreText(w, FromWideText(into));
                return;
            }
            into = ToWideText(text);
        };
        one(lp.keywords, set.Keywords);
        one(lp.d45, set.Char_Desc_45);
        one(lp.d80, set.Char_Desc_80);
        one(lp.d250, set.Char_Desc_250);
        one(lp.d450, set.Char_Desc_450);
        one(lp.d2000, set.Char_Desc_2000);
    };
    store(languages[0], app.record.English, true);
    for (std::size_t i = 1; i < languages.size(); ++i)
        if (DescriptionSet* set = app.record.FindLanguage(ToCodePage(languages[i].language)))
            store(languages[i], *set, false);
    return refusals;
}

void ProductEditor::Impl::FillChoiceList(QListWidget* list, const ChoiceList& choice) {
    list->clear();
    for (std::size_t i = 0; i < choice.Size(); ++i) {
        auto* item = new QListWidgetItem(FromCodePage(choice.Entries()[i]), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(choice.IsChosen(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void ProductEditor::Impl::StoreChoiceList(QListWidget* list, ChoiceList& choice) {
    for (int i = 0; i < list->count() && static_cast<std::size_t>(i) < choice.Size(); ++i)
        choice.Choose(static_cast<std::size_t>(i), list->item(i)->checkState() == Qt::Checked);
}

void ProductEditor::Impl::AddLanguage() {
    QStringList names = FromCodePageLines(DescriptionLanguageNames());
    const QString name = q->askLanguage(FromCodePage(std::string(Catalogue::kLanguageDialogTitle)), names);
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        q->information(refusal);
        return;
    }
    StoreLanguages();
    const Outcome out = app.catalogue.AddLanguage(*language);
    if (!out.message.empty()) q->information(FromCodePage(out.message));
    if (!out.done) return;
    AddLanguagePage(FromCodePage(app.record.furtherLanguages.back().language));
    langTabs->setCurrentIndex(langTabs->count() - 1);
    MarkChanged();
}

void ProductEditor::Impl::DeleteLanguage() {
    const int index = langTabs->currentIndex();
    if (index < 0) return;
    StoreLanguages();
    const QString language = languages[static_cast<std::size_t>(index)].language;
    const Outcome out = app.catalogue.DeleteLanguage(
        ToCodePage(language),
        [this](const std::string& question) { return q->question(FromCodePage(question)); });
    if (!out.message.empty()) q->information(FromCodePage(out.message));
    if (!out.done) return;
    RemoveLanguagePage(index);
    flasher->ApplyIcons();
    MarkChanged();
}

void ProductEditor::Impl::AddNewLanguage() {
    const QString name = q->askLanguage(FromCodePage(std::string(Catalogue::kLanguageDialogTitle)),
                                        FromCodePageLines(DescriptionLanguageNames()));
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        q->information(refusal);
        return;
    }
    StoreChoiceList(languageList, app.record.Program_Language);
    const Outcome out = app.catalogue.AddNewLanguage(*language);
    if (!out.message.empty()) q->information(FromCodePage(out.message));
    if (!out.done) return;
    binder->SetLoading(true);
    FillChoiceList(languageList, app.record.Program_Language);
    binder->SetLoading(false);
}

// --- saving ----------------------------------------------------------------------------

bool ProductEditor::Impl::Save(bool onlyWhenChanged) {
    q->StoreToRecord();
    if (onlyWhenChanged && !app.record.changed) return true;
    const std::string before = app.files.currentProduct;
    std::string message;
    try {
        message = app.files.Save(app.record);
    } catch (const std::exception& e) {
        q->information(QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (!message.empty()) {
        // A refused name was put back in the record: its field shows it again.
        binder->SetLoading(true);
        binder->Show(&ProductRecord::Program_Name);
        binder->Show(&ProductRecord::Company_Name);
        binder->SetLoading(false);
        q->information(FromCodePage(message));
        return false;
    }
    // The save normalises Country and State/Province.
    binder->SetLoading(true);
    country->setText(FromCodePage(app.record.Country));
    state->setText(FromCodePage(app.record.State_Province));
    binder->SetLoading(false);
    if (app.files.currentProduct != before) emit q->captionChanged(FromCodePage(app.files.currentProduct));
    return true;
}

// ---------------------------------------------------------------------------------------

ProductEditor::ProductEditor(Application& app, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(this, app)) {
    information = [this](const QString& text) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), text);
    };
    question = [this](const QString& text) {
        return QMessageBox::question(this, QApplication::applicationDisplayName(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    askLanguage = [this](const QString& title, const QStringList& names) {
        bool ok = false;
        QString name = QInputDialog::getItem(this, title, tr("Language:"), names, 0, true, &ok);
        name = name.trimmed();
        return ok ? name : QString();
    };
    chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    d->Build();
    // The Product tab removes the marks; a deleted language takes its own.
    app.catalogue.removeFlashMarks = [this] { ClearFlashing(); };
    LoadFromRecord();
}

ProductEditor::~ProductEditor() { d->app.catalogue.removeFlashMarks = nullptr; }

QTabWidget* ProductEditor::Pages() const { return d->pages; }

void ProductEditor::LoadFromRecord() {
    Impl& m = *d;
    ProductRecord& r = m.app.record;
    const bool wasChanged = r.changed;
    m.binder->SetLoading(true);
    m.binder->Load();
    m.FillChoiceList(m.osList, r.Program_OS_Support);
    m.FillChoiceList(m.languageList, r.Program_Language);
    m.LoadLanguages();
    if (r.Code_Type == "Personal")
        m.codePersonal->setChecked(true);
    else if (r.Code_Type == "Complex")
        m.codeComplex->setChecked(true);
    else
        m.codeSingle->setChecked(true);
    m.DeriveSupport();
    m.FillAffiliateSites();
    m.FillBackLinkSites();
    m.binder->SetLoading(false);
    ClearFlashing();
    if (!m.app.files.currentProduct.empty()) RefreshPadWarnings();
    r.changed = wasChanged;
}

void ProductEditor::StoreToRecord() {
    Impl& m = *d;
    ProductRecord& r = m.app.record;
    QStringList refusals;
    m.binder->Store(refusals);
    m.StoreChoiceList(m.osList, r.Program_OS_Support);
    m.StoreChoiceList(m.languageList, r.Program_Language);
    refusals += m.StoreLanguages();
    if (!refusals.isEmpty()) information(refusals.join(QLatin1Char('\n')));
    r.Code_Type = m.codePersonal->isChecked()  ? "Personal"
                  : m.codeComplex->isChecked() ? "Complex"
                                               : "Single";
}

void ProductEditor::ShowProgramPage() { d->pages->setCurrentWidget(d->flasher->Page("page.Program")); }

void ProductEditor::ShowEnglishDescription() { d->langTabs->setCurrentIndex(0); }

bool ProductEditor::SaveIfChanged() { return d->Save(true); }

bool ProductEditor::CanLeave() {
    StoreToRecord();
    if (d->app.files.currentProduct.empty()) return true; // nothing open
    return d->Save(false);
}

bool ProductEditor::ExamineErrors() {
    ClearFlashing();
    d->flasher->ExamineAll();
    RefreshPadWarnings();
    return d->flasher->Empty();
}

void ProductEditor::RefreshPadWarnings() {
    Impl& m = *d;
    StoreToRecord();
    SnapshotOptions options;
    options.dataFolder = m.app.core.Folder().Root();
    QStringList lines;
    for (const PadFinding& f : ProductPadFindings(m.app.record, options))
        lines << QString::fromStdString(PadValidator::FindingLine(f));
    m.padWarnings->clear();
    m.padWarnings->addItems(lines);
    for (int i = 0; i < m.padWarnings->count(); ++i)
        m.padWarnings->item(i)->setIcon(m.flasher->WarningIcon());
    m.padWarningsTitle->setVisible(!lines.isEmpty());
    m.padWarnings->setVisible(!lines.isEmpty());
}

QStringList ProductEditor::PadWarnings() const {
    QStringList out;
    for (int i = 0; i < d->padWarnings->count(); ++i) out << d->padWarnings->item(i)->text();
    return out;
}

void ProductEditor::ClearFlashing() { d->flasher->Clear(); }

QStringList ProductEditor::FlaggedErrors() const { return d->flasher->FlaggedErrors(); }

void ProductEditor::FlashTick() { d->flasher->Tick(); }
