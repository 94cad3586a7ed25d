/*
 * Implements the start-up reporter as three stacked widgets: the status text, a progress bar
 * running from 0 to 100, and the count text below it. Each report sets its widget and then at once
 * runs the event loop without user input. That way the change is painted even though the loading
 * code keeps the thread.
 */
#include "ui/LoadingWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/AppCore.h"
#include "ui/QtText.h"

namespace quillon {

LoadingWindow::LoadingWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("loadingWindow");
    setWindowTitle(FromCodePage(AppCore::kLoadingTitle));
    setModal(false);
    status_ = new QLabel(this);
    status_->setObjectName("loadingStatus");
    count_ = new QLabel(this);
    count_->setObjectName("loadingCount");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("loadingProgress");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(count_);
    setMinimumWidth(420);
}

void LoadingWindow::Refresh() {
    // Paint the new texts; user input waits until loading is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LoadingWindow::Status(const std::string& text) {
    status_->setText(FromCodePage(text));
    Refresh();
}

void LoadingWindow::Count(const std::string& text) {
    count_->setText(FromCodePage(text));
    Refresh();
}

void LoadingWindow::Percent(int percent) {
    bar_->setValue(percent);
    Refresh();
}

QString LoadingWindow::StatusText() const { return status_->text(); }
QString LoadingWindow::CountText() const { return count_->text(); }
int LoadingWindow::PercentValue() const { return bar_->value(); }

} // namespace quillon
