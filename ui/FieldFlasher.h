#pragma once
// The flashing marks of the product editor: each field a rule flags is put
// on the flashing list; it blinks, its error text becomes its tool tip and
// the tab pages that hold it show a blinking icon (a plain one while off).
// Examines the fields the binder registered.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/FlashingList.h"

class QTimer;
class QWidget;
class ProductFieldBinder;

class FieldFlasher : public QObject {
    Q_OBJECT
public:
    // root holds every page and field; markChanged is called when an
    // examination corrected a field.
    FieldFlasher(QWidget* root, ProductFieldBinder& binder, std::function<void()> markChanged);

    // A tab page (its key is the page's object name) whose icon shows the marks.
    void AddPage(const QString& key, QWidget* page);
    void RemovePage(const QString& key);
    QWidget* Page(const QString& key) const;

    // Starts the blinking timer ("FlashTimer", every second).
    void Start();

    // Checks the field by its rule and flags or clears it. Gives the error.
    std::string Examine(const QString& key);
    // Examines the field only when it is flagged already.
    void ExamineIfFlagged(const QString& key);
    // Examines every field the Check Errors command checks, in page order,
    // then blinks once.
    void ExamineAll();
    bool HasHint(const QString& key) const;
    bool Empty() const { return flashing_.Empty(); }
    // Set while the user types in a flagged field.
    void SetTyping(bool typing) { flashing_.typing = typing; }
    // Drops the marks of the fields whose keys start with prefix.
    void RemoveKeys(const QString& prefix);

    // Removes every mark.
    void Clear();
    // Texts of the flagged fields' error hints, in flashing-list order.
    QStringList FlaggedErrors() const;
    // One tick of the blinking.
    void Tick();
    void ApplyIcons();
    const QIcon& WarningIcon() const { return blinkIcon_; }

private:
    void UpdateLook(const QString& key);
    void SetHighlight(QWidget* widget, bool on);
    std::vector<std::string> PagesOf(QWidget* widget) const;

    QWidget* root_;
    ProductFieldBinder& binder_;
    std::function<void()> markChanged_;
    quillon::FlashingList flashing_;
    std::map<QString, QPointer<QWidget>> pages_; // page key -> tab page
    QTimer* timer_ = nullptr;
    QIcon blinkIcon_;
    QIcon plainIcon_;
};
