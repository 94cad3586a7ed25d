#pragma once
// One page of the product editor. A page builds its widgets, declaring its
// fields to the field binder, which fills and stores the bound fields; the
// page loads and stores what it shows beyond them.
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillon {
class Application;
}

class FieldFlasher;
class ProductEditor;
class ProductFieldBinder;

class ProductEditorPage : public QWidget {
    Q_OBJECT
public:
    // What the pages share.
    struct Context {
        quillon::Application& app;
        ProductEditor& editor; // its message boxes and choosers
        ProductFieldBinder& binder;
        FieldFlasher& flasher;
        // Sets the record's changed flag and tells the editor's owner.
        std::function<void()> markChanged;
        // Writes the fields to the record and saves the product.
        std::function<void()> save;
    };

    explicit ProductEditorPage(const Context& context, QWidget* parent = nullptr);

    // Fills what the binder does not from the record (the binder is loading).
    virtual void Load() {}
    // Writes what the binder does not into the record; a text the code page
    // cannot hold adds its refusal to refusals.
    virtual void Store(QStringList& refusals) { Q_UNUSED(refusals); }
    // The page became the current one.
    virtual void Shown() {}

protected:
    quillon::Application& app_;
    ProductEditor& editor_;
    ProductFieldBinder& binder_;
    FieldFlasher& flasher_;
    std::function<void()> markChanged_;
    std::function<void()> save_;
};
