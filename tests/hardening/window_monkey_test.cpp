// SPDX-License-Identifier: MIT
// The whole program offscreen under a few thousand random user actions, every dialog
// answered by the scripted dialogs. Nothing may crash or hang, nothing may be written
// outside the program's temporary current folder, and after every check each parameter
// box and demand cell shows the value that its check accepted or kept.
//
// HALVORNE_MONKEY_SEED and HALVORNE_MONKEY_ACTIONS replay or lengthen a run; a failure
// prints the seed and the last actions.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QTest>

#include <deque>
#include <random>
#include <string>

#include "program_fixture.h"
#include "sim_types.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// A parameter box, the member its check keeps, and the member's range.
struct TParameterBox {
    int Edit;
    int32_t TSimParams::*Member;
    int32_t Lowest;
    int32_t Highest;
};

const TParameterBox ParameterBoxes[] = {
    {1, &TSimParams::RoadLength, 500, 5000}, {2, &TSimParams::BusPercent, 0, 100},
    {3, &TSimParams::LorryPercent, 0, 100},  {4, &TSimParams::CrossingTime, 3, 10},
    {5, &TSimParams::MoveForward, 50, 200},  {6, &TSimParams::MoveVariation, 2, 20},
};

// Texts a user might type: the edges of every range, each number form, and junk.
const char* const Typed[] = {
    "",    " ",     "0",     "1",    "-1",   "2",     "3",          "10",          "20",         "50",
    "100", "101",   "200",   "500",  "1000", "1001",  "5000",       "5001",        "2147483647", "-2147483648",
    "2147483648",   "$3E8",  "0x14", "x7",   "$",     "1.5",        "2.5",         "7.5",        "2500.5",
    "1e3", "1e10",  "1e30",  "1e5000",      "abc",   " 600",       "600 ",        "+5",         ".",
    "-.e", "12abc", "0012",  "\xef\xbc\x91", "9999999999999999999999",
};

class TMonkey {
public:
    TMonkey(TProgramFixture& program, uint32_t seed) : Program(program), Random(seed) {}

    // Runs `count` actions; an empty text, or what went wrong.
    std::string Run(int count) {
        // No NUL: a message quoting a line would end there, which the fuzz targets cover.
        Program.Write(QStringLiteral("junk.Sim"), RandomBytes(200).replace('\0', '0'));
        QDir().mkdir(Program.Path(QStringLiteral("folder.Sim")));
        for (int i = 0; i < count; ++i) {
            Index = i;
            MayFail = false;
            Act();
            QCoreApplication::processEvents();
            CheckMessages();
            if (!Problem.empty()) return Problem;
            CheckFolder();
            if (!Problem.empty()) return Problem;
        }
        qInfo("%d actions: %lld warnings, %lld error boxes, %d printed jobs", count,
              static_cast<long long>(WarningsSeen), static_cast<long long>(ErrorsSeen), Program.Printer.JobsEnded);
        return {};
    }

    std::string RecentActions() const {
        std::string text;
        for (const std::string& a : Recent) text += "  " + a + "\n";
        return text;
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }
    bool Chance(int percent) { return Pick(100) < percent; }

    QString TypedText() {
        if (Chance(15)) return QString::number(std::uniform_int_distribution<int>(-100, 6000)(Random));
        if (Chance(5)) return QString::fromLatin1(RandomBytes(1 + Pick(8)));
        return QString::fromUtf8(Typed[Pick(static_cast<int>(std::size(Typed)))]);
    }

    QByteArray RandomBytes(int n) {
        QByteArray bytes;
        for (int i = 0; i < n; ++i) bytes += static_cast<char>(Pick(256));
        return bytes;
    }

    void Log(const std::string& action) {
        Recent.push_back(std::to_string(Index) + ": " + action);
        if (Recent.size() > 25) Recent.pop_front();
    }

    void Fail(const std::string& what) {
        if (Problem.empty()) Problem = "after action " + std::to_string(Index) + ": " + what;
    }

    // The answer of the next file dialog: a scenario in the folder, one that is not
    // there, a folder, a name in a folder that does not exist, or a cancel.
    std::optional<QString> FileAnswer() {
        switch (Pick(7)) {
            case 0: return std::nullopt;
            case 1: return Program.Path(QStringLiteral("missing.Sim"));
            case 2: return Program.Path(QStringLiteral("junk.Sim"));
            case 3: return Program.Path(QStringLiteral("folder.Sim"));
            case 4: return Program.Path(QStringLiteral("no-such-folder/x.Sim"));
            case 5: return Program.Path(QStringLiteral("b.Sim"));
            default: return Program.Path(QStringLiteral("a.Sim"));
        }
    }

    void Act() {
        if (Form2->isVisible()) return ActOnColours();
        if (Form3->isVisible() && !Form1->isVisible()) return ActOnRun();
        ActOnMain();
    }

    void ActOnMain() {
        const int what = Pick(100);
        if (what < 30) {
            const TParameterBox& box = ParameterBoxes[Pick(6)];
            const QString text = TypedText();
            Log("Edit" + std::to_string(box.Edit) + " \"" + text.toStdString() + "\" and leave");
            const TSimParams before = Form3->Params;
            TEdit* edit = Form1->EditBox(box.Edit);
            edit->SetText(text);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
            CheckParameterBoxes(before);
        } else if (what < 55) {
            const int col = 1 + Pick(24), row = 1 + Pick(2);
            const QString text = TypedText();
            Log("cell " + std::to_string(col) + "," + std::to_string(row) + " \"" + text.toStdString() + "\"");
            Form1->StringGrid1->SetCell(col, row, text);
            if (Chance(50)) {
                Log("grid click");
                Form1->StringGrid1->setCurrentCell(1 + Pick(2), 1 + Pick(24));
            }
        } else if (what < 62) {
            Program.Dialogs.SaveAnswers.push_back(FileAnswer());
            // Save asks for a name unless there is a current file it may write over.
            const bool asks = Form1->CurrentFileName.isEmpty() || Form1->CurrentFileLoadFailed;
            const bool checks = !asks || Program.Dialogs.SaveAnswers.back().has_value();
            Log("Save");
            MayFail = true;
            Form1->Save1->trigger();
            if (checks) CheckGrid();
            Program.Dialogs.SaveAnswers.clear();
        } else if (what < 66) {
            Program.Dialogs.SaveAnswers.push_back(FileAnswer());
            Log("Save As");
            MayFail = true;
            Form1->SaveAs1->trigger();
            Program.Dialogs.SaveAnswers.clear();
        } else if (what < 73) {
            Program.Dialogs.OpenAnswers.push_back(FileAnswer());
            Log("Load");
            MayFail = true;
            Form1->Load1->trigger();
            Program.Dialogs.OpenAnswers.clear();
        } else if (what < 76) {
            Log("Clear");
            Form1->Clear1->trigger();
        } else if (what < 80) {
            Program.Printer.NoPrinter = Chance(30);
            Log("Print");
            MayFail = true;
            Form1->Print1->trigger();
            CheckGrid();
        } else if (what < 88) {
            Log("Run Simulation");
            const TSimParams before = Form3->Params;
            Form1->RunSimulation1->trigger();
            CheckGrid();
            CheckParameterBoxes(before);
        } else if (what < 91) {
            Log("Colours");
            Form1->Colours1->trigger();
        } else if (what < 93) {
            if (Chance(70)) Program.Dialogs.FontAnswers.push_back(
                TFontChoice{QStringLiteral("DejaVu Sans"), 1 + Pick(40), Form1->Appearance.FontColour});
            Log("Fonts");
            Form1->Fonts1->trigger();
            Program.Dialogs.FontAnswers.clear();
        } else if (what < 95) {
            QAction* const state[] = {Form1->Maximise1, Form1->Maximise2, Form1->Normal1};
            QAction* action = state[Pick(3)];
            Log(MenuCaption(action).toStdString());
            action->trigger();
        } else if (what < 98) {
            QAction* action = Chance(60) ? Form1->Undo1 : Form1->Redo1;
            Log(MenuCaption(action).toStdString());
            action->trigger();
        } else {
            // A changed scenario: saved (under a name the dialogs give), let go, or kept.
            const TSaveChoice choices[] = {TSaveChoice::Save, TSaveChoice::Discard, TSaveChoice::Cancel};
            Program.Dialogs.SaveChoices = {choices[Pick(3)]};
            Program.Dialogs.SaveAnswers = {FileAnswer()};
            Log("Exit");
            MayFail = true;
            Form1->Exit1->trigger();
            Program.Dialogs.SaveChoices.clear();
            Program.Dialogs.SaveAnswers.clear();
        }
    }

    void ActOnRun() {
        const int what = Pick(100);
        if (what < 15) {
            Log("Play/Pause");
            Form3->Button4->click();
        } else if (what < 60) {
            // A burst of timer events, as the timer would bring them.
            const int ticks = 1 + Pick(120);
            Log("timer x" + std::to_string(ticks));
            for (int t = 0; t < ticks && Form3->Timer1->Enabled(); ++t) Form3->Timer1->OnTimer();
        } else if (what < 70) {
            Log("Reset");
            Form3->Button5->click();
        } else if (what < 78) {
            const int position = Form3->ScrollBar1->minimum() +
                                 Pick(Form3->ScrollBar1->maximum() - Form3->ScrollBar1->minimum() + 1);
            Log("scroll bar " + std::to_string(position));
            Form3->ScrollBar1->SetPosition(position);
        } else if (what < 84) {
            Program.Printer.NoPrinter = Chance(30);
            Log("Print Statistics");
            MayFail = true;
            Form3->Button3->click();
        } else if (what < 88) {
            Log("Day Chart");
            Form3->Button6->click();
        } else {
            Log("Close");
            Form3->Button1->click();
        }
    }

    void ActOnColours() {
        const int what = Pick(6);
        if (what < 4) {
            if (Chance(70)) Program.Dialogs.ColourAnswers.push_back(QColor(Pick(256), Pick(256), Pick(256)));
            TButton* const buttons[] = {Form2->Button1, Form2->Button2, Form2->Button3, Form2->Button4};
            Log("colour " + buttons[what]->Caption().toStdString());
            buttons[what]->click();
            Program.Dialogs.ColourAnswers.clear();
        } else {
            Log(what == 4 ? "Ok" : "Cancel");
            (what == 4 ? Form2->Button5 : Form2->Button6)->click();
        }
    }

    // Right after a parameter check: every box shows its member, and a member that was
    // within its range stays within it.
    void CheckParameterBoxes(const TSimParams& before) {
        const TSimParams& p = Form3->Params;
        for (const TParameterBox& box : ParameterBoxes) {
            const QString shown = Form1->EditBox(box.Edit)->Text();
            const int32_t value = p.*box.Member;
            if (shown != QString::number(value))
                Fail("Edit" + std::to_string(box.Edit) + " shows \"" + shown.toStdString() + "\" for " +
                     std::to_string(value));
            const int32_t was = before.*box.Member;
            const bool wasInRange = was >= box.Lowest && was <= box.Highest;
            if (wasInRange && (value < box.Lowest || value > box.Highest))
                Fail("Edit" + std::to_string(box.Edit) + " accepted " + std::to_string(value));
        }
        if (before.BusPercent + before.LorryPercent <= 100 && p.BusPercent + p.LorryPercent > 100)
            Fail("percentages accepted beyond 100");
    }

    // Right after a grid check: every demand cell shows its value, from 0 to 1000.
    void CheckGrid() {
        for (int h = 0; h < 24; ++h) {
            const THourDemand& d = Form1->Schedule[static_cast<size_t>(h)];
            const std::pair<int, int32_t> cells[] = {{1, d.Cars}, {2, d.People}};
            for (const auto& [row, value] : cells) {
                const QString shown = Form1->StringGrid1->Cell(h + 1, row);
                if (shown != QString::number(value) || value < 0 || value > 1000)
                    Fail("cell " + std::to_string(h + 1) + "," + std::to_string(row) + " shows \"" +
                         shown.toStdString() + "\" for " + std::to_string(value));
            }
        }
    }

    // Every box shown since the last action: a warning lists flag messages, each ended by
    // LF CR; an error, only after a file or printer command, is one of the platform's
    // messages, as the error display shows it, under the program's title.
    void CheckMessages() {
        const QStringList& warnings = Program.Dialogs.Warnings;
        for (; WarningsSeen < warnings.size(); ++WarningsSeen)
            if (warnings[WarningsSeen].isEmpty() || !warnings[WarningsSeen].endsWith(QStringLiteral("\n\r")))
                Fail("warning \"" + warnings[WarningsSeen].toStdString() + "\"");
        static const QStringList messages = {
            QStringLiteral("File not found."), QStringLiteral("File access denied."),
            QStringLiteral("Invalid filename."), QStringLiteral("Disk full."),
            QStringLiteral("Invalid numeric input."),
            QStringLiteral("There is no default printer currently selected."),
        };
        const auto& errors = Program.Dialogs.Errors;
        for (; ErrorsSeen < errors.size(); ++ErrorsSeen) {
            const auto& [caption, text] = errors[ErrorsSeen];
            const bool known = messages.contains(text) ||
                               (text.startsWith(QLatin1Char('\'')) && text.endsWith(QStringLiteral("' is not a valid integer value."))) ||
                               text == QStringLiteral("'%1' is a folder.").arg(Program.Path(QStringLiteral("folder.Sim")));
            if (!MayFail || caption != QStringLiteral("Halvorne Simulation") || !known)
                Fail("error box \"" + caption.toStdString() + "\": \"" + text.toStdString() + "\"");
        }
    }

    // Only the files the dialogs named and the settings file: no temporary left over, no folder made.
    void CheckFolder() {
        static const QStringList allowed = {QStringLiteral("CarData.Ini"), QStringLiteral("CarData.Recent"), QStringLiteral("a.Sim"),
                                            QStringLiteral("b.Sim"), QStringLiteral("junk.Sim"), QStringLiteral("missing.Sim"),
                                            QStringLiteral("folder.Sim")};
        const QDir dir(Program.Path(QString()));
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!allowed.contains(name)) Fail("unexpected file " + name.toStdString());
        if (!QDir(Program.Path(QStringLiteral("folder.Sim"))).isEmpty()) Fail("a file inside folder.Sim");
    }

    TProgramFixture& Program;
    std::mt19937 Random;
    int Index = 0;
    bool MayFail = false;  // the action is a file or printer command
    qsizetype WarningsSeen = 0;
    qsizetype ErrorsSeen = 0;
    std::deque<std::string> Recent;
    std::string Problem;
};

uint32_t EnvironmentNumber(const char* name, uint32_t fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const uint32_t n = value.toUInt(&ok);
    return ok ? n : fallback;
}

}  // namespace

class WindowMonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void RandomActionsKeepTheProgramSound() {
        const uint32_t seed = EnvironmentNumber("HALVORNE_MONKEY_SEED", 20261220);
        const int actions = static_cast<int>(EnvironmentNumber("HALVORNE_MONKEY_ACTIONS", 3000));
        const QString start = QDir::currentPath();
        const QStringList startFiles = QDir(start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        std::string problem, recent;
        {
            TProgramFixture program(DefaultSettingsFile);
            TMonkey monkey(program, seed);
            problem = monkey.Run(actions);
            recent = monkey.RecentActions();
        }
        QVERIFY2(problem.empty(), ("seed " + std::to_string(seed) + ", " + problem + "\nlast actions:\n" + recent).c_str());
        QCOMPARE(QDir(start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), startFiles);
    }
};

QTEST_MAIN(WindowMonkeyTest)
#include "window_monkey_test.moc"
