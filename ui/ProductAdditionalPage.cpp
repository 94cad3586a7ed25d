/*
 * Builds one form of four multi-line text fields. Each field is made by the shared field binder
 * from a tag and the ProductRecord member it edits. The page adds no behaviour of its own beyond
 * the layout.
 */
#include "ui/ProductAdditionalPage.h"

#include <QFormLayout>
#include <QPlainTextEdit>

#include "catalogue/ProductRecord.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"

using namespace quillon;

ProductAdditionalPage::ProductAdditionalPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Top alignment keeps each label beside the first line of its tall text block, rather than
    // centred on the block's height.
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(ProductEditor::tr("Recent &Changes:"),
                 binder_.Block("Program_Change_Info", &ProductRecord::Program_Change_Info));
    form->addRow(ProductEditor::tr("&Awards:"),
                 binder_.Block("Program_Awards", &ProductRecord::Program_Awards));
    form->addRow(ProductEditor::tr("&Distribution Agreements:"),
                 binder_.Block("Distribution_Permissions", &ProductRecord::Distribution_Permissions));
    form->addRow(ProductEditor::tr("&License Agreement:"), binder_.Block("EULA", &ProductRecord::EULA));
}
