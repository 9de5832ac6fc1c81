// SPDX-License-Identifier: MIT
// The settings file and scenario files where permissions refuse something: the whole test
// program runs as a user that permissions bind (nobody, when started as root).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>

#include "appearance_file.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unprivileged.h"

namespace {

const QByteArray MySettings = CrLfLines({"255", "1", "2", "3", "4", "DejaVu Sans", "9"});

bool SetMode(const QString& path, QFile::Permissions mode) { return QFile::setPermissions(path, mode); }

}  // namespace

class Unit1UnprivilegedTest : public QObject {
    Q_OBJECT

private slots:
    void RunsAsAnUnprivilegedUser() { QVERIFY(::geteuid() != 0); }

    // A settings file that cannot be read: its error at start, the defaults in memory, and
    // the file as it was, also after Exit.
    void UnreadableSettingsFileIsLeftAlone() {
        TProgramFixture program(MySettings, [](TProgramFixture& p) {
            QVERIFY(SetMode(p.Path(QStringLiteral("CarData.Ini")), QFile::WriteOwner));
        });
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("File access denied."));
        QCOMPARE(Form1->Appearance.Colours, DefaultColours);
        QCOMPARE(Form1->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(Form1->font().pointSize(), 12);

        Form1->Appearance.Colours[1] = 77;  // a change Exit does not write over the file
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QVERIFY(SetMode(program.Path(QStringLiteral("CarData.Ini")), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), MySettings);
        QCOMPARE(QDir(program.Path(QString())).entryList(QDir::Files), QStringList{"CarData.Ini"});
    }

    // A folder the user may not write, holding files the user may: Exit and Save As write
    // them in place.
    void WritableFilesInAReadOnlyFolderAreWrittenInPlace() {
        TProgramFixture program(MySettings);
        const QString folder = program.Path(QString());
        program.Write(QStringLiteral("day.Sim"), "old\r\n");
        const QFile::Permissions writable = QFile::permissions(folder);
        QVERIFY(SetMode(folder, QFile::ReadOwner | QFile::ExeOwner));

        program.Dialogs.SaveAnswers = {program.Path(QStringLiteral("day.Sim"))};
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12"));
        Form1->SaveAs1->trigger();
        Form1->Appearance.Colours[1] = 77;
        Form1->Exit1->trigger();

        QVERIFY(SetMode(folder, writable));
        QVERIFY(program.Dialogs.Errors.isEmpty());
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")),
                 CrLfLines({"255", "77", "2", "3", "4", "DejaVu Sans", "9"}));
        const QList<QByteArray> lines = program.Read(QStringLiteral("day.Sim")).split('\n');
        QCOMPARE(lines.size(), 55);
        QCOMPARE(lines[6], QByteArray("12\r"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"CarData.Ini", "day.Sim"}));
    }
};

int main(int argc, char** argv) {
    // Qt starts threads of its own, so the child drops its privileges before Qt starts.
    return unprivileged::RunInChild([&] {
        ::unsetenv("XDG_RUNTIME_DIR");  // root's, which nobody may not use
        QApplication app(argc, argv);
        Unit1UnprivilegedTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "unit1_unprivileged_test.moc"
