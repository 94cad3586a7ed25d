#pragma once
// The editor's "Additional" page: recent changes, awards, distribution
// agreements and the license agreement.
#include "ui/ProductEditorPage.h"

class ProductAdditionalPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductAdditionalPage(const Context& context, QWidget* parent = nullptr);
};
