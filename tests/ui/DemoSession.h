#pragma once
// The desktop program on the demo data, submitting to the download-site
// simulator: the simulator on a free loopback port, a fresh data folder
// whose HTTP proxy setting leads to it, the demo product imported from its
// PAD file and opened.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "catalogue/PadImport.h"
#include "categories/CategoryChoice.h"
#include "core/net/HttpClient.h"
#include "engine/ResumeData.h"
#include "ui/SubmitTab.h"

namespace quillon::test {

class Simulator {
public:
    Simulator() {
        const QString portFile = dir_.filePath("sim.port");
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(dir_.filePath("sim.log"));
        process_.start("python3",
                       {QString(QUILLON_SOURCE_DIR) + "/tools/sitesim/sitesim.py", "--port-file", portFile});
        QFile file(portFile);
        for (int i = 0; i < 1000 && port_.isEmpty(); ++i) {
            if (file.open(QIODevice::ReadOnly)) {
                port_ = QString::fromLatin1(file.readAll()).trimmed();
                file.close();
            }
            if (port_.isEmpty()) QTest::qWait(10);
        }
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    QString Port() const { return port_; }

    // The simulator's control pages (/_sim/...): the answer's body, empty
    // when the request failed.
    std::string Get(const std::string& path) const { return Request(path, {}, false); }
    std::string Post(const std::string& path, const std::string& json) const {
        return Request(path, json, true);
    }

private:
    std::string Request(const std::string& path, const std::string& json, bool post) const {
        HttpClient client;
        const std::string url = "http://127.0.0.1:" + port_.toStdString() + path;
        HttpRequest request = HttpRequest::Get(url);
        if (post) {
            request.method = HttpMethod::Post;
            request.body = json;
            request.contentType = "application/json";
        }
        const HttpResult result = client.Perform(request);
        return result.success ? result.body : std::string();
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString port_;
};

struct DemoSession {
    DemoSession(const QString& port, int expireSeconds, bool validateLinks = false) {
        const std::string prefs =
            "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
            "<Proxy_Port>" +
            port.toStdString() + "</Proxy_Port>\r\n<HTTP_Expire>" + std::to_string(expireSeconds) +
            "</HTTP_Expire>\r\n<Validate_Links>" + (validateLinks ? "Y" : "N") +
            "</Validate_Links>\r\n"
            "<Parallel_Sites>1</Parallel_Sites>";
        SaveFileString(s.home / "Prefs.ini", prefs);
        s.Start();
        PadImport import(s.app->files, s.app->record, s.app->catalogue);
        const auto outcome =
            import.ImportPad(std::filesystem::path(QUILLON_SOURCE_DIR) / "data/demo/quillon-demo.xml",
                             [](const std::string&) { return true; });
        ok = outcome.done && OpenProduct();
        auto& defaults = s.app->accounts.Defaults();
        defaults.login = "author";
        defaults.emailLogin = "author@quillon.test";
        defaults.password = "demo-pass";
    }

    // Selects the demo product in the product list and leaves the Product
    // tab, which opens it (and asks the resume question when it has resume
    // files). True when the Sites tab shows it.
    bool OpenProduct() {
        auto& catalogue = s.app->catalogue;
        catalogue.ShowProductTab();
        catalogue.SelectCompany(catalogue.FindCompany("Quillon Demo Works"));
        catalogue.SelectProduct(catalogue.FindProduct("Quillon Demo"));
        s.window->Products()->ShowTab();
        s.ShowTab(MainWindow::kSitesTab);
        tab = s.window->Submit();
        return s.CurrentTab() == MainWindow::kSitesTab && s.app->record.Program_Name == "Quillon Demo";
    }

    // Closes the program and starts it again on the same data folder.
    void Restart() {
        s.window->CloseSequence();
        s.window.reset();
        s.app.reset();
        s.Start();
        tab = s.window->Submit();
    }

    // Ticks the sites (category chosen where given), in any order.
    bool Tick(const std::vector<std::pair<std::string, std::string>>& sites) {
        auto& list = s.app->siteList;
        list.DeselectAll();
        for (const auto& [name, category] : sites) {
            const int index = s.app->sites.FindDBIndex(name);
            if (index < 0) return false;
            if (!category.empty() && !ChooseCategory(s.app->sites, index, category)) return false;
            const int row = list.rows.RowOfTableIndex(index);
            if (row < 0) return false;
            list.SetChecked(row, true);
        }
        return true;
    }
    QStringList Ticked() const {
        QStringList names;
        for (const auto& row : s.app->siteList.rows.Rows())
            if (row.checked) names << QString::fromStdString(row.name);
        return names;
    }
    // Enters the Submit tab, which must show no message box, and runs the
    // main submit to its end; false when a box came up or the pass did not
    // end within a minute.
    bool RunMainPass(MessageRecorder& recorder) {
        s.ShowTab(MainWindow::kSubmitTab);
        if (!recorder.messages.empty()) {
            qWarning("%s", qPrintable(recorder.Texts().join("\n")));
            return false;
        }
        bool ended = false;
        QObject::connect(
            tab, &SubmitTab::passEnded, tab, [&ended] { ended = true; }, Qt::SingleShotConnection);
        tab->StartButton()->click();
        return QTest::qWaitFor([&ended] { return ended; }, 60000);
    }
    QString Label(const char* name) const { return tab->findChild<QLabel*>(name)->text(); }
    std::filesystem::path ResumeFolder() const {
        return ResumeData::Folder(s.app->core.Folder(), s.app->files.currentCompany,
                                  s.app->files.currentProduct);
    }

    Session s;
    SubmitTab* tab = nullptr;
    bool ok = false;
};

inline QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace quillon::test
