// SPDX-License-Identifier: MIT
#include "day_chart.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "platform_errors.h"
#include "trace.h"
#include "unit1.h"

namespace {

// What the window is given where the screen has room, at the design font.
constexpr QSize DesignSize(720, 540);

}  // namespace

TDayChartForm::TDayChartForm() {
    setWindowTitle(QStringLiteral("Day Chart"));
    resize(DesignSize);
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
    // The key under the plot names every series whole; the chart's own legend cuts names short.
    Chart->legend()->setVisible(false);

    AxisX = new QValueAxis;
    AxisX->setRange(0.0, 24.0);
    AxisX->setTickCount(13);
    AxisX->setLabelFormat(QStringLiteral("%d"));
    AxisCount = new QValueAxis;
    AxisCount->setLabelFormat(QStringLiteral("%d"));
    // People waiting are few beside the vehicles: an axis of their own.
    AxisPeople = new QValueAxis;
    AxisPeople->setLabelFormat(QStringLiteral("%d"));
    AxisLength = new QValueAxis;
    AxisLength->setLabelFormat(QStringLiteral("%d"));
    // The held minutes are marked in a strip along the top, above every line.
    AxisHeld = new QValueAxis;
    AxisHeld->setRange(0.0, 1.0);
    AxisHeld->setVisible(false);
    Chart->addAxis(AxisX, Qt::AlignBottom);
    Chart->addAxis(AxisCount, Qt::AlignLeft);
    Chart->addAxis(AxisPeople, Qt::AlignLeft);
    Chart->addAxis(AxisLength, Qt::AlignRight);
    Chart->addAxis(AxisHeld, Qt::AlignRight);
    const std::pair<QAbstractSeries*, QValueAxis*> attached[] = {
        {VehiclesSeries, AxisCount}, {PeopleSeries, AxisPeople}, {LengthSeries, AxisLength}, {HeldSeries, AxisHeld}};
    for (auto [series, axis] : attached) {
        series->attachAxis(AxisX);
        series->attachAxis(axis);
    }

    Titles = std::make_unique<TAxisTitles>(*Chart);
    // A tick every 2 hours where the labels have room, fewer where they would crowd.
    Titles->OnFit = [this](const QRectF& plot) {
        const int step = HourTickStep(AxisX->labelsFont(), plot.width() > 0 ? plot.width() : QWIDGETSIZE_MAX);
        if (AxisX->tickCount() != 24 / step + 1) AxisX->setTickCount(24 / step + 1);
    };
    // Grown, it stays on the screen.
    Titles->OnCramped = [this] {
        ChartView->setMinimumSize(ChartView->minimumSize() * 1.08);
        // Once the window has taken its new size.
        if (isVisible()) KeepOnScreenSoon();
    };
    OnFrame = [this] { KeepOnScreen(); };
    // Where a title is longer than its axis (a large font, a low window), a shorter form of it:
    // the key under the plot names the lines in full.
    Titles->Set(AxisX, {QStringLiteral("Hour of the day"), QStringLiteral("Hour")});
    Titles->Set(AxisCount, {QStringLiteral("Vehicles on the road (vehicles)"), QStringLiteral("Vehicles")});
    Titles->Set(AxisPeople, {QStringLiteral("People waiting (people)"), QStringLiteral("People")});
    Titles->Set(AxisLength, {QStringLiteral("Total vehicle length (distance units)"),
                             QStringLiteral("Vehicle length (distance units)"), QStringLiteral("Distance units")});

    SeeThroughPeople();
    const TChartPicture picture = MakeChartPicture(Chart);
    ChartView = picture.View;
    Key = picture.Key;
    Picture = picture.Picture;
    Summary = new QLabel;
    Summary->setTextFormat(Qt::PlainText);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SaveDataButton = new QPushButton(QStringLiteral("Save Data..."));
    SaveDataButton->setObjectName(QStringLiteral("SaveDataButton"));
    SaveImageButton = new QPushButton(QStringLiteral("Save Image..."));
    SaveImageButton->setObjectName(QStringLiteral("SaveImageButton"));
    connect(SaveDataButton, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveDataClick(); }); });
    connect(SaveImageButton, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveImageClick(); }); });

    // The buttons under the summary, so the window is no wider than the summary's lines.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveDataButton);
    buttons->addWidget(SaveImageButton);
    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(Picture, 1);
    layout->addWidget(Summary);
    layout->addLayout(buttons);

    ShowKey();
    Clear();
}

// Leaves ScenarioName and HeldBatches alone: a batch that is alive goes on holding back the
// minutes recorded after the clearing.
void TDayChartForm::Clear() {
    VehiclesSeries->clear();
    PeopleSeries->clear();
    LengthSeries->clear();
    HeldSeries->clear();
    AxisCount->setRange(0.0, 10.0);
    // The tick count is set again with the range because applyNiceNumbers may have changed both
    // during the last run.
    AxisCount->setTickCount(6);
    // 0 to 8 at first, so a handful of people shows as more than a line on the floor.
    AxisPeople->setRange(0.0, 8.0);
    AxisPeople->setTickCount(5);
    AxisLength->setRange(0.0, 100.0);
    AxisLength->setTickCount(6);
    // Points still held back belong to the old run; left here, they would show up in the new one
    // at the next flush.
    PendingVehicles.clear();
    PendingPeople.clear();
    PendingLength.clear();
    PendingHeld.clear();
    Record = TDayRecord{};
    Rows.clear();
    MaxCount = MaxPeople = MaxLength = 0;
    LastAvgVehicles = LastAvgLength = 0.0;
    ShowSummary();
}

// The sums, rows and axis ranges are brought up to date at once, even inside a batch; only the
// points and the summary wait for ShowPending.
void TDayChartForm::RecordMinute(const TMinuteReport& minute, const TSimState& after) {
    AddMinute(Record, minute);
    // The row is given Record.Day.Minutes as it stands once AddMinute has taken this minute in.
    AppendTraceRow(Rows, 0, Record.Day.Minutes, after, minute);

    const int64_t vehicles = minute.VehiclesOnRoad;
    const int64_t people = minute.PeopleWaiting;
    const int64_t length = minute.TotalLength;
    // The position is in hours: 7:45 becomes 7.75. Dividing by 60.0 keeps the fraction, which an
    // integer division would drop.
    const double x = after.Hour + after.Minute / 60.0;
    PendingVehicles.append(QPointF(x, static_cast<qreal>(vehicles)));
    PendingPeople.append(QPointF(x, static_cast<qreal>(people)));
    PendingLength.append(QPointF(x, static_cast<qreal>(length)));
    // A minute that was not held adds no point, so this series can be shorter than the other
    // three.
    if (minute.TrafficHeld) PendingHeld.append(QPointF(x, HeldMarkHeight));
    LastAvgVehicles = after.Stats.AvgVehiclesOnRoad;
    LastAvgLength = after.Stats.AvgTotalLength;

    // Axes grow by steps, so a busy day does not rescale at every minute.
    if (vehicles > MaxCount) {
        MaxCount = vehicles;
        if (vehicles > AxisCount->max()) {
            AxisCount->setRange(0.0, std::max(10.0, vehicles * 1.25));
            AxisCount->applyNiceNumbers();
        }
    }
    if (people > MaxPeople) {
        MaxPeople = people;
        if (people > AxisPeople->max()) {
            AxisPeople->setRange(0.0, std::max(8.0, people * 1.25));
            AxisPeople->applyNiceNumbers();
        }
    }
    if (length > MaxLength) {
        MaxLength = length;
        if (length > AxisLength->max()) {
            AxisLength->setRange(0.0, std::max(100.0, length * 1.25));
            AxisLength->applyNiceNumbers();
        }
    }
    // Inside a batch the points stay pending, and the destructor of the last batch calls
    // ShowPending instead.
    if (HeldBatches == 0) ShowPending();
}

// Empties the four pending lists into their series; a list without points leaves its series
// untouched.
void TDayChartForm::ShowPending() {
    const auto flush = [](QXYSeries* series, QList<QPointF>& points) {
        if (points.size() == 1) {
            series->append(points.front());
        } else if (points.size() > 1) {
            // Appending a list adds its points one by one, each recomputing the line; a
            // replace of the whole series recomputes it once.
            series->replace(series->points() + points);
        }
        // Without this the next flush would plot the same points again.
        points.clear();
    };
    flush(VehiclesSeries, PendingVehicles);
    flush(PeopleSeries, PendingPeople);
    flush(LengthSeries, PendingLength);
    flush(HeldSeries, PendingHeld);
    ShowSummary();
}

// The values fill %1 to %9 in the order of the arg calls, so moving a line of the text means
// moving its call too.
QString TDayChartForm::SummaryText() const {
    const TMinuteSums& day = Record.Day;
    // Before the first minute there is nothing to take a mean or a busiest hour of.
    if (day.Minutes == 0) return QStringLiteral("No minutes run yet.");
    const int32_t hour = BusiestHour(Record);
    return QStringLiteral(
               "Minutes run: %1\n"
               "Mean vehicles on the road: %2   (halving average: %3)\n"
               "Mean people waiting: %4\n"
               "Mean total vehicle length: %5   (halving average: %6)\n"
               "Hour with the most vehicles on the road: %7:00 to %8:00\n"
               "Vehicles turned away (the road full): %9")
        .arg(day.Minutes)
        .arg(MeanVehiclesOnRoad(day), 0, 'f', 2)
        .arg(LastAvgVehicles, 0, 'f', 2)
        .arg(MeanPeopleWaiting(day), 0, 'f', 2)
        .arg(MeanTotalLength(day), 0, 'f', 2)
        .arg(LastAvgLength, 0, 'f', 2)
        .arg(hour)
        .arg(hour + 1)
        .arg(day.VehiclesTurnedAway);
}

void TDayChartForm::ShowSummary() { Summary->setText(SummaryText()); }

// Built anew at each call. The header is not part of Rows, so a cleared run still gives the header
// line.
std::string TDayChartForm::CsvText() const {
    std::string text(TraceHeader());
    text.push_back('\n');
    text += Rows;
    return text;
}

void TDayChartForm::Save(TFileDialogState& dialog, const QByteArray& bytes) {
    SaveWithDialog(dialog, bytes, Form1->CurrentFileName);
}

void TDayChartForm::SaveDataClick() {
    const std::string text = CsvText();
    Save(DataDialog, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// Takes the date as a parameter, so the title depends only on it, the scenario name and the
// record.
QString TDayChartForm::ImageTitle(const QDate& date) const {
    const TMinuteSums& day = Record.Day;
    const QString scenario = ScenarioName.isEmpty() ? QStringLiteral("unsaved scenario") : ScenarioName;
    return QStringLiteral("%1, %2: %3 minutes; true means: %4 vehicles on the road, %5 people waiting, "
                          "total length %6")
        .arg(scenario, date.toString(Qt::ISODate))
        .arg(day.Minutes)
        .arg(MeanVehiclesOnRoad(day), 0, 'f', 2)
        .arg(MeanPeopleWaiting(day), 0, 'f', 2)
        .arg(MeanTotalLength(day), 0, 'f', 2);
}

void TDayChartForm::SaveImageClick() {
    // The image says what it shows: the scenario, the date and the true means.
    Chart->setTitle(ImageTitle(QDate::currentDate()));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture->grab().save(&buffer, "PNG");
    }
    Chart->setTitle(QString());
    Save(ImageDialog, png);
}

// Keeps the hue of the present pen and changes only its alpha and width, so it can run again after
// each change of theme.
void TDayChartForm::SeeThroughPeople() {
    // The people jump from minute to minute: a thin, half-clear line, so the vehicles show through.
    QPen pen = PeopleSeries->pen();
    QColor colour = pen.color();
    colour.setAlpha(110);
    pen.setColor(colour);
    pen.setWidthF(1.0);
    PeopleSeries->setPen(pen);
}

void TDayChartForm::ShowKey() {
    const auto colour = [](const QXYSeries* series) { return series->pen().color(); };
    Key->SetEntries({{VehiclesSeries->name(), colour(VehiclesSeries), {}},
                     {PeopleSeries->name(), colour(PeopleSeries), {}},
                     {LengthSeries->name(), colour(LengthSeries), {}},
                     {HeldSeries->name(), HeldSeries->color(), HeldSeries->color()}});
    Key->SetColours(ChartBackground(*Chart), ChartTextColour(*Chart));
}

void TDayChartForm::TakeLook(const QFont& font, int32_t fontColour) {
    // A dark window gets the dark chart; the theme sets the series' colours again.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor text = IsDefaultFontColour(fontColour) ? QColor() : ColorFromTColor(fontColour);
    if (TakeChartLook(*Chart, font, text, dark)) {
        HeldSeries->setMarkerSize(5.0);
        SeeThroughPeople();
    }
    Key->setFont(font);
    ShowKey();
    // Room for the axes' labels and titles around a plot that still reads, at this font.
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int labels = metrics.horizontalAdvance(QStringLiteral("00000"));
    const int axis = labels + line + 16;  // labels and a title
    // Two axes at the left crowd their labels unless the plot is wide.
    ChartView->setMinimumSize(3 * axis + 12 * line + 24, 2 * line + 16 + 10 * line + 20);
    Titles->Reset();
    Titles->Fit();
}

QSize TDayChartForm::LeastSize() const {
    // The plot reads well from about 460 pixels across; larger fonts need more.
    const int width = std::max(460, minimumSizeHint().width());
    return {width, std::max(minimumSizeHint().height(), layout()->totalHeightForWidth(width))};
}

QSize TDayChartForm::WantedSize() const { return DesignSize.expandedTo(LeastSize() + QSize(120, 120)); }
