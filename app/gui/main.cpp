// quillon: the desktop program. Finds the data folder, runs start-up part
// one (the application object), shows the main window, loads the site
// database behind the progress window, asks the first-run question and
// runs until the window is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "application/Application.h"
#include "core/AppCore.h"
#include "ui/LoadingWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setApplicationVersion(quillon::FromCodePage(quillon::AppCore::kVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillon: PAD catalogue and site submission"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"),
                            QStringLiteral("Use DIR as the data folder (created and seeded "
                                           "when missing)."),
                            QStringLiteral("DIR"));
    parser.addOption(home);
    // Saves a picture of every tab after start-up, then quits.
    QCommandLineOption shots(QStringLiteral("screenshot-dir"), QStringLiteral("Pictures"),
                             QStringLiteral("DIR"));
    shots.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(shots);
    parser.process(qapp);

    std::unique_ptr<quillon::Application> app;
    try {
        auto folder = quillon::DataFolder::Locate(parser.value(home).toStdString());
        app = std::make_unique<quillon::Application>(std::move(folder), quillon::Application::Mode::Desktop);
    } catch (const std::exception& e) {
        QMessageBox::critical(
            nullptr, QStringLiteral("Quillon"),
            QStringLiteral("Quillon cannot start: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }

    quillon::MainWindow window(*app);
    window.show();
    quillon::LoadingWindow loading(&window);
    window.RunStartup(loading);

    if (parser.isSet(shots)) {
        // The progress window as loading left it.
        const QString folder = parser.value(shots);
        QDir().mkpath(folder);
        loading.grab().save(QDir(folder).filePath(QStringLiteral("00-loading.png")));
        // Unattended: questions are answered No, messages are passed over.
        quillon::MessageBoxes::SetHandler([](quillon::MessageBoxes::Kind, const QString& text) {
            std::fprintf(stderr, "quillon: message: %s\n", qPrintable(text));
            return false;
        });
        window.FirstActivation();
        const QStringList files = window.SaveTabShots(folder);
        for (const auto& file : files) std::printf("%s\n", qPrintable(file));
        window.close();
        return files.isEmpty() ? 1 : 0;
    }

    // Missing resource lists that no installed defaults could restore.
    if (const std::string missing = app->core.Folder().MissingMessage(); !missing.empty())
        quillon::MessageBoxes::Error(&window, QString::fromLocal8Bit(missing.c_str()));
    QTimer::singleShot(0, &window, &quillon::MainWindow::FirstActivation);
    return qapp.exec();
}
