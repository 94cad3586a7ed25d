/*
 * Shows a Markdown guide file in a resizable dialog that has only a Close button, sized to fit the
 * primary screen. InstalledGuide gives the default path, relative to the running program.
 */
#include "ui/UserGuideWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

UserGuideWindow::UserGuideWindow(const QString& guideFile, QWidget* parent) : QDialog(parent) {
    setObjectName("userGuideWindow");
    setWindowTitle(tr("Quillon User Guide"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("userGuideText");
    browser_->setOpenExternalLinks(true);
    // A local file URL lets relative image paths in the Markdown resolve against the guide's own
    // folder.
    browser_->setSource(QUrl::fromLocalFile(guideFile), QTextDocument::MarkdownResource);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
    // Wide enough for the guide's pictures of the main window.
    QSize size(1180, 780);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
}

QString UserGuideWindow::InstalledGuide() {
    // The path is returned with its ".." kept, and nothing checks that the file exists.
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../share/doc/quillon/guide/user-guide.md");
}

} // namespace quillon
