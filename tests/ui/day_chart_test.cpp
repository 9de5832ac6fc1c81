// The Day Chart window: its series follow the run minute by minute, Reset, Close and a new
// opening clear it, and "Save Data..." / "Save Image..." write whole files.

#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "day_chart.h"
#include "platform_dialogs.h"
#include "program.h"
#include "simulation.h"
#include "trace.h"
#include "unit1.h"
#include "unit3.h"

namespace {

class TScriptedDialogs : public TDialogs {
public:
    void Warning(const QString& text) override { Shown << text; }
    void Error(const QString& caption, const QString& text) override { Shown << caption + QStringLiteral(": ") + text; }
    std::optional<QString> OpenFileName(TFileDialogState&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(TFileDialogState& state) override {
        Filters << state.Filter;
        if (Answer) state.LastPath = *Answer;
        return Answer;
    }
    std::optional<QColor> Colour(const QColor&) override { return std::nullopt; }
    std::optional<QFont> Font(const QFont&) override { return std::nullopt; }
    std::optional<QString> Answer;
    QStringList Shown;
    QStringList Filters;
};

TScriptedDialogs FakeDialogs;

void Open() {
    Form3->ShowForm();
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();
}

void Play(int minutes) {
    if (Form3->Button4->Caption() != QLatin1String("Pause")) Form3->Button4Click();
    for (int i = 0; i < minutes; ++i) Form3->Timer1Timer();
}

TDayChartForm& Chart() { return *Form3->DayChart; }

void VerifyEmpty() {
    QCOMPARE(Chart().VehiclesSeries->count(), 0);
    QCOMPARE(Chart().PeopleSeries->count(), 0);
    QCOMPARE(Chart().LengthSeries->count(), 0);
    QCOMPARE(Chart().HeldSeries->count(), 0);
    QCOMPARE(Chart().Minutes(), 0);
    QCOMPARE(Chart().CsvText(), std::string(TraceHeader()) + "\n");
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

class DayChartTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir Dir;

private slots:
    void initTestCase() {
        QVERIFY(Dir.isValid());
        QVERIFY(QDir::setCurrent(Dir.path()));
        SetDialogs(&FakeDialogs);
        CreateForms();
        QVERIFY(Form1 && Form3 && Form3->DayChart);
        for (int h = 0; h < 24; ++h) Form1->Schedule[static_cast<size_t>(h)] = {30 + 5 * h, 90 + 10 * h};
    }
    void cleanupTestCase() { SetDialogs(nullptr); }
    void init() {
        ProgramRandom().Seed(2024);
        Open();
        FakeDialogs.Answer.reset();
        FakeDialogs.Shown.clear();
        FakeDialogs.Filters.clear();
    }
    void cleanup() { Form3->Button1Click(); }

    void emptyAfterOpening() { VerifyEmpty(); }

    void seriesFollowTheRun() {
        Play(0);
        int held = 0;
        for (int minute = 1; minute <= 60; ++minute) {
            const bool activeBefore = SimState.CrossingActive;
            Form3->Timer1Timer();
            const QPointF x(SimState.Hour + SimState.Minute / 60.0, 0.0);
            const auto i = minute - 1;
            QCOMPARE(Chart().VehiclesSeries->at(i), QPointF(x.x(), SimState.LastVehicle + 1));
            QCOMPARE(Chart().PeopleSeries->at(i), QPointF(x.x(), SimState.LastPerson + 1));
            QCOMPARE(Chart().LengthSeries->at(i), QPointF(x.x(), double(TotalVehicleLength(SimState))));
            if (activeBefore && !SimState.CrossingActive) {
                ++held;
                QCOMPARE(Chart().HeldSeries->at(held - 1), QPointF(x.x(), 0.0));
            }
        }
        QCOMPARE(Chart().VehiclesSeries->count(), 60);
        QCOMPARE(Chart().PeopleSeries->count(), 60);
        QCOMPARE(Chart().LengthSeries->count(), 60);
        QCOMPARE(Chart().HeldSeries->count(), held);
        QVERIFY(held > 0);
        QCOMPARE(Chart().VehiclesSeries->at(59).x(), 1.0);  // 01:00 after 60 minutes
        QCOMPARE(Chart().Minutes(), 60);
    }

    void summaryShowsTrueMeans() {
        Play(0);
        double vehicles = 0;
        for (int minute = 0; minute < 120; ++minute) {
            Form3->Timer1Timer();
            vehicles += SimState.LastVehicle + 1;
        }
        const QString summary = Chart().SummaryText();
        QVERIFY2(summary.contains(QString::number(vehicles / 120, 'f', 2)), qPrintable(summary));
        QVERIFY2(summary.contains(QString::number(SimState.Stats.AvgVehiclesOnRoad, 'f', 2)), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("1:00 to 2:00")), qPrintable(summary));  // demand grows by the hour
        QCOMPARE(Chart().Summary->text(), summary);
    }

    void clearedByResetCloseAndOpening_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Reset") << 0;
        QTest::newRow("Close") << 1;
        QTest::newRow("new opening") << 2;
    }
    void clearedByResetCloseAndOpening() {
        QFETCH(int, how);
        Play(60);
        QCOMPARE(Chart().VehiclesSeries->count(), 60);
        if (how == 0) Form3->Button5Click();
        if (how == 1) Form3->Button1Click();
        if (how == 2) Open();
        VerifyEmpty();
    }

    void dayChartButtonOpensTheWindow() {
        Form3->Button6->click();
        QVERIFY(Chart().isVisible());
        Play(3);
        QCOMPARE(Chart().VehiclesSeries->count(), 3);
        QVERIFY(!Chart().close());  // lives on; hidden only
        QVERIFY(!Chart().isVisible());
        QCOMPARE(Chart().VehiclesSeries->count(), 3);
    }

    // The saved rows are the batch trace of replication 0 for the same scenario and seed.
    void savedCsvMatchesTheTrace() {
        auto reference = std::make_unique<TSimState>();
        reference->CrossingActive = SimState.CrossingActive;  // the reset keeps it
        ResetSimulation(*reference);
        TMersenneRandom random(2024);
        std::string expected(TraceHeader());
        expected.push_back('\n');
        for (int tick = 1; tick <= 300; ++tick) {
            SimulationTick(*reference, Form3->Params, Form1->Schedule, random);
            AppendTraceRow(expected, 0, tick, *reference);
        }
        Play(300);
        const QString path = Dir.filePath(QStringLiteral("run.csv"));
        FakeDialogs.Answer = path;
        Chart().SaveDataButton->click();
        QCOMPARE(FakeDialogs.Shown, QStringList());
        QCOMPARE(FakeDialogs.Filters, QStringList{QStringLiteral("CSV Files (*.csv)")});
        QCOMPARE(FileBytes(path), QByteArray::fromStdString(expected));
    }

    void saveImage() {
        Play(30);
        const QString path = Dir.filePath(QStringLiteral("chart.png"));
        FakeDialogs.Answer = path;
        Chart().SaveImageButton->click();
        QCOMPARE(FakeDialogs.Shown, QStringList());
        QCOMPARE(FakeDialogs.Filters, QStringList{QStringLiteral("PNG Images (*.png)")});
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        QCOMPARE(image.size(), Chart().ChartView->grab().size());
    }

    void cancelledSaveWritesNothing() {
        Play(5);
        const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
        Chart().SaveDataButton->click();
        Chart().SaveImageButton->click();
        QCOMPARE(FakeDialogs.Filters.size(), 2);
        QCOMPARE(FakeDialogs.Shown, QStringList());
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), before);
    }

    // A save that cannot be made shows the error and leaves no file behind.
    void failedSaveShowsTheError() {
        Play(5);
        const QString path = Dir.filePath(QStringLiteral("no such folder/run.csv"));
        FakeDialogs.Answer = path;
        Chart().SaveDataButton->click();
        QCOMPARE(FakeDialogs.Shown.size(), 1);
        QVERIFY(FakeDialogs.Shown[0].startsWith(QStringLiteral("Halvorne Simulation: Cannot save")));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(DayChartTest)
#include "day_chart_test.moc"
