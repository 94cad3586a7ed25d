#pragma once
// The editor's "Author and Company" page: the company's address and web
// site, the contacts' names, e-mails and phones, memberships.
#include "ui/ProductEditorPage.h"

class QLineEdit;

class ProductCompanyPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductCompanyPage(const Context& context, QWidget* parent = nullptr);

    // Called when a field was left: the State/Province field is replaced by
    // the state it names (true then; the field was handled).
    bool LookUpState(QWidget* left);

private:
    QLineEdit* state_ = nullptr;
};
