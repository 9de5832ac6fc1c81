// SPDX-License-Identifier: MIT
#include "platform_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <stdexcept>

#include "work_file.h"

namespace {

TQtDialogs QtDialogs;
TDialogs* CurrentDialogs = &QtDialogs;

// The window the box belongs to: the active one, so it stays on top of it.
QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// A box's text often quotes a file (a line, a name). Qt shows text that looks like markup
// as markup: a forged heading, a live link, an image loaded from any path. Qt's own
// dialogs (the file dialog's questions about a file) open boxes of their own, so every
// message box is turned to plain text when it is polished, before it is first laid out.
class TPlainTextBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            if (auto* box = qobject_cast<QMessageBox*>(watched)) MakePlainText(*box);
        return false;
    }

public:
    static void MakePlainText(QMessageBox& box) {
        box.setTextFormat(Qt::PlainText);
        for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    }
};

void EnsurePlainTextBoxes() {
    static QPointer<TPlainTextBoxes> filter;
    if (filter || !qApp) return;
    filter = new TPlainTextBoxes(qApp);
    qApp->installEventFilter(filter);
}

// A box of ours: plain text from the start, so the text is never taken for markup.
void RunBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons) {
    EnsurePlainTextBoxes();
    QMessageBox box(icon, caption, QString(), buttons, BoxParent());
    TPlainTextBoxes::MakePlainText(box);
    box.setText(text);
    box.exec();
}

std::optional<QString> RunFileDialog(TFileDialogState& state, QFileDialog::AcceptMode mode) {
    EnsurePlainTextBoxes();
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
    RunBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok | QMessageBox::Cancel);
}

void TQtDialogs::Error(const QString& caption, const QString& text) {
    RunBox(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void TQtDialogs::Caution(const QString& caption, const QString& text) {
    RunBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

TSaveChoice TQtDialogs::SaveChanges(const QString& caption, const QString& text, const QString& question) {
    EnsurePlainTextBoxes();
    QMessageBox box(QMessageBox::Warning, caption, QString(), QMessageBox::Save | QMessageBox::Discard |
                    QMessageBox::Cancel, BoxParent());
    TPlainTextBoxes::MakePlainText(box);
    box.setText(text);
    box.setInformativeText(question);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save)) return TSaveChoice::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard)) return TSaveChoice::Discard;
    return TSaveChoice::Cancel;
}

void TQtDialogs::About(const QString& caption, const QString& text) {
    EnsurePlainTextBoxes();
    QMessageBox box(QMessageBox::NoIcon, caption, QString(), QMessageBox::Ok, BoxParent());
    TPlainTextBoxes::MakePlainText(box);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(text);
    box.exec();
}

std::optional<QString> TQtDialogs::OpenFileName(TFileDialogState& state) {
    return RunFileDialog(state, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtDialogs::SaveFileName(TFileDialogState& state) {
    return RunFileDialog(state, QFileDialog::AcceptSave);
}

std::optional<QColor> TQtDialogs::Colour(const QColor& initial) {
    EnsurePlainTextBoxes();
    const QColor chosen =
        QColorDialog::getColor(initial, BoxParent(), QString(), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

std::optional<TFontChoice> TQtDialogs::Font(const TFontChoice& initial) {
    EnsurePlainTextBoxes();
    TFontDialog dialog(initial, BoxParent());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

TDialogs& Dialogs() { return *CurrentDialogs; }

void SetDialogs(TDialogs* dialogs) { CurrentDialogs = dialogs ? dialogs : &QtDialogs; }

void SaveWithDialog(TFileDialogState& state, const QByteArray& bytes, const QString& scenarioFile) {
    const std::optional<QString> name = Dialogs().SaveFileName(state);
    if (name) SaveWhole(*name, bytes, scenarioFile);
}

void SaveWhole(const QString& name, const QByteArray& bytes, const QString& scenarioFile) {
    const std::string path = QFile::encodeName(name).toStdString();
    const auto refuse = [&](const QString& why) {
        throw std::runtime_error(QStringLiteral("Cannot save %1: %2").arg(name, why).toStdString());
    };
    if (!scenarioFile.isEmpty() && SameRegularFile(path, QFile::encodeName(scenarioFile).toStdString()))
        refuse(QStringLiteral("it is the scenario file being edited; choose another name"));
    TWorkFile file;
    try {
        file.OpenWrite(path);
        file.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        file.Close();
    } catch (const TFileError& e) {
        refuse(QString::fromStdString(e.Message()));
    }
}
