/*
 * Keeps one tab per description language in languages_, index for index with the tabs. English is
 * added first, by the constructor, and Load keeps index 0 for it. Each tab's six fields are binder
 * fields whose object names carry the language as a prefix, with counters for the length-limited
 * ones. Load drops every further language and rebuilds the tabs from the record, and
 * StoreLanguages writes the tabs back. Adding or deleting a language first stores the current
 * texts, then asks the catalogue, and changes the tabs only when the catalogue reports it done.
 */
#include "ui/ProductDescriptionsPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "catalogue/ValueLists.h"
#include "ui/FieldFlasher.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// The first tab's language; comparing against it also decides which tab is held to the code page.
const char* const kEnglish = "English";

} // namespace

ProductDescriptionsPage::ProductDescriptionsPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    langTabs_ = new QTabWidget;
    langTabs_->setObjectName("DescriptionLanguages");
    langTabs_->setDocumentMode(true);
    v->addWidget(langTabs_, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(ProductEditor::tr("&Add Language"));
    add->setObjectName("AddLanguage");
    auto* del = new QPushButton(ProductEditor::tr("D&elete Language"));
    del->setObjectName("DeleteLanguage");
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    v->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { AddLanguage(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteLanguage(); });
    AddLanguagePage(QString::fromLatin1(kEnglish));
}

// Refusals can come only from the English tab, because the other languages are stored in UTF-8.
void ProductDescriptionsPage::Store(QStringList& refusals) { refusals += StoreLanguages(); }

void ProductDescriptionsPage::ShowEnglish() { langTabs_->setCurrentIndex(0); }

void ProductDescriptionsPage::AddLanguagePage(const QString& language) {
    LanguagePage lp;
    lp.language = language;
    // Field tags are prefixed with the language and a dot, for example English.Char_Desc_45;
    // RemoveLanguagePage drops one language's flasher keys by this prefix.
    const QString prefix = language + QLatin1Char('.');
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The English descriptions are stored in the code page, the others in UTF-8.
    const bool english = language == QLatin1String(kEnglish);
    // A limit of 0 means no maximum length and no counter, as for the keywords. English lines are
    // also guarded to the code page.
    auto single = [&](const QString& tag, int limit, FieldRule rule) {
        auto* e = binder_.Line(prefix + tag, nullptr);
        if (english) binder_.GuardCodePage(e);
        if (limit > 0) e->setMaxLength(limit);
        QLabel* counter = limit > 0 ? binder_.Counter(e->objectName()) : nullptr;
        binder_.Check(e, rule, language, counter);
        return std::make_pair(e, counter);
    };
    // Multi-line boxes always get a counter; the 2000-character box starts at 160 pixels high, the
    // others at 80.
    auto multi = [&](const QString& tag, FieldRule rule) {
        auto* e = binder_.TextBox(prefix + tag, english);
        e->setMinimumHeight(rule == FieldRule::Desc2000 ? 160 : 80);
        QLabel* counter = binder_.Counter(e->objectName());
        binder_.Check(e, rule, language, counter);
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
    // Each tab is named lang. followed by the language, and the flasher registers the page under
    // that name.
    area->setObjectName(QStringLiteral("lang.") + language);
    lp.page = area;
    flasher_.AddPage(area->objectName(), area);
    langTabs_->addTab(area, language);
    languages_.push_back(lp);
    // Counters are refreshed straight away, so a new tab shows its limits before any typing.
    for (const char* tag :
         {"Char_Desc_45", "Char_Desc_80", "Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"})
        binder_.UpdateCounter(prefix + QLatin1String(tag));
}

void ProductDescriptionsPage::RemoveLanguagePage(int index) {
    // A copy is taken because the entry is erased last. The flasher keys and binder fields of the
    // language go before the page is deleted, and the entry is erased after the tab, so indexes
    // keep matching the tabs.
    LanguagePage lp = languages_[static_cast<size_t>(index)];
    const QString prefix = lp.language + QLatin1Char('.');
    flasher_.RemoveKeys(prefix);
    binder_.RemoveLanguage(lp.language);
    flasher_.RemovePage(lp.page->objectName());
    langTabs_->removeTab(index);
    delete lp.page;
    languages_.erase(languages_.begin() + index);
}

void ProductDescriptionsPage::Load() {
    while (languages_.size() > 1) RemoveLanguagePage(static_cast<int>(languages_.size()) - 1);
    auto fill = [this](LanguagePage& lp, const DescriptionSet& set) {
        auto limited = [](QLineEdit* e, const std::u16string& text, int limit) {
            // A stored text longer than the limit is shown whole; the limit
            // holds again once the user shortened it.
            e->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
            e->setText(FromWideText(text));
        };
        lp.keywords->setText(FromWideText(set.Keywords));
        // A 52-character stored text sets the maximum length to 52 here; the editor's Changed
        // handler lowers it back to 45 once the text is 45 characters or shorter.
        limited(lp.d45, set.Char_Desc_45, 45);
        limited(lp.d80, set.Char_Desc_80, 80);
        lp.d250->setPlainText(FromWideText(set.Char_Desc_250));
        lp.d450->setPlainText(FromWideText(set.Char_Desc_450));
        lp.d2000->setPlainText(FromWideText(set.Char_Desc_2000));
    };
    // English fills the kept first tab; each further language gets a freshly built tab, filled
    // through languages_.back().
    fill(languages_[0], app_.record.English);
    for (const auto& set : app_.record.furtherLanguages) {
        AddLanguagePage(FromCodePage(set.language));
        fill(languages_.back(), set);
    }
    // Counters are updated once, after all the tabs are filled.
    binder_.UpdateCounters();
}

// Collects the refusals of the English fields; AddLanguage and DeleteLanguage call it and discard
// the list.
QStringList ProductDescriptionsPage::StoreLanguages() {
    QStringList refusals;
    auto store = [&](const LanguagePage& lp, DescriptionSet& set, bool english) {
        auto one = [&](QWidget* w, std::u16string& into) {
            const QString text = ProductFieldBinder::PlainText(w);
            // The English texts are stored in the code page: one it cannot
            // hold keeps the stored text.
            if (english && !binder_.Checked(w, text, refusals)) {
                binder_.RestoreText(w, FromWideText(into));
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
    store(languages_[0], app_.record.English, true);
    // A further language with no matching set in the record is skipped, so its tab's texts are not
    // stored.
    for (std::size_t i = 1; i < languages_.size(); ++i)
        if (DescriptionSet* set = app_.record.FindLanguage(ToCodePage(languages_[i].language)))
            store(languages_[i], *set, false);
    return refusals;
}

// An empty choice, such as a cancelled dialog, ends silently. A name the code page cannot hold is
// refused with a message. The new tab is built from the record's last further language and made
// current, and the record is marked changed.
void ProductDescriptionsPage::AddLanguage() {
    QStringList names = FromCodePageLines(DescriptionLanguageNames());
    const QString name =
        editor_.askLanguage(FromCodePage(std::string(Catalogue::kLanguageDialogTitle)), names);
    if (name.isEmpty()) return;
    QString refusal;
    const auto language = ToCodePageChecked(name, ProductEditor::tr("Language"), &refusal);
    if (!language) {
        editor_.information(refusal);
        return;
    }
    // Stores first so that the tabs' edits are in the record before the catalogue changes it.
    StoreLanguages();
    const Outcome out = app_.catalogue.AddLanguage(*language);
    if (!out.message.empty()) editor_.information(FromCodePage(out.message));
    if (!out.done) return;
    AddLanguagePage(FromCodePage(app_.record.furtherLanguages.back().language));
    langTabs_->setCurrentIndex(langTabs_->count() - 1);
    markChanged_();
}

// The catalogue may ask the user through editor_.question and may refuse. Only when it reports
// done is the tab removed and the flasher's icons applied again, because that language's marks
// were removed with it.
void ProductDescriptionsPage::DeleteLanguage() {
    const int index = langTabs_->currentIndex();
    if (index < 0) return;
    StoreLanguages();
    const QString language = languages_[static_cast<std::size_t>(index)].language;
    const Outcome out = app_.catalogue.DeleteLanguage(
        ToCodePage(language),
        [this](const std::string& question) { return editor_.question(FromCodePage(question)); });
    if (!out.message.empty()) editor_.information(FromCodePage(out.message));
    if (!out.done) return;
    RemoveLanguagePage(index);
    flasher_.ApplyIcons();
    markChanged_();
}
