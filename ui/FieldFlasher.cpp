/*
 * Checks the product editor's fields by their rule and keeps the results in a FlashingList keyed
 * by code-page field keys. The list decides which fields and tab pages are marked and whether the
 * blink is on. Examine picks a checker by the field's kind, may write a corrected text back, then
 * records the error and refreshes the tool tip and tab icons. The timer from Start calls Tick each
 * second. Tick drops entries whose widgets are gone, collects the pages holding flagged fields,
 * and switches highlights and icons in one phase. Only pages registered with AddPage get icons;
 * the binder supplies every field.
 */
#include "ui/FieldFlasher.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "catalogue/ProductChecks.h"
#include "catalogue/ProductRecord.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// Groups rules by the checker Examine uses for them.
enum class Kind {
    Text,
    Choice,
    Count,
    Description
};

// Any rule not listed here is checked as text.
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

// The currency is checked against the other price beside it.
const char* const kCurrencyKey = "Program_Cost_Other_Code";

} // namespace

// Parented to root, so the flasher goes with it; the off phase uses a transparent 16 by 16 icon
// instead of none.
FieldFlasher::FieldFlasher(QWidget* root, ProductFieldBinder& binder, std::function<void()> markChanged)
    : QObject(root), root_(root), binder_(binder), markChanged_(std::move(markChanged)) {
    blinkIcon_ = root->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    plainIcon_ = QIcon(empty);
}

// A key given again replaces the earlier page.
void FieldFlasher::AddPage(const QString& key, QWidget* page) { pages_[key] = page; }

void FieldFlasher::RemovePage(const QString& key) { pages_.erase(key); }

QWidget* FieldFlasher::Page(const QString& key) const {
    auto it = pages_.find(key);
    // The QPointer gives null once the page is deleted.
    return it == pages_.end() ? nullptr : it->second.data();
}

void FieldFlasher::Start() {
    timer_ = new QTimer(root_);
    timer_->setObjectName("FlashTimer");
    // One tick per second; each tick is one blink phase.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_->start();
}

std::string FieldFlasher::Examine(const QString& key) {
    ProductFieldBinder::Field* found = binder_.Find(key);
    // An unknown key or a destroyed widget gives an empty error and records nothing.
    if (!found || !found->widget) return {};
    const ProductFieldBinder::Field f = *found;
    std::string error;
    switch (KindOf(f.rule)) {
    case Kind::Text: {
        const QString before = ProductFieldBinder::TextOf(f);
        std::string text = ToCodePage(before);
        error = ExamineText(f.rule, text);
        // Any difference after the round trip, whether from the checker or from characters the
        // code page lacks, is written back into a line edit. markChanged_ is called for any widget
        // type.
        if (FromCodePage(text) != before) {
            if (auto* e = qobject_cast<QLineEdit*>(f.widget.data())) e->setText(FromCodePage(text));
            markChanged_();
        }
        break;
    }
    case Kind::Choice: {
        const std::string chosen = ToCodePage(ProductFieldBinder::TextOf(f));
        // The currency is checked against the shown other price; the expiry unit against the shown
        // expiry flag.
        if (f.rule == FieldRule::Currency)
            error =
                ExamineCurrency(ToCodePage(binder_.ShownText(&ProductRecord::Program_Cost_Other)), chosen);
        else if (f.rule == FieldRule::ExpiryUnit)
            error = ExamineExpiryUnit(binder_.ShownFlag(&ProductRecord::Has_Expire_Info), chosen);
        else
            error = ExamineChoice(f.rule, chosen);
        break;
    }
    case Kind::Count: {
        auto* list = qobject_cast<QListWidget*>(f.widget.data());
        std::size_t chosen = 0;
        // A widget that is not a QListWidget counts as zero checked entries.
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ++chosen;
        error = ExamineChosenCount(f.rule, chosen);
        break;
    }
    case Kind::Description:
        // Descriptions are checked as wide text.
        error = ExamineDescription(f.rule, ToWideText(ProductFieldBinder::TextOf(f)));
        break;
    }
    // The flashing list records the error together with every tab page key that holds the widget.
    flashing_.ApplyResult(ToCodePage(key), error, PagesOf(f.widget));
    UpdateLook(key);
    // The currency check reads the other price, so the currency field is examined again after that
    // price; since the currency is a Choice, this recursion stops after one step.
    if (f.rule == FieldRule::PriceOther) {
        Examine(QString::fromLatin1(kCurrencyKey));
        markChanged_();
    }
    return error;
}

void FieldFlasher::ExamineIfFlagged(const QString& key) {
    if (HasHint(key)) Examine(key);
}

void FieldFlasher::ExamineAll() {
    // Typing is reset so that the full check is not treated as typing in a flagged field.
    flashing_.typing = false;
    std::vector<QString> keys;
    // In the order the fields appear in the editor.
    for (const auto& key : binder_.Order()) {
        const ProductFieldBinder::Field* f = binder_.Find(key);
        // Only rules the Check Errors command examines are collected, kept in the binder's editor
        // order.
        if (f && ExaminedByExamineErrors(f->rule)) keys.push_back(key);
    }
    for (const auto& key : keys) Examine(key);
    // One tick right away, so the marks show now rather than at the next second.
    Tick();
}

bool FieldFlasher::HasHint(const QString& key) const { return flashing_.HasHint(ToCodePage(key)); }

void FieldFlasher::RemoveKeys(const QString& prefix) {
    const std::string cpPrefix = ToCodePage(prefix);
    // For example, the prefix of a deleted language's keys drops all of that language's marks at
    // once.
    flashing_.RemoveIf([&](const std::string& k) { return k.starts_with(cpPrefix); });
}

void FieldFlasher::Clear() {
    flashing_.Clear();
    // Every registered widget is reset, flagged or not.
    for (auto& [key, f] : binder_.Fields()) {
        if (!f.widget) continue;
        f.widget->setToolTip(QString());
        SetHighlight(f.widget, false);
    }
    ApplyIcons();
}

QStringList FieldFlasher::FlaggedErrors() const {
    QStringList out;
    for (const auto& key : flashing_.Entries()) out << FromCodePage(flashing_.Hint(key));
    return out;
}

void FieldFlasher::UpdateLook(const QString& key) {
    ProductFieldBinder::Field* f = binder_.Find(key);
    if (!f || !f->widget) return;
    const std::string hint = flashing_.Hint(ToCodePage(key));
    f->widget->setToolTip(FromCodePage(hint));
    // Highlight is only turned off here; turning it on is left to Tick.
    if (hint.empty()) SetHighlight(f->widget, false);
    ApplyIcons();
}

void FieldFlasher::SetHighlight(QWidget* widget, bool on) {
    // The property remembers the state, so the palette is set only on a change.
    if (widget->property("flashHighlight").toBool() == on) return;
    widget->setProperty("flashHighlight", on);
    // The widget's application palette, with Base and Button made yellow when on, plain when off.
    QPalette p = QApplication::palette(widget);
    if (on) {
        p.setColor(QPalette::Base, Qt::yellow);
        p.setColor(QPalette::Button, Qt::yellow);
    }
    widget->setPalette(p);
}

// The keys of the tab pages (of the editor and of the description
// languages) that hold the widget.
std::vector<std::string> FieldFlasher::PagesOf(QWidget* widget) const {
    std::vector<std::string> out;
    // Walks from the widget up to root, excluding root, collecting the object name of each page
    // placed directly in a tab widget's stack; a field on a language page inside a description tab
    // gives both page keys.
    for (QWidget* w = widget; w && w != root_; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget()))
            out.push_back(ToCodePage(w->objectName()));
    }
    return out;
}

void FieldFlasher::ApplyIcons() {
    for (auto& [key, page] : pages_) {
        if (!page) continue;
        // Pages that do not sit in a tab widget's stack get no icon.
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabs) continue;
        const int index = tabs->indexOf(page);
        // The blinkIcon property mirrors the icon state as empty, "plain" or "blink".
        switch (flashing_.Icon(ToCodePage(key))) {
        case FlashingList::PageIcon::None:
            tabs->setTabIcon(index, QIcon());
            page->setProperty("blinkIcon", QString());
            break;
        case FlashingList::PageIcon::Plain:
            tabs->setTabIcon(index, plainIcon_);
            page->setProperty("blinkIcon", QStringLiteral("plain"));
            break;
        case FlashingList::PageIcon::Blink:
            tabs->setTabIcon(index, blinkIcon_);
            page->setProperty("blinkIcon", QStringLiteral("blink"));
            break;
        }
    }
}

void FieldFlasher::Tick() {
    // Entries whose field is gone (a deleted language) are dropped.
    flashing_.RemoveIf([this](const std::string& key) {
        const ProductFieldBinder::Field* f = binder_.Find(FromCodePage(key));
        return !f || !f->widget;
    });
    std::vector<std::string> pagesOfFlagged;
    for (const auto& key : flashing_.Entries())
        for (const auto& page : PagesOf(binder_.Find(FromCodePage(key))->widget))
            if (std::find(pagesOfFlagged.begin(), pagesOfFlagged.end(), page) == pagesOfFlagged.end())
                pagesOfFlagged.push_back(page);
    // The flashing list gives the phase of this tick: on or off.
    const bool on = flashing_.Tick(pagesOfFlagged);
    ApplyIcons();
    // Every flagged widget takes the same phase.
    for (const auto& key : flashing_.Entries()) SetHighlight(binder_.Find(FromCodePage(key))->widget, on);
}
