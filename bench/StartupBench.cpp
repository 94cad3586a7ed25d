// Start-up of the desktop program on 1000 generated sites: the data folder
// is seeded from the defaults, tools/sitesim/gendb.py --categories writes the
// site index and one package per site (built by quillon-cli; every site has
// category lists and every third requires a back link, so the loading reads
// every category list and a third of the packages whole), then the application and
// the main window are made and the loading sequence runs, offscreen. Prints
// the time of each part and the total up to a usable main window.
//
//     StartupBench [SITES] [ROUNDS]
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "application/Application.h"
#include "core/DataFolder.h"
#include "ui/LoadingWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

using namespace quillon;
using BenchClock = std::chrono::steady_clock;

namespace {

double Ms(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool Generate(const std::filesystem::path& root, int sites) {
    DataFolder::Seed(root, QUILLON_DEFAULTS_DIR);
    const std::string command = std::string("/usr/bin/python3 '") + QUILLON_SOURCE_DIR +
                                "/tools/sitesim/gendb.py' --categories --count " + std::to_string(sites) + " --out '" +
                                root.string() + "' --cli '" + QUILLON_BIN_DIR + "/quillon-cli' >/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int sites = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QApplication qapp(argc, argv);
    // No message box may wait for an answer.
    MessageBoxes::SetHandler([](MessageBoxes::Kind, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return false;
    });

    QTemporaryDir dir;
    const std::filesystem::path root(dir.path().toStdString());
    const auto g0 = BenchClock::now();
    if (!Generate(root, sites)) {
        std::fprintf(stderr, "generating the site database failed\n");
        return 1;
    }
    std::printf("generated %d sites in %.0f ms\n", sites, Ms(g0, BenchClock::now()));

    for (int round = 1; round <= rounds; ++round) {
        const auto t0 = BenchClock::now();
        Application app(DataFolder(root), Application::Mode::Desktop);
        const auto t1 = BenchClock::now();
        MainWindow window(app);
        window.show();
        const auto t2 = BenchClock::now();
        LoadingWindow loading(&window);
        const bool ok = window.RunStartup(loading);
        QApplication::processEvents();
        const auto t3 = BenchClock::now();
        std::printf(
            "round %d: %d sites in the index, %d rows: application %.1f ms, main window "
            "%.1f ms, loading sequence %.1f ms, total to a usable main window %.1f ms%s\n",
            round, app.sites.Count(), app.siteList.rows.RowCount(), Ms(t0, t1), Ms(t1, t2), Ms(t2, t3),
            Ms(t0, t3), ok ? "" : " (loading failed)");
        if (round == 1) app.core.SaveINI(); // later rounds start as a second run
        window.CloseSequence();
    }
    return 0;
}
