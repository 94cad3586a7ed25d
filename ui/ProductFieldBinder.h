#pragma once
// Ties the product editor's widgets to the members of the open product's
// record: it makes the field widgets, fills them from the record and writes
// them back. A field stored in the code page takes no character the code
// page lacks: such an edit is refused, the field gets its last acceptable
// text back and the user is told. The fields a rule of
// catalogue/ProductChecks.h checks are registered here as well (key = the
// widget's object name); leaving one is reported through `left`, an edit of
// any bound field through `edited`.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ProductChecks.h"
#include "catalogue/ProductRecord.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class ProductEditorRateBox;

class ProductFieldBinder : public QObject {
    Q_OBJECT
public:
    // A field checked by a rule.
    struct Field {
        QString key;
        quillon::FieldRule rule;
        QPointer<QWidget> widget;
        QString language; // description fields
        QPointer<QLabel> counter; // description fields
    };

    // root holds every field (captions are looked up below it); message
    // shows a refusal to the user.
    ProductFieldBinder(QWidget* root, quillon::ProductRecord& record,
                       std::function<void(const QString&)> message);

    // Set while the program fills the fields: their changes are not edits.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

    // --- making fields --------------------------------------------------------
    // A line edit; bound to member unless that is null (then only its edits
    // are reported).
    QLineEdit* Line(const QString& tag, std::string quillon::ProductRecord::*member);
    // A drop-down list; with a placeholder the list's first entry stands for "unset".
    QComboBox* Combo(const QString& tag, std::string quillon::ProductRecord::*member,
                     const std::vector<std::string>& list, bool placeholder);
    // A multi-line text, one record line per text line.
    QPlainTextEdit* Block(const QString& tag, std::vector<std::string> quillon::ProductRecord::*member);
    // An unbound multi-line text whose edits are reported; guarded keeps it
    // to the code page.
    QPlainTextEdit* TextBox(const QString& tag, bool guarded);
    QCheckBox* Flag(const QString& tag, const QString& label, bool quillon::ProductRecord::*member);
    // A commission rate with its stepper.
    ProductEditorRateBox* Rate(const QString& tag, std::string quillon::ProductRecord::*member);
    // The characters-left counter of a description field.
    QLabel* Counter(const QString& key);
    // The edit with a button beside it that runs choose.
    QHBoxLayout* WithChooser(QLineEdit* edit, const QString& buttonText, const std::function<void()>& choose);

    // Registers widget as the field checked by rule and watches it being left.
    void Check(QWidget* widget, quillon::FieldRule rule, const QString& language = {},
               QLabel* counter = nullptr);
    // Reports through `left` when widget loses the focus.
    void WatchLeaving(QWidget* widget);

    // --- record ------------------------------------------------------------------
    // Fills every bound field from the record.
    void Load();
    // Writes every bound field into the record. A text the code page cannot
    // hold keeps the stored value; its refusal is added to refusals.
    void Store(QStringList& refusals);
    // Shows the record's value of member again in the line fields bound to it.
    void Show(std::string quillon::ProductRecord::*member);
    // What the field bound to member shows.
    QString ShownText(std::string quillon::ProductRecord::*member) const;
    bool ShownFlag(bool quillon::ProductRecord::*member) const;

    // --- the code page guard ---------------------------------------------------
    void GuardCodePage(QWidget* widget);
    // Called on every edit of a field: true when the field may keep its text.
    bool AcceptCodePage(QWidget* widget);
    // Sets the field's text without it counting as an edit, keeping the cursor.
    void RestoreText(QWidget* widget, const QString& text);
    // The field's caption as the page shows it ("Program Name").
    QString LabelOf(QWidget* widget) const;
    // A field's text for the record; nullopt (and the refusal noted) when
    // the code page cannot hold it.
    std::optional<std::string> Checked(QWidget* widget, const QString& text, QStringList& refusals) const;

    // Reports an edit of widget (not while loading).
    void Changed(QWidget* widget, bool typed);

    // --- the checked fields ------------------------------------------------------
    Field* Find(const QString& key);
    const std::map<QString, Field>& Fields() const { return fields_; }
    // Field keys in page order.
    const std::vector<QString>& Order() const { return order_; }
    // Forgets the description fields of language.
    void RemoveLanguage(const QString& language);
    bool IsRateBox(const QWidget* widget) const;
    static QString TextOf(const Field& field);
    // The text of a line or multi-line edit.
    static QString PlainText(QWidget* widget);
    void UpdateCounter(const Field& field) const;
    void UpdateCounter(const QString& key);
    // Every description field's counter.
    void UpdateCounters();

signals:
    void edited(QWidget* widget, bool typed);
    void left(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ComboField {
        QComboBox* combo;
        std::string quillon::ProductRecord::*member;
        bool placeholder;
    };

    QWidget* root_;
    quillon::ProductRecord& record_;
    std::function<void(const QString&)> message_;
    bool loading_ = false;

    std::vector<std::pair<QLineEdit*, std::string quillon::ProductRecord::*>> lineFields_;
    std::vector<std::pair<QPlainTextEdit*, std::vector<std::string> quillon::ProductRecord::*>> blockFields_;
    std::vector<std::pair<QCheckBox*, bool quillon::ProductRecord::*>> flagFields_;
    std::vector<ComboField> comboFields_;
    std::vector<std::pair<ProductEditorRateBox*, std::string quillon::ProductRecord::*>> rateFields_;
    // Fields stored in the code page, with the last text of each that the
    // code page can hold: an edit that brings in a character it lacks is
    // refused and the field gets that text back.
    std::map<QWidget*, QString> codePageTexts_;

    std::map<QString, Field> fields_;
    std::vector<QString> order_;
};
