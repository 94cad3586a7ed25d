/*
 * Lays out four group boxes of affiliate IDs, commission rates and support check boxes, then a
 * hint and a tree of the sites whose Affiliate value IsAffiliateSite accepts. Editing an ID, or
 * clicking a support box, runs DeriveSupport, which recomputes every support box from the six ID
 * texts and then calls MarkSites. MarkSites reads the four boxes back and flags each listed site
 * row as ready or missing. Load derives support and refills the list, and Shown refills the list
 * each time the tab is shown.
 */
#include "ui/ProductAffiliatesPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/ProductEditor.h"
#include "ui/ProductEditorRateBox.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

ProductAffiliatesPage::ProductAffiliatesPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    v->addLayout(grid);

    // Each commission rate box is checked by the Commission rule; the editor's Changed handler
    // calls MarkSites when a field of that rule changes, so site marks follow rate edits too.
    auto rate = [&](const char* tag, std::string ProductRecord::*member) {
        auto* box = binder_.Rate(tag, member);
        binder_.Check(box, FieldRule::Commission);
        return box;
    };
    // ID fields rederive the support boxes as their text changes, but not while the binder is
    // loading a record; Load calls DeriveSupport once itself after the fields are filled.
    auto id = [&](const char* tag, std::string ProductRecord::*member, FieldRule rule) {
        auto* e = binder_.Line(tag, member);
        binder_.Check(e, rule);
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!binder_.Loading()) DeriveSupport();
        });
        return e;
    };
    // Support boxes are not made by the binder. A click reruns DeriveSupport, which sets every box
    // back to what the IDs imply, so a click alone cannot change a box's state.
    auto support = [&](const char* tag, const QString& text) {
        auto* c = new QCheckBox(text);
        c->setObjectName(tag);
        connect(c, &QCheckBox::clicked, this, [this] { DeriveSupport(); });
        return c;
    };
    // Places a titled group at the given grid cell and returns its form layout for the rows.
    auto group = [&](const QString& title, int row, int col) {
        auto* g = new QGroupBox(title);
        auto* f = new QFormLayout(g);
        f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        grid->addWidget(g, row, col);
        return f;
    };
    const QString productId = ProductEditor::tr("Product ID:");
    const QString companyId = ProductEditor::tr("Company ID:");
    const QString maxRate = ProductEditor::tr("Maximum commission rate:");

    // The four programs fill a two-by-two grid: RegNow and RegSoft on row 0, ShareIt! and
    // eSellerate on row 1.
    auto* regNow = group(QStringLiteral("RegNow"), 0, 0);
    regNowId_ = id("RegNowAff", &ProductRecord::RegNowAff, FieldRule::RegNowId);
    regNow->addRow(productId, regNowId_);
    regNow->addRow(maxRate, rate("RegNowCommission", &ProductRecord::RegNowCommission));
    regNowSupport_ = support("RegNowSupport", ProductEditor::tr("RegNow Affiliate Support"));
    regNow->addRow(regNowSupport_);

    auto* regSoft = group(QStringLiteral("RegSoft"), 0, 1);
    regSoftId_ = id("RegSoftAff", &ProductRecord::RegSoftAff, FieldRule::RegSoftId);
    regSoft->addRow(productId, regSoftId_);
    regSoft->addRow(maxRate, rate("RegSoftCommission", &ProductRecord::RegSoftCommission));
    regSoftSupport_ = support("RegSoftSupport", ProductEditor::tr("RegSoft Affiliate Support"));
    regSoft->addRow(regSoftSupport_);

    auto* shareIt = group(QStringLiteral("ShareIt!"), 1, 0);
    shareItId_ = id("ShareItAff", &ProductRecord::ShareItAff, FieldRule::ShareItProductId);
    shareIt->addRow(productId, shareItId_);
    shareItCompany_ = id("ShareItCompanyAff", &ProductRecord::ShareItCompanyAff, FieldRule::ShareItCompanyId);
    shareIt->addRow(companyId, shareItCompany_);
    shareIt->addRow(maxRate, rate("ShareItCommission", &ProductRecord::ShareItCommission));
    shareItSupport_ = support("ShareItSupport", ProductEditor::tr("ShareIt! Affiliate Support"));
    shareIt->addRow(shareItSupport_);

    // eSellerate lists its company ID before its product ID, the reverse of ShareIt!;
    // DeriveSupport takes them in that same order.
    auto* eSell = group(QStringLiteral("eSellerate"), 1, 1);
    eSellerateCompany_ =
        id("ESellerateCompanyAff", &ProductRecord::ESellerateCompanyAff, FieldRule::ESellerateCompanyId);
    eSell->addRow(companyId, eSellerateCompany_);
    eSellerateId_ = id("ESellerateAff", &ProductRecord::ESellerateAff, FieldRule::ESellerateProductId);
    eSell->addRow(productId, eSellerateId_);
    eSell->addRow(maxRate, rate("ESellerateCommission", &ProductRecord::ESellerateCommission));
    eSellerateSupport_ = support("ESellerateSupport", ProductEditor::tr("eSellerate Affiliate Support"));
    eSell->addRow(eSellerateSupport_);

    auto* hint = new QLabel(QString::fromStdString(std::string(kAffiliatePageHint)));
    hint->setWordWrap(true);
    v->addWidget(hint);
    sites_ = new QTreeWidget;
    sites_->setObjectName("AffiliateSites");
    sites_->setRootIsDecorated(false);
    sites_->setAlternatingRowColors(true);
    // Six columns, in the order FillSites writes the cells and MarkSites reads them back into an
    // AffiliateSiteRow; changing one of the three orders means changing all of them.
    sites_->setHeaderLabels({QStringLiteral("Site"), QStringLiteral("RegNow"), QStringLiteral("RegSoft"),
                             QStringLiteral("ShareIt!"), QStringLiteral("eSellerate"),
                             QStringLiteral("Affiliate")});
    sites_->header()->setStretchLastSection(true);
    // Program columns are sized to the widest program name plus padding, and the site column to a
    // longer sample name; the last column stretches to fill the rest.
    sites_->header()->setDefaultSectionSize(
        sites_->fontMetrics().horizontalAdvance(QStringLiteral("eSellerate")) + 40);
    sites_->setColumnWidth(0,
                           sites_->fontMetrics().horizontalAdvance(QStringLiteral("A long site name")) + 40);
    sites_->setMinimumHeight(150);
    v->addWidget(sites_, 1);
}

// Derives support first so that the marks FillSites applies use the loaded IDs.
void ProductAffiliatesPage::Load() {
    DeriveSupport();
    FillSites();
}

void ProductAffiliatesPage::Shown() { FillSites(); }

// The six ID texts go to DeriveAffiliateSupport in code-page form. The result overwrites all four
// boxes, so after each call the boxes match the IDs, and the site marks are then refreshed against
// them.
void ProductAffiliatesPage::DeriveSupport() {
    const AffiliateSupport s =
        DeriveAffiliateSupport(ToCodePage(regNowId_->text()), ToCodePage(regSoftId_->text()),
                               ToCodePage(shareItId_->text()), ToCodePage(shareItCompany_->text()),
                               ToCodePage(eSellerateCompany_->text()), ToCodePage(eSellerateId_->text()));
    regNowSupport_->setChecked(s.regNow);
    regSoftSupport_->setChecked(s.regSoft);
    shareItSupport_->setChecked(s.shareIt);
    eSellerateSupport_->setChecked(s.eSellerate);
    MarkSites();
}

// Rebuilds the list from the application's site table, keeping only rows whose Affiliate value
// IsAffiliateSite accepts; each cell is converted from the code page for display.
void ProductAffiliatesPage::FillSites() {
    sites_->clear();
    for (const SitesR& s : app_.sites.Sites()) {
        if (!IsAffiliateSite(s.Affiliate)) continue;
        auto* item = new QTreeWidgetItem(sites_);
        // Cell order must match the header labels and the row MarkSites rebuilds from the texts.
        const std::string cells[] = {s.SiteName,   s.RegNowAff,     s.RegSoftAff,
                                     s.ShareItAff, s.EsellerateAff, s.Affiliate};
        for (int c = 0; c < 6; ++c) item->setText(c, FromCodePage(cells[c]));
    }
    // Fresh rows carry no icon yet, so they are marked at once against the current boxes.
    MarkSites();
}

// Rebuilds each row from its displayed texts rather than from the site table, so it works on
// whatever FillSites last put in the tree. It is called after IDs, support boxes or rates change.
void ProductAffiliatesPage::MarkSites() {
    const AffiliateSupport support{regNowSupport_->isChecked(), regSoftSupport_->isChecked(),
                                   shareItSupport_->isChecked(), eSellerateSupport_->isChecked()};
    // Icons come from the editor's style, not this page's.
    const QIcon ready = editor_.style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon missing = editor_.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < sites_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = sites_->topLevelItem(i);
        AffiliateSiteRow row{ToCodePage(item->text(0)), ToCodePage(item->text(1)), ToCodePage(item->text(2)),
                             ToCodePage(item->text(3)), ToCodePage(item->text(4)), ToCodePage(item->text(5))};
        const bool ok = AffiliateRowReady(row, support);
        item->setIcon(0, ok ? ready : missing);
        // The verdict is also stored as UserRole data on the site cell, beside the icon and
        // tooltip.
        item->setData(0, Qt::UserRole, ok ? QStringLiteral("ready") : QStringLiteral("affiliate"));
        item->setToolTip(0, ok ? ProductEditor::tr("The site is ready for submission")
                               : ProductEditor::tr("The site demands affiliate program"));
        // A row whose Affiliate value equals kAffiliateRequired gets a bold red Affiliate cell.
        // Other rows are set back to the normal font and text colour, because rows are re-marked
        // in place and may have been marked before.
        const bool required = row.affiliate == kAffiliateRequired;
        QFont font = sites_->font();
        font.setBold(required);
        item->setFont(5, font);
        item->setForeground(5, required ? QBrush(Qt::red) : sites_->palette().text());
    }
}
