// SPDX-License-Identifier: MIT
#pragma once
// A TDialogs that answers every box and dialog from a script and records what was shown.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "platform_dialogs.h"

class TScriptedDialogs : public TDialogs {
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

    // Recorded.
    QStringList Warnings;
    QList<QPair<QString, QString>> Errors;  // caption, text
    QList<QPair<QString, QString>> Cautions;  // caption, text
    QStringList SaveQuestions;              // caption, text and question on lines of their own
    QList<QPair<QString, QString>> Abouts;  // caption, text
    QList<TFileDialogState> OpenStates;     // as each open dialog was started
    QList<TFileDialogState> SaveStates;
    QList<QColor> ColourInitials;
    QList<TFontChoice> FontInitials;
    int Unscripted = 0;  // dialogs that found no answer and were cancelled

    // Answers, taken in order; a dialog without an answer is cancelled.
    std::deque<TSaveChoice> SaveChoices;  // none left: Cancel
    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<QString>> SaveAnswers;
    std::deque<std::optional<QColor>> ColourAnswers;
    std::deque<std::optional<TFontChoice>> FontAnswers;

    // Runs inside each warning box, as the user's doings while it is open.
    std::function<void()> WhileWarningOpen;
};
