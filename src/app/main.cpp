// Halvorne Simulation: one day of traffic on a road with a pedestrian crossing.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "program.h"
#include "unit1.h"

namespace {

bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "halvorne: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it under a virtual "
                     "X server: xvfb-run -a build/src/app/halvorne (or xvfb-run -a bash scripts/run.sh)\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvorne Simulation"));
    QApplication::setDesktopFileName(QStringLiteral("halvorne"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("halvorne"), QIcon(QStringLiteral(":/halvorne.svg"))));
    // Windows are hidden and shown, never closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    CreateForms();
    Form1->show();
    return QApplication::exec();
}
