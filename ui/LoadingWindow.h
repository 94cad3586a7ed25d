#pragma once
// The modeless progress window shown while start-up loads the site
// database, the accounts and the fast categories: a status line, a count
// line and a progress bar. Loading runs on the user-interface thread, so
// every report repaints the window before the next step goes on.
#include <QDialog>

#include "core/StartupHooks.h"

class QLabel;
class QProgressBar;

namespace quillon {

class LoadingWindow : public QDialog, public StartupReporter {
    Q_OBJECT
public:
    explicit LoadingWindow(QWidget* parent = nullptr);

    void Status(const std::string& text) override;
    void Count(const std::string& text) override;
    void Percent(int percent) override;

    QString StatusText() const;
    QString CountText() const;
    int PercentValue() const;

private:
    void Refresh();

    QLabel* status_;
    QLabel* count_;
    QProgressBar* bar_;
};

} // namespace quillon
