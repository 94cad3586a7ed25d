/*
 * Builds the modal report shown after a site database update. It holds a bold caption, then a
 * title with a count and a list of names for each of the result's added, updated and obsolete
 * lists, then a check box, and an OK button that accepts the dialog. Wanted decides beforehand
 * whether the report is worth opening at all. After the dialog closes, the caller reads
 * DoNotShowAgain from the box.
 */
#include "ui/SiteUpdateReportWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace quillon {

SiteUpdateReportWindow::SiteUpdateReportWindow(const SiteUpdateResult& result, QWidget* parent)
    : QDialog(parent) {
    setObjectName("siteUpdateReport");
    setWindowTitle(kCaption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(kCaption, this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    // The three sections in the order that List() indexes them. The names are held by reference,
    // which holds here because result outlives the loop.
    const struct {
        const char* title;
        const std::vector<std::string>& names;
    } parts[] = {{"Sites added: ", result.added},
                 {"Sites updated: ", result.updated},
                 {"Obsolete sites deleted: ", result.outdated}};
    for (int i = 0; i < 3; ++i) {
        auto* title =
            new QLabel(QString::fromLatin1(parts[i].title) + QString::number(parts[i].names.size()), this);
        // The numbered object names, reportTitle0 to 2 and reportList0 to 2, let each section's
        // widgets be found by name.
        title->setObjectName(QString("reportTitle%1").arg(i));
        layout->addWidget(title);
        lists_[i] = new QListWidget(this);
        lists_[i]->setObjectName(QString("reportList%1").arg(i));
        for (const auto& name : parts[i].names) lists_[i]->addItem(FromCodePage(name));
        // At most 110 px high, so a long list scrolls instead of stretching the dialog.
        lists_[i]->setMaximumHeight(110);
        layout->addWidget(lists_[i]);
    }
    doNotShow_ = new QCheckBox(tr("Do not show this window anymore"), this);
    layout->addWidget(doNotShow_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool SiteUpdateReportWindow::Wanted(const SiteUpdateResult& result, bool skipReport) {
    // For example, a successful run with two updated sites and skipReport false gives true. A
    // successful run with all three lists empty gives false.
    return result.successful && !skipReport &&
           !(result.added.empty() && result.updated.empty() && result.outdated.empty());
}

bool SiteUpdateReportWindow::DoNotShowAgain() const { return doNotShow_->isChecked(); }

} // namespace quillon
