// SPDX-License-Identifier: MIT
#pragma once
// Every modal box and dialog of the program goes through TDialogs, so tests can answer
// them without a screen. Dialogs() is the real Qt one unless a test has put in its own.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "platform_font_dialog.h"

// What a file dialog keeps between its runs: each starts from the path it returned last.
struct TFileDialogState {
    QString Filter;         // e.g. "Simulation Files (*.Sim)"
    QString DefaultSuffix;  // added to a typed name without one, e.g. "Sim"
    QString LastPath;       // the path returned last; empty at first
};

// The answer to whether changes that would be lost are to be saved first.
enum class TSaveChoice { Save, Discard, Cancel };

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Modal box with the warning icon, caption "Warning", buttons OK and Cancel. Which
    // button closed it is not reported: no caller ever acts on it.
    virtual void Warning(const QString& text) = 0;
    // Modal box with the error icon and one OK button.
    virtual void Error(const QString& caption, const QString& text) = 0;
    // Modal box with the warning icon and one OK button: what the user asked for cannot be done
    // as it stands, and there is nothing to choose.
    virtual void Caution(const QString& caption, const QString& text) = 0;
    // Modal box with the warning icon: `text` and below it `question`, buttons Save, Discard
    // and Cancel (Save the default, Escape and the close box Cancel).
    virtual TSaveChoice SaveChanges(const QString& caption, const QString& text, const QString& question) = 0;
    // Modal box with the program's icon and one OK button.
    virtual void About(const QString& caption, const QString& text) = 0;
    // The chosen path, or nothing when cancelled. The open dialog accepts names of files
    // that do not exist; the save dialog replaces an existing file without asking.
    virtual std::optional<QString> OpenFileName(TFileDialogState& state) = 0;
    virtual std::optional<QString> SaveFileName(TFileDialogState& state) = 0;
    // The colour accepted, or nothing when cancelled.
    virtual std::optional<QColor> Colour(const QColor& initial) = 0;
    // The font accepted, or nothing when cancelled; what the user did not change comes
    // back exactly as `initial` had it.
    virtual std::optional<TFontChoice> Font(const TFontChoice& initial) = 0;
};

// The dialogs of Qt itself (never the desktop's native ones).
class TQtDialogs : public TDialogs {
public:
    void Warning(const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    void Caution(const QString& caption, const QString& text) override;
    TSaveChoice SaveChanges(const QString& caption, const QString& text, const QString& question) override;
    void About(const QString& caption, const QString& text) override;
    std::optional<QString> OpenFileName(TFileDialogState& state) override;
    std::optional<QString> SaveFileName(TFileDialogState& state) override;
    std::optional<QColor> Colour(const QColor& initial) override;
    std::optional<TFontChoice> Font(const TFontChoice& initial) override;
};

TDialogs& Dialogs();

// Asks for a name with the save dialog (which asks before it replaces a file) and writes
// `bytes` there as the scenario saves write: whole or not at all, into a regular file only (a
// folder, FIFO, device or socket is refused, also through a link), never over `scenarioFile`,
// the scenario being edited. Nothing happens when the dialog is cancelled; a failure is thrown
// as an error naming the file.
void SaveWithDialog(TFileDialogState& state, const QByteArray& bytes, const QString& scenarioFile);
// The same save to `name` without a dialog, for bytes that depend on the name chosen.
void SaveWhole(const QString& name, const QByteArray& bytes, const QString& scenarioFile);
// Puts `dialogs` in place of the current ones (not owned); nullptr brings back the Qt ones.
void SetDialogs(TDialogs* dialogs);
