#pragma once
// The "Product Information" tab: the open product's fields on eight pages
// (Program, Additional, Descriptions, Author and Company, URL and File,
// Affiliates, Registration code, Back link). Every field is checked by the
// rules of catalogue/ProductChecks.h; a failing field is flagged: it blinks,
// the tab pages that hold it blink and its error text becomes its tool tip.
// The checks only inform; nothing stops the user from typing.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillon {
class Application;
}

class QTabWidget;

class ProductEditor : public QWidget {
    Q_OBJECT
public:
    explicit ProductEditor(quillon::Application& app, QWidget* parent = nullptr);
    ~ProductEditor() override;

    // Fills every field from app.record (after a product was opened,
    // created or imported). Leaves the changed flag as the record has it.
    void LoadFromRecord();
    // Writes every field into app.record (no save).
    void StoreToRecord();

    void ShowProgramPage();
    void ShowEnglishDescription();

    // Writes the fields to the record and, when the product has changes,
    // saves it. False when the save was refused or failed; the message has
    // been shown then.
    bool SaveIfChanged();
    // Leaving the tab: always saves (when there is something to save).
    // False when the save was refused; the tab should stay then.
    bool CanLeave();

    // Empties the flashing list and examines every field the editor holds,
    // then starts the blinking. True when no field is flagged.
    bool ExamineErrors();
    // Writes the fields to the record and shows, below the pages, each field
    // of the PAD file Create PAD would write that breaks a rule of the PAD 4.0
    // format ("FIELD: message"); the list hides when there is none.
    // Runs after ExamineErrors, on loading and when a field is left.
    void RefreshPadWarnings();
    // The warnings shown, in file order.
    QStringList PadWarnings() const;
    // Removes every flashing mark (the Product tab is being shown).
    void ClearFlashing();
    // Texts of the flagged fields' error hints, in flashing-list order.
    QStringList FlaggedErrors() const;
    // One tick of the blinking; the editor's FlashTimer calls it every second.
    void FlashTick();

    // The tab widget holding the eight pages (for the main window's
    // keyboard shortcuts and for tests).
    QTabWidget* Pages() const;

    // Message boxes. Replaceable so that tests answer them; by default
    // they are modal QMessageBox boxes on this widget.
    std::function<void(const QString& text)> information;
    std::function<bool(const QString& question)> question; // true = Yes
    // The add-language dialog: gives the chosen name, empty when cancelled.
    std::function<QString(const QString& title, const QStringList& names)> askLanguage;
    // An open-file chooser: gives the chosen path, empty when cancelled.
    // The filter is in Qt's form ("Name (*.ext);;...").
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;

signals:
    // Any edit of a field (the record's changed flag is set).
    void changed();
    // The current product name changed through a save (a rename).
    void captionChanged(const QString& productName);
    // "Proceed" on the last page: the main window shows its next tab.
    void proceedToNextTab();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
