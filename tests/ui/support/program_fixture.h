// SPDX-License-Identifier: MIT
#pragma once
// Starts the whole program offscreen in a fresh temporary current directory, with every
// dialog scripted, the printer captured and the end of the program recorded; takes it
// down again afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "program.h"
#include "scripted_dialogs.h"
#include "work_file.h"

// A printer that keeps what each job sent.
class TCapturedPrinter : public TPrinterDevice {
public:
    void StartJob() override;
    void Write(std::string_view bytes) override;
    void EndJob() override;
    void CancelJob() override;

    bool NoPrinter = false;  // StartJob fails as without a default printer
    std::string Bytes;       // of the jobs ended
    int JobsEnded = 0;

private:
    std::string Pending;
};

// The seven lines the program writes when it finds no settings file.
extern const QByteArray DefaultSettingsFile;

class TProgramFixture {
public:
    // `settings`: the CarData.Ini to start with; nothing means there is none. `beforeStart`
    // runs in the new current folder just before the program starts with the options in Start.
    explicit TProgramFixture(const std::optional<QByteArray>& settings = std::nullopt,
                             const std::function<void(TProgramFixture&)>& beforeStart = {});
    ~TProgramFixture();
    TProgramFixture(const TProgramFixture&) = delete;
    TProgramFixture& operator=(const TProgramFixture&) = delete;

    QString Path(const QString& name) const;
    QByteArray Read(const QString& name) const;
    void Write(const QString& name, const QByteArray& bytes) const;
    bool Exists(const QString& name) const;

    TScriptedDialogs Dialogs;
    TCapturedPrinter Printer;
    int EndRequests = 0;  // times the program asked to end
    TStartOptions Start;  // as the command line would give them
    QStringList Opened;   // files handed to the desktop's viewer
    bool ViewerMissing = false;  // the desktop has no program to open them with

private:
    QTemporaryDir Dir;
    QString OldCurrent;
};

// A menu item's caption as shown, without the marks of its letter ("Save &As" is "Save As").
QString MenuCaption(const QAction* action);
// The title the window manager shows: the modified mark put in or taken out.
QString ShownTitle(const QWidget& window);

// Lines joined with CR LF, each ended by one.
QByteArray CrLfLines(const QList<QByteArray>& lines);
