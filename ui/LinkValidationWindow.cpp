/*
 * Builds one row per address: a hidden arrow marker, the label, and a sunken result box painted in
 * the unchecked colour. On the first showing it runs LinkValidation::Validate on a worker thread.
 * The worker never touches widgets: each marker move, row result and the final outcome is wrapped
 * in a closure and queued to the application object. That closure runs on the user-interface
 * thread, and only while both the shared alive flag and the QPointer still hold the window.
 * Finished joins the worker, stores the result, shows any message and accepts, which ends the exec
 * in Run.
 */
#include "ui/LinkValidationWindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>

#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

LinkValidationWindow::LinkValidationWindow(std::vector<LinkCheckRow> rows, HttpClientConfig config,
                                           QWidget* parent, int timeoutSeconds)
    : QDialog(parent), rows_(std::move(rows)), validation_(std::move(config), timeoutSeconds) {
    setObjectName("linkValidationWindow");
    setWindowTitle(FromCodePage(LinkValidation::kCaption));
    setModal(true);
    // CustomizeWindowHint is what lets the close and help buttons be dropped, so the title bar
    // offers no way out; reject below handles Esc.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    const QPixmap arrow = style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16, 16);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int r = static_cast<int>(i);
        auto* marker = new QLabel(this);
        marker->setPixmap(arrow);
        marker->setFixedWidth(20);
        marker->setVisible(false);
        auto* label = new QLabel(FromCodePage(rows_[i].label), this);
        auto* result = new QLabel(this);
        // Each box is named by its row (linkResult0, linkResult1 and so on) so it can be found by
        // name.
        result->setObjectName(QString("linkResult%1").arg(r));
        result->setAlignment(Qt::AlignCenter);
        result->setMinimumWidth(80);
        result->setFrameShape(QFrame::Panel);
        result->setFrameShadow(QFrame::Sunken);
        result->setAutoFillBackground(true);
        result->setStyleSheet(
            QString("background-color: %1;")
                .arg(QString::fromLatin1(
                    LinkValidation::ResultColour(LinkCheckRow::Result::NotChecked).data())));
        grid->addWidget(marker, r, 0);
        grid->addWidget(label, r, 1);
        grid->addWidget(result, r, 2);
        markers_.push_back(marker);
        results_.push_back(result);
    }
    setMinimumWidth(360);
}

LinkValidationWindow::~LinkValidationWindow() {
    *alive_ = false;
    validation_.Abort();
    if (thread_.joinable()) thread_.join();
}

bool LinkValidationWindow::Run() {
    exec();
    // exec ends only through accept in Finished, so done_ is set whenever a result is read here.
    return done_ && result_.allPassed;
}

void LinkValidationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The check starts with the first showing only.
    if (started_) return;
    started_ = true;
    if (!markers_.empty()) Mark(0);
    QPointer<LinkValidationWindow> self(this);
    // The flag is held by shared pointer, so each queued closure can still read it after the
    // window has gone.
    auto alive = alive_;
    auto post = [self, alive](auto fn) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, fn] {
                if (*alive && self) fn(*self);
            },
            Qt::QueuedConnection);
    };
    thread_ = std::thread([this, post] {
        LinkValidation::Observer observer;
        observer.onMarker = [post](size_t row) { post([row](LinkValidationWindow& w) { w.Mark(row); }); };
        observer.onResult = [post](size_t row, LinkCheckRow::Result result) {
            post([row, result](LinkValidationWindow& w) { w.ShowResult(row, result); });
        };
        LinkValidationResult result = validation_.Validate(rows_, observer);
        post([result](LinkValidationWindow& w) { w.Finished(result); });
    });
}

void LinkValidationWindow::reject() {
    // No way out while the check runs; it closes the window itself.
    if (done_) QDialog::reject();
}

void LinkValidationWindow::Mark(size_t row) {
    // Only the given row's marker shows; a row past the end hides them all.
    for (size_t i = 0; i < markers_.size(); ++i) markers_[i]->setVisible(i == row);
}

void LinkValidationWindow::ShowResult(size_t row, LinkCheckRow::Result result) {
    if (row >= results_.size()) return;
    QLabel* box = results_[row];
    box->setText(FromCodePage(std::string(LinkValidation::ResultText(result))));
    box->setStyleSheet(QString("background-color: %1;")
                           .arg(QString::fromLatin1(LinkValidation::ResultColour(result).data())));
}

void LinkValidationWindow::Finished(const LinkValidationResult& result) {
    // The worker queues this call as its last step, so the join only waits for that thread to
    // return.
    if (thread_.joinable()) thread_.join();
    result_ = result;
    done_ = true;
    if (!result.message.empty()) MessageBoxes::Error(this, FromCodePage(result.message));
    accept();
}

} // namespace quillon
