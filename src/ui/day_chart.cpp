#include "day_chart.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <stdexcept>

#include "platform_errors.h"
#include "trace.h"

int64_t TotalVehicleLength(const TSimState& state) {
    int64_t total = 0;
    for (int32_t i = 0; i <= state.LastVehicle; ++i) {
        total += VehicleLength[static_cast<size_t>(state.Vehicles[i].Kind)];
    }
    return total;
}

bool TrafficHeld(const TTickStart& before, const TSimState& after) {
    const int64_t arrivals = static_cast<int64_t>(after.Stats.TotalVehicles) - before.TotalVehicles;
    return before.CrossingActive && before.VehiclesOnRoad + arrivals > 0;
}

TDayChartForm::TDayChartForm() {
    setWindowTitle(QStringLiteral("Day Chart"));
    resize(720, 540);
    OnClose = [this] { hide(); };

    VehiclesSeries = new QLineSeries;
    VehiclesSeries->setName(QStringLiteral("Vehicles on the road"));
    PeopleSeries = new QLineSeries;
    PeopleSeries->setName(QStringLiteral("People waiting"));
    LengthSeries = new QLineSeries;
    LengthSeries->setName(QStringLiteral("Total vehicle length"));
    HeldSeries = new QScatterSeries;
    HeldSeries->setName(QStringLiteral("Traffic held at the crossing"));
    HeldSeries->setMarkerSize(5.0);
    HeldSeries->setMarkerShape(QScatterSeries::MarkerShapeRectangle);

    Chart = new QChart;
    Chart->addSeries(VehiclesSeries);
    Chart->addSeries(PeopleSeries);
    Chart->addSeries(LengthSeries);
    Chart->addSeries(HeldSeries);
    Chart->legend()->setVisible(true);
    Chart->legend()->setAlignment(Qt::AlignBottom);

    AxisX = new QValueAxis;
    AxisX->setRange(0.0, 24.0);
    AxisX->setTickCount(13);
    AxisX->setLabelFormat(QStringLiteral("%d"));
    AxisX->setTitleText(QStringLiteral("Hour"));
    AxisCount = new QValueAxis;
    AxisCount->setRange(0.0, 10.0);
    AxisCount->setLabelFormat(QStringLiteral("%d"));
    AxisCount->setTitleText(QStringLiteral("Vehicles / people"));
    AxisLength = new QValueAxis;
    AxisLength->setRange(0.0, 100.0);
    AxisLength->setLabelFormat(QStringLiteral("%d"));
    AxisLength->setTitleText(QStringLiteral("Total length"));
    Chart->addAxis(AxisX, Qt::AlignBottom);
    Chart->addAxis(AxisCount, Qt::AlignLeft);
    Chart->addAxis(AxisLength, Qt::AlignRight);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(VehiclesSeries),
                               static_cast<QAbstractSeries*>(PeopleSeries),
                               static_cast<QAbstractSeries*>(HeldSeries)}) {
        s->attachAxis(AxisX);
        s->attachAxis(AxisCount);
    }
    LengthSeries->attachAxis(AxisX);
    LengthSeries->attachAxis(AxisLength);

    ChartView = new QChartView(Chart);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    Summary = new QLabel;
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SaveDataButton = new QPushButton(QStringLiteral("Save Data..."));
    SaveDataButton->setObjectName(QStringLiteral("SaveDataButton"));
    SaveImageButton = new QPushButton(QStringLiteral("Save Image..."));
    SaveImageButton->setObjectName(QStringLiteral("SaveImageButton"));
    connect(SaveDataButton, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveDataClick(); }); });
    connect(SaveImageButton, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveImageClick(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Summary, 1);
    buttons->addWidget(SaveDataButton, 0, Qt::AlignBottom);
    buttons->addWidget(SaveImageButton, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(ChartView, 1);
    layout->addLayout(buttons);

    Clear();
}

void TDayChartForm::Clear() {
    VehiclesSeries->clear();
    PeopleSeries->clear();
    LengthSeries->clear();
    HeldSeries->clear();
    AxisCount->setRange(0.0, 10.0);
    AxisCount->setTickCount(6);
    AxisLength->setRange(0.0, 100.0);
    AxisLength->setTickCount(6);
    Ticks = 0;
    Rows.clear();
    SumVehicles = SumPeople = SumLength = 0;
    MaxCount = MaxLength = 0;
    VehicleMinutesByHour.fill(0);
    LastAvgVehicles = LastAvgLength = 0.0;
    ShowSummary();
}

void TDayChartForm::RecordMinute(const TTickStart& before, const TSimState& after) {
    ++Ticks;
    AppendTraceRow(Rows, 0, Ticks, after);

    const int64_t vehicles = after.LastVehicle + 1;
    const int64_t people = after.LastPerson + 1;
    const int64_t length = TotalVehicleLength(after);
    const double x = after.Hour + after.Minute / 60.0;
    VehiclesSeries->append(x, static_cast<qreal>(vehicles));
    PeopleSeries->append(x, static_cast<qreal>(people));
    LengthSeries->append(x, static_cast<qreal>(length));
    if (TrafficHeld(before, after)) HeldSeries->append(x, 0.0);

    SumVehicles += vehicles;
    SumPeople += people;
    SumLength += length;
    // The minute just run belongs to the hour the clock showed when it began.
    const int32_t hour = std::clamp((Ticks - 1) / 60, 0, 23);
    VehicleMinutesByHour[static_cast<size_t>(hour)] += vehicles;
    LastAvgVehicles = after.Stats.AvgVehiclesOnRoad;
    LastAvgLength = after.Stats.AvgTotalLength;

    // Axes grow by steps, so a busy day does not rescale at every minute.
    const int64_t count = std::max(vehicles, people);
    if (count > MaxCount) {
        MaxCount = count;
        if (count > AxisCount->max()) {
            AxisCount->setRange(0.0, std::max(10.0, count * 1.25));
            AxisCount->applyNiceNumbers();
        }
    }
    if (length > MaxLength) {
        MaxLength = length;
        if (length > AxisLength->max()) {
            AxisLength->setRange(0.0, std::max(100.0, length * 1.25));
            AxisLength->applyNiceNumbers();
        }
    }
    ShowSummary();
}

QString TDayChartForm::SummaryText() const {
    if (Ticks == 0) return QStringLiteral("No minutes run yet.");
    const double n = Ticks;
    const auto busiest = std::max_element(VehicleMinutesByHour.begin(), VehicleMinutesByHour.end());
    const auto hour = static_cast<int>(busiest - VehicleMinutesByHour.begin());
    return QStringLiteral(
               "Minutes run: %1\n"
               "Mean vehicles on the road: %2   (halving average: %3)\n"
               "Mean people waiting: %4\n"
               "Mean total vehicle length: %5   (halving average: %6)\n"
               "Hour with the most vehicles on the road: %7:00 to %8:00")
        .arg(Ticks)
        .arg(SumVehicles / n, 0, 'f', 2)
        .arg(LastAvgVehicles, 0, 'f', 2)
        .arg(SumPeople / n, 0, 'f', 2)
        .arg(SumLength / n, 0, 'f', 2)
        .arg(LastAvgLength, 0, 'f', 2)
        .arg(hour)
        .arg(hour + 1);
}

void TDayChartForm::ShowSummary() { Summary->setText(SummaryText()); }

std::string TDayChartForm::CsvText() const {
    std::string text(TraceHeader());
    text.push_back('\n');
    text += Rows;
    return text;
}

void TDayChartForm::Save(TFileDialogState& dialog, const QByteArray& bytes) {
    const std::optional<QString> name = Dialogs().SaveFileName(dialog);
    if (!name) return;
    QSaveFile file(*name);
    // Written whole or not at all: the old file stays until commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("Cannot save %1: %2").arg(*name, file.errorString()).toStdString());
    }
}

void TDayChartForm::SaveDataClick() {
    const std::string text = CsvText();
    Save(DataDialog, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void TDayChartForm::SaveImageClick() {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ChartView->grab().save(&buffer, "PNG");
    }
    Save(ImageDialog, png);
}
