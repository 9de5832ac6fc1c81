// SPDX-License-Identifier: MIT
// Program start: the settings file read or created, the appearance applied to the main
// window and the demand grid sized from the font; errors of the settings file shown while
// the start goes on.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

#include "appearance_file.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

// The colour number holds red in its lowest byte, then green, then blue: 65280 is 0x00FF00 and
// gives green, 16711680 is 0xFF0000 and gives blue. The top byte is dropped, so system colours
// must be compared with the palette instead.
QColor Rgb(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The grid's sizes as the font gives them.
void VerifyGridSizedFrom(const QFont& font) {
    // Measured anew from the font passed in, not from the window's font, so a window that took
    // another font fails here.
    const QFontMetrics metrics(font);
    // Column 0 holds the three row labels, so the widest of them sets its width.
    const int widest = std::max({metrics.horizontalAdvance(QStringLiteral("Hours")),
                                 metrics.horizontalAdvance(QStringLiteral("Cars")),
                                 metrics.horizontalAdvance(QStringLiteral("People"))});
    // nearbyint rounds to the nearest integer where a plain cast would cut off: a height of 19
    // gives 22.8 and so 23, not 22.
    const int rowHeight = static_cast<int>(std::nearbyint(1.2 * metrics.height()));
    QCOMPARE(Form1->StringGrid1->ColWidth(0), static_cast<int>(std::nearbyint(1.2 * widest)));
    // The 24 hour columns share one width, that of four digits, without the factor 1.2 used for
    // column 0.
    for (int col = 1; col < 25; ++col)
        QCOMPARE(Form1->StringGrid1->ColWidth(col), metrics.horizontalAdvance(QStringLiteral("9999")));
    for (int row = 0; row < 3; ++row) QCOMPARE(Form1->StringGrid1->RowHeight(row), rowHeight);
}

}  // namespace

// Each test builds its own TProgramFixture, which brings the program up, and then reads the
// outcome from the forms, the recorded dialogs and the files in the fixture's folder. Qt Test
// calls a slot ending in _data first and runs the test of the same name once for each of its rows.
class Unit1StartTest : public QObject {
    Q_OBJECT

private slots:
    void WithoutSettingsFileCreatesItAndAppliesTheDefaults() {
        TProgramFixture program;
        // Compared byte for byte, so the order of the lines and their ends count too.
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), DefaultSettingsFile);
        QCOMPARE(program.Dialogs.Errors.size(), 0);

        // White, red, green and blue as colour numbers; slot 0 is the grid's background, as the
        // next check shows.
        QCOMPARE(Form1->Appearance.Colours, (std::array<int32_t, 4>{16777215, 255, 65280, 16711680}));
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QColor(Qt::white));
        QCOMPARE(Form1->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(Form1->font().pointSize(), 12);
        // 2147483640 is 0x7FFFFFF8, so its top byte is 0x7F and it is no plain red, green and blue
        // value.
        QCOMPARE(Form1->Appearance.FontColour, 2147483640);
        // Checked first because the next line dereferences the pointer.
        QVERIFY(Form1->Appearance.WindowFont != nullptr);
        QCOMPARE(*Form1->Appearance.WindowFont, Form1->font());
        // A colour with its top byte set shows as the normal text colour.
        QCOMPARE(Form1->Label1->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));
        VerifyGridSizedFrom(QFont(QStringLiteral("Times New Roman"), 12));
    }

    void StartsWithTheWindowsAndControlsInPlace() {
        TProgramFixture program;
        QVERIFY(Form1 && Form2 && Form3);
        QVERIFY(Form1->isVisible());
        // The other two windows exist from the start but stay hidden.
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(ShownTitle(*Form1), QStringLiteral("Halvorne Simulation"));
        QVERIFY(!(Form1->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(Form1->CurrentFileName.isEmpty());

        // The menu bar: the Part's seven entries in order, "Normal" hidden at start, with the
        // desktop's Edit and Help menus.
        const auto captions = [](const QList<QAction*>& actions) {
            // Collects what a user would see: hidden entries are left out and a separator becomes
            // "-", so one list comparison covers captions, order and visibility.
            QStringList shown;
            for (QAction* action : actions)
                if (action->isVisible()) shown << (action->isSeparator() ? QStringLiteral("-") : MenuCaption(action));
            return shown;
        };
        QCOMPARE(captions(Form1->MainMenu1->actions()),
                 (QStringList{"Data", "Edit", "Layout", "Run Simulation", "Minimise", "Maximise", "Exit", "Help"}));
        // The list above would also lack "Normal" if its caption were wrong; this checks that the
        // action itself is hidden.
        QVERIFY(!Form1->Normal1->isVisible());
        QCOMPARE(captions(Form1->Data1->actions()),
                 (QStringList{"Save", "Save As", "Load", "Recent Files", "Clear", "-", "Print"}));
        QCOMPARE(captions(Form1->Edit7->actions()), (QStringList{"Undo", "Redo"}));
        QCOMPARE(captions(Form1->Layout1->actions()), (QStringList{"Colours", "Fonts"}));
        QCOMPARE(captions(Form1->Help1->actions()), (QStringList{"Manual", "About Halvorne Simulation"}));

        // Edit boxes show the default parameters; the grid is labelled and all zero.
        const QStringList edits = {"1000", "10", "10", "3", "80", "10"};
        // The boxes are numbered from 1 and the list from 0, hence n - 1.
        for (int n = 1; n <= 6; ++n) QCOMPARE(Form1->EditBox(n)->Text(), edits[n - 1]);
        // Cell takes the column first and the row second, so the labels run down column 0.
        QCOMPARE(Form1->StringGrid1->Cell(0, 0), QStringLiteral("Hours"));
        QCOMPARE(Form1->StringGrid1->Cell(0, 1), QStringLiteral("Cars"));
        QCOMPARE(Form1->StringGrid1->Cell(0, 2), QStringLiteral("People"));
        for (int col = 1; col < 25; ++col) {
            QCOMPARE(Form1->StringGrid1->Cell(col, 0), QString::number(col));
            QCOMPARE(Form1->StringGrid1->Cell(col, 1), QStringLiteral("0"));
            QCOMPARE(Form1->StringGrid1->Cell(col, 2), QStringLiteral("0"));
        }
        QCOMPARE(Form1->Edit4->geometry(), QRect(528, 0, 49, 21));
        QCOMPARE(Form1->StringGrid1->pos(), QPoint(0, 96));

        // Tab order: grid, then the six boxes.
        QWidget* w = Form1->StringGrid1;
        for (int n = 1; n <= 6; ++n) {
            // The focus chain also contains widgets that Tab skips, so the loop moves on to the
            // next one that accepts Tab. w is kept between rounds, which makes each box the next
            // stop after the one before it.
            w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
            QCOMPARE(w, static_cast<QWidget*>(Form1->EditBox(n)));
        }
    }

    // The lines of a settings file are four colours, the font colour, the font family and the
    // size. The columns must match the QFETCH calls below in name and type.
    void ReadsTheSettingsFileAndLeavesItAsItWas_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<int32_t>("fontColour");
        QTest::addColumn<QColor>("textColour");
        QTest::newRow("plain") << CrLfLines({"255", "0", "0", "0", "65280", "DejaVu Sans", "10"})
                               << "DejaVu Sans" << 10 << 65280 << QColor(0, 255, 0);
        // "1 2" must count as a single value: if its 2 filled a slot of its own, the fifth number
        // read would be 3 and not the font colour 16711680. The blank before 14 is accepted.
        QTest::newRow("blank lines before a colour, hex, word after it")
            << CrLfLines({"", "$FF", "1 2", "2", "3", "16711680", "DejaVu Serif", " 14"}) << "DejaVu Serif" << 14
            << 16711680 << QColor(0, 0, 255);
        // -2147483640 is the signed reading of 0x80000008; the label is expected in the palette's
        // text colour, not in the 8 of the low byte.
        QTest::newRow("system colour for the font")
            << CrLfLines({"255", "0", "0", "0", "-2147483640", "DejaVu Sans", "9"}) << "DejaVu Sans" << 9
            << static_cast<int32_t>(0x80000008u) << QApplication::palette().color(QPalette::Text);
    }
    void ReadsTheSettingsFileAndLeavesItAsItWas() {
        QFETCH(QByteArray, file);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(int32_t, fontColour);
        QFETCH(QColor, textColour);
        TProgramFixture program(file);
        QCOMPARE(program.Dialogs.Errors.size(), 0);
        // The start must not rewrite a file it could read: the blank line, "$FF" and "1 2" stay as
        // typed and are not put into a normal form.
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), file);
        // 255 in all the rows, whether the file says "255" or "$FF".
        QCOMPARE(Form1->Appearance.Colours[0], 255);
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), Rgb(255));
        QCOMPARE(Form1->font().family(), family);
        QCOMPARE(Form1->font().pointSize(), points);
        QCOMPARE(Form1->Appearance.FontColour, fontColour);
        QCOMPARE(Form1->Label1->palette().color(QPalette::WindowText), textColour);
        VerifyGridSizedFrom(QFont(family, points));
    }

    void ErrorsOfTheSettingsFileAreShownAndTheStartGoesOn_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("family");  // of the main window afterwards
        QTest::addColumn<QList<int>>("colours");
        // Colours past the end of the file read as 0 without a message of their own, since the
        // test expects exactly one error.
        QTest::newRow("empty file") << QByteArray() << "'' is not a valid integer value." << "MS Sans Serif"
                                    << QList<int>{0, 0, 0, 0};
        QTest::newRow("only the four colours") << CrLfLines({"255", "1", "2", "3"})
                                               << "'' is not a valid integer value." << "MS Sans Serif"
                                               << QList<int>{255, 1, 2, 3};
        // A blank after the size is refused although one before it is accepted above. The family
        // was read by then, so the window has it.
        QTest::newRow("size followed by a blank")
            << CrLfLines({"255", "1", "2", "3", "0", "DejaVu Sans", "12 "}) << "'12 ' is not a valid integer value."
            << "DejaVu Sans" << QList<int>{255, 1, 2, 3};
        // Stopped before the font: the default colours and the window's own font.
        QTest::newRow("colour line not a number") << CrLfLines({"255", "abc", "2", "3", "0", "DejaVu Sans", "12"})
                                                  << "Invalid numeric input." << "MS Sans Serif"
                                                  << QList<int>{16777215, 255, 65280, 16711680};
    }
    void ErrorsOfTheSettingsFileAreShownAndTheStartGoesOn() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, family);
        QFETCH(QList<int>, colours);
        TProgramFixture program(file);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        // An entry in Errors is a pair of the dialog's title and its text.
        QCOMPARE(program.Dialogs.Errors[0].first, QStringLiteral("Halvorne Simulation"));
        QCOMPARE(program.Dialogs.Errors[0].second, message);
        for (int i = 0; i < 4; ++i) QCOMPARE(Form1->Appearance.Colours[static_cast<size_t>(i)], colours[i]);
        QCOMPARE(Form1->font().family(), family);
        // Set even where reading stopped before the font.
        QVERIFY(Form1->Appearance.WindowFont != nullptr);
        // The appearance was not applied: the grid keeps its own colour, not slot 0.
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QApplication::palette().color(QPalette::Base));
        // The start went on: the simulation window was created and set up.
        QVERIFY(Form3 != nullptr);
        QCOMPARE(Form3->Params.RoadLength, 1000);
        // A file that could not be read in full is not replaced by the defaults.
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), file);
    }

    // A folder named CarData.Ini: its error is shown, the program goes on with the defaults
    // as on a first start, and neither the start nor Exit touches it.
    void SettingsNameTakenByAFolderIsLeftAlone() {
        // nullopt stands for no settings text; the function passed puts the folder in place before
        // the program starts.
        TProgramFixture program(std::nullopt, [](TProgramFixture& p) {
            QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("CarData.Ini")));
            // A file inside the folder shows later that its contents were not removed or replaced.
            p.Write(QStringLiteral("CarData.Ini/notes"), "mine");
        });
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second, QStringLiteral("'CarData.Ini' is a folder."));
        QCOMPARE(Form1->Appearance.Colours, DefaultColours);
        QCOMPARE(Form1->Appearance.FontColour, DefaultFontColour);
        QCOMPARE(Form1->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(Form1->font().pointSize(), 12);
        VerifyGridSizedFrom(QFont(QStringLiteral("Times New Roman"), 12));

        // Exit normally writes the settings. Here it must skip that without a second message, so
        // the error count stays at 1 while the end is still requested.
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QVERIFY(QFileInfo(program.Path(QStringLiteral("CarData.Ini"))).isDir());
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini/notes")), QByteArray("mine"));
        // Lists folders as well as files, so a temporary or renamed file left beside the folder
        // would show up.
        QCOMPARE(QDir(program.Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"CarData.Ini"});
    }

    // A settings file that is a FIFO or a device, or has a line without end, is refused with a
    // message; the start neither waits nor spins, and the file stays what it was.
    void SpecialSettingsFilesAreRefusedAndTheStartGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero delivers bytes
        // without a line end, so both must be recognised before reading.
        QTest::newRow("FIFO") << "fifo" << "'CarData.Ini' is not a regular file.";
        QTest::newRow("link to /dev/zero") << "zeros" << "'CarData.Ini' is not a regular file.";
        // The message quotes the first 40 characters of the line and names the limit, 1048576,
        // which is 1 << 20.
        QTest::newRow("line without end")
            << "long" << "'" + QString(40, QLatin1Char('x')) + "...' is a line of more than 1048576 characters.";
    }
    void SpecialSettingsFilesAreRefusedAndTheStartGoesOn() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ::alarm(60);  // a start that blocks ends the test process
        TProgramFixture program(std::nullopt, [&](TProgramFixture& p) {
            // mkfifo and symlink take a C string in the local encoding; the byte array is kept in
            // a variable so that the pointer stays valid.
            const QByteArray path = p.Path(QStringLiteral("CarData.Ini")).toLocal8Bit();
            if (kind == QStringLiteral("fifo")) QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            if (kind == QStringLiteral("zeros")) QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
            if (kind == QStringLiteral("long")) {
                QFile file(QString::fromLocal8Bit(path));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // The four colours are valid, so the line of 3 << 20 characters, three times the
                // limit, stands where the font colour is read.
                file.write(CrLfLines({"255", "1", "2", "3"}) + QByteArray(3 << 20, 'x'));
            }
        });
        ::alarm(0);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0].second, message);
        QVERIFY(Form3 != nullptr);
        QCOMPARE(Form3->Params.RoadLength, 1000);
        const QFileInfo info(program.Path(QStringLiteral("CarData.Ini")));
        if (kind == QStringLiteral("long")) QCOMPARE(info.size(), 14 + (3 << 20));
        else QVERIFY(!info.isFile() || info.isSymLink());
    }

    void FontSizesNoFontCanShowAreKeptAndWrittenBack_data() {
        QTest::addColumn<QByteArray>("size");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-12");
        QTest::newRow("huge") << QByteArray("2147483647");
    }
    // The size from the file is kept apart from the font shown, so Exit can write the same number
    // back although the window could not use it.
    void FontSizesNoFontCanShowAreKeptAndWrittenBack() {
        QFETCH(QByteArray, size);
        // Font colour 0 and family DejaVu Sans are valid, which leaves the size as the one odd
        // value.
        const QByteArray file = CrLfLines({"16777215", "255", "65280", "16711680", "0", "DejaVu Sans", size});
        TProgramFixture program(file);
        QCOMPARE(program.Dialogs.Errors.size(), 0);
        QCOMPARE(Form1->font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(Form1->font().pointSize(), 8);  // the design size stays
        // 2147483647 is the largest 32-bit int, so toInt still converts it.
        QCOMPARE(Form1->Appearance.FontSize, size.toInt());
        Form1->Exit1->trigger();
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), file);
    }

    void MissingFontNameIsKeptAndWrittenBack() {
        // -2147483633 is 0x8000000F as a signed number, and the file must hold it in that signed
        // form after Exit.
        const QByteArray file =
            CrLfLines({"-2147483633", "255", "65280", "16711680", "2147483640", "No Such Family Halvorne", "11"});
        TProgramFixture program(file);
        QCOMPARE(program.Dialogs.Errors.size(), 0);
        // The name asked for is stored, not that of whatever font Qt substitutes, or Exit would
        // replace the user's choice.
        QCOMPARE(Form1->Appearance.FontName, std::string("No Such Family Halvorne"));
        // A system colour in slot 0: the button face.
        QCOMPARE(Form1->StringGrid1->BackgroundColor(), QApplication::palette().color(QPalette::Button));
        // Calls the handler directly, where the tests above go through the menu action.
        Form1->Exit1Click();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), file);
    }
};

// Supplies main with a QApplication, which widgets need. The .moc file is included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(Unit1StartTest)
#include "unit1_start_test.moc"
