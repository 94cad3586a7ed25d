/*
 * Builds the warning from a CategoryWarning: a warning icon and text, five bold figures in a form,
 * and the two buttons. Only stopped_ decides Ask's answer. The Stop button sets it and closes
 * through done() directly. Every other way of closing, whether Enter, Escape or the close box,
 * ends up in accept and leaves stopped_ false.
 */
#include "ui/PreSubmissionWarning.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace quillon {

PreSubmissionWarning::PreSubmissionWarning(const CategoryWarning& w, QWidget* parent) : QDialog(parent) {
    setObjectName("preSubmissionWarning");
    setWindowTitle(tr("Pre-Submission Warning"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // A 40×40 pixmap taken from the style's standard warning icon, so it follows the platform's
    // look.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* text =
        new QLabel(tr("Some of the sites you have selected have no category chosen. They will not be "
                      "submitted to unless you return to the \"Sites\" tab and choose their categories."),
                   this);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);

    auto* figures = new QFormLayout;
    // Each figure becomes a bold label with its own object name, so that it can be found by name.
    // The lambda captures figures by reference and is only used while the constructor runs.
    auto add = [&](const QString& caption, const QString& value, const char* name) {
        auto* label = new QLabel(value, this);
        label->setObjectName(name);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        figures->addRow(caption, label);
    };
    add(tr("Selected via Fast Category"), QString::number(w.fastCategory), "warningFast");
    add(tr("Selected Manually:"), QString::number(w.manual), "warningManual");
    add(tr("No Category Selection Available:"), QString::number(w.notAvailable), "warningNotAvailable");
    add(tr("Left unselected:"), QString::number(w.unselected), "warningUnselected");
    add(tr("Ready for submission:"), FromCodePage(w.ReadyText()), "warningReady");
    layout->addLayout(figures);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    proceed_ = new QPushButton(tr("Ignore and Proceed"), this);
    proceed_->setObjectName("ignoreAndProceedButton");
    // Proceeding is the default button, so Enter proceeds.
    proceed_->setDefault(true);
    stop_ = new QPushButton(tr("Stop Submission"), this);
    stop_->setObjectName("stopSubmissionButton");
    buttons->addWidget(proceed_);
    buttons->addWidget(stop_);
    layout->addLayout(buttons);

    connect(proceed_, &QPushButton::clicked, this, &QDialog::accept);
    // done() is called directly because reject() is overridden to accept; going through reject()
    // would turn Stop into a proceed.
    connect(stop_, &QPushButton::clicked, this, [this] {
        stopped_ = true;
        done(QDialog::Rejected);
    });
}

bool PreSubmissionWarning::Ask() {
    // Reset first, so that a warning shown again does not keep an earlier Stop. The exec() result
    // is ignored because Escape also gives Accepted.
    stopped_ = false;
    exec();
    return !stopped_;
}

// Escape and the close box both call reject(). Mapping it to accept() makes them proceed, the same
// as the default button.
void PreSubmissionWarning::reject() { accept(); }

} // namespace quillon
