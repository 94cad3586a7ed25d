/*
 * Builds a modal dialog with a read-only text area and three buttons. The caller fills the text
 * through AddMessage and supplies the generate and upload functions; Continue accepts the dialog.
 */
#include "ui/PadGenerationWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/PadGenerator.h"
#include "ui/QtText.h"

namespace quillon {

PadGenerationWindow::PadGenerationWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("padGenerationWindow");
    setWindowTitle(FromCodePage(PadGenerator::kWindowTitle));
    setModal(true);
    message_ = new QPlainTextEdit(this);
    message_->setObjectName("padMessage");
    message_->setReadOnly(true);
    generate_ = new QPushButton(FromCodePage(PadGenerator::kGenerateButton), this);
    generate_->setObjectName("generatePad");
    upload_ = new QPushButton(FromCodePage(PadGenerator::kUploadButton), this);
    upload_->setObjectName("uploadPad");
    continue_ = new QPushButton(FromCodePage(PadGenerator::kContinueButton), this);
    continue_->setObjectName("continueButton");
    // Auto-default is off on all three buttons and Continue is the default, so Enter in the dialog
    // presses Continue only.
    for (auto* b : {generate_, upload_, continue_}) b->setAutoDefault(false);
    continue_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(generate_);
    buttons->addWidget(upload_);
    buttons->addStretch(1);
    buttons->addWidget(continue_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_, 1);
    layout->addLayout(buttons);
    resize(480, 260);

    // A button whose function was never set does nothing when clicked.
    connect(generate_, &QPushButton::clicked, this, [this] {
        if (generate) generate();
    });
    connect(upload_, &QPushButton::clicked, this, [this] {
        if (upload) upload();
    });
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
}

// Each call appends its text as a new paragraph after the existing ones.
void PadGenerationWindow::AddMessage(const QString& text) { message_->appendPlainText(text); }

QString PadGenerationWindow::Message() const { return message_->toPlainText(); }

} // namespace quillon
