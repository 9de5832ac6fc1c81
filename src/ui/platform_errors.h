// SPDX-License-Identifier: MIT
#pragma once
// The event loop's error display: an error leaving a handler is shown in a box with the
// error icon and the program goes on.

#include <QString>
#include <exception>

inline const QString ApplicationTitle = QStringLiteral("Halvorne Simulation");

// The message as shown: a "." is added when its last character sorts after ".".
QString ErrorDisplayText(const std::exception& e);
QString ErrorDisplayText(QString message);

// Shows `e` through Dialogs().Error with the application title as caption.
void ShowError(const std::exception& e);
// Shows a failure told as text (from another thread, say) the same way.
void ShowError(const QString& message);

// Runs one event handler; an error leaving it is shown and the program goes on.
template <class F>
void RunHandler(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        ShowError(std::exception());
    }
}
