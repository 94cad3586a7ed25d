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
#include "ui/ProductEditorRateBox.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// Code page bytes <-> QString; descriptions are UTF-16 already. CP is for
// texts that came from the code page (keys, list entries, checked field
// texts); what the user types passes the code page guard first.
QString Q(const std::string& text) { return QString::fromStdU16String(ToWide(text)); }
std::string CP(const QString& text) { return FromWide(text.toStdU16String()); }

QString PlainText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    return {};
}

QString JoinedText(const Lines& lines) {
    QStringList out;
    for (const auto& l : lines) out << Q(l);
    return out.join(QLatin1Char('\n'));
}

Lines SplitText(const QString& text) {
    Lines out;
    if (text.isEmpty()) return out;
    for (const QString& l : text.split(QLatin1Char('\n'))) out.push_back(CP(l));
    return out;
}

QStringList ToQList(const Lines& lines) {
    QStringList out;
    for (const auto& l : lines) out << Q(l);
    return out;
}

// "Label (*.a)|*.a|..." -> "Label (*.a);;..." in the form QFileDialog reads:
// the patterns are taken from the last parentheses of each entry.
QString QtFilter(std::string_view filter) {
    QStringList entries;
    for (const auto& e : ParseFileFilter(filter)) {
        QStringList pats;
        for (const auto& p : e.patterns) pats << QString::fromStdString(p);
        QString label = QString::fromStdString(e.label);
        QString joined = pats.join(QLatin1Char(' '));
        if (!label.endsWith(QStringLiteral("(") + joined + QStringLiteral(")")))
            label += QStringLiteral(" (") + joined + QStringLiteral(")");
        entries << label;
    }
    return entries.join(QStringLiteral(";;"));
}

enum class Kind {
    Text,
    Choice,
    Count,
    Description
};

Kind KindOf(FieldRule rule) {
    switch (rule) {
    case FieldRule::ProgramType:
    case FieldRule::ReleaseStatus:
    case FieldRule::InstallSupport:
    case FieldRule::ReleaseDay:
    case FieldRule::ReleaseMonth:
    case FieldRule::ReleaseYear:
    case FieldRule::Currency:
    case FieldRule::ExpiryUnit:
    case FieldRule::PadSpecificCategory: return Kind::Choice;
    case FieldRule::OperatingSystems:
    case FieldRule::Languages: return Kind::Count;
    case FieldRule::Keywords:
    case FieldRule::Desc45:
    case FieldRule::Desc80:
    case FieldRule::Desc250:
    case FieldRule::Desc450:
    case FieldRule::Desc2000: return Kind::Description;
    default: return Kind::Text;
    }
}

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

class ProductEditor::Impl : public QObject {
public:
    struct Field {
        QString key;
        FieldRule rule;
        QPointer<QWidget> widget;
        QString language; // description fields
        QPointer<QLabel> counter; // description fields
    };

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
    FlashingList flashing;
    bool loading = false;

    QTabWidget* pages = nullptr;
    QTabWidget* langTabs = nullptr;
    // The PAD 4.0 findings of the file Create PAD would write: warnings
    // beside the editor's own checks, which never stop anything.
    QLabel* padWarningsTitle = nullptr;
    QListWidget* padWarnings = nullptr;
    QTimer* flashTimer = nullptr;
    QIcon blinkIcon;
    QIcon plainIcon;

    std::map<QString, Field> fields;
    std::vector<QString> order; // field keys in page order
    std::map<QString, QPointer<QWidget>> pageWidgets; // page key -> tab page
    std::vector<LanguagePage> languages;

    // Simple mappings of widgets to record members.
    std::vector<std::pair<QLineEdit*, std::string ProductRecord::*>> lineFields;
    std::vector<std::pair<QPlainTextEdit*, Lines ProductRecord::*>> blockFields;
    std::vector<std::pair<QCheckBox*, bool ProductRecord::*>> flagFields;
    struct ComboField {
        QComboBox* combo;
        std::string ProductRecord::*member;
        bool placeholder; // the list's first entry stands for "unset"
    };
    std::vector<ComboField> comboFields;
    std::vector<std::pair<ProductEditorRateBox*, std::string ProductRecord::*>> rateFields;
    // Fields stored in the code page, with the last text of each that the
    // code page can hold: an edit that brings in a character it lacks is
    // refused and the field gets that text back.
    std::map<QWidget*, QString> codePageTexts;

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

    QLineEdit* Line(const QString& tag, std::string ProductRecord::*member);
    QComboBox* Combo(const QString& tag, std::string ProductRecord::*member, const Lines& list,
                     bool placeholder);
    QPlainTextEdit* Block(const QString& tag, Lines ProductRecord::*member);
    QCheckBox* Flag(const QString& tag, const QString& label, bool ProductRecord::*member);
    void Check(QWidget* widget, FieldRule rule, const QString& language = {}, QLabel* counter = nullptr);
    QLabel* Counter(const QString& key);
    QHBoxLayout* WithChooser(QLineEdit* edit, const QString& buttonText, const std::function<void()>& choose);

    // --- behaviour ------------------------------------------------------------
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Changed(QWidget* widget, bool typed);
    void MarkChanged();
    void Left(QWidget* widget);
    std::string Examine(const QString& key);
    void ExamineKeyIfFlagged(const QString& key);
    void UpdateLook(const QString& key);
    void SetHighlight(QWidget* widget, bool on);
    std::vector<std::string> PagesOf(QWidget* widget) const;
    void ApplyIcons();
    void Tick();
    void UpdateCounter(const Field& field);

    void GuardCodePage(QWidget* widget);
    bool AcceptCodePage(QWidget* widget);
    void RestoreText(QWidget* widget, const QString& text);
    QString LabelOf(QWidget* widget) const;
    std::optional<std::string> Checked(QWidget* widget, const QString& text, QStringList& refusals) const;

    QString TextOf(const Field& f) const;
    std::u16string WideOf(const Field& f) const;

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
    pageWidgets[key] = page;
    return page;
}

QLineEdit* ProductEditor::Impl::Line(const QString& tag, std::string ProductRecord::*member) {
    auto* e = new QLineEdit;
    e->setObjectName(tag);
    if (member) {
        lineFields.emplace_back(e, member);
        GuardCodePage(e);
    }
    QObject::connect(e, &QLineEdit::textEdited, q, [this, e] {
        if (AcceptCodePage(e)) Changed(e, true);
    });
    return e;
}

QComboBox* ProductEditor::Impl::Combo(const QString& tag, std::string ProductRecord::*member,
                                      const Lines& list, bool placeholder) {
    auto* c = new QComboBox;
    c->setObjectName(tag);
    c->addItems(ToQList(list));
    c->setCurrentIndex(placeholder ? 0 : -1);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboFields.push_back({c, member, placeholder});
    QObject::connect(c, &QComboBox::activated, q, [this, c] { Changed(c, false); });
    return c;
}

QPlainTextEdit* ProductEditor::Impl::Block(const QString& tag, Lines ProductRecord::*member) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(tag);
    e->setTabChangesFocus(true);
    e->setMinimumHeight(90);
    blockFields.emplace_back(e, member);
    GuardCodePage(e);
    QObject::connect(e, &QPlainTextEdit::textChanged, q, [this, e] {
        if (AcceptCodePage(e) && !loading) Changed(e, true);
    });
    return e;
}

QCheckBox* ProductEditor::Impl::Flag(const QString& tag, const QString& label, bool ProductRecord::*member) {
    auto* c = new QCheckBox(label);
    c->setObjectName(tag);
    flagFields.emplace_back(c, member);
    QObject::connect(c, &QCheckBox::clicked, q, [this, c] { Changed(c, false); });
    return c;
}

void ProductEditor::Impl::Check(QWidget* widget, FieldRule rule, const QString& language, QLabel* counter) {
    const QString key = widget->objectName();
    fields[key] = Field{key, rule, widget, language, counter};
    order.push_back(key);
    widget->installEventFilter(this);
    if (auto* box = qobject_cast<ProductEditorRateBox*>(widget)) box->Edit()->installEventFilter(this);
}

QLabel* ProductEditor::Impl::Counter(const QString& key) {
    auto* l = new QLabel;
    l->setObjectName(key + QStringLiteral(".Counter"));
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    l->setAutoFillBackground(true);
    l->setToolTip(ProductEditor::tr("Characters left"));
    return l;
}

QHBoxLayout* ProductEditor::Impl::WithChooser(QLineEdit* edit, const QString& buttonText,
                                              const std::function<void()>& choose) {
    auto* h = new QHBoxLayout;
    h->addWidget(edit, 1);
    auto* b = new QPushButton(buttonText);
    b->setObjectName(edit->objectName() + QStringLiteral(".Choose"));
    QObject::connect(b, &QPushButton::clicked, q, [choose] { choose(); });
    h->addWidget(b);
    if (edit->maximumWidth() < QWIDGETSIZE_MAX) h->addStretch(1);
    return h;
}

QWidget* ProductEditor::Impl::BuildProgram() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form);

    form->addRow(ProductEditor::tr("Program &Name:"), Line("Program_Name", &ProductRecord::Program_Name));
    version = Short(Line("Program_Version", &ProductRecord::Program_Version));
    Check(version, FieldRule::Version);
    form->addRow(ProductEditor::tr("&Version:"), version);

    auto* type = Combo("Program_Type", &ProductRecord::Program_Type, ProgramTypeList(), false);
    Check(type, FieldRule::ProgramType);
    form->addRow(ProductEditor::tr("&Type:"), type);
    auto* status =
        Combo("Program_Release_Status", &ProductRecord::Program_Release_Status, ReleaseStatusList(), false);
    Check(status, FieldRule::ReleaseStatus);
    form->addRow(ProductEditor::tr("Release &Status:"), status);
    auto* install = Combo("Program_Install_Support", &ProductRecord::Program_Install_Support,
                          InstallSupportList(), false);
    Check(install, FieldRule::InstallSupport);
    form->addRow(ProductEditor::tr("&Install Support:"), install);

    auto* date = new QHBoxLayout;
    auto* day = Combo("Program_Release_Day", &ProductRecord::Program_Release_Day, DayList(), true);
    auto* month = Combo("Program_Release_Month", &ProductRecord::Program_Release_Month, MonthList(), true);
    auto* year = Combo("Program_Release_Year", &ProductRecord::Program_Release_Year, YearList(), true);
    Check(day, FieldRule::ReleaseDay);
    Check(month, FieldRule::ReleaseMonth);
    Check(year, FieldRule::ReleaseYear);
    date->addWidget(day);
    date->addWidget(month);
    date->addWidget(year);
    date->addStretch(1);
    form->addRow(ProductEditor::tr("Release &Date:"), date);

    auto* dollars = Short(Line("Program_Cost_Dollars", &ProductRecord::Program_Cost_Dollars));
    Check(dollars, FieldRule::PriceDollars);
    form->addRow(ProductEditor::tr("Price (&US$):"), dollars);
    auto* other = new QHBoxLayout;
    priceOther = Short(Line("Program_Cost_Other", &ProductRecord::Program_Cost_Other));
    Check(priceOther, FieldRule::PriceOther);
    currency =
        Combo("Program_Cost_Other_Code", &ProductRecord::Program_Cost_Other_Code, CurrencyList(), false);
    Check(currency, FieldRule::Currency);
    other->addWidget(priceOther, 1);
    auto* curLabel = new QLabel(ProductEditor::tr("&Currency:"));
    curLabel->setBuddy(currency);
    other->addWidget(curLabel);
    other->addWidget(currency);
    other->addStretch(1);
    form->addRow(ProductEditor::tr("Price (&other):"), other);

    auto* expire = new QGroupBox(ProductEditor::tr("Expire Information"));
    auto* ef = new QFormLayout(expire);
    hasExpire = Flag("Has_Expire_Info", ProductEditor::tr("Program &has expire info"),
                     &ProductRecord::Has_Expire_Info);
    ef->addRow(hasExpire);
    auto* after = new QHBoxLayout;
    after->addWidget(Short(Line("Expire_Count", &ProductRecord::Expire_Count)), 1);
    expiryUnit = Combo("Expire_Based_On", &ProductRecord::Expire_Based_On, ExpiryUnitList(), false);
    Check(expiryUnit, FieldRule::ExpiryUnit);
    after->addWidget(expiryUnit);
    after->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires &After:"), after);
    auto* on = new QHBoxLayout;
    on->addWidget(Combo("Expire_Day", &ProductRecord::Expire_Day, DayList(), true));
    on->addWidget(Combo("Expire_Month", &ProductRecord::Expire_Month, MonthList(), true));
    on->addWidget(Combo("Expire_Year", &ProductRecord::Expire_Year, YearList(), true));
    on->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires O&n:"), on);
    ef->addRow(ProductEditor::tr("Other Expire Info:"),
               Line("Expire_Other_Info", &ProductRecord::Expire_Other_Info));
    v->addWidget(expire);

    auto* form2 = new QFormLayout;
    form2->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form2);
    fileSize = Short(Line("File_Size_Bytes", &ProductRecord::File_Size_Bytes));
    Check(fileSize, FieldRule::FileSize);
    form2->addRow(
        ProductEditor::tr("File Size in &Bytes:"),
        WithChooser(fileSize, ProductEditor::tr("Let Quillon &calculate"), [this] { ChooseFileSize(); }));

    auto* lists = new QHBoxLayout;
    auto* osBox = new QGroupBox(ProductEditor::tr("Supported Operating Systems"));
    auto* osv = new QVBoxLayout(osBox);
    osList = new QListWidget;
    osList->setObjectName("Program_OS_Support");
    osList->setMinimumHeight(140);
    osv->addWidget(osList);
    Check(osList, FieldRule::OperatingSystems);
    QObject::connect(osList, &QListWidget::itemChanged, q, [this] {
        if (!loading) Changed(osList, false);
    });
    lists->addWidget(osBox);
    auto* langBox = new QGroupBox(ProductEditor::tr("Supported Languages"));
    auto* lv = new QVBoxLayout(langBox);
    languageList = new QListWidget;
    languageList->setObjectName("Program_Language");
    languageList->setMinimumHeight(140);
    lv->addWidget(languageList);
    Check(languageList, FieldRule::Languages);
    QObject::connect(languageList, &QListWidget::itemChanged, q, [this] {
        if (!loading) Changed(languageList, false);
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
                  Line("Program_System_Requirements", &ProductRecord::Program_System_Requirements));
    form3->addRow(ProductEditor::tr("Li&mitations of demo:"),
                  Line("Program_Limitations", &ProductRecord::Program_Limitations));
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
        if (!loading) ExamineKeyIfFlagged(expiryUnit->objectName());
    });
    QObject::connect(priceOther, &QLineEdit::textChanged, q, [this] {
        if (!loading) ExamineKeyIfFlagged(currency->objectName());
    });
    return w;
}

QWidget* ProductEditor::Impl::BuildAdditional() {
    auto* w = new QWidget;
    auto* form = new QFormLayout(w);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(ProductEditor::tr("Recent &Changes:"),
                 Block("Program_Change_Info", &ProductRecord::Program_Change_Info));
    form->addRow(ProductEditor::tr("&Awards:"), Block("Program_Awards", &ProductRecord::Program_Awards));
    form->addRow(ProductEditor::tr("&Distribution Agreements:"),
                 Block("Distribution_Permissions", &ProductRecord::Distribution_Permissions));
    form->addRow(ProductEditor::tr("&License Agreement:"), Block("EULA", &ProductRecord::EULA));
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
        auto* e = Line(prefix + tag, nullptr);
        if (english) GuardCodePage(e);
        if (limit > 0) e->setMaxLength(limit);
        QLabel* counter = limit > 0 ? Counter(e->objectName()) : nullptr;
        Check(e, rule, language, counter);
        return std::make_pair(e, counter);
    };
    auto multi = [&](const QString& tag, FieldRule rule) {
        auto* e = new QPlainTextEdit;
        e->setObjectName(prefix + tag);
        e->setTabChangesFocus(true);
        e->setMinimumHeight(rule == FieldRule::Desc2000 ? 160 : 80);
        if (english) GuardCodePage(e);
        QObject::connect(e, &QPlainTextEdit::textChanged, q, [this, e] {
            if (AcceptCodePage(e) && !loading) Changed(e, true);
        });
        QLabel* counter = Counter(e->objectName());
        Check(e, rule, language, counter);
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
    pageWidgets[area->objectName()] = area;
    langTabs->addTab(area, language);
    languages.push_back(lp);
    for (const char* tag :
         {"Char_Desc_45", "Char_Desc_80", "Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"})
        UpdateCounter(fields[prefix + QLatin1String(tag)]);
}

void ProductEditor::Impl::RemoveLanguagePage(int index) {
    LanguagePage lp = languages[static_cast<size_t>(index)];
    const QString prefix = lp.language + QLatin1Char('.');
    const std::string cpPrefix = CP(prefix);
    flashing.RemoveIf([&](const std::string& k) { return k.starts_with(cpPrefix); });
    for (auto it = fields.begin(); it != fields.end();)
        it = it->second.language == lp.language ? fields.erase(it) : std::next(it);
    std::erase_if(order, [&](const QString& k) { return !fields.count(k); });
    pageWidgets.erase(lp.page->objectName());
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

    left->addRow(ProductEditor::tr("Company &Name:"), Line("Company_Name", &ProductRecord::Company_Name));
    left->addRow(ProductEditor::tr("Address&1:"), Line("Address_1", &ProductRecord::Address_1));
    left->addRow(ProductEditor::tr("Address&2:"), Line("Address_2", &ProductRecord::Address_2));
    left->addRow(ProductEditor::tr("City/&Town:"), Line("City_Town", &ProductRecord::City_Town));
    state = Line("State_Province", &ProductRecord::State_Province);
    auto* completer = new QCompleter(ToQList(StateSuggestions()), state);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    state->setCompleter(completer);
    state->installEventFilter(this);
    left->addRow(ProductEditor::tr("State/&Province:"), state);
    left->addRow(ProductEditor::tr("&Zip/Postal Code:"),
                 Line("Zip_Postal_Code", &ProductRecord::Zip_Postal_Code));
    country = Line("Country", &ProductRecord::Country);
    left->addRow(ProductEditor::tr("C&ountry:"), country);
    auto* url = Line("Company_WebSite_URL", &ProductRecord::Company_WebSite_URL);
    Check(url, FieldRule::CompanyUrl);
    left->addRow(ProductEditor::tr("Company &URL:"), url);

    auto mail = [&](const char* tag, std::string ProductRecord::*m, FieldRule rule) {
        auto* e = Line(tag, m);
        Check(e, rule);
        return e;
    };
    left->addRow(ProductEditor::tr("General E-&mail:"),
                 mail("General_Email", &ProductRecord::General_Email, FieldRule::GeneralEmail));
    left->addRow(ProductEditor::tr("Support E-Mail:"),
                 mail("Support_Email", &ProductRecord::Support_Email, FieldRule::SupportEmail));
    left->addRow(ProductEditor::tr("Sales E-Mail:"),
                 mail("Sales_Email", &ProductRecord::Sales_Email, FieldRule::SalesEmail));

    right->addRow(ProductEditor::tr("Contact &First Name:"),
                  Line("Contact_First_Name", &ProductRecord::Contact_First_Name));
    right->addRow(ProductEditor::tr("Contact &Last Name:"),
                  Line("Contact_Last_Name", &ProductRecord::Contact_Last_Name));
    right->addRow(ProductEditor::tr("Contact &E-Mail:"),
                  mail("Contact_Email", &ProductRecord::Contact_Email, FieldRule::ContactEmail));
    right->addRow(ProductEditor::tr("Author First Name:"),
                  Line("Author_First_Name", &ProductRecord::Author_First_Name));
    right->addRow(ProductEditor::tr("Author Last Name:"),
                  Line("Author_Last_Name", &ProductRecord::Author_Last_Name));
    right->addRow(ProductEditor::tr("&Author E-Mail:"),
                  mail("Author_Email", &ProductRecord::Author_Email, FieldRule::AuthorEmail));
    right->addRow(ProductEditor::tr("General &Phone:"), Line("General_Phone", &ProductRecord::General_Phone));
    right->addRow(ProductEditor::tr("Support Phone:"), Line("Support_Phone", &ProductRecord::Support_Phone));
    right->addRow(ProductEditor::tr("Sales Phone:"), Line("Sales_Phone", &ProductRecord::Sales_Phone));
    right->addRow(ProductEditor::tr("Fa&x Phone:"), Line("Fax_Phone", &ProductRecord::Fax_Phone));
    auto* asp = new QHBoxLayout;
    asp->addWidget(Flag("ASP_Member", ProductEditor::tr("A&SP Member"), &ProductRecord::ASP_Member));
    asp->addWidget(new QLabel(ProductEditor::tr("ID:")));
    asp->addWidget(Line("ASP_Member_Number", &ProductRecord::ASP_Member_Number), 1);
    right->addRow(asp);
    auto* tpa = new QHBoxLayout;
    tpa->addWidget(Flag("TPA_Member", ProductEditor::tr("TPA &Member"), &ProductRecord::TPA_Member));
    tpa->addWidget(new QLabel(ProductEditor::tr("ID:")));
    tpa->addWidget(Line("TPA_Member_ID", &ProductRecord::TPA_Member_ID), 1);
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
        auto* e = Line(u.tag, u.member);
        Check(e, u.rule);
        form->addRow(ProductEditor::tr(u.label), e);
    }

    auto* files = new QGroupBox(ProductEditor::tr("Files to upload"));
    auto* ff = new QFormLayout(files);
    ff->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    uploadFile = Line("Upload_File_Location", &ProductRecord::Upload_File_Location);
    uploadPad = Line("Upload_PAD_Location", &ProductRecord::Upload_PAD_Location);
    uploadIcon = Line("Upload_Icon_Location", &ProductRecord::Upload_Icon_Location);
    uploadShot = Line("Upload_Screenshot_Location", &ProductRecord::Upload_Screenshot_Location);
    const QString browse = ProductEditor::tr("Browse...");
    ff->addRow(ProductEditor::tr("Upload &file location:"), WithChooser(uploadFile, browse, [this] {
                   ChooseLocalFile(uploadFile, kChooseUploadFile, &Settings::EXE_Dir);
               }));
    ff->addRow(ProductEditor::tr("P&AD file location:"), WithChooser(uploadPad, browse, [this] {
                   ChooseLocalFile(uploadPad, kChoosePadFile, &Settings::XML_Dir);
               }));
    ff->addRow(ProductEditor::tr("Upload i&con location:"), WithChooser(uploadIcon, browse, [this] {
                   ChooseLocalFile(uploadIcon, kChooseIconFile, &Settings::Icon_Dir);
               }));
    ff->addRow(ProductEditor::tr("Upload scree&nshot location:"), WithChooser(uploadShot, browse, [this] {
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
        auto* box = new ProductEditorRateBox;
        box->setObjectName(tag);
        rateFields.emplace_back(box, member);
        Check(box, FieldRule::Commission);
        GuardCodePage(box->Edit());
        QObject::connect(box->Edit(), &QLineEdit::textEdited, q, [this, box] {
            if (AcceptCodePage(box->Edit())) Changed(box, true);
        });
        QObject::connect(box, &ProductEditorRateBox::Stepped, q, [this, box] { Changed(box, false); });
        return box;
    };
    auto id = [&](const char* tag, std::string ProductRecord::*member, FieldRule rule) {
        auto* e = Line(tag, member);
        Check(e, rule);
        QObject::connect(e, &QLineEdit::textChanged, q, [this] {
            if (!loading) DeriveSupport();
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
        auto* r = new QRadioButton(Q(std::string(text)));
        r->setObjectName(name);
        types->addButton(r);
        QObject::connect(r, &QRadioButton::clicked, q, [this, r] { Changed(r, false); });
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
    f1->addRow(
        ProductEditor::tr("Registration code:"),
        typed(Line("Single_Registration_Code", &ProductRecord::Single_Registration_Code), &codeSingle));
    v->addLayout(f1);

    codePersonal = radio("CodeTypePersonal", kCodeTypePersonalText);
    v->addWidget(codePersonal);
    auto* f2 = form();
    f2->addRow(ProductEditor::tr("Registration name:"),
               typed(Line("Registration_Name", &ProductRecord::Registration_Name), &codePersonal));
    f2->addRow(ProductEditor::tr("Registration code:"),
               typed(Line("Registration_Code", &ProductRecord::Registration_Code), &codePersonal));
    v->addLayout(f2);

    codeComplex = radio("CodeTypeComplex", kCodeTypeComplexText);
    codeComplex->setText(codeComplex->text());
    v->addWidget(codeComplex);
    auto* f3 = form();
    f3->addRow(typed(Line("Complex_Code", &ProductRecord::Complex_Code), &codeComplex));
    v->addLayout(f3);

    auto* reviewers = new QGroupBox(ProductEditor::tr("Codes licensed to reviewers"));
    auto* g = new QGridLayout(reviewers);
    auto fixedName = [](std::string_view name) {
        auto* e = new QLineEdit(Q(std::string(name)));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    g->addWidget(new QLabel(ProductEditor::tr("Registration name:")), 0, 0);
    g->addWidget(new QLabel(ProductEditor::tr("Registration code:")), 0, 1);
    g->addWidget(fixedName(kWinPicksName), 1, 0);
    g->addWidget(Line("WinPicks_Code", &ProductRecord::WinPicks_Code), 1, 1);
    g->addWidget(fixedName(kFDepotName), 2, 0);
    g->addWidget(Line("FDepot_Code", &ProductRecord::FDepot_Code), 2, 1);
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
    auto* links = Line("Links_Page", &ProductRecord::Links_Page);
    Check(links, FieldRule::LinksPageUrl);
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

    MakePage("page.Program", ProductEditor::tr("Program"), BuildProgram());
    MakePage("page.Additional", ProductEditor::tr("Additional"), BuildAdditional());
    MakePage("page.Descriptions", ProductEditor::tr("Descriptions"), BuildDescriptions(), false);
    MakePage("page.Company", ProductEditor::tr("Author and Company"), BuildCompany());
    MakePage("page.Urls", ProductEditor::tr("URL and File"), BuildUrls());
    MakePage("page.Affiliates", ProductEditor::tr("Affiliates"), BuildAffiliates());
    MakePage("page.Registration", ProductEditor::tr("Registration code"), BuildRegistration());
    MakePage("page.BackLink", ProductEditor::tr("Back link"), BuildBackLink());

    blinkIcon = q->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    plainIcon = QIcon(empty);

    QObject::connect(pages, &QTabWidget::currentChanged, q, [this](int index) {
        if (loading) return;
        q->StoreToRecord();
        if (SavesOnPageChange(app.record.changed)) Save(true);
        QWidget* page = pages->widget(index);
        if (page == pageWidgets["page.Affiliates"]) {
            FillAffiliateSites();
        } else if (page == pageWidgets["page.BackLink"]) {
            FillBackLinkSites();
            if (backLinkSites->currentRow() < 0 && backLinkSites->count() > 0)
                backLinkSites->setCurrentRow(0);
            ShowBackLinkCodes();
        }
    });

    SetFormBuddies(q);

    flashTimer = new QTimer(q);
    flashTimer->setObjectName("FlashTimer");
    flashTimer->setInterval(1000);
    QObject::connect(flashTimer, &QTimer::timeout, q, [this] { Tick(); });
    flashTimer->start();
}

// --- behaviour ------------------------------------------------------------------

bool ProductEditor::Impl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Opening a drop-down or switching windows does not leave the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return QObject::eventFilter(watched, event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (auto* box = qobject_cast<ProductEditorRateBox*>(w ? w->parentWidget() : nullptr)) w = box;
        if (w) Left(w);
        if (w && !loading) q->RefreshPadWarnings();
    }
    return QObject::eventFilter(watched, event);
}

// --- the code page guard ------------------------------------------------------------

void ProductEditor::Impl::GuardCodePage(QWidget* widget) {
    codePageTexts[widget] = PlainText(widget);
    // Every text the field shows that the code page can hold is the one to
    // go back to (texts set by the program come from the record).
    auto remember = [this, widget] {
        const QString text = PlainText(widget);
        if (!FirstUnconvertible(text.toStdU16String())) codePageTexts[widget] = text;
    };
    if (auto* e = qobject_cast<QLineEdit*>(widget))
        QObject::connect(e, &QLineEdit::textChanged, this, remember);
    QObject::connect(widget, &QObject::destroyed, this, [this, widget] { codePageTexts.erase(widget); });
}

// Called on every edit of a field: true when the field may keep its text.
// A text with a character the code page lacks is refused: the field gets
// its last acceptable text back and the message names the character.
bool ProductEditor::Impl::AcceptCodePage(QWidget* widget) {
    auto it = codePageTexts.find(widget);
    if (it == codePageTexts.end()) return true;
    const QString text = PlainText(widget);
    if (loading) {
        // Filled by the program: nothing to refuse (StoreToRecord checks).
        if (!FirstUnconvertible(text.toStdU16String())) it->second = text;
        return true;
    }
    QString refusal;
    if (ToCodePageChecked(text, LabelOf(widget), &refusal)) {
        it->second = text;
        return true;
    }
    RestoreText(widget, it->second);
    q->information(refusal);
    return false;
}

void ProductEditor::Impl::RestoreText(QWidget* widget, const QString& text) {
    const bool wasLoading = loading;
    loading = true;
    if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        const int cursor = e->cursorPosition() - static_cast<int>(e->text().size() - text.size());
        e->setText(text);
        e->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(text.size())));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor c = p->textCursor();
        const int cursor = c.position() - static_cast<int>(p->toPlainText().size() - text.size());
        p->setPlainText(text);
        c = p->textCursor();
        c.setPosition(std::clamp(cursor, 0, static_cast<int>(text.size())));
        p->setTextCursor(c);
    }
    loading = wasLoading;
}

// The field's caption as the page shows it ("Program Name"), the English
// descriptions marked as such; the field's tag when it has no caption.
QString ProductEditor::Impl::LabelOf(QWidget* widget) const {
    QWidget* field =
        qobject_cast<ProductEditorRateBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
    QString text;
    for (QLabel* label : q->findChildren<QLabel*>())
        if (label->buddy() == field) text = label->text();
    if (text.isEmpty()) return field->objectName();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    if (field->objectName().startsWith(QLatin1String(kEnglish) + QLatin1Char('.')))
        text += QStringLiteral(" (English)");
    return text;
}

// A field's text for the record; nullopt (and the refusal noted) when the
// code page cannot hold it.
std::optional<std::string> ProductEditor::Impl::Checked(QWidget* widget, const QString& text,
                                                        QStringList& refusals) const {
    QString refusal;
    auto bytes = ToCodePageChecked(text, LabelOf(widget), &refusal);
    if (!bytes) refusals << refusal;
    return bytes;
}

void ProductEditor::Impl::MarkChanged() {
    app.record.changed = true;
    emit q->changed();
}

void ProductEditor::Impl::Changed(QWidget* widget, bool typed) {
    if (loading) return;
    MarkChanged();
    if (widget == version) app.record.versionChanged = true;
    auto it = fields.find(widget->objectName());
    if (it == fields.end()) {
        if (rateFields.end() !=
            std::find_if(rateFields.begin(), rateFields.end(), [&](auto& p) { return p.first == widget; }))
            MarkAffiliateSites();
        return;
    }
    Field& f = it->second;
    if (IsDescriptionRule(f.rule)) {
        UpdateCounter(f);
        // A stored over-long short description was shown whole; once the
        // user has shortened it the input limit holds again.
        if (auto* e = qobject_cast<QLineEdit*>(widget);
            e && e->maxLength() > DescriptionLimit(f.rule) && e->text().size() <= DescriptionLimit(f.rule))
            e->setMaxLength(DescriptionLimit(f.rule));
    }
    const std::string key = CP(f.key);
    bool examine = flashing.HasHint(key);
    // The long descriptions are flagged as soon as they run over their limit.
    if ((f.rule == FieldRule::Desc250 || f.rule == FieldRule::Desc450 || f.rule == FieldRule::Desc2000) &&
        RemainingLength(f.rule, WideOf(f)) < 0)
        examine = true;
    if (examine) {
        if (typed) flashing.typing = true;
        Examine(f.key);
    }
    if (f.rule == FieldRule::Commission) MarkAffiliateSites();
}

void ProductEditor::Impl::Left(QWidget* widget) {
    if (loading) return;
    flashing.typing = false;
    if (widget == state) {
        const std::string looked = StateLookup(app.core.Folder().Root(), CP(state->text()));
        if (Q(looked) != state->text()) {
            state->setText(Q(looked));
            MarkChanged();
        }
        return;
    }
    if (fields.count(widget->objectName())) Examine(widget->objectName());
}

QString ProductEditor::Impl::TextOf(const Field& f) const {
    if (auto* e = qobject_cast<QLineEdit*>(f.widget.data())) return e->text();
    if (auto* b = qobject_cast<ProductEditorRateBox*>(f.widget.data())) return b->Text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(f.widget.data())) return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(f.widget.data()))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    return {};
}

std::u16string ProductEditor::Impl::WideOf(const Field& f) const { return TextOf(f).toStdU16String(); }

std::string ProductEditor::Impl::Examine(const QString& key) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->second.widget) return {};
    Field& f = it->second;
    std::string error;
    switch (KindOf(f.rule)) {
    case Kind::Text: {
        const QString before = TextOf(f);
        std::string text = CP(before);
        error = ExamineText(f.rule, text);
        if (Q(text) != before) {
            if (auto* e = qobject_cast<QLineEdit*>(f.widget.data())) e->setText(Q(text));
            MarkChanged();
        }
        break;
    }
    case Kind::Choice:
        if (f.rule == FieldRule::Currency)
            error = ExamineCurrency(CP(priceOther->text()), CP(TextOf(f)));
        else if (f.rule == FieldRule::ExpiryUnit)
            error = ExamineExpiryUnit(hasExpire->isChecked(), CP(TextOf(f)));
        else
            error = ExamineChoice(f.rule, CP(TextOf(f)));
        break;
    case Kind::Count: {
        auto* list = qobject_cast<QListWidget*>(f.widget.data());
        std::size_t chosen = 0;
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ++chosen;
        error = ExamineChosenCount(f.rule, chosen);
        break;
    }
    case Kind::Description: error = ExamineDescription(f.rule, WideOf(f)); break;
    }
    flashing.ApplyResult(CP(key), error, PagesOf(f.widget));
    UpdateLook(key);
    if (f.rule == FieldRule::PriceOther) {
        Examine(currency->objectName());
        MarkChanged();
    }
    return error;
}

void ProductEditor::Impl::ExamineKeyIfFlagged(const QString& key) {
    if (flashing.HasHint(CP(key))) Examine(key);
}

void ProductEditor::Impl::UpdateLook(const QString& key) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->second.widget) return;
    const std::string hint = flashing.Hint(CP(key));
    it->second.widget->setToolTip(Q(hint));
    if (hint.empty()) SetHighlight(it->second.widget, false);
    ApplyIcons();
}

void ProductEditor::Impl::SetHighlight(QWidget* widget, bool on) {
    if (widget->property("flashHighlight").toBool() == on) return;
    widget->setProperty("flashHighlight", on);
    QPalette p = QApplication::palette(widget);
    if (on) {
        p.setColor(QPalette::Base, Qt::yellow);
        p.setColor(QPalette::Button, Qt::yellow);
    }
    widget->setPalette(p);
}

std::vector<std::string> ProductEditor::Impl::PagesOf(QWidget* widget) const {
    std::vector<std::string> out;
    for (QWidget* w = widget; w && w != q; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget()))
            out.push_back(CP(w->objectName()));
    }
    return out;
}

void ProductEditor::Impl::ApplyIcons() {
    for (auto& [key, page] : pageWidgets) {
        if (!page) continue;
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabs) continue;
        const int index = tabs->indexOf(page);
        switch (flashing.Icon(CP(key))) {
        case FlashingList::PageIcon::None:
            tabs->setTabIcon(index, QIcon());
            page->setProperty("blinkIcon", QString());
            break;
        case FlashingList::PageIcon::Plain:
            tabs->setTabIcon(index, plainIcon);
            page->setProperty("blinkIcon", QStringLiteral("plain"));
            break;
        case FlashingList::PageIcon::Blink:
            tabs->setTabIcon(index, blinkIcon);
            page->setProperty("blinkIcon", QStringLiteral("blink"));
            break;
        }
    }
}

void ProductEditor::Impl::Tick() {
    // Entries whose field is gone (a deleted language) are dropped.
    flashing.RemoveIf([this](const std::string& key) {
        auto it = fields.find(Q(key));
        return it == fields.end() || !it->second.widget;
    });
    std::vector<std::string> pagesOfFlagged;
    for (const auto& key : flashing.Entries())
        for (const auto& page : PagesOf(fields[Q(key)].widget))
            if (std::find(pagesOfFlagged.begin(), pagesOfFlagged.end(), page) == pagesOfFlagged.end())
                pagesOfFlagged.push_back(page);
    const bool on = flashing.Tick(pagesOfFlagged);
    ApplyIcons();
    for (const auto& key : flashing.Entries()) SetHighlight(fields[Q(key)].widget, on);
}

void ProductEditor::Impl::UpdateCounter(const Field& f) {
    if (!f.counter) return;
    const std::u16string text = WideOf(f);
    const int remaining = RemainingLength(f.rule, text);
    f.counter->setText(QString::fromStdString(CounterText(f.rule, text)));
    const bool over = remaining < 0;
    f.counter->setProperty("overLimit", over);
    QPalette p = QApplication::palette(f.counter);
    p.setColor(QPalette::Window, over ? QColor(Qt::red) : p.color(QPalette::Button));
    f.counter->setPalette(p);
}

// --- affiliates --------------------------------------------------------------------

void ProductEditor::Impl::DeriveSupport() {
    const AffiliateSupport s = DeriveAffiliateSupport(
        CP(regNowId->text()), CP(regSoftId->text()), CP(shareItId->text()), CP(shareItCompany->text()),
        CP(eSellerateCompany->text()), CP(eSellerateId->text()));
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
        for (int c = 0; c < 6; ++c) item->setText(c, Q(cells[c]));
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
        AffiliateSiteRow row{CP(item->text(0)), CP(item->text(1)), CP(item->text(2)),
                             CP(item->text(3)), CP(item->text(4)), CP(item->text(5))};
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
    backLinkSites->addItem(Q(std::string(kAllSitesEntry)));
    for (const SitesR& s : app.sites.Sites())
        if (IsBackLinkSite(s.LinkRequired)) backLinkSites->addItem(Q(s.SiteName));
    if (!current.isEmpty()) {
        auto found = backLinkSites->findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) backLinkSites->setCurrentItem(found.first());
    }
}

void ProductEditor::Impl::ShowBackLinkCodes() {
    backLinkCodes->clear();
    Lines names;
    for (int i = 1; i < backLinkSites->count(); ++i) names.push_back(CP(backLinkSites->item(i)->text()));
    auto codeOf = [this](const std::string& site) {
        app.sites.LoadCurrentSite(site);
        return app.sites.ReadMemberText(site + ".cod", app.sites.PackageKey());
    };
    for (const auto& code : BackLinkCodes(backLinkSites->currentRow(), names, codeOf))
        backLinkCodes->addItem(Q(code).trimmed());
}

// --- file choosers ---------------------------------------------------------------------

void ProductEditor::Impl::ChooseFileSize() {
    const QString file = q->chooseFile(QString(), QString(), QtFilter(kChooseFileSize.filter));
    if (file.isEmpty()) return;
    QFileInfo info(file);
    if (!info.exists()) return;
    fileSize->setText(QString::number(info.size()));
    Changed(fileSize, false);
}

void ProductEditor::Impl::ChooseLocalFile(QLineEdit* edit, const FileChooser& chooser,
                                          std::string Settings::*dir) {
    const QString file =
        q->chooseFile(Q(std::string(chooser.title)), Q(app.core.Prefs().*dir), QtFilter(chooser.filter));
    if (file.isEmpty()) return;
    QString refusal;
    if (!ToCodePageChecked(file, LabelOf(edit), &refusal)) {
        q->information(refusal);
        return;
    }
    if (QFileInfo(file).isFile()) {
        edit->setText(file);
        Changed(edit, false);
    }
    app.core.Prefs().*dir = CP(QString::fromStdString(RememberedFolder(file.toStdString())));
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
            e->setText(QString::fromStdU16String(text));
        };
        lp.keywords->setText(QString::fromStdU16String(set.Keywords));
        limited(lp.d45, set.Char_Desc_45, 45);
        limited(lp.d80, set.Char_Desc_80, 80);
        lp.d250->setPlainText(QString::fromStdU16String(set.Char_Desc_250));
        lp.d450->setPlainText(QString::fromStdU16String(set.Char_Desc_450));
        lp.d2000->setPlainText(QString::fromStdU16String(set.Char_Desc_2000));
    };
    fill(languages[0], app.record.English);
    for (const auto& set : app.record.furtherLanguages) {
        AddLanguagePage(Q(set.language));
        fill(languages.back(), set);
    }
    for (auto& [key, f] : fields)
        if (IsDescriptionRule(f.rule)) UpdateCounter(f);
}

QStringList ProductEditor::Impl::StoreLanguages() {
    QStringList refusals;
    auto store = [&](const LanguagePage& lp, DescriptionSet& set, bool english) {
        auto one = [&](QWidget* w, std::u16string& into) {
            const QString text = PlainText(w);
            // The English texts are stored in the code page: one it cannot
            // hold keeps the stored text.
            if (english && !Checked(w, text, refusals)) {
                RestoreText(w, QString::fromStdU16String(into));
                return;
            }
            into = text.toStdU16String();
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
        if (DescriptionSet* set = app.record.FindLanguage(CP(languages[i].language)))
            store(languages[i], *set, false);
    return refusals;
}

void ProductEditor::Impl::FillChoiceList(QListWidget* list, const ChoiceList& choice) {
    list->clear();
    for (std::size_t i = 0; i < choice.Size(); ++i) {
        auto* item = new QListWidgetItem(Q(choice.Entries()[i]), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(choice.IsChosen(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void ProductEditor::Impl::StoreChoiceList(QListWidget* list, ChoiceList& choice) {
    for (int i = 0; i < list->count() && static_cast<std::size_t>(i) < choice.Size(); ++i)
        choice.Choose(static_cast<std::size_t>(i), list->item(i)->checkState() == Qt::Checked);
}

void ProductEditor::Impl::AddLanguage() {
    QStringList names = ToQList(DescriptionLanguageNames());
    const QString name = q->askLanguage(Q(std::string(Catalogue::kLanguageDialogTitle)), names);
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        q->information(refusal);
        return;
    }
    StoreLanguages();
    const Outcome out = app.catalogue.AddLanguage(*language);
    if (!out.message.empty()) q->information(Q(out.message));
    if (!out.done) return;
    AddLanguagePage(Q(app.record.furtherLanguages.back().language));
    langTabs->setCurrentIndex(langTabs->count() - 1);
    MarkChanged();
}

void ProductEditor::Impl::DeleteLanguage() {
    const int index = langTabs->currentIndex();
    if (index < 0) return;
    StoreLanguages();
    const QString language = languages[static_cast<std::size_t>(index)].language;
    const Outcome out = app.catalogue.DeleteLanguage(
        CP(language), [this](const std::string& question) { return q->question(Q(question)); });
    if (!out.message.empty()) q->information(Q(out.message));
    if (!out.done) return;
    RemoveLanguagePage(index);
    ApplyIcons();
    MarkChanged();
}

void ProductEditor::Impl::AddNewLanguage() {
    const QString name =
        q->askLanguage(Q(std::string(Catalogue::kLanguageDialogTitle)), ToQList(DescriptionLanguageNames()));
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        q->information(refusal);
        return;
    }
    StoreChoiceList(languageList, app.record.Program_Language);
    const Outcome out = app.catalogue.AddNewLanguage(*language);
    if (!out.message.empty()) q->information(Q(out.message));
    if (!out.done) return;
    loading = true;
    FillChoiceList(languageList, app.record.Program_Language);
    loading = false;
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
        loading = true;
        for (auto& [e, member] : lineFields)
            if (member == &ProductRecord::Program_Name || member == &ProductRecord::Company_Name)
                e->setText(Q(app.record.*member));
        loading = false;
        q->information(Q(message));
        return false;
    }
    // The save normalises Country and State/Province.
    loading = true;
    country->setText(Q(app.record.Country));
    state->setText(Q(app.record.State_Province));
    loading = false;
    if (app.files.currentProduct != before) emit q->captionChanged(Q(app.files.currentProduct));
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
    m.loading = true;
    for (auto& [e, member] : m.lineFields) e->setText(Q(r.*member));
    for (auto& [e, member] : m.blockFields) e->setPlainText(JoinedText(r.*member));
    for (auto& [c, member] : m.flagFields) c->setChecked(r.*member);
    for (auto& [box, member] : m.rateFields) box->SetText(Q(r.*member));
    for (auto& cf : m.comboFields) {
        const int index = cf.combo->findText(Q(r.*cf.member), Qt::MatchExactly);
        cf.combo->setCurrentIndex(index >= 0 ? index : (cf.placeholder ? 0 : -1));
    }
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
    m.loading = false;
    ClearFlashing();
    if (!m.app.files.currentProduct.empty()) RefreshPadWarnings();
    r.changed = wasChanged;
}

void ProductEditor::StoreToRecord() {
    Impl& m = *d;
    ProductRecord& r = m.app.record;
    // A text the code page cannot hold (one the program put there, since
    // typing refuses them) keeps the stored value, and the user is told.
    QStringList refusals;
    for (auto& [e, member] : m.lineFields) {
        if (auto bytes = m.Checked(e, e->text(), refusals))
            r.*member = std::move(*bytes);
        else
            m.RestoreText(e, Q(r.*member));
    }
    for (auto& [e, member] : m.blockFields) {
        if (m.Checked(e, e->toPlainText(), refusals))
            r.*member = SplitText(e->toPlainText());
        else
            m.RestoreText(e, JoinedText(r.*member));
    }
    for (auto& [c, member] : m.flagFields) r.*member = c->isChecked();
    for (auto& [box, member] : m.rateFields) {
        if (auto bytes = m.Checked(box->Edit(), box->Text(), refusals))
            r.*member = std::move(*bytes);
        else
            m.RestoreText(box->Edit(), Q(r.*member));
    }
    for (auto& cf : m.comboFields) {
        const int i = cf.combo->currentIndex();
        if (i < 0)
            r.*cf.member = cf.placeholder ? CP(cf.combo->itemText(0)) : std::string();
        else
            r.*cf.member = CP(cf.combo->itemText(i));
    }
    m.StoreChoiceList(m.osList, r.Program_OS_Support);
    m.StoreChoiceList(m.languageList, r.Program_Language);
    refusals += m.StoreLanguages();
    if (!refusals.isEmpty()) information(refusals.join(QLatin1Char('\n')));
    r.Code_Type = m.codePersonal->isChecked()  ? "Personal"
                  : m.codeComplex->isChecked() ? "Complex"
                                               : "Single";
}

void ProductEditor::ShowProgramPage() { d->pages->setCurrentWidget(d->pageWidgets["page.Program"]); }

void ProductEditor::ShowEnglishDescription() { d->langTabs->setCurrentIndex(0); }

bool ProductEditor::SaveIfChanged() { return d->Save(true); }

bool ProductEditor::CanLeave() {
    StoreToRecord();
    if (d->app.files.currentProduct.empty()) return true; // nothing open
    return d->Save(false);
}

bool ProductEditor::ExamineErrors() {
    Impl& m = *d;
    ClearFlashing();
    m.flashing.typing = false;
    std::vector<QString> keys;
    // In the order the fields appear in the editor.
    for (const auto& key : m.order)
        if (ExaminedByExamineErrors(m.fields[key].rule)) keys.push_back(key);
    for (const auto& key : keys) m.Examine(key);
    m.Tick();
    RefreshPadWarnings();
    return m.flashing.Empty();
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
    for (int i = 0; i < m.padWarnings->count(); ++i) m.padWarnings->item(i)->setIcon(m.blinkIcon);
    m.padWarningsTitle->setVisible(!lines.isEmpty());
    m.padWarnings->setVisible(!lines.isEmpty());
}

QStringList ProductEditor::PadWarnings() const {
    QStringList out;
    for (int i = 0; i < d->padWarnings->count(); ++i) out << d->padWarnings->item(i)->text();
    return out;
}

void ProductEditor::ClearFlashing() {
    Impl& m = *d;
    m.flashing.Clear();
    for (auto& [key, f] : m.fields) {
        if (!f.widget) continue;
        f.widget->setToolTip(QString());
        m.SetHighlight(f.widget, false);
    }
    m.ApplyIcons();
}

QStringList ProductEditor::FlaggedErrors() const {
    QStringList out;
    for (const auto& key : d->flashing.Entries()) out << Q(d->flashing.Hint(key));
    return out;
}

void ProductEditor::FlashTick() { d->Tick(); }
