/*
 * Builds one submission run page: counters, the current site and action, lamps for HTTP, e-mail
 * and FTP, Start, Skip and Stop, a progress bar with its percentage, a hidden mail bar and timeout
 * notice, and the Log and Details lists. ShowPage copies a StagePage's counters, progress and rows
 * onto it. ShowActivity and ShowIdle set the site and action and light the lamp matching the
 * action. SetButtons sets the buttons, whose clicks leave as the startClicked, skipClicked and
 * stopClicked signals. Each child's object name is built by Name from the page's prefix.
 */
#include "ui/RunPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/SubmissionRun.h"
#include "engine/SubmissionWizard.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// With plain the name is used as given; otherwise its first letter is raised and the prefix put in
// front: prefix "pad" and "logList" give "padLogList". The name must not be empty, as n[0] is
// read.
QString Name(const QString& prefix, bool plain, const char* name) {
    if (plain) return QString::fromLatin1(name);
    QString n = QString::fromLatin1(name);
    n[0] = n[0].toUpper();
    return prefix + n;
}

QLabel* Lamp(const QString& name, const QString& text, QWidget* parent) {
    auto* lamp = new QLabel(text, parent);
    lamp->setObjectName(name);
    lamp->setAlignment(Qt::AlignCenter);
    lamp->setMinimumWidth(60);
    lamp->setFrameShape(QFrame::Panel);
    lamp->setFrameShadow(QFrame::Sunken);
    lamp->setProperty("lit", false);
    return lamp;
}

// The "lit" property keeps the state so the style sheet changes only when it differs; switching
// off clears the sheet back to the default look.
void Light(QLabel* lamp, bool on) {
    if (lamp->property("lit").toBool() == on) return;
    lamp->setProperty("lit", on);
    lamp->setStyleSheet(on ? "background-color: #3cb043; color: white;" : QString());
}

QTreeWidget* List(const QString& name, const QStringList& columns, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    list->header()->setStretchLastSection(true);
    return list;
}

// Fills a list from rows kept newest first, touching only what changed.
template <class Rows, class Cells>
void Fill(QTreeWidget* list, const Rows& rows, Cells cells) {
    // Updates are paused so that all removals and text changes repaint once.
    list->setUpdatesEnabled(false);
    const int count = static_cast<int>(rows.size());
    while (list->topLevelItemCount() > count) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    for (int i = 0; i < count; ++i) {
        const QStringList texts = cells(rows[static_cast<std::size_t>(i)]);
        QTreeWidgetItem* item = list->topLevelItem(i);
        // A missing item means the list is shorter than rows; since every earlier index exists,
        // the appended item lands at index i.
        if (!item) {
            list->addTopLevelItem(new QTreeWidgetItem(texts));
            continue;
        }
        for (int c = 0; c < texts.size(); ++c)
            if (item->text(c) != texts[c]) item->setText(c, texts[c]);
    }
    list->setUpdatesEnabled(true);
}

} // namespace

RunPage::RunPage(const QString& objectName, bool plain, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    // The prefix is the object name up to "Submit": "padSubmitPage" gives "pad"; with no "Submit",
    // indexOf gives -1 and left(-1) returns the whole name.
    const QString prefix = objectName.left(objectName.indexOf("Submit"));
    auto name = [&](const char* n) { return Name(prefix, plain, n); };
    auto value = [&](const char* n, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name(n));
        return label;
    };
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* counters = new QGridLayout;
    left_ = value("leftToSubmit", "0");
    processed_ = value("totalProcessed", "0");
    successful_ = value("successful", "0");
    currentSite_ = value("currentSite", FromCodePage(SubmissionWizard::kIdleSite));
    action_ = value("currentAction", FromCodePage(SubmissionWizard::kIdleAction));
    int row = 0;
    // Captions go in column 0 and their value labels in column 1, one pair per row in this order;
    // the stretch on column 2 keeps both columns to the left.
    for (auto [caption, label] : {std::pair{tr("Left to submit:"), left_},
                                  {tr("Total Processed:"), processed_},
                                  {tr("Sucessful:"), successful_},
                                  {tr("Current Site:"), currentSite_},
                                  {tr("Action:"), action_}}) {
        counters->addWidget(new QLabel(caption, this), row, 0);
        counters->addWidget(label, row++, 1);
    }
    counters->setColumnStretch(2, 1);
    top->addLayout(counters, 1);

    auto* lamps = new QVBoxLayout;
    httpLamp_ = Lamp(name("httpLamp"), tr("HTTP"), this);
    mailLamp_ = Lamp(name("mailLamp"), tr("E-MAIL"), this);
    ftpLamp_ = Lamp(name("ftpLamp"), tr("FTP"), this);
    for (auto* lamp : {httpLamp_, mailLamp_, ftpLamp_}) lamps->addWidget(lamp);
    top->addLayout(lamps);

    auto* buttons = new QVBoxLayout;
    start_ = new QPushButton(tr("Start"), this);
    start_->setObjectName(name("startButton"));
    skip_ = new QPushButton(tr("Skip"), this);
    skip_->setObjectName(name("skipButton"));
    stop_ = new QPushButton(tr("Stop"), this);
    stop_->setObjectName(name("stopButton"));
    for (auto* b : {start_, skip_, stop_}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    auto* bars = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(name("progressBar"));
    // The range is 0 to 100, and ShowPage passes page.progress to it unchanged.
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    percent_ = value("percentComplete", "0% Complete");
    bars->addWidget(progress_, 1);
    bars->addWidget(percent_);
    layout->addLayout(bars);
    mailBar_ = new QProgressBar(this);
    mailBar_->setObjectName(name("mailBar"));
    // The mail bar and the timeout notice start hidden; ShowIdle hides the mail bar again and
    // ShowTimeout shows or hides the notice.
    mailBar_->hide();
    layout->addWidget(mailBar_);
    timeout_ = value("httpTimeout", tr("HTTP Timeout!!!"));
    timeout_->setStyleSheet("color: red; font-weight: bold;");
    timeout_->hide();
    layout->addWidget(timeout_);

    layout->addWidget(new QLabel(tr("Log"), this));
    log_ = List(name("logList"), {tr("Time"), tr("Site"), tr("Result")}, this);
    log_->setColumnWidth(0, 90);
    log_->setColumnWidth(1, 180);
    layout->addWidget(log_, 1);
    layout->addWidget(new QLabel(tr("Details"), this));
    details_ = List(name("detailsList"), {tr("Time"), tr("Site"), tr("Action"), tr("Result")}, this);
    details_->setColumnWidth(0, 90);
    details_->setColumnWidth(1, 180);
    details_->setColumnWidth(2, 380);
    layout->addWidget(details_, 1);

    connect(start_, &QPushButton::clicked, this, &RunPage::startClicked);
    connect(skip_, &QPushButton::clicked, this, &RunPage::skipClicked);
    connect(stop_, &QPushButton::clicked, this, &RunPage::stopClicked);
}

void RunPage::ShowPage(const StagePage& page) {
    left_->setText(FromCodePage(page.left));
    processed_->setText(FromCodePage(page.processed));
    successful_->setText(FromCodePage(page.successful));
    progress_->setValue(page.progress);
    percent_->setText(FromCodePage(page.ProgressText()));
    // Both lists are updated in place from the page's rows, each code page cell converted for
    // display.
    Fill(log_, page.log, [](const LogRow& r) {
        return QStringList{FromCodePage(r.time), FromCodePage(r.site), FromCodePage(r.result)};
    });
    Fill(details_, page.details, [](const DetailRow& r) {
        return QStringList{FromCodePage(r.time), FromCodePage(r.site), FromCodePage(r.action),
                           FromCodePage(r.result)};
    });
}

// The site arrives already as a QString, the action as code page bytes; the action also picks the
// lamp.
void RunPage::ShowActivity(const QString& site, const std::string& action) {
    currentSite_->setText(site);
    action_->setText(FromCodePage(action));
    SetLamps(action);
}

void RunPage::ShowIdle() {
    // The idle texts are the same SubmissionWizard constants the constructor shows.
    currentSite_->setText(FromCodePage(SubmissionWizard::kIdleSite));
    action_->setText(FromCodePage(SubmissionWizard::kIdleAction));
    SetLamps({});
    mailBar_->hide();
}

// Each lamp is lit only when the action equals its own constant and is switched off otherwise.
void RunPage::SetLamps(const std::string& action) {
    Light(httpLamp_, action == SubmissionRun::kHttpAction);
    Light(mailLamp_, action == SubmissionRun::kMailAction);
    Light(ftpLamp_, action == SubmissionRun::kFtpAction);
}

void RunPage::ShowTimeout(bool shown) { timeout_->setVisible(shown); }

// isHidden reads the notice's own hidden flag, so this stays true after ShowTimeout(true) even
// while the page itself is not on screen, unlike isVisible.
bool RunPage::TimeoutShown() const { return !timeout_->isHidden(); }

// The Start caption is set on each call, together with the three enabled states.
void RunPage::SetButtons(bool start, bool skip, bool stop, const QString& startCaption) {
    start_->setText(startCaption);
    start_->setEnabled(start);
    skip_->setEnabled(skip);
    stop_->setEnabled(stop);
}

} // namespace quillon
