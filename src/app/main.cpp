// SPDX-License-Identifier: MIT
// Halvorne Simulation: one day of traffic on a road with a pedestrian crossing.

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cups_printer.h"
#include "program.h"
#include "unit1.h"

namespace {

// A display to open, or a platform chosen with -platform or QT_QPA_PLATFORM (offscreen, vnc, ...).
// Without either, Qt's own failure is a fatal error with a core dump: say what to do instead.
bool HasPlatform(int argc, char* argv[]) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    }
    return false;
}

// Help and the version need no display.
bool AsksForInformation(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        for (const char* option : {"-h", "--help", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

// -1 to go on with the start; otherwise the exit status, after printing what was asked for
// or what is wrong.
int Answer(const TStartOptions& options) {
    switch (options.Request) {
        case TStartOptions::TRequest::Run: return -1;
        case TStartOptions::TRequest::Help:
        case TStartOptions::TRequest::Version:
            std::fputs(options.Message.toLocal8Bit().constData(), stdout);
            return 0;
        case TStartOptions::TRequest::Wrong: break;
    }
    std::fprintf(stderr, "halvorne: %s\nTry 'halvorne --help' for the options.\n", options.Message.toLocal8Bit().constData());
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!HasPlatform(argc, argv)) {
        if (AsksForInformation(argc, argv)) {
            const QCoreApplication information(argc, argv);
            const int status = Answer(ReadStartOptions(QCoreApplication::arguments()));
            if (status >= 0) return status;
        }
        std::fprintf(stderr,
                     "halvorne: no display to open (DISPLAY and WAYLAND_DISPLAY are not set). Start it from a "
                     "desktop session, under a virtual X server (xvfb-run -a halvorne), or without a screen "
                     "with -platform offscreen.\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvorne Simulation"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QStringLiteral("halvorne"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("halvorne"), QIcon(QStringLiteral(":/halvorne.svg"))));
    // Windows are hidden and shown, never closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const TStartOptions options = ReadStartOptions(QCoreApplication::arguments());
    if (const int status = Answer(options); status >= 0) return status;

    // Every print-out of the program goes to the system's default printer.
    TCupsPrinter printer;
    SetProgramPrinter(&printer);
    StartProgram(options);
    Form1->show();
    return QApplication::exec();
}
