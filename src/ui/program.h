// SPDX-License-Identifier: MIT
#pragma once
// The program's start and what every window shares: the random generator, the printer,
// the settings folder, the installed documentation and the way the program ends.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "random_source.h"

class TPrinterDevice;

// The program's one generator; the main window seeds it from the clock when it is created.
TMersenneRandom& ProgramRandom();

// The program's version, from the build.
QString ProgramVersion();

// What the command line asks for (Qt's own options already taken out by QApplication).
struct TStartOptions {
    enum class TRequest { Run, Help, Version, Wrong };
    TRequest Request = TRequest::Run;
    QString Message;                      // the usage text, the version line or what is wrong
    bool SettingsInConfigFolder = false;  // --settings-in-config-dir
    QString ScenarioFile;                 // a scenario to load at start; empty for none
};
inline constexpr const char* SettingsInConfigFolderOption = "settings-in-config-dir";
// `arguments` as QCoreApplication::arguments() gives them, the program's name first.
TStartOptions ReadStartOptions(const QStringList& arguments);

// Sets the settings folder as asked, creates the windows (CreateForms) and loads the scenario
// file named, if any; an error is shown and the start goes on.
void StartProgram(const TStartOptions& options);

// Creates the main window, the colours dialog and the simulation window in this order.
// Each program-wide reference is set before its window's creation handler runs; an error
// in a creation handler is shown and the start goes on.
void CreateForms();

// Where CarData.Ini and the recent files are kept: empty (the default) for the current folder,
// where they are opened by their plain names at the moment of each read and write.
void SetSettingsFolder(const QString& folder);
QString SettingsFolder();
// The name a settings file is opened by: `name` itself, or in the settings folder.
std::string SettingsFilePath(const char* name);
// $XDG_CONFIG_HOME/halvorne, or ~/.config/halvorne where XDG_CONFIG_HOME is unset, empty or
// not an absolute path.
QString ConfigSettingsFolder();

// The folders the installed README is looked for in, in order: beside the program's own
// prefix (<prefix>/share/doc/halvorne, whatever the prefix it was moved to), then the one it
// was built for. Tests put others in place; an empty list brings these back.
QStringList DocumentationFolders();
void SetDocumentationFolders(const QStringList& folders);

// Opens `path` with the desktop's program for its type; false when none could be started.
bool OpenWithDesktop(const QString& path);
// Replaces what OpenWithDesktop does (tests); an empty function brings back the desktop's.
void SetOpenWithDesktop(std::function<bool(const QString& path)> open);

// The printer device the main window's text channel prints on: the program's start hands it
// the system's default printer; with none (nullptr, the default) printing fails as when there is
// no default printer. Takes effect for windows created afterwards.
void SetProgramPrinter(TPrinterDevice* printer);
TPrinterDevice* ProgramPrinter();

// Ends the process at once, after flushing the standard streams: no further handler runs.
void EndProgram();
// Replaces what EndProgram does (tests); an empty function brings back the real ending.
void SetEndProgram(std::function<void()> end);
