/*
 * Builds the product editor: one tab per page, each with a Proceed button, plus a PAD 4.0 warnings
 * list below the tabs that stays hidden while empty. Impl owns the wiring: binder edits run
 * Changed, leaving a field runs Left and refreshes the PAD warnings, and switching tabs stores the
 * fields, may save, and tells the new page it is shown. Loading sets the binder's loading flag
 * around the binder and every page, and puts the record's changed flag back as it was. Storing
 * gathers code-page refusals from the binder and all pages and reports them in one message.
 */
#include "ui/ProductEditor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

#include "application/Application.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadValidator.h"
#include "catalogue/ProductChecks.h"
#include "ui/FieldFlasher.h"
#include "ui/ProductAdditionalPage.h"
#include "ui/ProductAffiliatesPage.h"
#include "ui/ProductBackLinkPage.h"
#include "ui/ProductCompanyPage.h"
#include "ui/ProductDescriptionsPage.h"
#include "ui/ProductFieldBinder.h"
#include "ui/ProductProgramPage.h"
#include "ui/ProductRegistrationPage.h"
#include "ui/ProductUrlsPage.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// Depth first: returns the first widget in item order, descending into nested layouts, or null
// when the layout holds none.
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
    // Looks at every form layout under the root, including those inside each page. Rows without a
    // label, labels that already have a buddy, and rows without a field are skipped.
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

} // namespace

// ---------------------------------------------------------------------------

// Assembles the pages, the field binder and the flashing marks, and ties
// the edits of fields to the checks.
class ProductEditor::Impl {
public:
    Impl(ProductEditor* owner, Application& application) : q(owner), app(application) {}

    ProductEditor* q;
    Application& app;
    ProductFieldBinder* binder = nullptr;
    FieldFlasher* flasher = nullptr;

    QTabWidget* pages = nullptr;
    // The PAD 4.0 findings of the file Create PAD would write: warnings
    // beside the editor's own checks, which never stop anything.
    QLabel* padWarningsTitle = nullptr;
    QListWidget* padWarnings = nullptr;

    // Every page in tab order; each held by its tab page (the key's widget).
    std::vector<ProductEditorPage*> pageList;
    ProductDescriptionsPage* descriptions = nullptr;
    ProductCompanyPage* company = nullptr;
    ProductAffiliatesPage* affiliates = nullptr;

    void Build();
    template <class Page>
    Page* AddPage(const ProductEditorPage::Context& context, const QString& key, const QString& title,
                  bool scroll = true);

    void Changed(QWidget* widget, bool typed);
    void MarkChanged();
    void Left(QWidget* widget);
    bool Save(bool onlyWhenChanged);
};

// A tab page of the given key holding the page (in a scroll area unless
// scroll is false) with a "Proceed" button below it.
template <class Page>
Page* ProductEditor::Impl::AddPage(const ProductEditorPage::Context& context, const QString& key,
                                   const QString& title, bool scroll) {
    // The page is created without a parent; adding it to the scroll area or the layout reparents
    // it under the tab page.
    auto* content = new Page(context);
    pageList.push_back(content);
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
    // Proceed finds the page's index at the time of the click, so it keeps working if tabs shift.
    // On the last tab it emits proceedToNextTab for the owner instead.
    QObject::connect(proceed, &QPushButton::clicked, q, [this, page] {
        int i = pages->indexOf(page);
        if (i + 1 < pages->count())
            pages->setCurrentIndex(i + 1);
        else
            emit q->proceedToNextTab();
    });
    pages->addTab(page, title);
    // The flasher knows each tab page by its key; ShowProgramPage looks the Program tab up by
    // page.Program.
    flasher->AddPage(key, page);
    return content;
}

// Order matters. The binder and flasher must exist before the pages, which receive them through
// the context. The currentChanged link is made after every tab is added, so adding tabs does not
// store or save. SetFormBuddies runs last, once every form exists.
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

    // Binder messages go through the editor's information callback, which the constructor sets
    // before Build.
    binder = new ProductFieldBinder(q, app.record, [this](const QString& text) { q->information(text); });
    flasher = new FieldFlasher(q, *binder, [this] { MarkChanged(); });
    QObject::connect(binder, &ProductFieldBinder::edited, q,
                     [this](QWidget* widget, bool typed) { Changed(widget, typed); });
    // PAD warnings are refreshed after a field is left, but never during loading.
    QObject::connect(binder, &ProductFieldBinder::left, q, [this](QWidget* widget) {
        Left(widget);
        if (!binder->Loading()) q->RefreshPadWarnings();
    });

    // Every page shares the application, editor, binder and flasher, with callbacks to mark the
    // record changed and to save regardless of the changed flag.
    const ProductEditorPage::Context context{
        app, *q, *binder, *flasher, [this] { MarkChanged(); }, [this] { Save(false); }};
    AddPage<ProductProgramPage>(context, "page.Program", ProductEditor::tr("Program"));
    AddPage<ProductAdditionalPage>(context, "page.Additional", ProductEditor::tr("Additional"));
    descriptions = AddPage<ProductDescriptionsPage>(context, "page.Descriptions",
                                                    ProductEditor::tr("Descriptions"), false);
    company = AddPage<ProductCompanyPage>(context, "page.Company", ProductEditor::tr("Author and Company"));
    AddPage<ProductUrlsPage>(context, "page.Urls", ProductEditor::tr("URL and File"));
    affiliates = AddPage<ProductAffiliatesPage>(context, "page.Affiliates", ProductEditor::tr("Affiliates"));
    AddPage<ProductRegistrationPage>(context, "page.Registration", ProductEditor::tr("Registration code"));
    AddPage<ProductBackLinkPage>(context, "page.BackLink", ProductEditor::tr("Back link"));

    // Ignored during loading. Otherwise the fields are stored first, so that a save and the new
    // page see current values; a save happens only when SavesOnPageChange agrees for the changed
    // flag.
    QObject::connect(pages, &QTabWidget::currentChanged, q, [this](int index) {
        if (binder->Loading()) return;
        q->StoreToRecord();
        if (SavesOnPageChange(app.record.changed)) Save(true);
        if (index >= 0 && static_cast<std::size_t>(index) < pageList.size())
            pageList[static_cast<std::size_t>(index)]->Shown();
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
    // An edit of the version field also sets versionChanged, which is kept apart from changed.
    if (widget->objectName() == QLatin1String("Program_Version")) app.record.versionChanged = true;
    const ProductFieldBinder::Field* found = binder->Find(widget->objectName());
    // A widget the binder has no field for is ignored, except a rate box, which re-marks the
    // affiliate sites.
    if (!found) {
        if (binder->IsRateBox(widget)) affiliates->MarkSites();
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
    // A field is examined while it changes only when it already has a hint, for instance to clear
    // an error once it is fixed; other fields are examined when they are left.
    bool examine = flasher->HasHint(f.key);
    // The long descriptions are flagged as soon as they run over their limit.
    if ((f.rule == FieldRule::Desc250 || f.rule == FieldRule::Desc450 || f.rule == FieldRule::Desc2000) &&
        RemainingLength(f.rule, ToWideText(ProductFieldBinder::TextOf(f))) < 0)
        examine = true;
    if (examine) {
        // Typing mode is turned on by a typed edit and off again by Left.
        if (typed) flasher->SetTyping(true);
        flasher->Examine(f.key);
    }
    if (f.rule == FieldRule::Commission) affiliates->MarkSites();
}

// Skipped while loading. It ends typing mode, hands the State/Province field to LookUpState
// instead of examining it, and examines any other binder field by its object name.
void ProductEditor::Impl::Left(QWidget* widget) {
    if (binder->Loading()) return;
    flasher->SetTyping(false);
    if (company->LookUpState(widget)) return;
    if (binder->Find(widget->objectName())) flasher->Examine(widget->objectName());
}

// --- saving ----------------------------------------------------------------------------

bool ProductEditor::Impl::Save(bool onlyWhenChanged) {
    // Stores first, so onlyWhenChanged tests the changed flag as it stands after this store. The
    // product name from before the save is kept to tell whether the save changed it.
    q->StoreToRecord();
    if (onlyWhenChanged && !app.record.changed) return true;
    const std::string before = app.files.currentProduct;
    std::string message;
    try {
        message = app.files.Save(app.record);
    } catch (const std::exception& e) {
        // An exception from the files layer is shown to the user and counts as a failed save.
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
    binder->Show(&ProductRecord::Country);
    binder->Show(&ProductRecord::State_Province);
    binder->SetLoading(false);
    // A changed current product name is announced through captionChanged.
    if (app.files.currentProduct != before) emit q->captionChanged(FromCodePage(app.files.currentProduct));
    return true;
}

// ---------------------------------------------------------------------------------------

ProductEditor::ProductEditor(Application& app, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(this, app)) {
    // The dialog callbacks are set before Build, because the binder's message callback calls
    // information.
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

// Clears the catalogue's callback so that it no longer points at this editor once the editor is
// destroyed.
ProductEditor::~ProductEditor() { d->app.catalogue.removeFlashMarks = nullptr; }

QTabWidget* ProductEditor::Pages() const { return d->pages; }

void ProductEditor::LoadFromRecord() {
    ProductRecord& r = d->app.record;
    // The changed flag is put back at the end, because edit handlers that fire while fields are
    // filled call MarkChanged.
    const bool wasChanged = r.changed;
    d->binder->SetLoading(true);
    d->binder->Load();
    for (ProductEditorPage* page : d->pageList) page->Load();
    d->binder->SetLoading(false);
    ClearFlashing();
    // PAD warnings are refreshed only when a product is open.
    if (!d->app.files.currentProduct.empty()) RefreshPadWarnings();
    r.changed = wasChanged;
}

void ProductEditor::StoreToRecord() {
    // A text the code page cannot hold (one the program put there, since
    // typing refuses them) keeps the stored value, and the user is told.
    QStringList refusals;
    // The binder stores its fields first, then each page in tab order, all adding to the same
    // refusal list.
    d->binder->Store(refusals);
    for (ProductEditorPage* page : d->pageList) page->Store(refusals);
    if (!refusals.isEmpty()) information(refusals.join(QLatin1Char('\n')));
}

void ProductEditor::ShowProgramPage() { d->pages->setCurrentWidget(d->flasher->Page("page.Program")); }

void ProductEditor::ShowEnglishDescription() { d->descriptions->ShowEnglish(); }

bool ProductEditor::SaveIfChanged() { return d->Save(true); }

// With no product open, leaving is allowed without saving. Otherwise even an unchanged record is
// saved, and leaving is allowed only when the save succeeds.
bool ProductEditor::CanLeave() {
    StoreToRecord();
    if (d->app.files.currentProduct.empty()) return true; // nothing open
    return d->Save(false);
}

// Clears old marks, examines every field and refreshes the PAD warnings. Returns true only when
// the flasher holds no marks; PAD warnings do not affect the result.
bool ProductEditor::ExamineErrors() {
    ClearFlashing();
    d->flasher->ExamineAll();
    RefreshPadWarnings();
    return d->flasher->Empty();
}

// Stores the fields first so that the findings match what is on screen; the title and the list are
// shown only when there is at least one finding.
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

// Reads the lines back from the list, so the result reflects the last refresh.
QStringList ProductEditor::PadWarnings() const {
    QStringList out;
    for (int i = 0; i < d->padWarnings->count(); ++i) out << d->padWarnings->item(i)->text();
    return out;
}

void ProductEditor::ClearFlashing() { d->flasher->Clear(); }

QStringList ProductEditor::FlaggedErrors() const { return d->flasher->FlaggedErrors(); }

void ProductEditor::FlashTick() { d->flasher->Tick(); }
