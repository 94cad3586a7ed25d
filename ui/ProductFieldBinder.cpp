/*
 * Makes the editor's field widgets and ties each one to a member of the product record. Load
 * copies the record into every bound widget, and Store copies the widgets back, converting their
 * text into the code page the record holds. Typed text the code page cannot hold is refused at
 * once: the widget gets its last acceptable text back, and the message callback is told. Check
 * registers a widget and its rule under the widget's object name; that entry serves the counters,
 * the checks and the left signal sent when focus leaves the field. While loading_ is set, changes
 * count as the program's: they are neither refused nor reported as edits.
 */
#include "ui/ProductFieldBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "core/text/CodePage.h"
#include "ui/ProductEditor.h"
#include "ui/ProductEditorRateBox.h"
#include "ui/QtText.h"

using namespace quillon;

namespace {

// The English descriptions' fields are named "English.<tag>".
const char* const kEnglishPrefix = "English.";

} // namespace

ProductFieldBinder::ProductFieldBinder(QWidget* root, ProductRecord& record,
                                       std::function<void(const QString&)> message)
    : QObject(root), root_(root), record_(record), message_(std::move(message)) {}

// --- making fields --------------------------------------------------------------

QLineEdit* ProductFieldBinder::Line(const QString& tag, std::string ProductRecord::*member) {
    auto* e = new QLineEdit;
    e->setObjectName(tag);
    // Without a member the edit is neither loaded, stored nor guarded. Its typed edits still emit
    // edited, because AcceptCodePage accepts any unguarded widget.
    if (member) {
        lineFields_.emplace_back(e, member);
        GuardCodePage(e);
    }
    // textEdited fires only for typing, not for setText, so neither filling the field nor
    // restoring its text comes through here.
    connect(e, &QLineEdit::textEdited, this, [this, e] {
        if (AcceptCodePage(e)) Changed(e, true);
    });
    return e;
}

QComboBox* ProductFieldBinder::Combo(const QString& tag, std::string ProductRecord::*member,
                                     const std::vector<std::string>& list, bool placeholder) {
    auto* c = new QComboBox;
    c->setObjectName(tag);
    c->addItems(FromCodePageLines(list));
    // A placeholder list starts on its first entry; any other list starts with nothing chosen.
    c->setCurrentIndex(placeholder ? 0 : -1);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboFields_.push_back({c, member, placeholder});
    // activated fires only when the user picks an entry, and the change is reported as not typed.
    connect(c, &QComboBox::activated, this, [this, c] { Changed(c, false); });
    return c;
}

QPlainTextEdit* ProductFieldBinder::TextBox(const QString& tag, bool guarded) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(tag);
    e->setTabChangesFocus(true);
    if (guarded) GuardCodePage(e);
    // textChanged also fires for setPlainText, so program fills reach this lambda. Only the
    // loading_ check keeps them from counting as edits.
    connect(e, &QPlainTextEdit::textChanged, this, [this, e] {
        if (AcceptCodePage(e) && !loading_) Changed(e, true);
    });
    return e;
}

QPlainTextEdit* ProductFieldBinder::Block(const QString& tag,
                                          std::vector<std::string> ProductRecord::*member) {
    QPlainTextEdit* e = TextBox(tag, true);
    e->setMinimumHeight(90);
    blockFields_.emplace_back(e, member);
    return e;
}

QCheckBox* ProductFieldBinder::Flag(const QString& tag, const QString& label, bool ProductRecord::*member) {
    auto* c = new QCheckBox(label);
    c->setObjectName(tag);
    flagFields_.emplace_back(c, member);
    connect(c, &QCheckBox::clicked, this, [this, c] { Changed(c, false); });
    return c;
}

ProductEditorRateBox* ProductFieldBinder::Rate(const QString& tag, std::string ProductRecord::*member) {
    auto* box = new ProductEditorRateBox;
    box->setObjectName(tag);
    rateFields_.emplace_back(box, member);
    GuardCodePage(box->Edit());
    // Typing in the inner edit is guarded like a line field. Steps from the arrows are reported as
    // untyped changes.
    connect(box->Edit(), &QLineEdit::textEdited, this, [this, box] {
        if (AcceptCodePage(box->Edit())) Changed(box, true);
    });
    connect(box, &ProductEditorRateBox::Stepped, this, [this, box] { Changed(box, false); });
    return box;
}

QLabel* ProductFieldBinder::Counter(const QString& key) {
    auto* l = new QLabel;
    l->setObjectName(key + QStringLiteral(".Counter"));
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    // Leaves room for a minus sign and five digits.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    l->setAutoFillBackground(true);
    l->setToolTip(ProductEditor::tr("Characters left"));
    return l;
}

QHBoxLayout* ProductFieldBinder::WithChooser(QLineEdit* edit, const QString& buttonText,
                                             const std::function<void()>& choose) {
    auto* h = new QHBoxLayout;
    h->addWidget(edit, 1);
    auto* b = new QPushButton(buttonText);
    b->setObjectName(edit->objectName() + QStringLiteral(".Choose"));
    connect(b, &QPushButton::clicked, this, [choose] { choose(); });
    h->addWidget(b);
    // When the edit has a width cap, the spare width goes to a trailing stretch, which keeps the
    // button next to the edit.
    if (edit->maximumWidth() < QWIDGETSIZE_MAX) h->addStretch(1);
    return h;
}

void ProductFieldBinder::Check(QWidget* widget, FieldRule rule, const QString& language, QLabel* counter) {
    const QString key = widget->objectName();
    // Entries are keyed by object name. A second Check with the same tag replaces the entry but
    // appends the key to order_ a second time.
    fields_[key] = Field{key, rule, widget, language, counter};
    order_.push_back(key);
    WatchLeaving(widget);
    // Focus sits in a rate box's inner edit, so that edit is watched as well.
    if (auto* box = qobject_cast<ProductEditorRateBox*>(widget)) WatchLeaving(box->Edit());
}

void ProductFieldBinder::WatchLeaving(QWidget* widget) { widget->installEventFilter(this); }

bool ProductFieldBinder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Opening a drop-down or switching windows does not leave the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return QObject::eventFilter(watched, event);
        auto* w = qobject_cast<QWidget*>(watched);
        // A focus-out from the rate box's inner edit is reported as the box, the widget that Check
        // registered.
        if (auto* box = qobject_cast<ProductEditorRateBox*>(w ? w->parentWidget() : nullptr)) w = box;
        if (w) emit left(w);
    }
    // The event is never consumed.
    return QObject::eventFilter(watched, event);
}

// --- record ------------------------------------------------------------------------

void ProductFieldBinder::Load() {
    ProductRecord& r = record_;
    // Load does not set loading_ itself, and the text boxes' textChanged handlers report edits
    // unless it is set.
    for (auto& [e, member] : lineFields_) e->setText(FromCodePage(r.*member));
    for (auto& [e, member] : blockFields_) e->setPlainText(FromCodePageText(r.*member));
    for (auto& [c, member] : flagFields_) c->setChecked(r.*member);
    for (auto& [box, member] : rateFields_) box->SetText(FromCodePage(r.*member));
    for (auto& cf : comboFields_) {
        // An exact match selects the stored text. An unknown or empty value falls back to the
        // placeholder, or to no selection.
        const int index = cf.combo->findText(FromCodePage(r.*cf.member), Qt::MatchExactly);
        cf.combo->setCurrentIndex(index >= 0 ? index : (cf.placeholder ? 0 : -1));
    }
}

void ProductFieldBinder::Store(QStringList& refusals) {
    ProductRecord& r = record_;
    // A text the code page cannot hold (one the program put there, since
    // typing refuses them) keeps the stored value, and the user is told.
    for (auto& [e, member] : lineFields_) {
        // On failure Checked appends the refusal and gives no bytes. The record then keeps its
        // value, and the widget shows that value again.
        if (auto bytes = Checked(e, e->text(), refusals))
            r.*member = std::move(*bytes);
        else
            RestoreText(e, FromCodePage(r.*member));
    }
    for (auto& [e, member] : blockFields_) {
        // Here Checked only tests the text; the record gets it converted again, line by line.
        if (Checked(e, e->toPlainText(), refusals))
            r.*member = ToCodePageLines(e->toPlainText());
        else
            RestoreText(e, FromCodePageText(r.*member));
    }
    for (auto& [c, member] : flagFields_) r.*member = c->isChecked();
    for (auto& [box, member] : rateFields_) {
        if (auto bytes = Checked(box->Edit(), box->Text(), refusals))
            r.*member = std::move(*bytes);
        else
            RestoreText(box->Edit(), FromCodePage(r.*member));
    }
    // The list entries are code page texts.
    for (auto& cf : comboFields_) {
        // With nothing chosen, a placeholder list stores its first entry's text, and any other
        // list stores an empty string.
        const int i = cf.combo->currentIndex();
        if (i < 0)
            r.*cf.member = cf.placeholder ? ToCodePage(cf.combo->itemText(0)) : std::string();
        else
            r.*cf.member = ToCodePage(cf.combo->itemText(i));
    }
}

void ProductFieldBinder::Show(std::string ProductRecord::*member) {
    // Every line edit bound to the member is refilled, not just the first one.
    for (auto& [e, m] : lineFields_)
        if (m == member) e->setText(FromCodePage(record_.*member));
}

QString ProductFieldBinder::ShownText(std::string ProductRecord::*member) const {
    // Only line fields are searched; an unbound member gives an empty text.
    for (auto& [e, m] : lineFields_)
        if (m == member) return e->text();
    return {};
}

bool ProductFieldBinder::ShownFlag(bool ProductRecord::*member) const {
    for (auto& [c, m] : flagFields_)
        if (m == member) return c->isChecked();
    // False when no check box is bound to the member.
    return false;
}

// --- the code page guard --------------------------------------------------------------

void ProductFieldBinder::GuardCodePage(QWidget* widget) {
    // The widget's text at guarding time is the first fallback.
    codePageTexts_[widget] = PlainText(widget);
    // Every text the field shows that the code page can hold is the one to
    // go back to (texts set by the program come from the record).
    auto remember = [this, widget] {
        const QString text = PlainText(widget);
        // Only line edits remember here, on every change including setText. Text boxes update
        // their fallback through AcceptCodePage.
        if (!FirstUnconvertible(ToWideText(text))) codePageTexts_[widget] = text;
    };
    if (auto* e = qobject_cast<QLineEdit*>(widget)) connect(e, &QLineEdit::textChanged, this, remember);
    // The entry is dropped when the widget is destroyed, so no destroyed widget stays in the map.
    connect(widget, &QObject::destroyed, this, [this, widget] { codePageTexts_.erase(widget); });
}

// A text with a character the code page lacks is refused: the field gets
// its last acceptable text back and the message names the character.
bool ProductFieldBinder::AcceptCodePage(QWidget* widget) {
    auto it = codePageTexts_.find(widget);
    // Unguarded widgets accept any text.
    if (it == codePageTexts_.end()) return true;
    const QString text = PlainText(widget);
    if (loading_) {
        // Filled by the program: nothing to refuse (Store checks).
        if (!FirstUnconvertible(ToWideText(text))) it->second = text;
        return true;
    }
    QString refusal;
    // On success the text becomes the new fallback. On failure the refusal names the field as
    // LabelOf gives it.
    if (ToCodePageChecked(text, LabelOf(widget), &refusal)) {
        it->second = text;
        return true;
    }
    // RestoreText runs with loading_ set, so the textChanged it raises neither refuses again nor
    // reports an edit.
    RestoreText(widget, it->second);
    message_(refusal);
    return false;
}

void ProductFieldBinder::RestoreText(QWidget* widget, const QString& text) {
    // loading_ is saved and put back, so a restore during a load leaves loading_ set afterwards.
    const bool wasLoading = loading_;
    loading_ = true;
    if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        // The cursor keeps its distance from the end of the text. With 12 characters, the cursor
        // at 10 and an 11-character restore, it lands at 9, clamped to the new length.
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
    loading_ = wasLoading;
}

// The English descriptions are marked as such; the field's tag stands in
// when it has no caption.
QString ProductFieldBinder::LabelOf(QWidget* widget) const {
    // A rate box's inner edit is named after the box.
    QWidget* field =
        qobject_cast<ProductEditorRateBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
    QString text;
    // When several labels under root have the field as buddy, the last one found wins.
    for (QLabel* label : root_->findChildren<QLabel*>())
        if (label->buddy() == field) text = label->text();
    // The tag fallback gets no English mark.
    if (text.isEmpty()) return field->objectName();
    // Mnemonic ampersands are dropped, while a doubled one stays as a single ampersand. For
    // example, "&Price && tax:" becomes "Price & tax" once the colon goes.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    if (field->objectName().startsWith(QLatin1String(kEnglishPrefix))) text += QStringLiteral(" (English)");
    return text;
}

std::optional<std::string> ProductFieldBinder::Checked(QWidget* widget, const QString& text,
                                                       QStringList& refusals) const {
    QString refusal;
    // The refusal is collected for Store's caller, and the widget's text is left alone.
    auto bytes = ToCodePageChecked(text, LabelOf(widget), &refusal);
    if (!bytes) refusals << refusal;
    return bytes;
}

void ProductFieldBinder::Changed(QWidget* widget, bool typed) {
    // Changes made while loading_ is set are the program's, so they are not reported.
    if (loading_) return;
    emit edited(widget, typed);
}

QString ProductFieldBinder::PlainText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    // Any other widget, such as a rate box itself, gives an empty text.
    return {};
}

// --- the checked fields -------------------------------------------------------------------

ProductFieldBinder::Field* ProductFieldBinder::Find(const QString& key) {
    auto it = fields_.find(key);
    // The pointer stays valid until that entry is erased, as RemoveLanguage does.
    return it == fields_.end() ? nullptr : &it->second;
}

void ProductFieldBinder::RemoveLanguage(const QString& language) {
    // Only fields whose language equals the argument go, so an empty argument removes the fields
    // that have no language.
    for (auto it = fields_.begin(); it != fields_.end();)
        it = it->second.language == language ? fields_.erase(it) : std::next(it);
    // order_ keeps its sequence and loses only the keys that are gone.
    std::erase_if(order_, [&](const QString& k) { return !fields_.count(k); });
}

bool ProductFieldBinder::IsRateBox(const QWidget* widget) const {
    return std::any_of(rateFields_.begin(), rateFields_.end(), [&](auto& p) { return p.first == widget; });
}

QString ProductFieldBinder::TextOf(const Field& f) {
    if (auto* e = qobject_cast<QLineEdit*>(f.widget.data())) return e->text();
    if (auto* b = qobject_cast<ProductEditorRateBox*>(f.widget.data())) return b->Text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(f.widget.data())) return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(f.widget.data()))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    return {};
}

void ProductFieldBinder::UpdateCounter(const Field& f) const {
    if (!f.counter) return;
    const std::u16string text = ToWideText(TextOf(f));
    // A negative remainder means the text is over the rule's limit.
    const int remaining = RemainingLength(f.rule, text);
    f.counter->setText(QString::fromStdString(CounterText(f.rule, text)));
    const bool over = remaining < 0;
    // Over-limit state can also be read back from this property, not only seen in the color.
    f.counter->setProperty("overLimit", over);
    QPalette p = QApplication::palette(f.counter);
    // The background is red when over the limit, else the button color. It shows because Counter
    // turned on autoFillBackground.
    p.setColor(QPalette::Window, over ? QColor(Qt::red) : p.color(QPalette::Button));
    f.counter->setPalette(p);
}

void ProductFieldBinder::UpdateCounter(const QString& key) {
    if (const Field* f = Find(key)) UpdateCounter(*f);
}

void ProductFieldBinder::UpdateCounters() {
    // Only description-rule fields are refreshed here. Other counters update through the per-key
    // overload.
    for (auto& [key, f] : fields_)
        if (IsDescriptionRule(f.rule)) UpdateCounter(f);
}
