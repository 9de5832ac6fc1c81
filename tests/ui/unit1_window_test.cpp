// SPDX-License-Identifier: MIT
// The main window as a window: its size and the grid following it, the window-state
// commands, Clear, Run Simulation, Exit and the error display of the event loop.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <new>
#include <stdexcept>

#include "platform_errors.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

// Exercises the main window through the global Form1: layout, window state, Clear, Run Simulation
// and Exit, plus the placement functions and the error display of RunHandler. Tests that touch
// Form1 build their own TProgramFixture first, so no settings file or window state passes from one
// to the next. Dialog texts, end requests and written files are then read back from that fixture.
// Placement is checked as plain arithmetic on rectangles, with no window shown. The error display
// tests install a scripted dialog object and take it out again themselves.
const QString Title = QStringLiteral("Halvorne Simulation");

}  // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row.
class Unit1WindowTest : public QObject {
    Q_OBJECT

private slots:
    void GridFollowsTheOuterSize() {
        TProgramFixture program;
        // The outer size is the frame's, menu bar included, also when the frame came after the sizing.
        QCOMPARE(Form1->frameGeometry().size(), QSize(627, 289));
        QCOMPARE(Form1->OuterWidth(), 627);
        QCOMPARE(Form1->OuterHeight(), 289);
        // The grid is 10 narrower and 153 lower than the outer size: 627 - 10 = 617 and 289 - 153
        // = 136.
        QCOMPARE(Form1->StringGrid1->size(), QSize(617, 136));
        // The grid still fits the client area below the menu bar.
        QVERIFY(Form1->StringGrid1->geometry().bottom() < Form1->Client()->height());

        Form1->SetOuterSize(800, 400);
        QCOMPARE(Form1->StringGrid1->size(), QSize(790, 247));
        Form1->SetOuterSize(50, 60);
        // 60 - 153 would be negative, so the height stops at 0 while the width still follows: 50 -
        // 10 = 40.
        QCOMPARE(Form1->StringGrid1->size(), QSize(40, 0));
    }

    void ShownCentredFirstAndThenWhereItWasLeft() {
        TProgramFixture program;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of tolerance, as halving an odd width or height rounds.
        QVERIFY(qAbs(Form1->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(Form1->geometry().center().y() - screen.center().y()) <= 1);
        // Centring belongs to the first showing only: a second show must not undo a move made in
        // between.
        Form1->move(10, 20);
        Form1->hide();
        Form1->show();
        QCOMPARE(Form1->pos(), QPoint(10, 20));
    }

    // Centred in the available area, never with the title bar off it (a 1920 x 1080 screen at
    // scale factor 2 is 960 x 540 logical pixels, less the panels).
    void CentredWithinTheScreen_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("centred");
        // Half of what is left on each axis: (1920 - 720) / 2 = 600 and (1040 - 540) / 2 = 250.
        QTest::newRow("fits") << QRect(0, 0, 1920, 1040) << QSize(720, 540) << QPoint(600, 250);
        // The width leaves 407, halved and rounded down to 203. The height does not fit, 572
        // against 513, so the top stays at the area's top, 27, and the overhang goes off the
        // bottom.
        QTest::newRow("taller than the area") << QRect(0, 27, 960, 513) << QSize(553, 572) << QPoint(203, 27);
        // Too large both ways: the window starts at the area's own corner, not at 0, 0.
        QTest::newRow("area not at 0, 0") << QRect(1920, 0, 1280, 1024) << QSize(2000, 1200) << QPoint(1920, 0);
    }
    void CentredWithinTheScreen() {
        QFETCH(QRect, area);
        QFETCH(QSize, outer);
        QFETCH(QPoint, centred);
        QCOMPARE(CentredIn(area, outer), centred);
    }

    // A window beside another (frames): on a side with room for all it wants, else sized to the
    // roomier side, else with the other moved over; only where both cannot stand side by side
    // over the other's right part, never over what it keeps clear unless too little is left.
    void PlacedBesideAnother_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("other");
        QTest::addColumn<QRect>("keepClear");  // in the other's frame
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QPoint>("otherAt");
        const QRect hd(0, 0, 1920, 1040);
        const QRect wide(0, 0, 1600, 1000);
        // Ends at x = 9 + 531 = 540 within the other window, which leaves a strip of 13 to its
        // right when that window is 553 wide.
        const QRect buttons(9, 463, 531, 57);
        // The other ends at 400 + 553 = 953, which leaves 1920 - 953 = 967, enough for 720. The
        // tops line up at 234.
        QTest::newRow("room right") << hd << QRect(400, 234, 553, 572) << buttons << QSize(720, 540) << QSize(480, 360)
                                    << QRect(953, 234, 720, 540) << QPoint(400, 234);
        // Only 1920 - 1853 = 67 is left on the right, but 1300 on the left, so the window ends
        // where the other begins: 1300 - 720 = 580.
        QTest::newRow("room left only") << hd << QRect(1300, 100, 553, 572) << buttons << QSize(720, 540)
                                        << QSize(480, 360) << QRect(580, 100, 720, 540) << QPoint(1300, 100);
        // Both sides have 523, less than the 722 wanted but more than the least, 486. On a tie the
        // right side is taken, and only the width shrinks.
        QTest::newRow("1600 x 1000: sized to the room right")
            << wide << QRect(523, 201, 554, 597) << buttons << QSize(722, 565) << QSize(486, 385)
            << QRect(1077, 201, 523, 565) << QPoint(523, 201);
        // Neither side reaches the least of 500: 480 on the left, 460 on the right. Together they
        // have 1600 - 660 = 940, so the full 720 fits once the other moves. Moving it right takes
        // 240, moving it left would take 260, so it goes to 720.
        QTest::newRow("moved over, as little as gives room")
            << wide << QRect(480, 200, 660, 640) << buttons << QSize(720, 540) << QSize(500, 360)
            << QRect(0, 200, 720, 540) << QPoint(720, 200);
        // Side by side leaves 1024 - 555 = 469, one short of the least. The other goes to the left
        // edge and the window starts where the buttons end, 9 + 530 = 539, with 1024 - 539 = 485
        // for itself.
        QTest::newRow("1024 x 768: over the right margin, the buttons clear")
            << QRect(0, 0, 1024, 768) << QRect(235, 85, 555, 597) << QRect(9, 463, 530, 57) << QSize(722, 565)
            << QSize(470, 385) << QRect(539, 85, 485, 565) << QPoint(0, 85);
        // Beside the buttons only 800 - 690 = 110 is left, below the least of 480. The window then
        // takes exactly 480 at the right edge, 800 - 480 = 320, and covers part of them.
        QTest::newRow("too little beside the buttons: the least, over them")
            << QRect(0, 0, 800, 600) << QRect(100, 10, 700, 580) << QRect(0, 500, 690, 40) << QSize(720, 540)
            << QSize(480, 360) << QRect(320, 10, 480, 540) << QPoint(0, 10);
        // The right edge is 1920 + 1280 = 3200, so the room is 3200 - 2553 = 647. The height is
        // cut from 540 to the area's 513.
        QTest::newRow("area not at 0, 0, lower than wanted")
            << QRect(1920, 27, 1280, 513) << QRect(2000, 27, 553, 572) << buttons << QSize(720, 540) << QSize(480, 360)
            << QRect(2553, 27, 647, 513) << QPoint(2000, 27);
    }
    void PlacedBesideAnother() {
        QFETCH(QRect, area);
        QFETCH(QRect, other);
        QFETCH(QRect, keepClear);
        QFETCH(QSize, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, placed);
        QFETCH(QPoint, otherAt);
        const TSideBySide place = PlaceBeside(area, other, keepClear, wanted, least);
        QCOMPARE(place.Placed, placed);
        QCOMPARE(place.Other, otherAt);
        // Holds for every row, also where the other window itself is higher than the area.
        QVERIFY(area.contains(place.Placed));
    }

    void LargerThanTheScreenShowsItsTitleBar() {
        TForm form;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        form.SetOuterSize(area.width() + 300, area.height() + 200);
        form.show();
        // The frame's position can be relied on only once the window system has put the window up.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.frameGeometry().topLeft(), area.topLeft());
    }

    void MaximiseThenMinimiseThenNormal() {
        TProgramFixture program;
        // Maximise2 and Normal1 take turns in the menu: one is visible while the other is hidden.
        Form1->Maximise2->trigger();
        QCOMPARE(Form1->WindowState(), TWindowState::wsMaximized);
        QVERIFY(!Form1->Maximise2->isVisible());
        QVERIFY(Form1->Normal1->isVisible());
        // The grid grows with the window.
        QTRY_VERIFY(Form1->OuterWidth() > 627);
        // The same margins as at the normal size, with 96 + 57 = 153 for the height.
        QCOMPARE(Form1->StringGrid1->width(), Form1->OuterWidth() - 10);
        QCOMPARE(Form1->StringGrid1->height(), Form1->OuterHeight() - 96 - 57);

        // Despite its name, this action minimises. The menu stays as it was when maximised, so
        // Normal1 remains the way back.
        Form1->Maximise1->trigger();
        QCOMPARE(Form1->WindowState(), TWindowState::wsMinimized);
        QVERIFY(!Form1->Maximise2->isVisible());
        QVERIFY(Form1->Normal1->isVisible());

        Form1->Normal1->trigger();
        QCOMPARE(Form1->WindowState(), TWindowState::wsNormal);
        QVERIFY(Form1->Maximise2->isVisible());
        QVERIFY(!Form1->Normal1->isVisible());
        // Retried, because the window system may deliver the new size only after the state has
        // changed.
        QTRY_COMPARE(Form1->StringGrid1->size(), QSize(617, 136));
    }

    void NormalWhileNormalStaysNormal() {
        TProgramFixture program;
        // Called directly, since the menu item is hidden in this state.
        Form1->Normal1Click();
        QCOMPARE(Form1->WindowState(), TWindowState::wsNormal);
        QVERIFY(Form1->Maximise2->isVisible());
        QVERIFY(!Form1->Normal1->isVisible());
    }

    void ClearTwiceLeavesZerosAndTheRestAlone() {
        TProgramFixture program;
        Form1->CurrentFileName = QStringLiteral("kept.Sim");
        Form1->Edit1->SetText(QStringLiteral("abc"));
        // The first index counts from 1, so 3 is Schedule[2], and second index 1 is Cars. Second
        // index 0 holds the heading, which Clear must leave.
        Form1->StringGrid1->SetCell(3, 1, QStringLiteral("50"));
        Form1->CheckScheduleGrid();
        // Shows that 50 did arrive in the schedule, so the 0 further down is the work of Clear.
        QCOMPARE(Form1->Schedule[2].Cars, 50);
        Form1->Clear1->trigger();
        Form1->Clear1->trigger();
        QCOMPARE(Form1->Schedule[2].Cars, 0);
        QCOMPARE(Form1->StringGrid1->Cell(3, 1), QStringLiteral("0"));
        QCOMPARE(Form1->StringGrid1->Cell(3, 0), QStringLiteral("3"));
        QCOMPARE(Form1->CurrentFileName, QStringLiteral("kept.Sim"));
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("abc"));
        // Clear does not check the edit field: "abc" stays and raises no warning.
        QVERIFY(program.Dialogs.Warnings.isEmpty());
    }

    void RunSimulationChecksThenOpensTheSimulationWindow() {
        TProgramFixture program;
        Form1->StringGrid1->SetCell(1, 1, QStringLiteral("12.5"));
        Form1->Edit1->SetText(QStringLiteral("abc"));
        Form1->RunSimulation1->trigger();
        // The grid is checked before the edit field, and both warnings come up in one run: 12.5 is
        // converted to 12, and "abc" is replaced by 1000.
        QCOMPARE(program.Dialogs.Warnings,
                 (QStringList{QStringLiteral("Integer Expected!\n\rReal Found (Converted).\n\r"),
                              QStringLiteral("Integer Expected!\n\rLetter Found!\n\r")}));
        QCOMPARE(Form1->Schedule[0].Cars, 12);
        QCOMPARE(Form1->Edit1->Text(), QStringLiteral("1000"));
        QVERIFY(!Form1->isVisible());
        QVERIFY(Form3->isVisible());
        // The font comes from the main window's appearance settings.
        QCOMPARE(Form3->font(), *Form1->Appearance.WindowFont);
        QCOMPARE(SimState.Hour, 0);
        QCOMPARE(SimState.Minute, 0);
    }

    void ExitRewritesTheSettingsAndEnds() {
        // An extra line is gone after Exit, which writes exactly seven.
        TProgramFixture program(DefaultSettingsFile + "extra\r\n");
        // Comes back as the third line of the file. The other six keep their defaults.
        Form1->Appearance.Colours[2] = 123;
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")),
                 CrLfLines({"16777215", "255", "123", "16711680", "2147483640", "Times New Roman", "12"}));
    }

    void ClosingTheMainWindowIsExit() {
        TProgramFixture program;
        // With the file gone first, its content afterwards can only come from this close.
        QFile::remove(program.Path(QStringLiteral("CarData.Ini")));
        // close() returns false because the window refuses the close event. The end is only
        // requested, which the fixture counts, so the window is still visible below.
        QVERIFY(!Form1->close());
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Read(QStringLiteral("CarData.Ini")), DefaultSettingsFile);
        QVERIFY(Form1->isVisible());
    }

    // The first Exit shows the error and the program goes on; a second Exit in a row ends
    // it without writing. Any other command in between makes the next Exit try again.
    void ExitThatCannotWriteTheSettingsKeepsRunningOnce() {
        TProgramFixture program;
        QVERIFY(QFile::remove(program.Path(QStringLiteral("CarData.Ini"))));
        // A folder under the file's name makes writing fail whatever rights the user has.
        QVERIFY(QDir(program.Path(QString())).mkdir(QStringLiteral("CarData.Ini")));
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 0);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QCOMPARE(program.Dialogs.Errors[0], qMakePair(Title, QStringLiteral("'CarData.Ini' is a folder.")));
        QVERIFY(Form1->isVisible());

        // Clear between the two breaks the row, so the next Exit tries to write again and shows a
        // second error.
        Form1->Clear1->trigger();
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 0);
        QCOMPARE(program.Dialogs.Errors.size(), 2);

        // Directly after a failed Exit: the program ends with no third error, and the folder is
        // left as it was.
        Form1->Exit1->trigger();
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Dialogs.Errors.size(), 2);
        QVERIFY(QFileInfo(program.Path(QStringLiteral("CarData.Ini"))).isDir());
    }

    // Asked to close by the window manager after a failed Exit: that is the second Exit.
    void ClosingAfterAFailedExitEnds() {
        TProgramFixture program;
        QVERIFY(QFile::remove(program.Path(QStringLiteral("CarData.Ini"))));
        QVERIFY(QDir(program.Path(QString())).mkdir(QStringLiteral("CarData.Ini")));
        // Returns false here too, so only EndRequests tells a failed Exit from an accepted one.
        QVERIFY(!Form1->close());
        QCOMPARE(program.EndRequests, 0);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
        QVERIFY(!Form1->close());
        QCOMPARE(program.EndRequests, 1);
        QCOMPARE(program.Dialogs.Errors.size(), 1);
    }

    void ErrorDisplayAddsAFullStopAfterCharactersBeyondIt_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A full stop is added when the last character has a higher code than the full stop
        // itself, as letters and digits do.
        QTest::newRow("letter") << "File not found" << "File not found.";
        QTest::newRow("quote") << "'x' is not a valid integer value'" << "'x' is not a valid integer value'";
        QTest::newRow("full stop") << "Disk full." << "Disk full.";
        QTest::newRow("exclamation mark sorts before") << "Oops!" << "Oops!";
        QTest::newRow("hyphen sorts before") << "a-" << "a-";
        // The slash comes directly after the full stop in the character table and the hyphen
        // directly before it, so these two rows mark the border.
        QTest::newRow("slash sorts after") << "a/" << "a/.";
        QTest::newRow("digit") << "error 3" << "error 3.";
        QTest::newRow("blank") << "a " << "a ";
        // There is no last character to compare, so nothing is added, but the empty message is
        // still shown.
        QTest::newRow("empty") << "" << "";
    }
    void ErrorDisplayAddsAFullStopAfterCharactersBeyondIt() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TScriptedDialogs dialogs;
        // Points at a local object, so it must be taken out before the test returns. The checks
        // come after that because a failing one leaves the function at once.
        SetDialogs(&dialogs);
        bool after = false;
        RunHandler([&] { throw std::runtime_error(message.toStdString()); });
        // Reached only when RunHandler returns instead of letting the exception through.
        after = true;
        SetDialogs(nullptr);
        QVERIFY(after);
        QCOMPARE(dialogs.Errors, (QList<QPair<QString, QString>>{{Title, shown}}));
    }

    // An allocation that fails inside a handler ends in the error display, not an abort.
    void AllocationFailureIsShownAsOutOfMemory() {
        TScriptedDialogs dialogs;
        SetDialogs(&dialogs);
        // The text shown is a fixed one, not what() of the exception, which differs between
        // standard libraries.
        RunHandler([] { throw std::bad_alloc(); });
        SetDialogs(nullptr);
        QCOMPARE(dialogs.Errors, (QList<QPair<QString, QString>>{{Title, QStringLiteral("Out of memory.")}}));
    }
};

// Supplies main() with the application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(Unit1WindowTest)
#include "unit1_window_test.moc"
