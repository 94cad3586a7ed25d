/*
 * Builds two form columns, with the company address, web site and e-mails on the left. The right
 * column holds the contact and author names, the phones, and the ASP and TPA membership flags with
 * their IDs. Every field comes from the binder, and URL and e-mail fields also get a check rule.
 * The State/Province field offers case-insensitive completion from StateSuggestions. When a field
 * is left, the editor calls LookUpState so the typed state can be replaced by the one StateLookup
 * returns.
 */
#include "ui/ProductCompanyPage.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "application/Application.h"
#include "catalogue/ValueLists.h"
#include "core/text/FileIO.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

ProductCompanyPage::ProductCompanyPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* cols = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    left->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    right->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    cols->addLayout(left, 1);
    cols->addSpacing(12);
    cols->addLayout(right, 1);

    left->addRow(ProductEditor::tr("Company &Name:"),
                 binder_.Line("Company_Name", &ProductRecord::Company_Name));
    left->addRow(ProductEditor::tr("Address&1:"), binder_.Line("Address_1", &ProductRecord::Address_1));
    left->addRow(ProductEditor::tr("Address&2:"), binder_.Line("Address_2", &ProductRecord::Address_2));
    left->addRow(ProductEditor::tr("City/&Town:"), binder_.Line("City_Town", &ProductRecord::City_Town));
    state_ = binder_.Line("State_Province", &ProductRecord::State_Province);
    // The completer is parented to the field, so Qt deletes it with the field.
    auto* completer = new QCompleter(FromCodePageLines(StateSuggestions()), state_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    state_->setCompleter(completer);
    // LookUpState acts only on this field; the other fields here are not watched this way.
    binder_.WatchLeaving(state_);
    left->addRow(ProductEditor::tr("State/&Province:"), state_);
    left->addRow(ProductEditor::tr("&Zip/Postal Code:"),
                 binder_.Line("Zip_Postal_Code", &ProductRecord::Zip_Postal_Code));
    left->addRow(ProductEditor::tr("C&ountry:"), binder_.Line("Country", &ProductRecord::Country));
    auto* url = binder_.Line("Company_WebSite_URL", &ProductRecord::Company_WebSite_URL);
    binder_.Check(url, FieldRule::CompanyUrl);
    left->addRow(ProductEditor::tr("Company &URL:"), url);

    // E-mail fields pair a binder line with their own check rule; names and phones get no rule.
    auto mail = [&](const char* tag, std::string ProductRecord::*m, FieldRule rule) {
        auto* e = binder_.Line(tag, m);
        binder_.Check(e, rule);
        return e;
    };
    left->addRow(ProductEditor::tr("General E-&mail:"),
                 mail("General_Email", &ProductRecord::General_Email, FieldRule::GeneralEmail));
    left->addRow(ProductEditor::tr("Support E-Mail:"),
                 mail("Support_Email", &ProductRecord::Support_Email, FieldRule::SupportEmail));
    left->addRow(ProductEditor::tr("Sales E-Mail:"),
                 mail("Sales_Email", &ProductRecord::Sales_Email, FieldRule::SalesEmail));

    right->addRow(ProductEditor::tr("Contact &First Name:"),
                  binder_.Line("Contact_First_Name", &ProductRecord::Contact_First_Name));
    right->addRow(ProductEditor::tr("Contact &Last Name:"),
                  binder_.Line("Contact_Last_Name", &ProductRecord::Contact_Last_Name));
    right->addRow(ProductEditor::tr("Contact &E-Mail:"),
                  mail("Contact_Email", &ProductRecord::Contact_Email, FieldRule::ContactEmail));
    right->addRow(ProductEditor::tr("Author First Name:"),
                  binder_.Line("Author_First_Name", &ProductRecord::Author_First_Name));
    right->addRow(ProductEditor::tr("Author Last Name:"),
                  binder_.Line("Author_Last_Name", &ProductRecord::Author_Last_Name));
    right->addRow(ProductEditor::tr("&Author E-Mail:"),
                  mail("Author_Email", &ProductRecord::Author_Email, FieldRule::AuthorEmail));
    right->addRow(ProductEditor::tr("General &Phone:"),
                  binder_.Line("General_Phone", &ProductRecord::General_Phone));
    right->addRow(ProductEditor::tr("Support Phone:"),
                  binder_.Line("Support_Phone", &ProductRecord::Support_Phone));
    right->addRow(ProductEditor::tr("Sales Phone:"),
                  binder_.Line("Sales_Phone", &ProductRecord::Sales_Phone));
    right->addRow(ProductEditor::tr("Fa&x Phone:"), binder_.Line("Fax_Phone", &ProductRecord::Fax_Phone));
    auto* asp = new QHBoxLayout;
    // Each membership row is one unlabelled, spanning row: the flag, a plain ID label, and an ID
    // field that takes the remaining width.
    asp->addWidget(binder_.Flag("ASP_Member", ProductEditor::tr("A&SP Member"), &ProductRecord::ASP_Member));
    asp->addWidget(new QLabel(ProductEditor::tr("ID:")));
    asp->addWidget(binder_.Line("ASP_Member_Number", &ProductRecord::ASP_Member_Number), 1);
    right->addRow(asp);
    auto* tpa = new QHBoxLayout;
    tpa->addWidget(binder_.Flag("TPA_Member", ProductEditor::tr("TPA &Member"), &ProductRecord::TPA_Member));
    tpa->addWidget(new QLabel(ProductEditor::tr("ID:")));
    tpa->addWidget(binder_.Line("TPA_Member_ID", &ProductRecord::TPA_Member_ID), 1);
    right->addRow(tpa);
}

// Returns false for any other widget, so the editor goes on to its usual check. For this field it
// converts the text to the code page and asks StateLookup, using the data folder's root. The
// result is written back, and the record marked changed, only when it differs from the text shown.
// True is returned even when nothing changed, which makes the editor skip examining the field.
bool ProductCompanyPage::LookUpState(QWidget* left) {
    if (left != state_) return false;
    const std::string looked = StateLookup(app_.core.Folder().Root(), ToCodePage(state_->text()));
    if (FromCodePage(looked) != state_->text()) {
        state_->setText(FromCodePage(looked));
        markChanged_();
    }
    return true;
}
