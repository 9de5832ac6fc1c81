#include "platform_errors.h"

#include "platform_dialogs.h"

QString ErrorDisplayText(const std::exception& e) {
    QString text = QString::fromUtf8(e.what());
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    return text;
}

void ShowError(const std::exception& e) { Dialogs().Error(ApplicationTitle, ErrorDisplayText(e)); }
