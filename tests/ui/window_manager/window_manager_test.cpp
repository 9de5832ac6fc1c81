// SPDX-License-Identifier: MIT
// The windows under a real window manager (run by with_window_manager.sh on a private X
// server): their frames as the manager put them, read from the X server itself. The day chart
// beside the simulation window, neither covering the other where the screen holds both, and
// never over its buttons; closed with it. At large fonts the windows grown to hold their
// controls inside their frames, their title bars on the screen.

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <optional>

#include "day_chart.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

QByteArray SettingsWithFont(const QByteArray& family, int points) {
    return CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", family, QByteArray::number(points)});
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A window as the X server has it: the frame the manager put around it (its extents added to
// the window's own place on the screen), and whether it is mapped and viewable.
struct TXFrame {
    QRect Frame;
    bool Viewable = false;
};

std::optional<TXFrame> XFrameOf(const QWidget& window) {
    const QString id = QString::number(window.winId());
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&info](const char* key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(key) + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    const auto x = number("Absolute upper-left X");
    const auto y = number("Absolute upper-left Y");
    const auto w = number("Width");
    const auto h = number("Height");
    if (!x || !y || !w || !h) return std::nullopt;
    TXFrame frame;
    frame.Viewable = info.contains(QStringLiteral("IsViewable"));
    const QString extents =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    if (!m.hasMatch()) return frame.Viewable ? std::nullopt : std::optional<TXFrame>(frame);
    const int left = m.captured(1).toInt();
    const int right = m.captured(2).toInt();
    const int top = m.captured(3).toInt();
    const int bottom = m.captured(4).toInt();
    frame.Frame = QRect(*x - left, *y - top, *w + left + right, *h + top + bottom);
    return frame;
}

// The frame once the manager has mapped and framed the window and it holds still.
QRect SettledFrame(const QWidget& window) {
    QRect last;
    int still = 0;
    const bool settled = QTest::qWaitFor(
        [&] {
            const std::optional<TXFrame> now = XFrameOf(window);
            if (!now || !now->Viewable || now->Frame.isEmpty()) return false;
            still = now->Frame == last ? still + 1 : 0;
            last = now->Frame;
            return still >= 3;
        },
        10000);
    return settled ? last : QRect();
}

bool Unmapped(const QWidget& window) {
    return QTest::qWaitFor(
        [&] {
            const std::optional<TXFrame> now = XFrameOf(window);
            return now && !now->Viewable;
        },
        10000);
}

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Inside the area where it fits; where it is larger, its title bar (top left) on it.
void VerifyOnScreen(const QRect& frame, const char* what) {
    const QRect area = ScreenArea();
    QVERIFY2(area.contains(frame.topLeft()), what);
    if (frame.width() <= area.width()) QVERIFY2(frame.right() <= area.right(), what);
    if (frame.height() <= area.height()) QVERIFY2(frame.bottom() <= area.bottom(), what);
}

// Every control inside the window's client area, the manager's frame taken off.
void VerifyControlsInside(const TForm& form) {
    for (const QWidget* w : form.Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(&form)) QVERIFY2(form.Client()->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The screen the harness started, with the manager's panels (none with openbox alone).
        const QString screen = qEnvironmentVariable("HALVORNE_TEST_SCREEN");
        QVERIFY2(!screen.isEmpty(), "run by with_window_manager.sh");
        QCOMPARE(QStringLiteral("%1x%2").arg(ScreenArea().width()).arg(ScreenArea().height()), screen);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void dayChartBesideTheSimulationWindow_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("points");
        QTest::newRow("Times New Roman 12, the default") << QByteArray("Times New Roman") << 12;
        QTest::newRow("DejaVu Sans 14") << QByteArray("DejaVu Sans") << 14;
        QTest::newRow("DejaVu Sans 20") << QByteArray("DejaVu Sans") << 20;
    }
    void dayChartBesideTheSimulationWindow() {
        QFETCH(QByteArray, family);
        QFETCH(int, points);
        TProgramFixture program(SettingsWithFont(family, points));
        const QRect main = SettledFrame(*Form1);
        QVERIFY(!main.isEmpty());
        VerifyOnScreen(main, "main window");
        VerifyControlsInside(*Form1);

        Form1->RunSimulation1->trigger();
        QRect simulation = SettledFrame(*Form3);
        QVERIFY(!simulation.isEmpty());
        VerifyOnScreen(simulation, "simulation window");
        VerifyControlsInside(*Form3);

        Form3->Button6->click();
        const QRect chart = SettledFrame(*Form3->DayChart);
        QVERIFY(!chart.isEmpty());
        simulation = SettledFrame(*Form3);  // it may have moved over
        VerifyOnScreen(chart, "day chart");
        VerifyOnScreen(simulation, "simulation window beside the chart");
        const QRect area = ScreenArea();
        const QRect buttons = Form3->ButtonsArea().translated(simulation.topLeft());
        const QString seen = QStringLiteral("simulation %1,%2 %3x%4, chart %5,%6 %7x%8, buttons %9")
                                 .arg(simulation.x())
                                 .arg(simulation.y())
                                 .arg(simulation.width())
                                 .arg(simulation.height())
                                 .arg(chart.x())
                                 .arg(chart.y())
                                 .arg(chart.width())
                                 .arg(chart.height())
                                 .arg(QStringLiteral("%1..%2").arg(buttons.left()).arg(buttons.right()));
        const QSize least = Form3->DayChart->LeastSize() + (chart.size() - Form3->DayChart->size());
        if (simulation.width() + least.width() <= area.width()) {
            // The screen holds both: neither covers the other, the chart no narrower than it reads.
            QVERIFY2(!chart.intersects(simulation), qPrintable(seen));
            QVERIFY2(chart.width() >= least.width(), qPrintable(seen));
        } else if (buttons.right() + least.width() < area.right()) {
            // Only part of the simulation window is covered, never its buttons.
            QVERIFY2(!chart.intersects(buttons), qPrintable(seen));
        }
        if (points <= 14 && area.width() >= 1600) QVERIFY2(!chart.intersects(simulation), qPrintable(seen));
        if (points == 12 && area.width() == 1024) QVERIFY2(!chart.intersects(buttons), qPrintable(seen));
        VerifyControlsInside(*Form3->DayChart);

        // Closed with the simulation window.
        Form3->Button1->click();
        QVERIFY(!Form3->DayChart->isVisible());
        QVERIFY(Unmapped(*Form3->DayChart));
        QVERIFY(Unmapped(*Form3));
    }

    // The main window at the largest font: grown for its controls, its frame where the manager
    // puts it, the grid's rows inside the client area once the frame and the larger menu bar are
    // taken off; a second opening of the simulation window in a smaller font shrinks it back.
    void grownWindowsHoldTheirControls() {
        TProgramFixture program(SettingsWithFont("DejaVu Sans", 20));
        const QRect main = SettledFrame(*Form1);
        VerifyOnScreen(main, "main window");
        QVERIFY(main.width() > 627);
        QCOMPARE(main.size(), Form1->frameGeometry().size());
        VerifyControlsInside(*Form1);
        const TStringGrid& grid = *Form1->StringGrid1;
        QVERIFY(grid.geometry().bottom() < Form1->Client()->height());
        QVERIFY(grid.viewport()->height() >= grid.RowHeight(0) + grid.RowHeight(1) + grid.RowHeight(2));

        Form1->RunSimulation1->trigger();
        const QRect large = SettledFrame(*Form3);
        VerifyOnScreen(large, "simulation window at 20 points");
        VerifyControlsInside(*Form3);
        QVERIFY(large.width() > 553);
        Form3->Button1->click();
        QVERIFY(Unmapped(*Form3));

        program.Dialogs.FontAnswers = {TFontChoice{QStringLiteral("MS Sans Serif"), 8, 2147483640}};
        Form1->Fonts1->trigger();
        Form1->RunSimulation1->trigger();
        QTRY_COMPARE(SettledFrame(*Form3).size(), QSize(553, 572));
        VerifyControlsInside(*Form3);
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
