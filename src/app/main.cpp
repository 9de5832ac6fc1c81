// SPDX-License-Identifier: MIT
// Halvorne Simulation: one day of traffic on a road with a pedestrian crossing.

#include <QApplication>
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

}  // namespace

int main(int argc, char* argv[]) {
    if (!HasPlatform(argc, argv)) {
        std::fprintf(stderr,
                     "halvorne: no display to open (DISPLAY and WAYLAND_DISPLAY are not set). Start it from a "
                     "desktop session, under a virtual X server (xvfb-run -a halvorne), or without a screen "
                     "with -platform offscreen.\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvorne Simulation"));
    QApplication::setApplicationVersion(QStringLiteral(HALVORNE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("halvorne"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("halvorne"), QIcon(QStringLiteral(":/halvorne.svg"))));
    // Windows are hidden and shown, never closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Every print-out of the program goes to the system's default printer.
    TCupsPrinter printer;
    SetProgramPrinter(&printer);
    CreateForms();
    Form1->show();
    return QApplication::exec();
}
