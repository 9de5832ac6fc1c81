// SPDX-License-Identifier: MIT
// What the desktop gives every program: a scenario file named on the command line or dropped
// on the window, the recent files, Help (the manual and About) and the settings kept in the
// user's configuration folder when started from the desktop's menu.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include "appearance_file.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

QByteArray ScenarioFile(int roadLength, int carsAtOne = 0) {
    QList<QByteArray> lines = {"10", "10", "80", "10", QByteArray::number(roadLength), "3"};
    for (int i = 0; i < 48; ++i) lines << QByteArray::number(i == 0 ? carsAtOne : 0);
    return CrLfLines(lines);
}

// Sets an environment variable for the life of the object.
class TEnvironment {
public:
    // The old state is read in the initialisers, before the body overwrites the variable; reading
    // it after qputenv would save the new value as the old one.
    TEnvironment(const char* name, const QByteArray& value) : Name(name), Old(qgetenv(name)), Had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // A variable that was not there before is removed again instead of being left empty, so code
    // run later sees the same environment as before.
    ~TEnvironment() {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    // A copy would restore the variable a second time, at whatever moment the copy died, so
    // copying is ruled out.
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    // The pointer is kept, not the characters, so the name must outlive the object; the tests pass
    // string literals.
    const char* Name;
    QByteArray Old;
    // qgetenv returns an empty array both for an unset variable and for one set to nothing; this
    // flag tells the two apart.
    bool Had;
};

// Drags `urls` over `target` and drops them there, as a file manager does; false when the
// target did not take them. The load runs once the drop is over.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    // Both events hold a pointer to this object, so it has to live until the drop has been
    // handled.
    QMimeData data;
    data.setUrls(urls);
    // The path is offered as text too, so a text box under the pointer has something it could take
    // for itself. An address that is not a local file gives an empty text here.
    data.setText(urls.value(0).toLocalFile());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused drag ends here without a drop event, which is how the tests see that the target
    // did not want the files.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Runs the load that the drop left waiting, so that callers can check the scenario as soon as
    // this function returns. A question about unsaved changes is asked in here as well.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Gives the captions in menu order, leaving out hidden entries. The tests trigger entries by their
// index in actions(), which counts hidden ones too, so the two indexes agree only while no hidden
// entry comes before a shown one.
QStringList RecentCaptions() {
    QStringList shown;
    for (QAction* item : Form1->RecentFiles1->actions())
        if (item->isVisible()) shown << MenuCaption(item);
    return shown;
}

}  // namespace

// Each test that needs the program builds its own TProgramFixture and then reaches the windows
// through the globals Form1 and Form3, so the fixture must stay alive for as long as they are
// used. A callback given to the fixture prepares files, start options and environment before the
// program starts; anything done after construction comes too late for the start itself.
class Unit1DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // The request travels as an int so that the column needs no registered type for the enum;
    // StartOptions casts the result the same way before comparing.
    void StartOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<bool>("configFolder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");  // what the message starts with
        using R = TStartOptions::TRequest;
        QTest::newRow("none") << QStringList{} << int(R::Run) << false << "" << "";
        QTest::newRow("a file") << QStringList{"day.Sim"} << int(R::Run) << false << "day.Sim" << "";
        // The path holds a space but is one list element, so it has to come back whole as a single
        // file.
        QTest::newRow("the desktop entry's")
            << QStringList{"--settings-in-config-dir", "/home/u/a b.Sim"} << int(R::Run) << true << "/home/u/a b.Sim"
            << "";
        // After the bare `--` the next argument is a file name even though it begins with dashes,
        // so no unknown option is reported.
        QTest::newRow("a file named like an option") << QStringList{"--", "--x.Sim"} << int(R::Run) << false
                                                     << "--x.Sim" << "";
        QTest::newRow("help") << QStringList{"--help"} << int(R::Help) << false << "" << "Usage: ";
        QTest::newRow("version") << QStringList{"-v"} << int(R::Version) << false << ""
                                 << QStringLiteral("halvorne %1\n").arg(QStringLiteral(HALVORNE_PROJECT_VERSION));
        QTest::newRow("unknown option") << QStringList{"--bogus"} << int(R::Wrong) << false << ""
                                        << "Unknown option 'bogus'.";
        QTest::newRow("two files") << QStringList{"a.Sim", "b.Sim"} << int(R::Wrong) << false << ""
                                   << "One scenario file at a time: 2 were given.";
    }
    void StartOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(bool, configFolder);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The program's name goes first, as in a real argument list; the rows hold just what
        // follows it.
        const TStartOptions options = ReadStartOptions(QStringList{QStringLiteral("halvorne")} + arguments);
        QCOMPARE(int(options.Request), request);
        QCOMPARE(options.SettingsInConfigFolder, configFolder);
        QCOMPARE(options.ScenarioFile, file);
        // An empty expectation is checked separately because every string starts with the empty
        // string: startsWith alone would let an unexpected message through.
        QVERIFY2(message.isEmpty() ? options.Message.isEmpty() : options.Message.startsWith(message),
                 qPrintable(options.Message));
        if (options.Request == TStartOptions::TRequest::Help)
            QVERIFY(options.Message.contains(QStringLiteral("--settings-in-config-dir")));
    }

    // `halvorne FILE` starts with the file loaded: its name in the title, nothing to undo.
    void FileNamedAtStartIsLoaded() {
        TProgramFixture program(std::nullopt, [](TProgramFixture& p) {
            p.Write(QStringLiteral("day.Sim"), ScenarioFile(2500, 40));
            p.Start.ScenarioFile = QStringLiteral("day.Sim");  // relative to the current folder
        });
        QVERIFY(program.Dialogs.Errors.isEmpty());
        // The relative name given at the start has become a full path, which is also what the
        // recent files keep.
        QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("day.Sim")));
        QCOMPARE(Form3->Params.RoadLength, 2500);
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("2500"));
        QCOMPARE(Form1->StringGrid1->Cell(1, 1), QStringLiteral("40"));
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("day.Sim \u2014 Halvorne Simulation"));
        QVERIFY(!Form1->Undo1->isEnabled());
        QCOMPARE(Form1->RecentFiles, QStringList{program.Path(QStringLiteral("day.Sim"))});
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);  // nothing changed: no question
    }

    // A file that cannot be read is reported as Load reports it; Save then asks for a name.
    void MissingFileNamedAtStart() {
        TProgramFixture program(std::nullopt, [](TProgramFixture& p) {
            p.Start.ScenarioFile = p.Path(QStringLiteral("gone.Sim"));
        });
        QCOMPARE(program.Dialogs.Errors, (QList<QPair<QString, QString>>{{"Halvorne Simulation", "File not found."}}));
        // The name is kept although nothing was loaded, and the flag beside it marks the failure.
        // Because of that, Save opens the file dialog, with this path proposed, instead of writing
        // straight to the name.
        QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("gone.Sim")));
        QVERIFY(Form1->CurrentFileLoadFailed);
        QVERIFY(Form1->isVisible());
        QVERIFY(Form1->RecentFiles.isEmpty());
        Form1->Save1->trigger();
        QCOMPARE(program.Dialogs.SaveStates.size(), 1);
        QCOMPARE(program.Dialogs.SaveStates[0].LastPath, program.Path(QStringLiteral("gone.Sim")));
    }

    // A .Sim file dropped anywhere on the window is loaded, over a box too; anything else is
    // left to the control under it.
    void DroppedScenarioIsLoaded() {
        TProgramFixture program;
        program.Write(QStringLiteral("a.Sim"), ScenarioFile(600));
        program.Write(QStringLiteral("b.sim"), ScenarioFile(700));
        program.Write(QStringLiteral("notes.txt"), "text\r\n");
        const QUrl a = QUrl::fromLocalFile(program.Path(QStringLiteral("a.Sim")));
        const QUrl b = QUrl::fromLocalFile(program.Path(QStringLiteral("b.sim")));
        // Three refusals: a file with another extension, two scenarios at once, and a .Sim address
        // that is not a local file. The road length of 1000 checked after them is the starting
        // value, so none of them loaded anything.
        QVERIFY(!Drop(Form1, {QUrl::fromLocalFile(program.Path(QStringLiteral("notes.txt")))}));
        QVERIFY(!Drop(Form1, {a, b}));
        QVERIFY(!Drop(Form1, {QUrl(QStringLiteral("https://example.org/a.Sim"))}));
        QCOMPARE(Form3->Params.RoadLength, 1000);

        QVERIFY(Drop(Form1, {a}));
        QCOMPARE(Form3->Params.RoadLength, 600);
        QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("a.Sim")));
        // Dropped over a text box, the file is still loaded: the box shows 700, the length stored
        // in the file, and not the dropped path. The file's lower-case extension also shows that
        // case does not matter.
        QVERIFY(Drop(Form1->Edit1, {b}));
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("700"));
        QCOMPARE(MenuCaption(Form1->Undo1), QStringLiteral("Undo Load"));
        // Two loads in a row raise no question, since a scenario just loaded counts as unchanged.
        QVERIFY(program.Dialogs.SaveQuestions.isEmpty());
    }

    // With changes, the question comes first: Cancel keeps them, Discard loads.
    void DropOverChangesAsksFirst() {
        TProgramFixture program;
        program.Write(QStringLiteral("a.Sim"), ScenarioFile(600));
        const QUrl a = QUrl::fromLocalFile(program.Path(QStringLiteral("a.Sim")));
        Form1->Edit1->setFocus();
        // Selecting first makes the typed digits replace the old number; without it they would be
        // inserted into it.
        Form1->Edit1->selectAll();
        QTest::keyClicks(Form1->Edit1, QStringLiteral("4000"));  // the box still has the focus
        // The answers are used up in order, one for each question: the first drop is cancelled and
        // the second goes through.
        program.Dialogs.SaveChoices = {TSaveChoice::Cancel, TSaveChoice::Discard};
        // The drop counts as taken even though its load is then cancelled, because the question
        // comes after the drop has been accepted.
        QVERIFY(Drop(Form1, {a}));
        QCOMPARE(program.Dialogs.SaveQuestions.size(), 1);
        // The 4000 was still being typed when the file was dropped. Finding it in Params shows
        // that the entry was committed before the question and that Cancel kept it.
        QCOMPARE(Form3->Params.RoadLength, 4000);
        QVERIFY(Form1->CurrentFileName.isEmpty());
        QVERIFY(Drop(Form1, {a}));
        QCOMPARE(program.Dialogs.SaveQuestions.size(), 2);
        QCOMPARE(Form3->Params.RoadLength, 600);
        // Discard does not lose the old scenario for good: undoing the load brings the 4000 back.
        Form1->Undo1->trigger();
        QCOMPARE(Form3->Params.RoadLength, 4000);
    }

    // Data > Recent Files: the files last loaded or saved, the latest first, kept beside the
    // settings file and read at the next start; a file gone is taken off with a message.
    void RecentFiles() {
        // Carries the list file's content out of the block below, whose end destroys the first
        // program before the second one starts.
        QByteArray kept;
        {
            TProgramFixture program;
            const QString folder = program.Path(QString());
            QVERIFY(!Form1->RecentFiles1->isEnabled());
            program.Write(QStringLiteral("b.Sim"), ScenarioFile(700));
            // The name contains an ampersand, which Qt menus read as the mark of a shortcut
            // letter, so it must be escaped to show as itself.
            program.Dialogs.SaveAnswers = {program.Path(QStringLiteral("a & c.Sim"))};
            Form1->SaveAs1->trigger();
            program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("b.Sim"))};
            Form1->Load1->trigger();
            QVERIFY(Form1->RecentFiles1->isEnabled());
            const QString shownFolder = QStringLiteral("  (%1)").arg(folder);
            // a & c.Sim was saved first and b.Sim loaded after it, so b.Sim is on top.
            QCOMPARE(RecentCaptions(), (QStringList{"1 b.Sim" + shownFolder, "2 a & c.Sim" + shownFolder}));
            QCOMPARE(program.Read(QStringLiteral("CarData.Recent")),
                     CrLfLines({QFile::encodeName(program.Path(QStringLiteral("b.Sim"))),
                                QFile::encodeName(program.Path(QStringLiteral("a & c.Sim")))}));

            // Entry 1 is a & c.Sim, saved while the road length was still 1000; loading it
            // replaces the 700 of b.Sim. It moves to the top without being listed twice, which
            // leaves b.Sim as entry 1 for the next step.
            Form1->RecentFiles1->actions()[1]->trigger();
            QCOMPARE(Form3->Params.RoadLength, 1000);
            QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("a & c.Sim")));
            QCOMPARE(RecentCaptions().value(0), "1 a & c.Sim" + shownFolder);

            QVERIFY(QFile::remove(program.Path(QStringLiteral("b.Sim"))));
            Form1->RecentFiles1->actions()[1]->trigger();
            QCOMPARE(program.Dialogs.Errors.size(), 1);
            QCOMPARE(program.Dialogs.Errors[0].second,
                     QStringLiteral("'%1' is no longer there: it has been taken off the recent files.")
                         .arg(program.Path(QStringLiteral("b.Sim"))));
            QCOMPARE(RecentCaptions(), QStringList{"1 a & c.Sim" + shownFolder});
            // Choosing the vanished file leaves the current scenario and its name alone; just the
            // list and the list file change.
            QCOMPARE(Form1->CurrentFileName, program.Path(QStringLiteral("a & c.Sim")));
            kept = program.Read(QStringLiteral("CarData.Recent"));
            QCOMPARE(kept, CrLfLines({QFile::encodeName(program.Path(QStringLiteral("a & c.Sim")))}));
        }
        // The next start beside that list offers it again, a file gone included until chosen.
        TProgramFixture again(std::nullopt, [&kept](TProgramFixture& p) {
            // `kept` already ends in a line break, so the text added here begins with a blank
            // line. The two captions expected below show that the blank line is skipped when the
            // list is read.
            p.Write(QStringLiteral("CarData.Recent"), kept + "\r\n/gone/x.Sim\r\n");
        });
        QCOMPARE(RecentCaptions(), (QStringList{"1 a & c.Sim  (" + QFileInfo(QString::fromUtf8(kept.trimmed())).absolutePath() + ")",
                                              "2 x.Sim  (/gone)"}));
    }

    void About() {
        TProgramFixture program;
        Form1->AboutHalvorneSimulation1->trigger();
        QCOMPARE(program.Dialogs.Abouts.size(), 1);
        QCOMPARE(program.Dialogs.Abouts[0].first, QStringLiteral("About Halvorne Simulation"));
        const QString text = program.Dialogs.Abouts[0].second;
        QVERIFY2(text.startsWith(QStringLiteral("Halvorne Simulation\nVersion %1\n").arg(HALVORNE_PROJECT_VERSION)),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("MIT licence")));
    }

    // Help > Manual opens the installed README with the desktop's viewer, unpacked first when
    // it is compressed; where there is none, or no viewer, the message names the file.
    void Manual() {
        TProgramFixture program;
        // Set before Manual is first used, so that the unpacked copy lands in the test's own
        // folder. Declared after the fixture, it is restored before the fixture goes away.
        const TEnvironment cache("XDG_CACHE_HOME", QFile::encodeName(program.Path(QStringLiteral("cache"))));
        const QString first = program.Path(QStringLiteral("share/doc/halvorne"));
        const QString second = program.Path(QStringLiteral("doc"));
        SetDocumentationFolders({first, second});
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));

        Form1->Manual1->trigger();
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        // Both folders exist but are empty; the message names the first of them.
        QCOMPARE(program.Dialogs.Errors[0].second,
                 QStringLiteral("'%1/README.md' was not found: the manual is not installed.").arg(first));
        QVERIFY(program.Opened.isEmpty());

        const QByteArray readme = "# Halvorne Simulation\n\nThe manual.\n";
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-9n")});
        gzip.write(readme);
        // gzip reads until its input ends, so without closing the channel it would keep waiting
        // and waitForFinished would time out.
        gzip.closeWriteChannel();
        QVERIFY(gzip.waitForFinished());
        // The compressed copy lies in the second folder while the first is still empty, so finding
        // it takes a search through both.
        program.Write(QStringLiteral("doc/README.md.gz"), gzip.readAllStandardOutput());
        Form1->Manual1->trigger();
        const QString unpacked = program.Path(QStringLiteral("cache/halvorne/README.md"));
        QCOMPARE(program.Opened, QStringList{unpacked});
        QCOMPARE(program.Read(QStringLiteral("cache/halvorne/README.md")), readme);

        // A plain README in the first folder now wins over the compressed one in the second, and
        // it is opened where it lies, with no copy in the cache.
        program.Write(QStringLiteral("share/doc/halvorne/README.md"), readme);
        program.ViewerMissing = true;
        Form1->Manual1->trigger();
        // The fixture records the attempt even with the viewer missing, so this checks which file
        // was tried and the message below checks what the user is told.
        QCOMPARE(program.Opened.last(), first + QStringLiteral("/README.md"));
        QCOMPARE(program.Dialogs.Errors.size(), 2);
        QCOMPARE(program.Dialogs.Errors[1].second,
                 QStringLiteral("No program was found to show '%1/README.md'").arg(first));
        QCOMPARE(Form1->Manual1->shortcut(), QKeySequence(QKeySequence::HelpContents));
    }

    // Started from the desktop's menu, the settings and the recent files live in the user's
    // configuration folder, made for the user alone; the current folder gets nothing.
    void SettingsInTheConfigurationFolder_data() {
        QTest::addColumn<QByteArray>("xdgConfigHome");  // relative to the test's folder; "-" unset
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_CONFIG_HOME") << QByteArray("config") << "config/halvorne";
        QTest::newRow("unset: ~/.config") << QByteArray("-") << "home/.config/halvorne";
        // The XDG rules call for absolute paths, so a relative value is ignored and the folder
        // under HOME is used.
        QTest::newRow("relative: ~/.config") << QByteArray("relative") << "home/.config/halvorne";
    }
    void SettingsInTheConfigurationFolder() {
        QFETCH(QByteArray, xdgConfigHome);
        QFETCH(QString, folder);
        QString settings;
        // Declared before the fixture so that they outlive it: the variables must hold until Exit
        // has written the settings. They are filled inside the callback because their values need
        // the fixture's folder, which does not exist earlier.
        std::optional<TEnvironment> home, config;
        TProgramFixture program(std::nullopt, [&](TProgramFixture& p) {
            home.emplace("HOME", QFile::encodeName(p.Path(QStringLiteral("home"))));
            // The variable is set to nothing instead of being removed; an empty value has to lead
            // to ~/.config just as an absent one does.
            if (xdgConfigHome == "-")
                config.emplace("XDG_CONFIG_HOME", QByteArray());
            else if (xdgConfigHome == "relative")
                config.emplace("XDG_CONFIG_HOME", xdgConfigHome);
            else
                config.emplace("XDG_CONFIG_HOME", QFile::encodeName(p.Path(QString::fromLatin1(xdgConfigHome))));
            p.Start.SettingsInConfigFolder = true;
            p.Write(QStringLiteral("a.Sim"), ScenarioFile(800));
        });
        settings = program.Path(folder);
        QCOMPARE(SettingsFolder(), settings);
        QVERIFY(program.Dialogs.Errors.isEmpty());
        // The settings file exists with its default content right after the start, before anything
        // has been changed or saved.
        QCOMPARE(program.Read(folder + QStringLiteral("/CarData.Ini")), DefaultSettingsFile);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(settings).constData(), &info), 0);
        // The mask leaves the nine permission bits, and 0700 grants everything to the owner and
        // nothing to the group or others.
        QCOMPARE(info.st_mode & 0777, 0700u);

        program.Dialogs.OpenAnswers = {program.Path(QStringLiteral("a.Sim"))};
        Form1->Load1->trigger();
        // The first colour makes up the first line of the settings file, so after Exit its first
        // four bytes are `99` and a line break.
        Form1->Appearance.Colours[0] = 99;
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Read(folder + QStringLiteral("/CarData.Ini")).left(4), QByteArray("99\r\n"));
        QCOMPARE(program.Read(folder + QStringLiteral("/CarData.Recent")),
                 CrLfLines({QFile::encodeName(program.Path(QStringLiteral("a.Sim")))}));
        // Lists files without folders: a.Sim, written by the test, is alone there, so neither the
        // settings nor the recent files went to the current folder.
        QCOMPARE(QDir(program.Path(QString())).entryList(QDir::Files), QStringList{"a.Sim"});
    }

    // A folder that cannot be made is reported; the program goes on with the defaults and
    // Exit, which cannot write the settings either, ends at the second try.
    void SettingsFolderThatCannotBeMade() {
        std::optional<TEnvironment> config;
        TProgramFixture program(std::nullopt, [&config](TProgramFixture& p) {
            // A plain file stands where the parent folder should be, so creating config/halvorne
            // beneath it fails with "Not a directory", the text the message ends with.
            p.Write(QStringLiteral("config"), "a file, not a folder\n");
            config.emplace("XDG_CONFIG_HOME", QFile::encodeName(p.Path(QStringLiteral("config"))));
            p.Start.SettingsInConfigFolder = true;
        });
        const QString message = QStringLiteral("Cannot create the settings folder '%1': Not a directory.")
                                    .arg(program.Path(QStringLiteral("config/halvorne")));
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second, message);
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->Appearance.Colours, DefaultColours);
        // The first Exit fails to write, reports the same message again and keeps the program
        // running, so EndRequests stays at 0. The second Exit ends it, so a user with an unusable
        // folder is not locked in.
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 0);
        QCOMPARE(program.Dialogs.Errors.size(), 2);
        QCOMPARE(program.Dialogs.Errors[1].second, message);
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        // The settings are not written to the current folder as a fallback either.
        QVERIFY(!program.Exists(QStringLiteral("CarData.Ini")));
    }
};

// Supplies a main with a QApplication, which the windows need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(Unit1DesktopTest)
#include "unit1_desktop_test.moc"
