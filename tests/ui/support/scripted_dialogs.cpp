// SPDX-License-Identifier: MIT
#include "scripted_dialogs.h"

namespace {

// The next answer; an empty script cancels the dialog.
template <class T>
std::optional<T> Next(std::deque<std::optional<T>>& answers, int& unscripted) {
    // An entry may itself hold no value: that is a cancel the script asked for, and it is not
    // counted in `unscripted`. The swap takes the value out before pop_front destroys the entry.
    std::optional<T> answer;
    if (answers.empty()) {
        ++unscripted;
    } else {
        answer.swap(answers.front());
        answers.pop_front();
    }
    return answer;
}

}  // namespace

void TScriptedDialogs::Warning(const QString& text) {
    Warnings << text;
    // Runs after the text is recorded and before the caller gets control back, as with a modal
    // box, so the callback already finds this warning in the list.
    if (WhileWarningOpen) WhileWarningOpen();
}

void TScriptedDialogs::Error(const QString& caption, const QString& text) { Errors << qMakePair(caption, text); }

void TScriptedDialogs::Caution(const QString& caption, const QString& text) { Cautions << qMakePair(caption, text); }

TSaveChoice TScriptedDialogs::SaveChanges(const QString& caption, const QString& text, const QString& question) {
    SaveQuestions << caption + QLatin1Char('\n') + text + QLatin1Char('\n') + question;
    // The script holds plain choices here, not optionals, so Next does not fit and the cancel is
    // spelled out.
    if (SaveChoices.empty()) {
        ++Unscripted;
        return TSaveChoice::Cancel;
    }
    const TSaveChoice choice = SaveChoices.front();
    SaveChoices.pop_front();
    return choice;
}

void TScriptedDialogs::About(const QString& caption, const QString& text) { Abouts << qMakePair(caption, text); }

std::optional<QString> TScriptedDialogs::OpenFileName(TFileDialogState& state) {
    // Recorded before an answer changes LastPath, so the list keeps what the dialog was given. A
    // cancel leaves the caller's state as it was.
    OpenStates << state;
    std::optional<QString> answer = Next(OpenAnswers, Unscripted);
    if (answer) state.LastPath = *answer;
    return answer;
}

std::optional<QString> TScriptedDialogs::SaveFileName(TFileDialogState& state) {
    SaveStates << state;
    std::optional<QString> answer = Next(SaveAnswers, Unscripted);
    if (answer) state.LastPath = *answer;
    return answer;
}

std::optional<QColor> TScriptedDialogs::Colour(const QColor& initial) {
    ColourInitials << initial;
    return Next(ColourAnswers, Unscripted);
}

std::optional<TFontChoice> TScriptedDialogs::Font(const TFontChoice& initial) {
    FontInitials << initial;
    return Next(FontAnswers, Unscripted);
}
