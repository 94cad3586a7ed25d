/*
 * Builds the Registration page. Three radio buttons in one QButtonGroup choose the code type, and
 * each is followed by an indented form of binder line fields. Typing into any of those fields
 * selects its radio. A grid holds the reviewer codes beside read-only names. The code type is not
 * a binder field: Load turns the record's Code_Type into a checked radio, and Store turns the
 * checked radio back into text.
 */
#include "ui/ProductRegistrationPage.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

ProductRegistrationPage::ProductRegistrationPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    auto* types = new QButtonGroup(this);
    // Qt emits clicked only for user action, not for setChecked. Load's selection therefore is not
    // reported, while a user's choice is reported as an edit.
    auto radio = [&](const char* name, std::string_view text) {
        auto* r = new QRadioButton(FromCodePage(std::string(text)));
        r->setObjectName(name);
        types->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, r] { binder_.Changed(r, false); });
        return r;
    };
    auto form = [&]() {
        auto* f = new QFormLayout;
        f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        // The 24-pixel left margin indents each form under its radio button.
        f->setContentsMargins(24, 0, 0, 8);
        return f;
    };
    // textEdited fires only for user typing, so loading a code never switches the radio. The radio
    // is reached through the member's address. setChecked emits no clicked, so only the line
    // field's own edit is reported.
    auto typed = [&](QLineEdit* e, QRadioButton** type) {
        connect(e, &QLineEdit::textEdited, this, [type] { (*type)->setChecked(true); });
        return e;
    };

    codeSingle_ = radio("CodeTypeSingle", kCodeTypeSingleText);
    v->addWidget(codeSingle_);
    auto* f1 = form();
    f1->addRow(ProductEditor::tr("Registration code:"),
               typed(binder_.Line("Single_Registration_Code", &ProductRecord::Single_Registration_Code),
                     &codeSingle_));
    v->addLayout(f1);

    codePersonal_ = radio("CodeTypePersonal", kCodeTypePersonalText);
    v->addWidget(codePersonal_);
    auto* f2 = form();
    f2->addRow(ProductEditor::tr("Registration name:"),
               typed(binder_.Line("Registration_Name", &ProductRecord::Registration_Name), &codePersonal_));
    f2->addRow(ProductEditor::tr("Registration code:"),
               typed(binder_.Line("Registration_Code", &ProductRecord::Registration_Code), &codePersonal_));
    v->addLayout(f2);

    codeComplex_ = radio("CodeTypeComplex", kCodeTypeComplexText);
    v->addWidget(codeComplex_);
    auto* f3 = form();
    f3->addRow(typed(binder_.Line("Complex_Code", &ProductRecord::Complex_Code), &codeComplex_));
    v->addLayout(f3);

    auto* reviewers = new QGroupBox(ProductEditor::tr("Codes licensed to reviewers"));
    auto* g = new QGridLayout(reviewers);
    // Read-only with click-only focus: the names stay out of the tab order but can still be
    // selected and copied.
    auto fixedName = [](std::string_view name) {
        auto* e = new QLineEdit(FromCodePage(std::string(name)));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    g->addWidget(new QLabel(ProductEditor::tr("Registration name:")), 0, 0);
    g->addWidget(new QLabel(ProductEditor::tr("Registration code:")), 0, 1);
    g->addWidget(fixedName(kWinPicksName), 1, 0);
    g->addWidget(binder_.Line("WinPicks_Code", &ProductRecord::WinPicks_Code), 1, 1);
    g->addWidget(fixedName(kFDepotName), 2, 0);
    g->addWidget(binder_.Line("FDepot_Code", &ProductRecord::FDepot_Code), 2, 1);
    g->setColumnStretch(1, 1);
    v->addWidget(reviewers);
    v->addStretch(1);
}

void ProductRegistrationPage::Load() {
    // Any value other than "Personal" or "Complex", including an empty one, selects the
    // single-code radio.
    const std::string& type = app_.record.Code_Type;
    if (type == "Personal")
        codePersonal_->setChecked(true);
    else if (type == "Complex")
        codeComplex_->setChecked(true);
    else
        codeSingle_->setChecked(true);
}

void ProductRegistrationPage::Store(QStringList&) {
    // The button group keeps exactly one radio checked after Load. If neither of the first two is
    // checked, "Single" is stored.
    app_.record.Code_Type = codePersonal_->isChecked()  ? "Personal"
                            : codeComplex_->isChecked() ? "Complex"
                                                        : "Single";
}
