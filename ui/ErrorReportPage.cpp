#include "ui/ErrorReportPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace quillon {

ErrorReportPage::ErrorReportPage(QWidget* parent) : QWidget(parent) {
    intro_ = new QLabel(tr("The submission has ended, but some sites ended in error. "
                           "They are listed below with what went wrong. "
                           "Press \"Proceed\" to see the submission report."),
                        this);
    intro_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName("errorList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setHeaderLabels({tr("Site"), tr("Error")});
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 180);

    proceed_ = new QPushButton(tr("P&roceed"), this);
    proceed_->setObjectName("errorProceedButton");
    proceed_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(proceed_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(proceed_, &QPushButton::clicked, this, &ErrorReportPage::proceedRequested);
}

void ErrorReportPage::Show(const std::vector<std::pair<std::string, std::string>>& siteErrors,
                           const Lines& httpErrors) {
    list_->clear();
    QList<QTreeWidgetItem*> items;
    const auto add = [&items](const std::string& site, const std::string& error) {
        auto* item = new QTreeWidgetItem({FromCodePage(site), FromCodePage(error)});
        item->setToolTip(1, FromCodePage(error));
        items.push_back(item);
    };
    for (const auto& [site, error] : siteErrors) add(site, error);
    for (size_t i = 0; i + 1 < httpErrors.size(); i += 2) add(httpErrors[i], httpErrors[i + 1]);
    list_->addTopLevelItems(items);
}

void ErrorReportPage::Clear() { list_->clear(); }

} // namespace quillon
