#include "platform_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace {

TQtDialogs QtDialogs;
TDialogs* CurrentDialogs = &QtDialogs;

// The window the box belongs to: the active one, so it stays on top of it.
QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

std::optional<QString> RunFileDialog(TFileDialogState& state, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(BoxParent(), QString(), state.LastPath, state.Filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // The open dialog also takes a name that does not exist; opening it fails later.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(state.DefaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    state.LastPath = files.front();
    return files.front();
}

}  // namespace

void TQtDialogs::Warning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, BoxParent());
    box.exec();
}

void TQtDialogs::Error(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, BoxParent());
    box.exec();
}

std::optional<QString> TQtDialogs::OpenFileName(TFileDialogState& state) {
    return RunFileDialog(state, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtDialogs::SaveFileName(TFileDialogState& state) {
    return RunFileDialog(state, QFileDialog::AcceptSave);
}

std::optional<QColor> TQtDialogs::Colour(const QColor& initial) {
    const QColor chosen =
        QColorDialog::getColor(initial, BoxParent(), QString(), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

std::optional<TFontChoice> TQtDialogs::Font(const TFontChoice& initial) {
    TFontDialog dialog(initial, BoxParent());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

TDialogs& Dialogs() { return *CurrentDialogs; }

void SetDialogs(TDialogs* dialogs) { CurrentDialogs = dialogs ? dialogs : &QtDialogs; }
