#pragma once
// Shared pieces of the widget tests: a fresh data folder seeded from the
// demo defaults, a recorder that stands in for the message boxes, and a
// helper that fills in the next modal dialog.
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/Application.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "ui/LoadingWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/ProductTab.h"
#include "ui/QtText.h"

namespace quillon::test {

inline std::filesystem::path DefaultsDir() {
    const QByteArray env = qgetenv("QUILLON_DEFAULTS");
    return env.isEmpty() ? std::filesystem::path(QUILLON_DEFAULTS_DIR)
                         : std::filesystem::path(env.toStdString());
}

// The simulated demo sites (what --demo adds to a data folder).
inline std::filesystem::path DemoDir() { return std::filesystem::path(QUILLON_DEMO_DIR); }

// A data folder of its own, seeded like a first start with --demo.
class TempHome {
public:
    TempHome() {
        root_ = std::filesystem::path(dir_.path().toStdString());
        DataFolder::Seed(root_, DefaultsDir());
        DataFolder::Seed(root_, DemoDir());
    }
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
    std::unique_ptr<Application> MakeApp() const {
        return std::make_unique<Application>(DataFolder(root_), Application::Mode::Desktop);
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

struct Message {
    MessageBoxes::Kind kind;
    QString text;
};

// Records every message box and answers questions from a queue (No / Cancel
// when the queue is empty).
class MessageRecorder {
public:
    MessageRecorder() {
        previous_ = MessageBoxes::SetHandler([this](MessageBoxes::Kind kind, const QString& text) {
            messages.push_back({kind, text});
            if (answers.empty()) return false;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~MessageRecorder() { MessageBoxes::SetHandler(std::move(previous_)); }

    QStringList Texts() const {
        QStringList texts;
        for (const auto& m : messages) texts << m.text;
        return texts;
    }

    std::vector<Message> messages;
    std::deque<bool> answers;

private:
    MessageBoxes::Handler previous_;
};

// Calls fill with the next modal dialog once it is shown (fill accepts or
// rejects it). Gives up after a few seconds so that a test fails instead of
// hanging.
inline void WhenDialog(std::function<void(QDialog*)> fill) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, fill] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fill(dialog);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

inline std::string FileText(const std::filesystem::path& path) { return LoadFileAsString(path); }

// The program as a user meets it: a fresh data folder, the application,
// the main window shown and loaded.
struct Session {
    // No real message box may block a test: anything not expected by a
    // test's own recorder is answered No here.
    MessageRecorder fallback;
    TempHome home;
    std::unique_ptr<Application> app;
    std::unique_ptr<MainWindow> window;

    Session() = default;
    explicit Session(bool start) {
        if (start) Start();
    }
    void Start() {
        app = home.MakeApp();
        window = std::make_unique<MainWindow>(*app);
        window->show();
        LoadingWindow loading(window.get());
        window->RunStartup(loading);
    }
    ~Session() {
        if (window) window->CloseSequence();
        window.reset();
        app.reset();
    }
    // A company and a product made through the catalogue, left selected.
    void AddProduct(const std::string& company, const std::string& product,
                    const std::string& version = "1.0") {
        app->catalogue.ShowProductTab();
        if (app->catalogue.FindCompany(company) < 0) app->catalogue.NewCompany(company);
        app->catalogue.SelectCompany(app->catalogue.FindCompany(company));
        app->catalogue.NewProduct(product, version);
        app->record.changed = false;
        window->Products()->ShowTab();
    }
    void ShowTab(int tab) { window->Tabs()->setCurrentIndex(tab); }
    int CurrentTab() const { return window->Tabs()->currentIndex(); }
    std::filesystem::path ProductFile(const std::string& name) const { return app->files.ProductFile(name); }
};

} // namespace quillon::test
