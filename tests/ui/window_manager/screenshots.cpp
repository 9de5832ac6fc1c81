// SPDX-License-Identifier: MIT
// The README's screenshots, taken from the screen under a real window manager (run by
// scripts/screenshots.sh through with_window_manager.sh): the example day at its end with
// seed 42, each window with the frame the manager put on it.
// Usage: HALVORNE_SCREENSHOTS=FOLDER halvorne_screenshots

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <climits>
#include <memory>

#include "day_chart.h"
#include "experiment_window.h"
#include "program.h"
#include "program_fixture.h"
#include "unit1.h"
#include "unit3.h"

namespace {

QString Folder;

// Lets the manager map, frame and place what was shown, and the windows paint.
void Settle(int milliseconds = 700) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// The part of the screen `frames` cover, as an 8-bit PNG like the README's others.
void Shoot(const QString& name, const QList<const QWidget*>& windows) {
    for (const QWidget* w : windows)
        QVERIFY(QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 5000));
    Settle();
    QRect area;
    for (const QWidget* w : windows) area |= w->frameGeometry();
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // 200 colours the shot shows most, then those farthest from them (a swatch's red is few pixels
    // and must not turn black); every other pixel takes the nearest of the 256.
    const QImage full = shot.toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) ++counts[full.pixel(x, y)];
    QList<QRgb> all = counts.keys();
    std::sort(all.begin(), all.end(), [&counts](QRgb a, QRgb b) { return counts[a] > counts[b]; });
    QList<QRgb> colours = all.mid(0, 200);
    const auto distance = [](QRgb a, QRgb b) {
        const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), u = qBlue(a) - qBlue(b);
        return r * r + g * g + u * u;
    };
    QList<int> nearest;
    for (const QRgb c : all) {
        int best = INT_MAX;
        for (const QRgb p : colours) best = std::min(best, distance(c, p));
        nearest << best;
    }
    while (colours.size() < 256 && colours.size() < all.size()) {
        qsizetype far = 0;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (counts[all[i]] >= 4 && nearest[i] > nearest[far]) far = i;
        if (nearest[far] == 0) break;
        colours << all[far];
        for (qsizetype i = 0; i < all.size(); ++i) nearest[i] = std::min(nearest[i], distance(all[i], all[far]));
    }
    const QImage image = full.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither | Qt::AvoidDither);
    const QString path = QDir(Folder).filePath(name);
    QVERIFY2(image.save(path, "PNG"), qPrintable(path));
    qInfo("%s: %dx%d", qPrintable(path), image.width(), image.height());
}

QByteArray Settings(const QByteArray& family, int points) {
    return CrLfLines({"16777215", "255", "65280", "16711680", "2147483640", family, QByteArray::number(points)});
}

// The example scenario loaded, its day run to 24:00 from seed 42 in the simulation window.
void RunExampleDay() {
    Form1->LoadScenarioFile(QStringLiteral(HALVORNE_EXAMPLE_SCENARIO));
    Form1->RunSimulation1->trigger();
    ProgramRandom().Seed(42);
    Form3->Button8->click();
    while (Form3->RunningToEnd()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return dark;
}

}  // namespace

class Screenshots : public QObject {
    Q_OBJECT

private slots:
    void take() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        Folder = QDir(qEnvironmentVariable("HALVORNE_SCREENSHOTS")).absolutePath();
        QVERIFY2(qEnvironmentVariableIsSet("HALVORNE_SCREENSHOTS"), "HALVORNE_SCREENSHOTS names the folder");
        const QPalette light = QApplication::palette();

        {
            // The default appearance: the main window, then the simulation window with the day chart
            // beside it, and the experiment window's sweep of the crossing time.
            TProgramFixture program(Settings("Times New Roman", 12));
            Form1->LoadScenarioFile(QStringLiteral(HALVORNE_EXAMPLE_SCENARIO));
            Shoot(QStringLiteral("main-window.png"), {Form1});
            RunExampleDay();
            Shoot(QStringLiteral("simulation-window.png"), {Form3});
            Form3->Button6->click();
                Shoot(QStringLiteral("simulation-window-and-day-chart.png"), {Form3, Form3->DayChart.get()});
            Form3->Button9->click();
            TExperimentForm& experiment = *Form3->Experiment;
            experiment.VaryBox->setCurrentText(QStringLiteral("CrossingTime"));
            experiment.DaysBox->setValue(100);
            experiment.SeedEdit->setText(QStringLiteral("42"));
            experiment.RunButton->click();
            while (experiment.Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Shoot(QStringLiteral("experiment-window.png"), {&experiment});
            experiment.hide();
            Form3->Button1->click();
        }
        {
            // A larger font: every window grown to hold its texts.
            TProgramFixture program(Settings("DejaVu Sans", 14));
            RunExampleDay();
            Form3->Button6->click();
            Shoot(QStringLiteral("windows-14pt.png"), {Form3, Form3->DayChart.get()});
            Form3->Button1->click();
        }
        {
            // A dark theme.
            QApplication::setPalette(DarkPalette());
            TProgramFixture program(Settings("Times New Roman", 12));
            RunExampleDay();
            Form3->Button6->click();
            Shoot(QStringLiteral("simulation-window-dark.png"), {Form3, Form3->DayChart.get()});
            Form3->Button1->click();
            QApplication::setPalette(light);
        }
    }
};

QTEST_MAIN(Screenshots)
#include "screenshots.moc"
