// quillon: the desktop program. Finds the data folder, runs start-up part
// one (the application object), shows the main window, loads the site
// database behind the progress window, asks the first-run question and
// runs until the window is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "application/Application.h"
#include "core/AppCore.h"
#include "core/StartupValues.h"
#include "ui/LoadingWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace {

// The options of the command line, on the parser given.
struct Options {
    QCommandLineOption home{QStringLiteral("home"),
                            QStringLiteral("Use DIR as the data folder (created and seeded when missing)."),
                            QStringLiteral("DIR")};
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Use the demo data folder (with the simulated demo sites): "
                                           "$XDG_DATA_HOME/quillon-demo, or DIR of --home.")};
    // Saves a picture of every tab after start-up, then quits.
    QCommandLineOption shots{QStringLiteral("screenshot-dir"), QStringLiteral("Pictures"),
                             QStringLiteral("DIR")};

    void AddTo(QCommandLineParser& parser) {
        parser.setApplicationDescription(QStringLiteral("Quillon: PAD catalogue and site submission"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(home);
        parser.addOption(demo);
        shots.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(shots);
    }
};

void Name() {
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationVersion(quillon::FromCodePage(quillon::AppCore::kVersion));
}

// --help and --version need no display: they are answered before the
// window system is opened.
bool AsksForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

// The icon from the theme, else from the icons installed (or built) beside
// the program: share/icons/hicolor next to bin/.
QIcon AppIcon() {
    QIcon icon;
    const QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor/");
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString file = base + QStringLiteral("%1x%1/apps/org.quillon.Quillon.png").arg(size);
        if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("org.quillon.Quillon"), icon);
}

} // namespace

int main(int argc, char** argv) {
    quillon::PinLocalTimeZone();
    quillon::UseLargePagesForHeap();
    if (AsksForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        Name();
        QCommandLineParser parser;
        Options options;
        options.AddTo(parser);
        parser.process(text); // prints and exits
        return 0;
    }
    QApplication qapp(argc, argv);
    Name();
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillon.Quillon"));
    QApplication::setWindowIcon(AppIcon());

    QCommandLineParser parser;
    Options options;
    options.AddTo(parser);
    parser.process(qapp);
    const QCommandLineOption& home = options.home;
    const QCommandLineOption& shots = options.shots;

    std::unique_ptr<quillon::Application> app;
    try {
        auto folder =
            quillon::DataFolder::Locate(parser.value(home).toStdString(), parser.isSet(options.demo));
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
