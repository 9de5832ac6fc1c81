// SPDX-License-Identifier: MIT
#include "experiment_window.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "parameter_check.h"
#include "plan/scenario_input.h"
#include "platform_errors.h"
#include "processors.h"
#include "program.h"
#include "run/day_run.h"
#include "unit1.h"
#include "whole_file.h"
#include "unit3.h"

// The parameters in the order of the main window's boxes, then the scales.
const std::vector<std::string> ExperimentNames = [] {
    std::vector<std::string> names;
    for (const TScenarioField& f : ParameterFields) names.emplace_back(f.Name);
    names.push_back(DemandValueName(TOverrideKind::CarsScale));
    names.push_back(DemandValueName(TOverrideKind::PeopleScale));
    return names;
}();

namespace {

// A plot of more points than this says little more, and each point keeps every hour's figures.
constexpr size_t MaxWindowValues = 1000;
// Lines of an hourly figure: one per point, at most this many, spread over the points.
constexpr size_t MaxHourLines = 12;
constexpr int MaxDaysPerPoint = 1000000;

const QColor LineColours[MaxHourLines] = {
    QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),  QColor(148, 103, 189),
    QColor(255, 127, 14), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34), QColor(23, 190, 207), QColor(0, 0, 128),    QColor(128, 0, 0),
};

// The values a sweep over `name` starts from: the whole range in about ten steps.
struct TValueDefaults {
    QString From;
    QString To;
    QString Step;
};

// The step of a parameter's first sweep; its range is the field's.
struct TSweepStep {
    TParameterMember Member;
    int32_t Step;
};
constexpr TSweepStep SweepSteps[] = {
    {&TSimParams::RoadLength, 500}, {&TSimParams::BusPercent, 5},    {&TSimParams::LorryPercent, 5},
    {&TSimParams::CrossingTime, 1}, {&TSimParams::MoveForward, 25}, {&TSimParams::MoveVariation, 2},
};

TValueDefaults ValueDefaults(const TOverrideName& name) {
    if (name.IsScale()) return {QStringLiteral("0.5"), QStringLiteral("2"), QStringLiteral("0.25")};
    const TScenarioField& f = FieldOf(name.Member);
    int32_t step = 1;
    for (const TSweepStep& s : SweepSteps)
        if (s.Member == name.Member) step = s.Step;
    // A share goes up to half the limit of the two together, so that the other may keep its value.
    const int32_t to = f.PercentageRule ? MaxPercentSum / 2 : f.Highest;
    return {QString::number(f.Lowest), QString::number(to), QString::number(step)};
}

QString RangeText(const TOverrideName& name) {
    if (name.IsScale())
        return QStringLiteral("a factor from 0 to %1 on every hour's %2")
            .arg(MaxFactor)
            .arg(name.Kind == TOverrideKind::CarsScale ? QStringLiteral("cars") : QStringLiteral("people"));
    const TScenarioField& f = FieldOf(name.Member);
    return QStringLiteral("%1 to %2").arg(f.Lowest).arg(f.Highest);
}

QString Number(double v) {
    if (!std::isfinite(v)) return QString();
    QString text = QString::number(v, 'f', 2);
    if (text == QLatin1String("-0.00")) text.remove(0, 1);
    return text;
}

std::string Trimmed(const QString& text) {
    std::string out;
    for (const QChar c : text)
        if (!c.isSpace()) out += QString(c).toStdString();
    return out;
}

// A whole number that fits 32 bits, in plain digits.
std::optional<uint32_t> SeedValue(const std::string& text) {
    uint32_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

double ValueNumber(const TOverrideValue& v) {
    return static_cast<double>(v.Units) / static_cast<double>(DecimalUnit(v.Decimals));
}

// The main window's current file, or "unsaved": how the table's scenario column names it.
QString ScenarioName() { return Form1->CurrentFileName.isEmpty() ? QStringLiteral("unsaved") : Form1->CurrentFileName; }

// "Scenario: NAME (RoadLength 1000, BusPercent 10, ..., and its demand table)", the parameters in
// the order of the main window's boxes.
QString ScenarioText(const QString& name, const TSimParams& s) {
    QString text = QStringLiteral("Scenario: %1 (").arg(name);
    for (const TScenarioField& f : ParameterFields)
        text += QStringLiteral("%1 %2, ").arg(QString::fromLatin1(f.Name)).arg(s.*f.Member);
    return text + QStringLiteral("and its demand table)");
}

// A point's varied values as the table and the legend show them: "600, 3, 1.5".
QString ValuesText(const std::vector<std::string>& values) {
    QString text;
    for (const std::string& v : values) text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(v);
    return text;
}

// Options of a plan that say how a batch run writes or shows its results, not what its days
// are: the window has its own table and plot, and runs every point.
constexpr std::string_view PlanOutputOptions[] = {"--trace",    "--days",     "--hourly",          "--partial",
                                                  "--format",   "--progress", "--no-progress",     "--progress-format",
                                                  "--json-version", "--shard"};

// 1, 2 or 5 times a power of ten, the nearest at or above `rough`.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough * (1 - 1e-9)) return m * power;
    return 10 * power;
}

// The points an hourly figure draws a line for: every one, or MaxHourLines spread from the first to the last.
std::vector<size_t> HourLinePoints(size_t points) {
    std::vector<size_t> chosen;
    if (points <= MaxHourLines) {
        for (size_t k = 0; k < points; ++k) chosen.push_back(k);
        return chosen;
    }
    for (size_t i = 0; i < MaxHourLines; ++i) chosen.push_back(i * (points - 1) / (MaxHourLines - 1));
    return chosen;
}

}  // namespace

// ---- the figures ----------------------------------------------------------------------------------

const std::vector<TShownFigure>& ShownFigures() {
    static const std::vector<TShownFigure> figures = [] {
        std::vector<TShownFigure> list;
        for (const TDailyFigureInfo& f : DailyFigures) list.push_back({false, f.Figure, {}});
        for (const THourlyFigureInfo& f : HourlyFigures) list.push_back({true, {}, f.Figure});
        return list;
    }();
    return figures;
}

QString ShownFigureLabel(const TShownFigure& figure) {
    if (!figure.Hourly) return QString::fromLatin1(Info(figure.Daily).WindowLabel);
    return QString::fromLatin1(Info(figure.Hour).Label) + QStringLiteral(", by hour");
}

// ---- the table ---------------------------------------------------------------------------------

namespace {

using enum TSweepTableModel::TColumn;

const char* const ColumnHeadings[cCount] = {"Point",   "",         "Hour",         "n",
                                            "Mean",    "SD",       "95% low",      "95% high",
                                            "Diff. n", "Diff. mean", "Diff. 95% low", "Diff. 95% high"};

}  // namespace

void TSweepTableModel::Reset(const QString& name, std::vector<TPointSummary> points) {
    beginResetModel();
    VariedName = name;
    PointList = std::move(points);
    endResetModel();
}

void TSweepTableModel::Update(const std::vector<TPointSummary>& changed) {
    const int perPoint = Hourly() ? static_cast<int>(HoursPerDay) : 1;
    for (const TPointSummary& p : changed) {
        if (p.Point == 0 || p.Point > PointList.size()) continue;
        PointList[p.Point - 1] = p;
        const int first = static_cast<int>(p.Point - 1) * perPoint;
        emit dataChanged(index(first, 0), index(first + perPoint - 1, cCount - 1));
    }
}

void TSweepTableModel::SetFigure(const TShownFigure& figure) {
    beginResetModel();
    Shown = figure;
    endResetModel();
}

const TFigureSummary* TSweepTableModel::Find(const TPointSummary& point, const TShownFigure& figure, size_t hour,
                                             bool difference) {
    if (difference && point.Point == 1) return nullptr;
    if (!figure.Hourly) {
        const size_t i = IndexOf(figure.Daily);
        return difference ? &point.DailyDifference[i] : &point.Daily[i];
    }
    const std::vector<THourSummaries>& hours = difference ? point.HourDifferences : point.Hours;
    if (hour >= hours.size()) return nullptr;
    return &hours[hour][IndexOf(figure.Hour)];
}

int TSweepTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(PointList.size() * (Hourly() ? HoursPerDay : 1));
}

int TSweepTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cCount; }

QVariant TSweepTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const size_t row = static_cast<size_t>(index.row());
    const size_t perPoint = Hourly() ? HoursPerDay : 1;
    if (row / perPoint >= PointList.size()) return {};
    const TPointSummary& p = PointList[row / perPoint];
    const size_t hour = row % perPoint;
    const TFigureSummary* f = Find(p, Shown, hour, false);
    const TFigureSummary* d = Find(p, Shown, hour, true);
    const auto count = [](const TFigureSummary* s) { return s && (s->N > 0) ? QString::number(s->N) : QString(); };
    switch (index.column()) {
        case cPoint: return QString::number(p.Point);
        case cValue: return ValuesText(p.Values);
        case cHour: return Hourly() ? QString::number(hour) : QString();
        case cN: return f ? QString::number(f->N) : QString();
        case cMean: return f && f->N ? Number(f->Mean) : QString();
        case cSd: return f ? Number(f->Sd) : QString();
        case cLow: return f ? Number(f->Low) : QString();
        case cHigh: return f ? Number(f->High) : QString();
        case cDiffN: return count(d);
        case cDiffMean: return d && d->N ? Number(d->Mean) : QString();
        case cDiffLow: return d ? Number(d->Low) : QString();
        case cDiffHigh: return d ? Number(d->High) : QString();
        default: return {};
    }
}

QVariant TSweepTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= cCount) return {};
    if (section == cValue) return VariedName;
    return QString::fromLatin1(ColumnHeadings[section]);
}

// ---- the window --------------------------------------------------------------------------------

TExperimentForm::TExperimentForm() : Day(RunSweepDay) {
    setWindowTitle(QStringLiteral("Experiment"));
    resize(760, 720);
    OnClose = [this] {
        // A hidden window has no one watching: its sweep stops.
        if (Session) CancelClick();
        hide();
    };

    ScenarioLabel = new QLabel;
    ScenarioLabel->setObjectName(QStringLiteral("ScenarioLabel"));
    ScenarioLabel->setWordWrap(true);
    ScenarioLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    VaryBox = new QComboBox;
    VaryBox->setObjectName(QStringLiteral("VaryBox"));
    for (const std::string& name : ExperimentNames) VaryBox->addItem(QString::fromStdString(name));
    RangeLabel = new QLabel;
    RangeLabel->setObjectName(QStringLiteral("RangeLabel"));

    RangeButton = new QRadioButton(QStringLiteral("From"));
    RangeButton->setObjectName(QStringLiteral("RangeButton"));
    RangeButton->setChecked(true);
    FromEdit = new QLineEdit;
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    ToEdit = new QLineEdit;
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    StepEdit = new QLineEdit;
    StepEdit->setObjectName(QStringLiteral("StepEdit"));
    ListButton = new QRadioButton(QStringLiteral("List"));
    ListButton->setObjectName(QStringLiteral("ListButton"));
    ListEdit = new QLineEdit;
    ListEdit->setObjectName(QStringLiteral("ListEdit"));
    ListEdit->setPlaceholderText(QStringLiteral("e.g. 3,5,8"));

    DaysBox = new QSpinBox;
    DaysBox->setObjectName(QStringLiteral("DaysBox"));
    DaysBox->setRange(1, MaxDaysPerPoint);
    DaysBox->setValue(100);
    SeedEdit = new QLineEdit(QStringLiteral("1"));
    SeedEdit->setObjectName(QStringLiteral("SeedEdit"));
    SeedEdit->setToolTip(QStringLiteral("Day r of every point uses this seed + r: the points differ only by their values"));
    ThreadsBox = new QSpinBox;
    ThreadsBox->setObjectName(QStringLiteral("ThreadsBox"));
    ThreadsBox->setRange(1, static_cast<int>(MaxThreads));
    ThreadsBox->setValue(static_cast<int>(std::min(ProcessorsHere(), MaxThreads)));

    FigureBox = new QComboBox;
    FigureBox->setObjectName(QStringLiteral("FigureBox"));
    for (const TShownFigure& f : ShownFigures()) FigureBox->addItem(ShownFigureLabel(f));
    ChooseFigure({false, TDailyFigure::MeanTimeOnRoad, {}});
    DifferenceBox = new QCheckBox(QStringLiteral("Difference to point 1"));
    DifferenceBox->setObjectName(QStringLiteral("DifferenceBox"));
    DifferenceBox->setToolTip(
        QStringLiteral("Each point minus point 1 on the same days (the same seeds), with the 95% interval of the "
                       "paired differences"));

    RunButton = new QPushButton(QStringLiteral("Run"));
    RunButton->setObjectName(QStringLiteral("RunButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Progress = new QProgressBar;
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));

    Chart = new QChart;
    Chart->legend()->setVisible(true);
    Chart->legend()->setAlignment(Qt::AlignBottom);
    AxisX = new QValueAxis;
    AxisY = new QValueAxis;
    Chart->addAxis(AxisX, Qt::AlignBottom);
    Chart->addAxis(AxisY, Qt::AlignLeft);
    QFont axisTitle = AxisY->titleFont();
    axisTitle.setPointSizeF(std::max(7.0, axisTitle.pointSizeF() * 0.85));
    AxisX->setTitleFont(axisTitle);
    AxisY->setTitleFont(axisTitle);
    for (size_t i = 0; i < MaxHourLines; ++i) {
        auto* line = new QLineSeries;
        line->setPointsVisible(true);
        line->setPen(QPen(LineColours[i], 2.0));
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        auto* band = new QAreaSeries(upper, lower);
        upper->setParent(band);
        lower->setParent(band);
        QColor fill = LineColours[i];
        fill.setAlpha(50);
        band->setBrush(fill);
        QColor edge = LineColours[i];
        edge.setAlpha(110);
        band->setPen(QPen(edge, 1.0));  // a narrow band still shows
        Chart->addSeries(band);
        Chart->addSeries(line);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(line)}) {
            s->attachAxis(AxisX);
            s->attachAxis(AxisY);
        }
        if (i == 0) MeanSeries = line;
    }
    ChartView = new QChartView(Chart);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumHeight(260);

    TableModel = new TSweepTableModel(this);
    Table = new QTableView;
    Table->setObjectName(QStringLiteral("Table"));
    Table->setModel(TableModel);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // Sized to contents when a sweep starts and ends, not at every change (that measures every row).
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Table->horizontalHeader()->setResizeContentsPrecision(100);  // rows measured

    HoursBox = new QCheckBox(QStringLiteral("With hours"));
    HoursBox->setObjectName(QStringLiteral("HoursBox"));
    HoursBox->setToolTip(QStringLiteral("Also save every hour's figures, as halvorne-batch --by-hour does"));
    SaveTableButton = new QPushButton(QStringLiteral("Save Table..."));
    SaveTableButton->setObjectName(QStringLiteral("SaveTableButton"));
    SaveImageButton = new QPushButton(QStringLiteral("Save Image..."));
    SaveImageButton->setObjectName(QStringLiteral("SaveImageButton"));
    OpenPlanButton = new QPushButton(QStringLiteral("Open Plan..."));
    OpenPlanButton->setObjectName(QStringLiteral("OpenPlanButton"));
    OpenPlanButton->setToolTip(QStringLiteral("Sets up the experiment of a plan file, as halvorne-batch --plan runs it"));
    SavePlanButton = new QPushButton(QStringLiteral("Save Plan..."));
    SavePlanButton->setObjectName(QStringLiteral("SavePlanButton"));
    SavePlanButton->setToolTip(QStringLiteral("Writes this experiment as a plan file for halvorne-batch --plan"));
    PlanLabel = new QLabel;
    PlanLabel->setObjectName(QStringLiteral("PlanLabel"));
    PlanLabel->setWordWrap(true);
    PlanLabel->hide();

    auto* plan = new QGridLayout;
    plan->addWidget(new QLabel(QStringLiteral("Vary")), 0, 0);
    plan->addWidget(VaryBox, 0, 1);
    plan->addWidget(RangeLabel, 0, 2, 1, 5);
    plan->addWidget(RangeButton, 1, 0);
    plan->addWidget(FromEdit, 1, 1);
    plan->addWidget(new QLabel(QStringLiteral("To")), 1, 2);
    plan->addWidget(ToEdit, 1, 3);
    plan->addWidget(new QLabel(QStringLiteral("Step")), 1, 4);
    plan->addWidget(StepEdit, 1, 5);
    plan->addWidget(ListButton, 2, 0);
    plan->addWidget(ListEdit, 2, 1, 1, 5);
    plan->addWidget(new QLabel(QStringLiteral("Days per point")), 3, 0);
    plan->addWidget(DaysBox, 3, 1);
    plan->addWidget(new QLabel(QStringLiteral("First seed")), 3, 2);
    plan->addWidget(SeedEdit, 3, 3);
    plan->addWidget(new QLabel(QStringLiteral("Threads")), 3, 4);
    plan->addWidget(ThreadsBox, 3, 5);
    plan->addWidget(new QLabel(QStringLiteral("Plot")), 4, 0);
    plan->addWidget(FigureBox, 4, 1, 1, 3);
    plan->addWidget(DifferenceBox, 4, 4, 1, 2);
    plan->setColumnStretch(6, 1);

    auto* run = new QHBoxLayout;
    run->addWidget(RunButton);
    run->addWidget(CancelButton);
    run->addWidget(Progress, 1);
    auto* save = new QHBoxLayout;
    save->addWidget(OpenPlanButton);
    save->addWidget(SavePlanButton);
    save->addStretch(1);
    save->addWidget(HoursBox);
    save->addWidget(SaveTableButton);
    save->addWidget(SaveImageButton);

    auto* results = new QSplitter(Qt::Vertical);
    results->addWidget(ChartView);
    results->addWidget(Table);
    results->setStretchFactor(0, 3);
    results->setStretchFactor(1, 1);
    results->setSizes({420, 150});

    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(ScenarioLabel);
    layout->addLayout(plan);
    layout->addWidget(PlanLabel);
    layout->addLayout(run);
    layout->addWidget(Status);
    layout->addWidget(results, 1);
    layout->addLayout(save);

    const auto handle = [this](auto handler) { return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); }; };
    connect(VaryBox, &QComboBox::currentIndexChanged, this, handle(&TExperimentForm::VaryChange));
    connect(FigureBox, &QComboBox::currentIndexChanged, this, handle(&TExperimentForm::FigureChange));
    connect(DifferenceBox, &QCheckBox::toggled, this, handle(&TExperimentForm::FigureChange));
    connect(RunButton, &QPushButton::clicked, this, handle(&TExperimentForm::RunClick));
    connect(this, &TExperimentForm::ReportReady, this, handle(&TExperimentForm::TakeReport), Qt::QueuedConnection);
    connect(CancelButton, &QPushButton::clicked, this, handle(&TExperimentForm::CancelClick));
    connect(SaveTableButton, &QPushButton::clicked, this, handle(&TExperimentForm::SaveTableClick));
    connect(SaveImageButton, &QPushButton::clicked, this, handle(&TExperimentForm::SaveImageClick));
    connect(OpenPlanButton, &QPushButton::clicked, this, handle(&TExperimentForm::OpenPlanClick));
    connect(SavePlanButton, &QPushButton::clicked, this, handle(&TExperimentForm::SavePlanClick));
    connect(FromEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(ToEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(StepEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(ListEdit, &QLineEdit::textEdited, ListButton, [this] { ListButton->setChecked(true); });

    VaryBox->setCurrentText(QStringLiteral("CrossingTime"));  // what it does to the time on the road
    VaryChange();
    FigureChange();
    ShowIdle(true);
    Status->setText(QStringLiteral("Choose what to vary and press Run."));
}

TExperimentForm::~TExperimentForm() {
    // The sweep's threads end before anything they report to goes.
    Session.reset();
}

void TExperimentForm::ShowForm() {
    if (!Session && !Result) ScenarioLabel->setText(ScenarioText(ScenarioName(), Form3->Params));
    show();
    activateWindow();
}

void TExperimentForm::VaryChange() {
    // A value chosen to vary takes the place of what a plan opened before gave.
    if (!PlanSets.empty() || PlanPoints) {
        PlanSets.clear();
        PlanPoints.reset();
        ShowPlanLabel();
    }
    // Every name in the box is one of the experiment's.
    const std::optional<TOverrideName> name = FindOverrideName(VaryBox->currentText().toStdString());
    if (!name) return;
    RangeLabel->setText(RangeText(*name));
    const TValueDefaults d = ValueDefaults(*name);
    FromEdit->setText(d.From);
    ToEdit->setText(d.To);
    StepEdit->setText(d.Step);
    RangeButton->setChecked(true);
}

std::optional<TSweepRequest> TExperimentForm::ReadRequest() {
    const std::string name = VaryBox->currentText().toStdString();
    const std::string values = RangeButton->isChecked()
                                   ? Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) + ":" + Trimmed(StepEdit->text())
                                   : Trimmed(ListEdit->text());
    const auto refuse = [](const std::vector<std::string>& messages) {
        QString text;
        for (const std::string& m : messages) text += QString::fromStdString(m) + QLatin1Char('\n');
        text.chop(1);
        Dialogs().Warning(text);
        return std::nullopt;
    };

    TSweepRequest request;
    for (const TOverride& set : PlanSets)
        if (const TExpected<void> added = request.Plan.Add(set); !added) return refuse({added.Problem().Message});
    std::optional<TOverride> vary;
    if (PlanPoints) {
        if (PlanPoints->Rows() > MaxWindowValues)
            return refuse({"--points " + PlanPoints->FileName + ": " + std::to_string(PlanPoints->Rows()) +
                           " points, more than the " + std::to_string(MaxWindowValues) + " this window plots"});
    } else {
        TExpected<TOverride> parsed = ParseOverride(true, name + "=" + values);
        if (!parsed) return refuse({parsed.Problem().Message});
        if (parsed->Values.size() > MaxWindowValues)
            return refuse({"--vary " + name + "=" + values + ": " + std::to_string(parsed->Values.size()) +
                           " values, more than the " + std::to_string(MaxWindowValues) + " this window plots"});
        vary = std::move(*parsed);
    }
    const std::optional<uint32_t> seed = SeedValue(Trimmed(SeedEdit->text()));
    if (!seed)
        return refuse({"First seed needs a whole number from 0 to " +
                       std::to_string(std::numeric_limits<uint32_t>::max()) + ", not '" +
                       SeedEdit->text().toStdString() + "'"});

    const TExpected<void> added = vary ? request.Plan.Add(std::move(*vary)) : request.Plan.SetDesign(*PlanPoints);
    if (!added) return refuse({added.Problem().Message});
    request.Base.FileName = ScenarioName().toStdString();
    request.Base.Params = Form3->Params;
    request.Base.Schedule = Form1->Schedule;
    if (const TExpected<void, TProblems> checked = CheckExperiment(request.Plan, request.Base); !checked) {
        std::vector<std::string> messages;
        for (const TProblem& problem : checked.Problem()) messages.push_back(problem.Message);
        return refuse(messages);
    }
    request.FirstSeed = *seed;
    request.Replications = static_cast<uint32_t>(DaysBox->value());
    request.Threads = static_cast<unsigned>(ThreadsBox->value());
    return request;
}

void TExperimentForm::RunClick() {
    if (Session) return;
    std::optional<TSweepRequest> request = ReadRequest();
    if (!request) return;

    // One value varied is plotted against its values; the points of a design table against
    // their numbers.
    const auto& design = request->Plan.Design();
    const TOverride& vary = request->Plan.Varies().front();
    VariedName = design ? ValuesText(request->Plan.VariedNames()) : QString::fromStdString(vary.Name.Canonical);
    AxisName = design ? QStringLiteral("Point of %1").arg(QString::fromStdString(design->FileName)) : VariedName;
    PointX.clear();
    std::vector<TPointSummary> points;
    for (uint64_t p = 1; p <= request->Plan.PointCount(); ++p) {
        PointX.push_back(design ? static_cast<double>(p) : ValueNumber(vary.Values[static_cast<size_t>(p - 1)]));
        TPointSummary s;
        s.Point = p;
        s.Values = request->Plan.VariedTexts(p);
        points.push_back(std::move(s));
    }
    TableModel->Reset(VariedName, std::move(points));
    Table->resizeColumnsToContents();
    Result.reset();

    ScenarioLabel->setText(ScenarioText(QString::fromStdString(request->Base.FileName), request->Base.Params));
    Chart->setTitle(QStringLiteral("%1: %2, %3 days per point, first seed %4")
                        .arg(QString::fromStdString(request->Base.FileName),
                             design ? QStringLiteral("the points of %1").arg(QString::fromStdString(design->FileName))
                                    : VariedName + QStringLiteral(" varied"))
                        .arg(request->Replications)
                        .arg(request->FirstSeed));

    ShowIdle(false);
    ShowProgress(0, request->Plan.PointCount() * request->Replications);
    Plot(true);
    Clock.start();
    // Told on the sweep's thread; the report is taken on this one (a queued connection).
    Session = std::make_unique<TSweepSession>(std::move(*request), Day, [this] { emit ReportReady(); });
}

void TExperimentForm::CancelClick() {
    if (!Session) return;
    Session->Cancel();
    CancelButton->setEnabled(false);
    Status->setText(QStringLiteral("Cancelling: the days under way finish first..."));
}

void TExperimentForm::CancelSweep() {
    if (!Session) return;
    Session->Cancel();
    Session->Wait();
    RunHandler([this] { TakeReport(); });  // a failure is shown; whoever cancels goes on
}

void TExperimentForm::TakeReport() {
    if (!Session) return;  // a report that came after the end
    const TSweepReport report = Session->TakeReport();
    TableModel->Update(report.Points);
    ShowProgress(report.DaysDone, report.DaysPlanned);
    Plot(report.Finished);  // laid out anew at the end, to fit what came
    if (report.Finished) {
        Finish(report);
    } else {
        const double seconds = std::max(1e-3, Clock.elapsed() / 1000.0);
        Status->setText(QStringLiteral("Running: %1 of %2 days, %3 days a second")
                            .arg(report.DaysDone)
                            .arg(report.DaysPlanned)
                            .arg(static_cast<qint64>(std::llround(report.DaysDone / seconds))));
    }
}

void TExperimentForm::Finish(const TSweepReport& report) {
    Result = Session->TakeSummary();
    Session.reset();
    const double seconds = Clock.elapsed() / 1000.0;
    if (!report.Failure.empty()) {
        Status->setText(QStringLiteral("Stopped after %1 of %2 days").arg(report.DaysDone).arg(report.DaysPlanned));
        ShowIdle(true);
        ShowError(QStringLiteral("The sweep stopped: ") + QString::fromStdString(report.Failure));
        return;
    }
    if (report.End == TSweepEnd::Cancelled)
        Status->setText(QStringLiteral("Cancelled after %1 of %2 days").arg(report.DaysDone).arg(report.DaysPlanned));
    else
        Status->setText(QStringLiteral("%1 days in %2 s").arg(report.DaysDone).arg(seconds, 0, 'f', 2));
    Table->resizeColumnsToContents();
    ShowIdle(true);
}

void TExperimentForm::ShowIdle(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{VaryBox, RangeButton, FromEdit, ToEdit, StepEdit, ListButton,
                                                      ListEdit, DaysBox, SeedEdit, ThreadsBox, RunButton,
                                                      OpenPlanButton, SavePlanButton})
        w->setEnabled(idle);
    CancelButton->setEnabled(!idle);
    const bool results = idle && Result && Result->DaysDone > 0;
    SaveTableButton->setEnabled(results);
    SaveImageButton->setEnabled(results);
}

void TExperimentForm::ShowProgress(uint64_t done, uint64_t planned) {
    // Every plan fits: at most MaxWindowValues x MaxDaysPerPoint days.
    Progress->setRange(0, static_cast<int>(std::max<uint64_t>(planned, 1)));
    Progress->setValue(static_cast<int>(done));
}

TShownFigure TExperimentForm::ChosenFigure() const {
    const int i = FigureBox->currentIndex();
    return i >= 0 ? ShownFigures()[static_cast<size_t>(i)] : ShownFigures().front();
}

void TExperimentForm::ChooseFigure(const TShownFigure& figure) {
    const auto& all = ShownFigures();
    FigureBox->setCurrentIndex(static_cast<int>(std::find(all.begin(), all.end(), figure) - all.begin()));
}

void TExperimentForm::FigureChange() {
    TableModel->SetFigure(ChosenFigure());
    Table->setColumnHidden(TSweepTableModel::cHour, !TableModel->Hourly());
    Plot(true);
}

void TExperimentForm::Plot(bool layout) {
    const TShownFigure figure = ChosenFigure();
    const bool difference = DifferenceBox->isChecked();
    const bool hourly = figure.Hourly;
    const std::vector<TPointSummary>& points = TableModel->Points();
    const QList<QAbstractSeries*> all = Chart->series();  // band, line, band, line, ...

    // The lines: for a daily figure one over the values (in the order of the values), for an
    // hourly one a line over the hours for each of the chosen points.
    std::vector<std::vector<std::pair<double, const TFigureSummary*>>> lines;
    std::vector<QString> names;
    if (!hourly) {
        std::vector<size_t> order(points.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return PointX[a] < PointX[b]; });
        static const TFigureSummary zero{1, 0.0, 0.0, 0.0, 0.0};
        std::vector<std::pair<double, const TFigureSummary*>> values;
        for (const size_t k : order) {
            const TFigureSummary* f = TSweepTableModel::Find(points[k], figure, 0, difference);
            if (difference && points[k].Point == 1) f = points[k].Days > 0 ? &zero : nullptr;
            values.emplace_back(PointX[k], f);
        }
        if (!points.empty()) {
            lines.push_back(std::move(values));
            names.push_back(difference ? QStringLiteral("Mean difference to point 1, with its 95% interval")
                                       : QStringLiteral("Mean, with its 95% interval"));
        }
    } else {
        for (const size_t k : HourLinePoints(points.size())) {
            std::vector<std::pair<double, const TFigureSummary*>> values;
            for (size_t h = 0; h < HoursPerDay; ++h)
                values.emplace_back(static_cast<double>(h) + 0.5, TSweepTableModel::Find(points[k], figure, h, difference));
            lines.push_back(std::move(values));
            names.push_back(QStringLiteral("%1 %2").arg(VariedName, ValuesText(points[k].Values)));
        }
    }

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    for (size_t slot = 0; slot < lines.size(); ++slot) {
        const qsizetype at = static_cast<qsizetype>(slot) * 2;
        auto* band = static_cast<QAreaSeries*>(all[at]);
        auto* line = static_cast<QLineSeries*>(all[at + 1]);
        QList<QPointF> means;
        QList<QPointF> upper;
        QList<QPointF> lower;
        for (const auto& [x, f] : lines[slot]) {
            if (!f || f->N == 0 || !std::isfinite(f->Mean)) continue;
            means.append(QPointF(x, f->Mean));
            take(f->Mean);
            if (std::isfinite(f->Low) && std::isfinite(f->High)) {
                upper.append(QPointF(x, f->High));
                lower.append(QPointF(x, f->Low));
                take(f->Low);
                take(f->High);
            }
        }
        line->setPointsVisible(lines[slot].size() <= 30);  // markers only where they can be told apart
        line->replace(means);
        band->upperSeries()->replace(upper);
        band->lowerSeries()->replace(lower);
    }
    if (difference) take(0.0);

    // While the days come in, the vertical axis only grows, so the chart is not laid out anew
    // at every report.
    const double minY = AxisY->min();
    const double maxY = AxisY->max();
    const bool fits = std::isfinite(low) && low >= minY && high <= maxY && (high - low) * 4 >= maxY - minY;
    if (layout || !fits) {
        if (!std::isfinite(low)) {
            low = 0.0;
            high = 1.0;
        }
        const double margin = high > low ? (high - low) * 0.08 : std::max(1.0, std::fabs(high) * 0.1);
        AxisY->setRange(low - margin, high + margin);
        AxisY->applyNiceNumbers();
    }
    if (!layout) return;

    for (size_t slot = 0; slot < MaxHourLines; ++slot) {
        const bool used = slot < lines.size();
        const qsizetype at = static_cast<qsizetype>(slot) * 2;
        all[at]->setVisible(used);
        all[at + 1]->setVisible(used);
        if (used) all[at + 1]->setName(names[slot]);
    }
    // The lines name their bands; the bands need no legend entry of their own.
    const QList<QLegendMarker*> markers = Chart->legend()->markers();
    for (qsizetype i = 0; i < markers.size(); ++i)
        markers[i]->setVisible(i % 2 == 1 && static_cast<size_t>(i / 2) < lines.size());

    const QString label =
        hourly ? QString::fromLatin1(Info(figure.Hour).Label) : QString::fromLatin1(Info(figure.Daily).WindowLabel);
    AxisY->setTitleText(difference ? QStringLiteral("Difference to point 1: ") + label : label);
    AxisX->setTickType(QValueAxis::TicksDynamic);
    if (hourly) {
        Chart->legend()->setAlignment(Qt::AlignRight);
        AxisX->setTitleText(QStringLiteral("Hour of the day"));
        AxisX->setTickInterval(2.0);
        AxisX->setTickAnchor(0.0);
        AxisX->setRange(0.0, 24.0);
        AxisX->setLabelFormat(QStringLiteral("%d"));
    } else {
        Chart->legend()->setAlignment(Qt::AlignBottom);
        AxisX->setTitleText(AxisName);
        // Ticks at round values, half a tick of room either side of the points.
        double minX = 0.0;
        double maxX = 1.0;
        if (!PointX.empty()) {
            const auto [lowest, highest] = std::minmax_element(PointX.begin(), PointX.end());
            minX = *lowest;
            maxX = *highest;
        }
        const double interval = NiceStep(maxX > minX ? (maxX - minX) / 8 : 1.0);
        AxisX->setTickInterval(interval);
        AxisX->setTickAnchor(std::floor(minX / interval) * interval);
        AxisX->setRange(minX - interval / 2, maxX + interval / 2);
        AxisX->setLabelFormat(QStringLiteral("%g"));
    }
}

std::string TExperimentForm::TableCsv() const {
    if (!Result) return std::string();
    return SummaryCsv(HoursBox->isChecked() ? *Result : WithoutHours(*Result));
}

QString TExperimentForm::ChartTitle() const { return Chart->title(); }

void TExperimentForm::SaveTableClick() {
    const std::string csv = TableCsv();
    SaveWithDialog(TableDialog, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())), Form1->CurrentFileName);
}

void TExperimentForm::SaveImageClick() {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ChartView->grab().save(&buffer, "PNG");
    }
    SaveWithDialog(ImageDialog, png, Form1->CurrentFileName);
}

// ---- plan files --------------------------------------------------------------------------------

void TExperimentForm::ShowPlanLabel() {
    QStringList parts;
    if (!PlanSets.empty()) {
        QString sets = QStringLiteral("--set");
        for (const TOverride& o : PlanSets) sets += QLatin1Char(' ') + QString::fromStdString(o.PlanText());
        parts << sets;
    }
    if (PlanPoints)
        parts << QStringLiteral("the %1 points of %2 (%3) in place of Vary")
                     .arg(PlanPoints->Rows())
                     .arg(QString::fromStdString(PlanPoints->FileName))
                     .arg(ValuesText([this] {
                         std::vector<std::string> names;
                         for (const TOverride& c : PlanPoints->Columns) names.push_back(c.Name.Canonical);
                         return names;
                     }()));
    PlanLabel->setText(QStringLiteral("From the plan: ") + parts.join(QStringLiteral("; ")) +
                       QStringLiteral(". Choosing a value in Vary sets them aside."));
    PlanLabel->setVisible(!parts.isEmpty());
}

bool TExperimentForm::ScenarioSavedForPlan() {
    const bool unsaved = Form1->CurrentFileName.isEmpty() || Form1->CurrentFileLoadFailed;
    if (!unsaved && !Form1->ScenarioModified()) return true;
    const QString text = unsaved ? QStringLiteral("The scenario is not saved in a file, and a plan names its file.")
                                 : QStringLiteral("The scenario has changes that are not saved in %1, the file a plan "
                                                  "names.")
                                       .arg(Form1->CurrentFileName);
    switch (Dialogs().SaveChanges(QStringLiteral("Save Plan"), text, QStringLiteral("Save the scenario first?"))) {
        case TSaveChoice::Cancel: return false;
        case TSaveChoice::Discard: return !unsaved;  // the plan names the file as it was last saved
        case TSaveChoice::Save: break;
    }
    // A save cancelled, refused by the table's check or failed leaves no file to name.
    Form1->Save1Click();
    return !Form1->CurrentFileName.isEmpty() && !Form1->CurrentFileLoadFailed && !Form1->ScenarioModified();
}

TPlanFile TExperimentForm::PlanOfControls(const std::string& planFile, const TPlanInput& scenario) const {
    const auto text = [](const char* name, std::string value) {
        return TPlanOption{name, TPlanOption::TKind::Text, {std::move(value)}, {}, 0};
    };
    TPlanFile plan;
    plan.ProgramVersion = ProgramVersion().toStdString();
    plan.Scenario = {scenario.Name, PlanPath(scenario.Path, planFile), scenario.Sha256};
    plan.Options.push_back(text("--seed", Trimmed(SeedEdit->text())));
    plan.Options.push_back(text("--replications", std::to_string(DaysBox->value())));
    if (!PlanSets.empty()) {
        TPlanOption sets = text("--set", {});
        sets.Values.clear();
        for (const TOverride& o : PlanSets) sets.Values.push_back(o.PlanText());
        plan.Options.push_back(std::move(sets));
    }
    if (PlanPoints) {
        const std::string& path = PlanPoints->Columns.front().FromFile;
        plan.Options.push_back({"--points", TPlanOption::TKind::Input, {},
                                {{PlanPoints->FileName, PlanPath(path, planFile), PlanPoints->Sha256}}, 0});
    } else {
        const std::string values = RangeButton->isChecked() ? Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) +
                                                                  ":" + Trimmed(StepEdit->text())
                                                            : Trimmed(ListEdit->text());
        plan.Options.push_back(text("--vary", VaryBox->currentText().toStdString() + "=" + values));
    }
    plan.Options.push_back(text("--threads", std::to_string(ThreadsBox->value())));
    if (HoursBox->isChecked()) plan.Options.push_back({"--by-hour", TPlanOption::TKind::Flag, {}, {}, 0});
    // What Save Table writes: the plan run prints the window's table.
    plan.Options.push_back(text("--format", "csv"));
    return plan;
}

void TExperimentForm::SavePlanClick() {
    if (Session || !ScenarioSavedForPlan()) return;
    if (!ReadRequest()) return;  // the values are held to the checks of a run
    const std::optional<QString> name = Dialogs().SaveFileName(PlanDialog);
    if (!name) return;
    const std::string scenario = QFile::encodeName(Form1->CurrentFileName).toStdString();
    const TExpected<TScenarioInput> read = ReadScenarioInput(scenario);
    if (!read)
        throw std::runtime_error(QStringLiteral("Cannot save %1: the scenario %2 cannot be read as a plan reads it: %3")
                                     .arg(*name, Form1->CurrentFileName, QString::fromStdString(read.Problem().Message))
                                     .toStdString());
    const std::string text =
        PlanFileText(PlanOfControls(QFile::encodeName(*name).toStdString(), {scenario, scenario, read->Sha256}));
    SaveWhole(*name, QByteArray(text.data(), static_cast<qsizetype>(text.size())), Form1->CurrentFileName);
    Status->setText(QStringLiteral("Plan saved in %1").arg(*name));
}

void TExperimentForm::OpenPlanClick() {
    if (Session) return;
    const std::optional<QString> chosen = Dialogs().OpenFileName(PlanDialog);
    if (!chosen) return;
    const std::string file = QFile::encodeName(*chosen).toStdString();
    const auto fail = [&](const std::string& what, int line = 0) {
        throw std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
    };
    const TExpected<TPlanFile> plan = ReadPlanFile(file);
    if (!plan) fail(plan.Problem().Message, plan.Problem().Line);

    // What the plan asks of the window, each option as halvorne-batch would take it.
    std::optional<uint32_t> seed;
    int days = DaysBox->value();
    int threads = ThreadsBox->value();
    bool byHour = false;
    std::vector<TOverride> sets;
    std::vector<TOverride> varies;
    std::string varyText;  // as the plan gives it: NAME=LIST
    std::optional<TDesignTable> points;
    const auto whole = [&](const TPlanOption& o, int lowest, int highest) {
        const std::optional<uint32_t> v = SeedValue(o.Values.back());
        if (!v || *v < static_cast<uint32_t>(lowest) || *v > static_cast<uint32_t>(highest))
            fail(o.Name + " needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                     " in this window, not '" + o.Values.back() + "'",
                 o.Line);
        return static_cast<int>(*v);
    };
    for (const TPlanOption& o : plan->Options) {
        const bool output = std::find(std::begin(PlanOutputOptions), std::end(PlanOutputOptions), o.Name) !=
                            std::end(PlanOutputOptions);
        if (output) continue;
        if (o.Name == "--by-hour" && o.Kind == TPlanOption::TKind::Flag) {
            byHour = true;
        } else if (o.Name == "--seed" && !o.Values.empty()) {
            seed = SeedValue(o.Values.back());
            if (!seed) fail("--seed needs a whole number from 0 to 4294967295, not '" + o.Values.back() + "'", o.Line);
        } else if (o.Name == "--replications" && !o.Values.empty()) {
            days = whole(o, 1, MaxDaysPerPoint);
        } else if (o.Name == "--threads" && !o.Values.empty()) {
            threads = whole(o, 1, static_cast<int>(MaxThreads));
        } else if ((o.Name == "--set" || o.Name == "--vary") && !o.Values.empty()) {
            for (const std::string& v : o.Values) {
                TExpected<TOverride> parsed = ParseOverride(o.Name == "--vary", v);
                if (!parsed) fail(parsed.Problem().Message, o.Line);
                if (o.Name == "--vary") varyText = v;
                (o.Name == "--vary" ? varies : sets).push_back(std::move(*parsed));
            }
        } else if (o.Name == "--points" && !o.Inputs.empty()) {
            const TPlanInput& input = o.Inputs.back();
            const std::string path = ResolvedPlanPath(input.Path, file);
            TExpected<TDesignTable> table = ReadDesignTable(path);
            if (!table)
                fail(path + (table.Problem().Line ? ":" + std::to_string(table.Problem().Line) : "") + ": " +
                     table.Problem().Message);
            if (table->Sha256 != input.Sha256) fail("the design table " + path + " has changed since the plan was saved");
            table->FileName = input.Name;
            points = std::move(*table);
        } else {
            fail("the Experiment window does not take " + o.Name + "; run the plan with halvorne-batch --plan", o.Line);
        }
    }
    if (varies.size() + (points ? 1 : 0) != 1)
        fail(varies.empty() && !points ? std::string("the plan varies nothing, and the Experiment window varies a value")
                                       : "the Experiment window varies one value, and this plan more; run it with "
                                         "halvorne-batch --plan");
    if (!varies.empty() &&
        std::find(ExperimentNames.begin(), ExperimentNames.end(), varies.front().Name.Canonical) == ExperimentNames.end())
        fail("the plan varies " + varies.front().Name.Canonical +
             ", which the Experiment window does not offer; run it with halvorne-batch --plan");

    // The controls as the plan has them; then what they do not show.
    if (!varies.empty()) {
        const TOverride& vary = varies.front();
        VaryBox->setCurrentText(QString::fromStdString(vary.Name.Canonical));
        const std::string values = varyText.substr(varyText.find('=') + 1);
        const size_t first = values.find(':');
        if (first != std::string::npos) {
            const size_t second = values.find(':', first + 1);
            FromEdit->setText(QString::fromStdString(values.substr(0, first)));
            ToEdit->setText(QString::fromStdString(values.substr(first + 1, second - first - 1)));
            StepEdit->setText(QString::fromStdString(values.substr(second + 1)));
            RangeButton->setChecked(true);
        } else {
            ListEdit->setText(QString::fromStdString(values));
            ListButton->setChecked(true);
        }
    }
    DaysBox->setValue(days);
    ThreadsBox->setValue(threads);
    if (seed) SeedEdit->setText(QString::number(*seed));
    HoursBox->setChecked(byHour);
    PlanSets = std::move(sets);
    PlanPoints = std::move(points);
    ShowPlanLabel();
    Status->setText(QStringLiteral("Plan %1 opened: press Run.").arg(*chosen));

    // The window runs the scenario of the simulation window: say so when that is not the plan's.
    const std::string scenario = ResolvedPlanPath(plan->Scenario.Path, file);
    const std::string current = QFile::encodeName(Form1->CurrentFileName).toStdString();
    const TExpected<TScenarioInput> read = ReadScenarioInput(current);
    const bool same = !Form1->CurrentFileName.isEmpty() && SameRegularFile(scenario, current) && read &&
                      read->Sha256 == plan->Scenario.Sha256 && !Form1->ScenarioModified();
    if (!same)
        Dialogs().Warning(QStringLiteral("The plan's scenario is %1, but this window runs the scenario of the "
                                         "simulation window (%2). Load %1 in the main window to run the plan as it "
                                         "was saved.")
                              .arg(QString::fromStdString(plan->Scenario.Name), ScenarioName()));
}
