/*
 * Builds the editor's Program page in the constructor. Each widget bound to a record member comes
 * from the shared binder, and the fields that have a FieldRule are registered with Check so they
 * can be examined and flagged by object name. The two check lists, operating systems and
 * languages, are not binder fields. Load copies their chosen states from the record's ChoiceLists
 * into checkable items, and Store writes them back by row. The file-size chooser and the
 * new-language button use the editor's dialogs. Adding a language saves the current ticks first
 * and then refills the list while the binder is loading.
 */
#include "ui/ProductProgramPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "catalogue/ValueLists.h"
#include "ui/FieldFlasher.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// Short values (versions, prices, sizes) get a field of sensible width.
template <class W>
W* Short(W* w) {
    // Caps the width at 24 digit-zero widths in the widget's own font. If '0' is 7 pixels wide,
    // the field is at most 168 pixels. Returning w lets a binder call be wrapped inline.
    w->setMaximumWidth(w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    return w;
}

} // namespace

ProductProgramPage::ProductProgramPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form);

    form->addRow(ProductEditor::tr("Program &Name:"),
                 binder_.Line("Program_Name", &ProductRecord::Program_Name));
    // Checking the version registers it as a rule-checked field, so leaving it is reported through
    // the binder's `left` signal.
    auto* version = Short(binder_.Line("Program_Version", &ProductRecord::Program_Version));
    binder_.Check(version, FieldRule::Version);
    form->addRow(ProductEditor::tr("&Version:"), version);

    // No placeholder here, so the list's first entry is a real value rather than "unset".
    auto* type = binder_.Combo("Program_Type", &ProductRecord::Program_Type, ProgramTypeList(), false);
    binder_.Check(type, FieldRule::ProgramType);
    form->addRow(ProductEditor::tr("&Type:"), type);
    auto* status = binder_.Combo("Program_Release_Status", &ProductRecord::Program_Release_Status,
                                 ReleaseStatusList(), false);
    binder_.Check(status, FieldRule::ReleaseStatus);
    form->addRow(ProductEditor::tr("Release &Status:"), status);
    auto* install = binder_.Combo("Program_Install_Support", &ProductRecord::Program_Install_Support,
                                  InstallSupportList(), false);
    binder_.Check(install, FieldRule::InstallSupport);
    form->addRow(ProductEditor::tr("&Install Support:"), install);

    auto* date = new QHBoxLayout;
    // These three use a placeholder, so each part of the date can stay unset on its own through
    // its first entry.
    auto* day = binder_.Combo("Program_Release_Day", &ProductRecord::Program_Release_Day, DayList(), true);
    auto* month =
        binder_.Combo("Program_Release_Month", &ProductRecord::Program_Release_Month, MonthList(), true);
    auto* year =
        binder_.Combo("Program_Release_Year", &ProductRecord::Program_Release_Year, YearList(), true);
    binder_.Check(day, FieldRule::ReleaseDay);
    binder_.Check(month, FieldRule::ReleaseMonth);
    binder_.Check(year, FieldRule::ReleaseYear);
    date->addWidget(day);
    date->addWidget(month);
    date->addWidget(year);
    date->addStretch(1);
    form->addRow(ProductEditor::tr("Release &Date:"), date);

    auto* dollars = Short(binder_.Line("Program_Cost_Dollars", &ProductRecord::Program_Cost_Dollars));
    binder_.Check(dollars, FieldRule::PriceDollars);
    form->addRow(ProductEditor::tr("Price (&US$):"), dollars);
    auto* other = new QHBoxLayout;
    auto* priceOther = Short(binder_.Line("Program_Cost_Other", &ProductRecord::Program_Cost_Other));
    binder_.Check(priceOther, FieldRule::PriceOther);
    auto* currency = binder_.Combo("Program_Cost_Other_Code", &ProductRecord::Program_Cost_Other_Code,
                                   CurrencyList(), false);
    binder_.Check(currency, FieldRule::Currency);
    other->addWidget(priceOther, 1);
    // The field row already has its own label, so this inner label gets the currency combo as
    // buddy to make its &C mnemonic move the focus there.
    auto* curLabel = new QLabel(ProductEditor::tr("&Currency:"));
    curLabel->setBuddy(currency);
    other->addWidget(curLabel);
    other->addWidget(currency);
    other->addStretch(1);
    form->addRow(ProductEditor::tr("Price (&other):"), other);

    // Of the expiry fields, only the unit combo is registered with a rule. The count, the date
    // parts and the other info are bound but not checked.
    auto* expire = new QGroupBox(ProductEditor::tr("Expire Information"));
    auto* ef = new QFormLayout(expire);
    auto* hasExpire = binder_.Flag("Has_Expire_Info", ProductEditor::tr("Program &has expire info"),
                                   &ProductRecord::Has_Expire_Info);
    ef->addRow(hasExpire);
    auto* after = new QHBoxLayout;
    after->addWidget(Short(binder_.Line("Expire_Count", &ProductRecord::Expire_Count)), 1);
    auto* expiryUnit =
        binder_.Combo("Expire_Based_On", &ProductRecord::Expire_Based_On, ExpiryUnitList(), false);
    binder_.Check(expiryUnit, FieldRule::ExpiryUnit);
    after->addWidget(expiryUnit);
    after->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires &After:"), after);
    auto* on = new QHBoxLayout;
    on->addWidget(binder_.Combo("Expire_Day", &ProductRecord::Expire_Day, DayList(), true));
    on->addWidget(binder_.Combo("Expire_Month", &ProductRecord::Expire_Month, MonthList(), true));
    on->addWidget(binder_.Combo("Expire_Year", &ProductRecord::Expire_Year, YearList(), true));
    on->addStretch(1);
    ef->addRow(ProductEditor::tr("Expires O&n:"), on);
    ef->addRow(ProductEditor::tr("Other Expire Info:"),
               binder_.Line("Expire_Other_Info", &ProductRecord::Expire_Other_Info));
    v->addWidget(expire);

    auto* form2 = new QFormLayout;
    form2->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form2);
    // Kept as a member because ChooseFileSize writes the measured size into it after the dialog.
    fileSize_ = Short(binder_.Line("File_Size_Bytes", &ProductRecord::File_Size_Bytes));
    binder_.Check(fileSize_, FieldRule::FileSize);
    // The chooser button placed beside the size field runs ChooseFileSize.
    form2->addRow(ProductEditor::tr("File Size in &Bytes:"),
                  binder_.WithChooser(fileSize_, ProductEditor::tr("Let Quillon &calculate"),
                                      [this] { ChooseFileSize(); }));

    auto* lists = new QHBoxLayout;
    auto* osBox = new QGroupBox(ProductEditor::tr("Supported Operating Systems"));
    auto* osv = new QVBoxLayout(osBox);
    osList_ = new QListWidget;
    // The list is not made by the binder, so its object name is set by hand. That name is the key
    // Check registers it under.
    osList_->setObjectName("Program_OS_Support");
    osList_->setMinimumHeight(140);
    osv->addWidget(osList_);
    binder_.Check(osList_, FieldRule::OperatingSystems);
    // Setting an item's check state also emits itemChanged. The Loading test keeps refills, such
    // as the one in AddNewLanguage, from counting as edits. A user's tick is reported as not
    // typed.
    connect(osList_, &QListWidget::itemChanged, this, [this] {
        if (!binder_.Loading()) binder_.Changed(osList_, false);
    });
    lists->addWidget(osBox);
    auto* langBox = new QGroupBox(ProductEditor::tr("Supported Languages"));
    auto* lv = new QVBoxLayout(langBox);
    languageList_ = new QListWidget;
    languageList_->setObjectName("Program_Language");
    languageList_->setMinimumHeight(140);
    lv->addWidget(languageList_);
    binder_.Check(languageList_, FieldRule::Languages);
    connect(languageList_, &QListWidget::itemChanged, this, [this] {
        if (!binder_.Loading()) binder_.Changed(languageList_, false);
    });
    auto* addNew = new QPushButton(ProductEditor::tr("Add New &Language"));
    addNew->setObjectName("AddNewLanguage");
    connect(addNew, &QPushButton::clicked, this, [this] { AddNewLanguage(); });
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(addNew);
    lv->addLayout(addRow);
    lists->addWidget(langBox);
    v->addLayout(lists);

    auto* form3 = new QFormLayout;
    form3->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form3->addRow(ProductEditor::tr("System &Requirements:"),
                  binder_.Line("Program_System_Requirements", &ProductRecord::Program_System_Requirements));
    form3->addRow(ProductEditor::tr("Li&mitations of demo:"),
                  binder_.Line("Program_Limitations", &ProductRecord::Program_Limitations));
    v->addLayout(form3);

    auto* saveRow = new QHBoxLayout;
    auto* save = new QPushButton(ProductEditor::tr("Sa&ve Changes"));
    save->setObjectName("SaveChanges");
    // The save goes through the page's save_ callback rather than through the binder.
    connect(save, &QPushButton::clicked, this, [this] { save_(); });
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    v->addLayout(saveRow);
    v->addStretch(1);

    // Toggling the flag re-examines the expiry-unit field only when the flasher currently has it
    // flagged, so that field's flag can clear without the user visiting it.
    connect(hasExpire, &QCheckBox::toggled, this, [this, expiryUnit] {
        if (!binder_.Loading()) flasher_.ExamineIfFlagged(expiryUnit->objectName());
    });
    // Likewise, editing the other price re-examines the currency combo only if that combo is
    // flagged.
    connect(priceOther, &QLineEdit::textChanged, this, [this, currency] {
        if (!binder_.Loading()) flasher_.ExamineIfFlagged(currency->objectName());
    });
}

// Only the two check lists are filled here. The bound fields are filled by the binder's own Load.
void ProductProgramPage::Load() {
    FillChoiceList(osList_, app_.record.Program_OS_Support);
    FillChoiceList(languageList_, app_.record.Program_Language);
}

// Ticks carry no text, so nothing can be refused and the refusal list is left untouched.
void ProductProgramPage::Store(QStringList&) {
    StoreChoiceList(osList_, app_.record.Program_OS_Support);
    StoreChoiceList(languageList_, app_.record.Program_Language);
}

// An empty name means the dialog was cancelled. A file that no longer exists also leaves the field
// unchanged.
void ProductProgramPage::ChooseFileSize() {
    const QString file = editor_.chooseFile(QString(), QString(), QtFileFilter(kChooseFileSize.filter));
    if (file.isEmpty()) return;
    QFileInfo info(file);
    if (!info.exists()) return;
    // setText is not a user edit, so the change is reported explicitly as not typed. The size is
    // in bytes: a 1.5 MiB file shows 1572864.
    fileSize_->setText(QString::number(info.size()));
    binder_.Changed(fileSize_, false);
}

// Makes one checkable item per entry, in entry order, so row i always stands for entry i. This is
// the pairing StoreChoiceList relies on.
void ProductProgramPage::FillChoiceList(QListWidget* list, const ChoiceList& choice) {
    list->clear();
    for (std::size_t i = 0; i < choice.Size(); ++i) {
        auto* item = new QListWidgetItem(FromCodePage(choice.Entries()[i]), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(choice.IsChosen(i) ? Qt::Checked : Qt::Unchecked);
    }
}

// Copies ticks by row index and stops at the shorter of the two. With 5 rows and 4 entries, rows 0
// to 3 are stored. Entries beyond the row count keep their stored state.
void ProductProgramPage::StoreChoiceList(QListWidget* list, ChoiceList& choice) {
    for (int i = 0; i < list->count() && static_cast<std::size_t>(i) < choice.Size(); ++i)
        choice.Choose(static_cast<std::size_t>(i), list->item(i)->checkState() == Qt::Checked);
}

// An empty name means the user cancelled. A name the code page cannot hold is refused with the
// message from ToCodePageChecked.
void ProductProgramPage::AddNewLanguage() {
    const QString name = editor_.askLanguage(FromCodePage(std::string(Catalogue::kLanguageDialogTitle)),
                                             FromCodePageLines(DescriptionLanguageNames()));
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        editor_.information(refusal);
        return;
    }
    // The ticks are written to the record before the catalogue call, because the list is refilled
    // from the record afterwards. Ticks not written would otherwise be lost.
    StoreChoiceList(languageList_, app_.record.Program_Language);
    const Outcome out = app_.catalogue.AddNewLanguage(*language);
    // The catalogue's message is shown even when the language was not added.
    if (!out.message.empty()) editor_.information(FromCodePage(out.message));
    if (!out.done) return;
    // The refill sets every item's check state. Under the loading flag, the resulting itemChanged
    // signals are not reported as edits.
    binder_.SetLoading(true);
    FillChoiceList(languageList_, app_.record.Program_Language);
    binder_.SetLoading(false);
}
