#pragma once
// The editor's "Back link" page: the links page address, the sites that
// demand a back link and the HTML code to place for the chosen one.
#include "ui/ProductEditorPage.h"

class QListWidget;

class ProductBackLinkPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductBackLinkPage(const Context& context, QWidget* parent = nullptr);

    void Load() override;
    void Shown() override;

private:
    void FillSites();
    void ShowCodes();

    QListWidget* sites_ = nullptr;
    QListWidget* codes_ = nullptr;
};
