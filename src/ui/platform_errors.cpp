// SPDX-License-Identifier: MIT
#include "platform_errors.h"

#include <new>

#include "platform_dialogs.h"
#include "work_file.h"

// Both ShowError overloads build their text here: an exception is first reduced to a message by
// its dynamic type, then the QString overload finishes it, so thrown errors and plain text end
// alike.
QString ErrorDisplayText(const std::exception& e) {
    QString text;
    if (const auto* fileError = dynamic_cast<const TFileError*>(&e)) {
        // The whole message: a line it quotes may hold a NUL byte, where what() would end.
        const std::string& message = fileError->Message();
        text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
        // Replaces what(), whose wording for bad_alloc is left to the library.
        text = QStringLiteral("Out of memory");
    } else {
        text = QString::fromUtf8(e.what());
    }
    return ErrorDisplayText(std::move(text));
}

QString ErrorDisplayText(QString message) {
    // The empty test must come first, as back() needs a character. Compared by code: "e" (101) or
    // "0" (48) exceeds "." (46) and gains a full stop; "!" (33) and ")" (41) do not.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) message += QLatin1Char('.');
    return message;
}

void ShowError(const std::exception& e) { Dialogs().Error(ApplicationTitle, ErrorDisplayText(e)); }

void ShowError(const QString& message) { Dialogs().Error(ApplicationTitle, ErrorDisplayText(message)); }
