/*
 * Shows the links page URL field, a list of the sites whose LinkRequired value IsBackLinkSite
 * accepts, headed by the fixed entry kAllSitesEntry, and the back-link HTML codes for the chosen
 * entry. Changing the current site runs ShowCodes. Shown refills the list, picks the first entry
 * when none is current, and shows its codes.
 */
#include "ui/ProductBackLinkPage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

ProductBackLinkPage::ProductBackLinkPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* links = binder_.Line("Links_Page", &ProductRecord::Links_Page);
    binder_.Check(links, FieldRule::LinksPageUrl);
    form->addRow(ProductEditor::tr("&Links Page URL:"), links);
    v->addLayout(form);
    auto* l1 = new QLabel(ProductEditor::tr("The sites that demand placing a back link"));
    v->addWidget(l1);
    sites_ = new QListWidget;
    sites_->setObjectName("BackLinkSites");
    l1->setBuddy(sites_);
    v->addWidget(sites_, 1);
    auto* l2 = new QLabel(ProductEditor::tr("HTML code that should be placed at the Links Page"));
    v->addWidget(l2);
    codes_ = new QListWidget;
    codes_->setObjectName("BackLinkCodes");
    codes_->setWordWrap(true);
    codes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l2->setBuddy(codes_);
    v->addWidget(codes_, 2);
    connect(sites_, &QListWidget::currentRowChanged, this, [this] { ShowCodes(); });
}

void ProductBackLinkPage::Load() { FillSites(); }

void ProductBackLinkPage::Shown() {
    FillSites();
    // Row 0 is the fixed first entry, so a non-empty list always has something to select here.
    if (sites_->currentRow() < 0 && sites_->count() > 0) sites_->setCurrentRow(0);
    ShowCodes();
}

void ProductBackLinkPage::FillSites() {
    const QString current = sites_->currentItem() ? sites_->currentItem()->text() : QString();
    // The blocker keeps clear and refill from firing currentRowChanged, so ShowCodes does not run
    // on a half-built list. The previous selection is restored afterwards by exact text, and the
    // codes are redrawn by Shown.
    QSignalBlocker block(sites_);
    sites_->clear();
    sites_->addItem(FromCodePage(std::string(kAllSitesEntry)));
    for (const SitesR& s : app_.sites.Sites())
        if (IsBackLinkSite(s.LinkRequired)) sites_->addItem(FromCodePage(s.SiteName));
    if (!current.isEmpty()) {
        auto found = sites_->findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) sites_->setCurrentItem(found.first());
    }
}

void ProductBackLinkPage::ShowCodes() {
    codes_->clear();
    Lines names;
    // Names start at row 1 to skip the fixed first entry. BackLinkCodes gets the current row,
    // which counts that entry and may be -1, together with the names.
    for (int i = 1; i < sites_->count(); ++i) names.push_back(ToCodePage(sites_->item(i)->text()));
    // For each site, LoadCurrentSite is called before the site's .cod member is read with the
    // package key.
    auto codeOf = [this](const std::string& site) {
        app_.sites.LoadCurrentSite(site);
        return app_.sites.ReadMemberText(site + ".cod", app_.sites.PackageKey());
    };
    for (const auto& code : BackLinkCodes(sites_->currentRow(), names, codeOf))
        codes_->addItem(FromCodePage(code).trimmed());
}
