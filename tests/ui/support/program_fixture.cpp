// SPDX-License-Identifier: MIT
#include "program_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

#include "platform_dialogs.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

void TCapturedPrinter::StartJob() {
    if (NoPrinter) throw TFileError(NoDefaultPrinterMessage);
    Pending.clear();
}

void TCapturedPrinter::Write(std::string_view bytes) { Pending.append(bytes); }

void TCapturedPrinter::EndJob() {
    Bytes += Pending;
    Pending.clear();
    ++JobsEnded;
}

void TCapturedPrinter::CancelJob() { Pending.clear(); }

QString MenuCaption(const QAction* action) {
    QString caption = action->text();
    // A doubled mark is a real ampersand, so it is parked as \x01 while the single marks are
    // removed: "A && &B" becomes "A & B".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    return caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

QString ShownTitle(const QWidget& window) {
    if (window.windowHandle()) return window.windowHandle()->title();
    // Never shown yet: the title as Qt will hand it over.
    return QString(window.windowTitle()).replace(QStringLiteral("[*]"), window.isWindowModified() ? "*" : "");
}

QByteArray CrLfLines(const QList<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += line + "\r\n";
    return bytes;
}

const QByteArray DefaultSettingsFile =
    CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", "Times New Roman", "12"});

TProgramFixture::TProgramFixture(const std::optional<QByteArray>& settings,
                                 const std::function<void(TProgramFixture&)>& beforeStart)
    : OldCurrent(QDir::currentPath()) {
    QVERIFY(Dir.isValid());
    QDir::setCurrent(Dir.path());
    if (settings) Write(QStringLiteral("CarData.Ini"), *settings);
    if (beforeStart) beforeStart(*this);
    SetDialogs(&Dialogs);
    SetProgramPrinter(&Printer);
    SetEndProgram([this] { ++EndRequests; });
    SetOpenWithDesktop([this](const QString& path) {
        Opened << path;
        return !ViewerMissing;
    });
    StartProgram(Start);
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

TProgramFixture::~TProgramFixture() {
    // The form pointers are globals that outlive the fixture, so each is cleared as its window
    // goes.
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    SetEndProgram({});
    SetOpenWithDesktop({});
    SetSettingsFolder(QString());
    SetDocumentationFolders({});
    SetProgramPrinter(nullptr);
    SetDialogs(nullptr);
    // Dir removes its folder after this body has run; some systems refuse to delete a current
    // directory, so it is left first.
    QDir::setCurrent(OldCurrent);
}

QString TProgramFixture::Path(const QString& name) const { return Dir.filePath(name); }

QByteArray TProgramFixture::Read(const QString& name) const {
    QFile file(Path(name));
    // A file that can't be opened reads the same as an empty one; Exists tells them apart.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void TProgramFixture::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

bool TProgramFixture::Exists(const QString& name) const { return QFile::exists(Path(name)); }
