// SPDX-License-Identifier: MIT
#include "program.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform_errors.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// Holds what the windows share in file-level variables (printer, settings folder, documentation
// override, two hooks) and runs the start of the program. The command line becomes a
// TStartOptions; StartProgram then sets the settings folder, creates the windows and loads the
// scenario, in that order, because later steps may rely on earlier ones. An empty hook, string or
// list stands for the normal behaviour, so setting an empty value restores it.
TPrinterDevice* Printer = nullptr;
std::function<void()> EndHook;
std::function<bool(const QString&)> OpenHook;
QString Settings;
QStringList DocumentationOverride;

}  // namespace

// Built on the first call and handed out by reference, so every caller draws from and advances the
// same sequence.
TMersenneRandom& ProgramRandom() {
    static TMersenneRandom random(0);
    return random;
}

QString ProgramVersion() { return QStringLiteral(HALVORNE_VERSION); }

// The checks run in a fixed order: parse error, help, version, number of files. With both -h and
// -v the answer is Help, and these early returns leave the folder and file fields at their
// defaults.
TStartOptions ReadStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Halvorne Simulation: one day of traffic on a road with a pedestrian crossing."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption settings(
        QString::fromLatin1(SettingsInConfigFolderOption),
        QStringLiteral("Keep CarData.Ini and the recent files in $XDG_CONFIG_HOME/halvorne (by default "
                       "~/.config/halvorne) instead of the current folder, as the desktop menu's entry does."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A scenario file (.Sim) to load at start."),
                                 QStringLiteral("[file]"));

    TStartOptions options;
    const auto wrong = [&options](const QString& why) {
        options.Request = TStartOptions::TRequest::Wrong;
        options.Message = why;
        return options;
    };
    // parse() only records what it finds, where process() would print and end the process itself;
    // the caller gets to act on Request and Message.
    if (!parser.parse(arguments)) return wrong(parser.errorText());
    if (parser.isSet(help)) {
        options.Request = TStartOptions::TRequest::Help;
        options.Message = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.Request = TStartOptions::TRequest::Version;
        options.Message = QStringLiteral("halvorne ") + ProgramVersion() + QLatin1Char('\n');
        return options;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return wrong(QStringLiteral("One scenario file at a time: %1 were given.").arg(files.size()));
    options.SettingsInConfigFolder = parser.isSet(settings);
    if (!files.isEmpty()) options.ScenarioFile = files.front();
    return options;
}

void StartProgram(const TStartOptions& options) {
    // Set before any creation handler runs, so a handler that calls SettingsFilePath already gets
    // the chosen folder.
    SetSettingsFolder(options.SettingsInConfigFolder ? ConfigSettingsFolder() : QString());
    CreateForms();
    if (options.ScenarioFile.isEmpty()) return;
    // Named as the dialogs name files, from the root, so the name stays right wherever the
    // program goes on.
    const QString path = QFileInfo(options.ScenarioFile).absoluteFilePath();
    RunHandler([&path] { Form1->OpenAtStart(path); });
}

void CreateForms() {
    // A reference is set as soon as its window exists, so its creation handler can use it.
    Form1 = new TForm1;
    // Runs while Form2 and Form3 are not yet assigned, so this handler must not use them.
    // StartScenario comes last, when all three are set.
    RunHandler([] { Form1->FormCreate(); });
    Form2 = new TForm2;
    Form3 = new TForm3;
    RunHandler([] { Form3->FormCreate(); });
    RunHandler([] { Form1->StartScenario(); });
}

void SetSettingsFolder(const QString& folder) { Settings = folder; }

QString SettingsFolder() { return Settings; }

std::string SettingsFilePath(const char* name) {
    // The plain name is resolved against the current folder at each opening. Otherwise
    // "/home/u/conf" and "CarData.Ini" give "/home/u/conf/CarData.Ini", encoded as the file system
    // expects.
    if (Settings.isEmpty()) return name;
    return QFile::encodeName(QDir(Settings).filePath(QString::fromLocal8Bit(name))).toStdString();
}

// Only builds the path; the folder is not created here.
QString ConfigSettingsFolder() {
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative value such as "conf" is passed over like an empty one, since it would mean
    // another folder after each change of the current one.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir(QString::fromLocal8Bit(qgetenv("HOME"))).filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("halvorne"));
}

QStringList DocumentationFolders() {
    if (!DocumentationOverride.isEmpty()) return DocumentationOverride;
    QStringList folders;
    // An installed program lies in <prefix>/bin, whatever prefix it was built for.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // /opt/x/bin becomes /opt/x/share/doc/halvorne. A program run from a folder not named bin
    // skips this entry.
    if (programFolder.endsWith(QStringLiteral("/bin")))
        folders << QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/halvorne"));
    const QString built = QStringLiteral(HALVORNE_DOC_DIR);
    // Both paths are the same when the program lies where it was built for; it is then listed
    // once.
    if (!folders.contains(built)) folders << built;
    return folders;
}

void SetDocumentationFolders(const QStringList& folders) { DocumentationOverride = folders; }

bool OpenWithDesktop(const QString& path) {
    if (OpenHook) return OpenHook(path);
    // fromLocalFile keeps characters such as # and % as part of the file name instead of reading
    // them as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenWithDesktop(std::function<bool(const QString& path)> open) { OpenHook = std::move(open); }

// Keeps the bare pointer and takes no ownership: the device must outlive its use.
void SetProgramPrinter(TPrinterDevice* printer) { Printer = printer; }

TPrinterDevice* ProgramPrinter() { return Printer; }

void EndProgram() {
    // With a hook set this function returns, unlike the real ending, so the code after a call to
    // EndProgram does run.
    if (EndHook) {
        EndHook();
        return;
    }
    // _Exit writes out no buffers and runs no atexit functions, so buffered output would be lost
    // without these flushes. An std::ofstream still open elsewhere is not covered.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // No destructors of windows: they would raise focus and close events after the end.
    std::_Exit(0);
}

void SetEndProgram(std::function<void()> end) { EndHook = std::move(end); }
