#pragma once
// One run page of the Submit tab (the main submit or the final submit): the
// Start (Pause / Resume), Skip and Stop buttons, the three counters, the
// current site and action, the progress bar with its percentage, the mail
// bar, the HTTP, E-MAIL and FTP lamps, the "HTTP Timeout!!!" label and the
// Log and Details lists. It shows what it is given; the Submit tab decides.
#include <QWidget>
#include <string>

#include "engine/RunLists.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace quillon {

class RunPage : public QWidget {
    Q_OBJECT
public:
    // prefix names the page's widgets ("main", "final") for tests and
    // screenshots; the first page keeps the plain names.
    RunPage(const QString& objectName, bool plainNames, QWidget* parent = nullptr);

    // Counters, progress and both lists of a stage page.
    void ShowPage(const StagePage& page);
    // "Current Site:" and "Action:"; the lamps follow the action.
    void ShowActivity(const QString& site, const std::string& action);
    void ShowIdle();
    void SetLamps(const std::string& action);
    void ShowTimeout(bool shown);
    bool TimeoutShown() const;
    void SetButtons(bool start, bool skip, bool stop, const QString& startCaption);

    QPushButton* StartButton() const { return start_; }
    QPushButton* SkipButton() const { return skip_; }
    QPushButton* StopButton() const { return stop_; }
    QTreeWidget* LogList() const { return log_; }
    QTreeWidget* DetailsList() const { return details_; }
    QLabel* CurrentSite() const { return currentSite_; }

signals:
    void startClicked();
    void skipClicked();
    void stopClicked();

private:
    QLabel* left_;
    QLabel* processed_;
    QLabel* successful_;
    QLabel* currentSite_;
    QLabel* action_;
    QProgressBar* progress_;
    QLabel* percent_;
    QProgressBar* mailBar_;
    QLabel* httpLamp_;
    QLabel* mailLamp_;
    QLabel* ftpLamp_;
    QLabel* timeout_;
    QTreeWidget* log_;
    QTreeWidget* details_;
    QPushButton* start_;
    QPushButton* skip_;
    QPushButton* stop_;
};

} // namespace quillon
