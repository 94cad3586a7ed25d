#pragma once
// "Pre-Submission Warning": shown on entering the Submit tab when ticked
// sites have no category chosen. It gives the figures of the ticked sites by
// their category cell. "Ignore and Proceed" is the default (Esc means the
// same); "Stop Submission" keeps the submission from starting.
#include <QDialog>

#include "engine/SubmissionWizard.h"

class QPushButton;

namespace quillon {

class PreSubmissionWarning : public QDialog {
    Q_OBJECT
public:
    explicit PreSubmissionWarning(const CategoryWarning& warning, QWidget* parent = nullptr);

    // Shows the window modally: true for "Ignore and Proceed".
    bool Ask();

    QPushButton* ProceedButton() const { return proceed_; }
    QPushButton* StopButton() const { return stop_; }

protected:
    void reject() override; // Esc and the close box: proceed

private:
    QPushButton* proceed_;
    QPushButton* stop_;
    bool stopped_ = false;
};

} // namespace quillon
