// SPDX-License-Identifier: MIT
#include "experiment_window.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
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
#include <QStyle>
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
#include "unit3.h"
#include "whole_file.h"

// The parameters in the order of the main window's boxes, then the scales.
const std::vector<std::string> ExperimentNames = [] {
    // VaryBox lists these names in this order, and OpenPlanClick refuses a plan that varies a name
    // missing from the list. A name added here must also be one that FindOverrideName knows, or
    // VaryChange leaves the range and the fields as they were.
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
// Together with MaxWindowValues this bounds the days of a sweep: 1000 points of 1,000,000 days are
// 1,000,000,000, which still fits the int that QProgressBar counts in. Raising either limit has to
// keep the product below 2,147,483,647.
constexpr int MaxDaysPerPoint = 1000000;

// What halvorne-batch runs without --threads: one for each processor the program may use.
unsigned DefaultThreads() { return std::min(ProcessorsHere(), MaxThreads); }

// Indexed by slot: ColourSeries gives slot i's line and its band the same entry. A larger
// MaxHourLines needs as many more colours here, since entries left out would be invalid colours.
const QColor LineColours[MaxHourLines] = {
    QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),   QColor(148, 103, 189),
    QColor(255, 127, 14), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34), QColor(23, 190, 207), QColor(0, 0, 128),     QColor(128, 0, 0),
};

// The values a sweep over `name` starts from: the whole range in about ten steps.
struct TValueDefaults {
    // Kept as text because the three go straight into the line edits, where they are read again
    // like anything the user types.
    QString From;
    QString To;
    QString Step;
};

// The step of a parameter's first sweep; its range is the field's.
struct TSweepStep {
    // A pointer to member, so a row is matched to a field by comparing pointers instead of names.
    TParameterMember Member;
    int32_t Step;
};
// A parameter without a row here is swept in steps of 1, the value ValueDefaults starts with.
constexpr TSweepStep SweepSteps[] = {
    {&TSimParams::RoadLength, 500}, {&TSimParams::BusPercent, 5},   {&TSimParams::LorryPercent, 5},
    {&TSimParams::CrossingTime, 1}, {&TSimParams::MoveForward, 25}, {&TSimParams::MoveVariation, 2},
};

// A scale takes fixed values, 0.5 to 2 by 0.25, which makes seven points with the unscaled demand
// (1) among them. A parameter starts at its field's lowest value and ends at the highest, or at
// half the joint limit for a percentage.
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

// The limits come from the same sources that FieldProblems checks against, MaxFactor and the
// field's Lowest and Highest, so what the label promises is what a run accepts.
QString RangeText(const TOverrideName& name) {
    if (name.IsScale())
        return QStringLiteral("a factor from 0 to %1 on every hour's %2")
            .arg(MaxFactor)
            .arg(name.Kind == TOverrideKind::CarsScale ? QStringLiteral("cars") : QStringLiteral("people"));
    const TScenarioField& f = FieldOf(name.Member);
    return QStringLiteral("%1 to %2").arg(f.Lowest).arg(f.Highest);
}

// A value that is not finite becomes an empty cell. A small negative one such as -0.003 is
// formatted as "-0.00", and its sign is dropped so that the table shows "0.00". DecimalLength
// counts the characters of this format and has to change with it.
QString Number(double v) {
    if (!std::isfinite(v)) return QString();
    QString text = QString::number(v, 'f', 2);
    if (text == QLatin1String("-0.00")) text.remove(0, 1);
    return text;
}

// Drops white space inside the text as well as at its ends, so "3, 5, 8" becomes "3,5,8" and can
// be split at the commas or handed to ParseOverride as it is.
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
    // All three tests are needed: from_chars stops without an error at the first character that is
    // no digit, so "12a" is caught only by the end pointer, while "4294967296" is caught by the
    // error code. A sign is refused too. OpenPlanClick also reads a plan's day and thread counts
    // through this.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Values are held as whole units and a number of decimals: 1.25 is 125 units with 2 decimals, and
// 125 / 100 gives the position on the plot's axis. Comparisons elsewhere stay in units, where
// nothing is rounded.
double ValueNumber(const TOverrideValue& v) {
    return static_cast<double>(v.Units) / static_cast<double>(DecimalUnit(v.Decimals));
}

// The main window's current file, or "unsaved": how the table's scenario column names it.
QString ScenarioName() { return Form1->CurrentFileName.isEmpty() ? QStringLiteral("unsaved") : Form1->CurrentFileName; }

// "Scenario: NAME (RoadLength 1000, BusPercent 10, ..., and its demand table)", the parameters in
// the order of the main window's boxes.
QString ScenarioText(const QString& name, const TSimParams& s) {
    // Each parameter leaves a trailing comma and space behind it, which the closing words about
    // the demand table then follow.
    QString text = QStringLiteral("Scenario: %1 (").arg(name);
    for (const TScenarioField& f : ParameterFields)
        text += QStringLiteral("%1 %2, ").arg(QString::fromLatin1(f.Name)).arg(s.*f.Member);
    return text + QStringLiteral("and its demand table)");
}

// A point's varied values as the table and the legend show them: "600, 3, 1.5".
QString ValuesText(const std::vector<std::string>& values) {
    // Also joins the names of a design table's columns, so that names and values read in the same
    // form and order.
    QString text;
    for (const std::string& v : values)
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(v);
    return text;
}

// Options of a plan that say how a batch run writes or shows its results, not what its days
// are: the window has its own table and plot, and runs every point.
constexpr std::string_view PlanOutputOptions[] = {"--trace",        "--days",     "--hourly",      "--partial",
                                                  "--format",       "--progress", "--no-progress", "--progress-format",
                                                  "--json-version", "--shard"};

// The points an hourly figure draws a line for: every one, or MaxHourLines spread from the first to the last.
std::vector<size_t> HourLinePoints(size_t points) {
    std::vector<size_t> chosen;
    // With 12 points or fewer each has its own line. This case also keeps the division below away
    // from an empty list, where points - 1 would wrap round.
    if (points <= MaxHourLines) {
        for (size_t k = 0; k < points; ++k) chosen.push_back(k);
        return chosen;
    }
    // Whole-number division spreads the picks and includes both ends: 30 points give the indexes
    // 0, 2, 5, 7, 10, 13, 15, 18, 21, 23, 26 and 29. As there are more than 12 points here, each
    // step is above 1 and no index comes twice.
    for (size_t i = 0; i < MaxHourLines; ++i) chosen.push_back(i * (points - 1) / (MaxHourLines - 1));
    return chosen;
}

}  // namespace

// ---- the figures ----------------------------------------------------------------------------------

const std::vector<TShownFigure>& ShownFigures() {
    // Built on the first call and then shared. The order matters: the constructor fills FigureBox
    // from this list and ChosenFigure uses the box's index to look up the same list, so the two
    // have to match entry for entry.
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

// "%1" stands for the level in percent.
const char* const ColumnHeadings[cCount] = {"Point",   "",           "Hour",          "n",
                                            "Mean",    "SD",         "%1% low",       "%1% high",
                                            "Diff. n", "Diff. mean", "Diff. %1% low", "Diff. %1% high"};

}  // namespace

// Replaces the whole table for a new sweep and leaves the chosen figure alone. The points must be
// in order of their numbers, 1 first, because Update and RowsOf work out a point's rows from its
// number. The percent and the baseline are those of the sweep, and Plot reads them back from here.
void TSweepTableModel::Reset(const QString& name, std::vector<TPointSummary> points, const QString& percent,
                             uint64_t baseline) {
    beginResetModel();
    VariedName = name;
    PointList = std::move(points);
    IntervalPercent = percent;
    BaselinePoint = baseline;
    endResetModel();
}

// Puts each summary over the one with the same number, so points can come in any order and more
// than once. The change is announced for that point's rows alone: with 24 hours to a point, point
// 3 covers rows 48 to 71.
void TSweepTableModel::Update(const std::vector<TPointSummary>& changed) {
    const int perPoint = Hourly() ? static_cast<int>(HoursPerDay) : 1;
    for (const TPointSummary& p : changed) {
        // Point numbers are unsigned and start at 1, so a 0 would wrap round to a huge index in
        // the line below. A number beyond the table is passed over as well.
        if (p.Point == 0 || p.Point > PointList.size()) continue;
        PointList[p.Point - 1] = p;
        const int first = static_cast<int>(p.Point - 1) * perPoint;
        emit dataChanged(index(first, 0), index(first + perPoint - 1, cCount - 1));
    }
}

// A full reset, since going from a daily to an hourly figure changes the number of rows from one
// to HoursPerDay for each point, which a dataChanged signal cannot express.
void TSweepTableModel::SetFigure(const TShownFigure& figure) {
    beginResetModel();
    Shown = figure;
    endResetModel();
}

// Looks up one figure of one point. The result points into `point`, so it holds only while that
// summary is neither replaced nor destroyed. It is null for the baseline's difference to itself,
// and callers have to allow for that: the table leaves the cells empty, and Plot draws a daily
// baseline at 0.
const TFigureSummary* TSweepTableModel::Find(const TPointSummary& point, const TShownFigure& figure, size_t hour,
                                             bool difference, uint64_t baseline) {
    if (difference && point.Point == baseline) return nullptr;
    if (!figure.Hourly) {
        const size_t i = IndexOf(figure.Daily);
        return difference ? &point.DailyDifference[i] : &point.Daily[i];
    }
    const std::vector<THourSummaries>& hours = difference ? point.HourDifferences : point.Hours;
    // A point whose hours have not been filled in yet has fewer entries, perhaps none. Null then
    // stands for "nothing to show".
    if (hour >= hours.size()) return nullptr;
    return &hours[hour][IndexOf(figure.Hour)];
}

int TSweepTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no rows beneath them.
    if (parent.isValid()) return 0;
    return static_cast<int>(PointList.size() * (Hourly() ? HoursPerDay : 1));
}

int TSweepTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cCount; }

QVariant TSweepTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Row to point and hour: with an hourly figure row 50 is 50 / 24 = 2, the third point, and 50
    // % 24 = 2, the hour from 2:00. With a daily figure a row is a point and the hour is 0, which
    // Find does not look at.
    const size_t row = static_cast<size_t>(index.row());
    const size_t perPoint = Hourly() ? HoursPerDay : 1;
    if (row / perPoint >= PointList.size()) return {};
    const TPointSummary& p = PointList[row / perPoint];
    const size_t hour = row % perPoint;
    const TFigureSummary* f = Find(p, Shown, hour, false);
    const TFigureSummary* d = Find(p, Shown, hour, true, BaselinePoint);
    // An empty difference count stays blank, whereas the plain count column shows 0. The null test
    // has to come first, as the baseline has no difference.
    const auto count = [](const TFigureSummary* s) { return s && (s->N > 0) ? QString::number(s->N) : QString(); };
    switch (index.column()) {
        case cPoint: return QString::number(p.Point);
        case cValue: return ValuesText(p.Values);
        case cHour: return Hourly() ? QString::number(hour) : QString();
        case cN: return f ? QString::number(f->N) : QString();
        // The mean is guarded by the count, so a point without days shows a blank and not whatever
        // the summary holds at that moment. The spread and the interval have no such test and
        // depend on Number to blank a value that is not finite.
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

// First and last row, both included, as WidenToRows takes them. `point` is a point's number and
// must be at least 1.
std::pair<int, int> TSweepTableModel::RowsOf(uint64_t point) const {
    const int perPoint = Hourly() ? static_cast<int>(HoursPerDay) : 1;
    const int first = static_cast<int>(point - 1) * perPoint;
    return {first, first + perPoint - 1};
}

namespace {

// The characters of a whole number, and of a number written with two decimals (see Number).
int WholeLength(uint64_t n) {
    // Starts at 1 because 0 is written with one digit too. 1234 is divided three times, which
    // makes 4.
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

int DecimalLength(double v) {
    // Number writes nothing for such a value, so it asks for no width.
    if (!std::isfinite(v)) return 0;
    // Rounded to two decimals first: 9.996 is written "10.00".
    const double rounded = std::fabs(std::round(v * 100) / 100);
    // The sign is counted only if something other than zero is left after rounding, as in Number:
    // -0.003 takes 4 characters, "0.00", and -12.3 takes 6, "-12.30". The 3 stands for the point
    // and two decimals. The cap at 1e18 keeps the conversion to uint64_t in range for huge values.
    return (rounded > 0 && v < 0 ? 1 : 0) + WholeLength(static_cast<uint64_t>(std::min(rounded, 1e18))) + 3;
}

}  // namespace

// The longest text of each column over rows `first` to `last`, in characters. Lengths are counted
// from the numbers without making a string, as this runs for every report while the days come in.
// A column with nothing to show stays at 0.
std::array<int, TSweepTableModel::cCount> TSweepTableModel::TextLengths(int first, int last) const {
    std::array<int, cCount> lengths{};
    const size_t perPoint = Hourly() ? HoursPerDay : 1;
    const auto take = [&lengths](int column, int length) { lengths[column] = std::max(lengths[column], length); };
    // Both ends are clipped to the table, so an empty table, where the last row is -1, passes
    // through without a turn of the loop.
    for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
        const TPointSummary& p = PointList[static_cast<size_t>(row) / perPoint];
        const size_t hour = static_cast<size_t>(row) % perPoint;
        take(cPoint, WholeLength(p.Point));
        if (!p.Values.empty()) take(cValue, static_cast<int>(p.Values.front().size()));
        if (Hourly()) take(cHour, WholeLength(hour));
        for (const bool difference : {false, true}) {
            const TFigureSummary* f = Find(p, Shown, hour, difference, BaselinePoint);
            // The baseline has no difference, and an hour may not be there yet. Neither takes part
            // in the widths.
            if (!f) continue;
            take(difference ? cDiffN : cN, WholeLength(f->N));
            if (f->N) take(difference ? cDiffMean : cMean, DecimalLength(f->Mean));
            if (!difference) take(cSd, DecimalLength(f->Sd));
            take(difference ? cDiffLow : cLow, DecimalLength(f->Low));
            take(difference ? cDiffHigh : cHigh, DecimalLength(f->High));
        }
    }
    return lengths;
}

QVariant TSweepTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= cCount) return {};
    // This column is headed by what the sweep varies, which is why its entry in ColumnHeadings is
    // empty.
    if (section == cValue) return VariedName;
    const QString heading = QString::fromLatin1(ColumnHeadings[section]);
    // QString::arg warns when a text has no place for its argument, hence the test. With a percent
    // of "95", "%1% low" becomes "95% low".
    return heading.contains(QLatin1String("%1")) ? heading.arg(IntervalPercent) : heading;
}

// Widens columns to hold the given rows and makes none narrower, so they do not jump about while
// reports come in; resizeColumnsToContents is what lets them shrink. The cast relies on the view
// having been given a TSweepTableModel.
void TSweepTableView::WidenToRows(int first, int last) {
    const auto* table = static_cast<const TSweepTableModel*>(model());
    const std::array<int, TSweepTableModel::cCount> lengths = table->TextLengths(first, last);
    // A cell keeps the style's margin either side of its text; the grid line takes a pixel.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    const QFontMetrics metrics(font());
    for (int col = 0; col < TSweepTableModel::cCount; ++col) {
        if (isColumnHidden(col)) continue;
        // Digits are the widest characters these texts hold.
        const int width =
            std::max(horizontalHeader()->sectionSizeHint(col),
                     metrics.horizontalAdvance(QString(lengths[static_cast<size_t>(col)], QLatin1Char('0'))) + margin);
        // Compared with the present width first, so a column the user has drawn wider is left as
        // it is.
        if (width > columnWidth(col)) setColumnWidth(col, width);
    }
}

// ---- the window --------------------------------------------------------------------------------

TExperimentForm::TExperimentForm() : Day(RunSweepDay) {
    setWindowTitle(QStringLiteral("Experiment"));
    resize(760, 820);
    // Cancels without waiting: the window hides at once, the days under way finish on the sweep's
    // threads, and the last report still arrives through TakeReport, which puts the controls back.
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
    SeedEdit->setToolTip(
        QStringLiteral("Day r of every point uses this seed + r: the points differ only by their values"));
    ThreadsBox = new QSpinBox;
    ThreadsBox->setObjectName(QStringLiteral("ThreadsBox"));
    ThreadsBox->setRange(1, static_cast<int>(MaxThreads));
    ThreadsBox->setValue(static_cast<int>(DefaultThreads()));

    LevelEdit = new QLineEdit(QStringLiteral("0.95"));
    LevelEdit->setObjectName(QStringLiteral("LevelEdit"));
    LevelEdit->setToolTip(QStringLiteral("The confidence level of every interval, as halvorne-batch --confidence"));
    // The box allows any point a sweep could have. Whether the point exists in the sweep at hand
    // is known only once the values are read, so FieldProblems checks that.
    BaselineBox = new QSpinBox;
    BaselineBox->setObjectName(QStringLiteral("BaselineBox"));
    BaselineBox->setRange(1, static_cast<int>(MaxWindowValues));
    BaselineBox->setValue(1);
    BaselineBox->setToolTip(
        QStringLiteral("The point every difference is to, as halvorne-batch --baseline; other than 1 its "
                       "differences come when the days are done"));

    FigureBox = new QComboBox;
    FigureBox->setObjectName(QStringLiteral("FigureBox"));
    for (const TShownFigure& f : ShownFigures()) FigureBox->addItem(ShownFigureLabel(f));
    // Chosen before the box's signal is connected, since FigureChange would reach for TableModel,
    // which is made further down. The call to FigureChange at the end of the constructor makes up
    // for it.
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
    // A range of 0 to 0 would make QProgressBar show its moving "busy" bar, so an idle window has
    // a range of 0 to 1 with a value of 0.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));

    Chart = new QChart;
    // The key under the plot names every line whole; the chart's own legend cuts names short.
    Chart->legend()->setVisible(false);
    // The chart takes ownership of the axes and the series added to it. Axes have to be in the
    // chart before a series is attached to them, so they are added ahead of the loop that makes
    // the series.
    AxisX = new QValueAxis;
    AxisY = new QValueAxis;
    Chart->addAxis(AxisX, Qt::AlignBottom);
    Chart->addAxis(AxisY, Qt::AlignLeft);
    Titles = std::make_unique<TAxisTitles>(*Chart);
    Titles->OnFit = [this](const QRectF& plot) { FitTicks(plot.width()); };
    // Grown, it stays on the screen.
    Titles->OnCramped = [this] {
        ChartView->setMinimumSize(ChartView->minimumSize() * 1.08);
        // Once the window has taken its new size.
        if (isVisible()) KeepOnScreenSoon();
    };
    // Every slot's series are made once here; Plot then fills the slots it needs and hides the
    // rest. A daily figure uses slot 0, and an hourly one up to all twelve.
    for (size_t i = 0; i < MaxHourLines; ++i) {
        auto* line = new QLineSeries;
        line->setPointsVisible(true);
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        auto* band = new QAreaSeries(upper, lower);
        // QAreaSeries does not own its two border lines. As children of the band they go when the
        // chart deletes it.
        upper->setParent(band);
        lower->setParent(band);
        // Band first and line second, for two reasons: the line is drawn over its band, and
        // ColourSeries and Plot find slot i's band at 2i and its line at 2i + 1 in the chart's
        // list. Their casts rely on this order, so no other series may be added in between.
        Chart->addSeries(band);
        Chart->addSeries(line);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(line)}) {
            s->attachAxis(AxisX);
            s->attachAxis(AxisY);
        }
        // Slot 0 is the line that a daily figure is drawn with.
        if (i == 0) MeanSeries = line;
    }
    ColourSeries();
    const TChartPicture picture = MakeChartPicture(Chart);
    ChartView = picture.View;
    Key = picture.Key;
    Picture = picture.Picture;

    TableModel = new TSweepTableModel(this);
    Table = new TSweepTableView;
    Table->setObjectName(QStringLiteral("Table"));
    Table->setModel(TableModel);
    Table->verticalHeader()->hide();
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
    CopyCommandButton = new QPushButton(QStringLiteral("Copy as Command Line"));
    CopyCommandButton->setObjectName(QStringLiteral("CopyCommandButton"));
    CopyCommandButton->setToolTip(QStringLiteral(
        "Put the halvorne-batch command that runs this sweep, and saves the same table, on the clipboard"));
    VaryBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FigureBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    OpenPlanButton = new QPushButton(QStringLiteral("Open Plan..."));
    OpenPlanButton->setObjectName(QStringLiteral("OpenPlanButton"));
    OpenPlanButton->setToolTip(
        QStringLiteral("Sets up the experiment of a plan file, as halvorne-batch --plan runs it"));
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
    plan->addWidget(new QLabel(QStringLiteral("Level")), 4, 0);
    plan->addWidget(LevelEdit, 4, 1);
    plan->addWidget(new QLabel(QStringLiteral("Baseline point")), 4, 2);
    plan->addWidget(BaselineBox, 4, 3);
    plan->addWidget(new QLabel(QStringLiteral("Plot")), 5, 0);
    plan->addWidget(FigureBox, 5, 1, 1, 3);
    plan->addWidget(DifferenceBox, 5, 4, 1, 2);
    // The column after the last box takes the spare width, so the boxes keep their size in a wide
    // window. The range text spans into it and can use the room.
    plan->setColumnStretch(6, 1);

    auto* run = new QHBoxLayout;
    run->addWidget(RunButton);
    run->addWidget(CancelButton);
    run->addWidget(Progress, 1);
    auto* save = new QHBoxLayout;
    save->addWidget(CopyCommandButton);
    save->addWidget(OpenPlanButton);
    save->addWidget(SavePlanButton);
    save->addStretch(1);
    save->addWidget(HoursBox);
    save->addWidget(SaveTableButton);
    save->addWidget(SaveImageButton);

    auto* results = new QSplitter(Qt::Vertical);
    results->addWidget(Picture);
    results->addWidget(Table);
    results->setStretchFactor(0, 3);
    results->setStretchFactor(1, 1);
    results->setSizes({500, 150});

    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(ScenarioLabel);
    layout->addLayout(plan);
    layout->addWidget(PlanLabel);
    layout->addLayout(run);
    layout->addWidget(Status);
    layout->addWidget(results, 1);
    layout->addLayout(save);

    // Makes a slot of a member function that takes no arguments, dropping what the signal carries.
    // Each call goes through RunHandler, which matters for the plan handlers: they report a
    // failure by throwing, and an exception must not escape into Qt's event loop.
    const auto handle = [this](auto handler) {
        return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(VaryBox, &QComboBox::currentIndexChanged, this, handle(&TExperimentForm::VaryChange));
    connect(FigureBox, &QComboBox::currentIndexChanged, this, handle(&TExperimentForm::FigureChange));
    connect(DifferenceBox, &QCheckBox::toggled, this, handle(&TExperimentForm::FigureChange));
    connect(BaselineBox, &QSpinBox::valueChanged, this,
            [this](int point) { DifferenceBox->setText(QStringLiteral("Difference to point %1").arg(point)); });
    connect(RunButton, &QPushButton::clicked, this, handle(&TExperimentForm::RunClick));
    // The signal is emitted on the sweep's thread, while TakeReport touches widgets. Being queued,
    // it runs from the event loop, after RunClick has returned and Session is set; a direct call
    // could come while Session is still null and would then be dropped.
    connect(this, &TExperimentForm::ReportReady, this, handle(&TExperimentForm::TakeReport), Qt::QueuedConnection);
    connect(CancelButton, &QPushButton::clicked, this, handle(&TExperimentForm::CancelClick));
    connect(SaveTableButton, &QPushButton::clicked, this, handle(&TExperimentForm::SaveTableClick));
    connect(SaveImageButton, &QPushButton::clicked, this, handle(&TExperimentForm::SaveImageClick));
    connect(CopyCommandButton, &QPushButton::clicked, this, handle(&TExperimentForm::CopyCommandClick));
    connect(OpenPlanButton, &QPushButton::clicked, this, handle(&TExperimentForm::OpenPlanClick));
    connect(SavePlanButton, &QPushButton::clicked, this, handle(&TExperimentForm::SavePlanClick));
    // textEdited is sent when the user types and not for setText. Typing in a field thus picks its
    // button, while code that fills the fields has to set the button itself, as VaryChange and
    // OpenPlanClick do.
    connect(FromEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(ToEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(StepEdit, &QLineEdit::textEdited, RangeButton, [this] { RangeButton->setChecked(true); });
    connect(ListEdit, &QLineEdit::textEdited, ListButton, [this] { ListButton->setChecked(true); });

    FitToFont();
    VaryBox->setCurrentText(QStringLiteral("CrossingTime"));  // what it does to the time on the road
    // Called outright as well, because the box sends no signal if the name set above was already
    // the current one. A second call only fills in the same defaults.
    VaryChange();
    FigureChange();
    ShowIdle(true);
    Status->setText(QStringLiteral("Choose what to vary and press Run."));
}

TExperimentForm::~TExperimentForm() {
    // The sweep's threads end before anything they report to goes.
    Session.reset();
}

// The scenario line follows the main window only while there is no sweep and no result; after that
// it describes the scenario the shown figures came from. The window's font is copied first, since
// TakeLook is given font() and lays out the chart with it.
void TExperimentForm::ShowForm() {
    if (!Session && !Result) ScenarioLabel->setText(ScenarioText(ScenarioName(), Form3->Params));
    Form1->CopyWindowFont(*this);
    TakeLook(font(), Form1->Appearance.FontColour);
    show();
    activateWindow();
    KeepOnScreenSoon();  // a larger font may have grown it
}

// A font change can arrive while the constructor is still at work. Table is made after all the
// other members that FitToFont uses, so testing it covers them too. A new widget used there before
// Table exists would need a test of its own.
void TExperimentForm::changeEvent(QEvent* event) {
    TForm::changeEvent(event);
    if (event->type() == QEvent::FontChange && Table) FitToFont();
}

// Sizes the boxes, the table and the plot's least size from sample texts in the present font. It
// runs at the end of construction and again at each font change, and it also takes back what
// OnCramped had added to the plot's least size.
void TExperimentForm::FitToFont() {
    const auto atLeast = [](QLineEdit* box, const QString& text) {
        box->setMinimumWidth(EditBoxSizeFor(*box, text).width());
    };
    for (QLineEdit* box : {FromEdit, ToEdit, StepEdit}) atLeast(box, QStringLiteral("0000.00"));
    // The longest texts the two boxes can need: 4294967295 as the highest seed, and a level with 9
    // decimals, the most that is accepted.
    atLeast(SeedEdit, QString::number(std::numeric_limits<uint32_t>::max()));
    atLeast(LevelEdit, QStringLiteral("0.999999999"));
    atLeast(ListEdit, QStringLiteral("0.5,0.75,1,1.25,1.5,2"));
    // A row as high as a line with the cell's margins.
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // The first call measures up to the 100 rows set as the header's precision and may make
    // columns narrower. WidenToRows then covers every row by counting characters, so a long text
    // further down is not cut.
    Table->resizeColumnsToContents();
    Table->WidenToRows(0, TableModel->rowCount() - 1);
    // Room for the axes' labels and titles around a plot that still reads.
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    // Across: a label, two lines and 16 pixels for title and margins, and 14 lines of plot. Down:
    // five lines and 16 pixels for what surrounds the plot, and 10 lines of plot. With a line of
    // 16 pixels the height is 32 + 48 + 16 + 160 = 256.
    ChartView->setMinimumSize(metrics.horizontalAdvance(QStringLiteral("00000.00")) + 2 * line + 16 + 14 * line,
                              2 * line + 3 * line + 16 + 10 * line);
}

// Needed once after the series are made and again whenever the theme changes, because a theme puts
// its own colours on every series. The band is the line's colour made mostly clear, so that
// overlapping intervals can be told apart.
void TExperimentForm::ColourSeries() {
    const QList<QAbstractSeries*> all = Chart->series();  // band, line, band, line, ...
    for (size_t i = 0; i < MaxHourLines; ++i) {
        auto* band = static_cast<QAreaSeries*>(all[static_cast<qsizetype>(i) * 2]);
        auto* line = static_cast<QLineSeries*>(all[static_cast<qsizetype>(i) * 2 + 1]);
        line->setPen(QPen(LineColours[i], 2.0));
        QColor fill = LineColours[i];
        fill.setAlpha(50);
        band->setBrush(fill);
        QColor edge = LineColours[i];
        edge.setAlpha(110);
        band->setPen(QPen(edge, 1.0));  // a narrow band still shows
    }
}

// Puts the window's font and colours on the chart. The order counts: the theme first, then the
// series' colours it has overwritten, then a full Plot for the key and the titles, and the fitting
// of the titles last, when their texts are known.
void TExperimentForm::TakeLook(const QFont& font, int32_t fontColour) {
    // A dark window gets the dark plot; the theme sets the series' colours again.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor text = IsDefaultFontColour(fontColour) ? QColor() : ColorFromTColor(fontColour);
    if (TakeChartLook(*Chart, font, text, dark)) ColourSeries();
    Key->setFont(font);
    Plot(true);
    // A new font may need more room than the old one, so the count of requests for a larger chart
    // starts again before the fit.
    Titles->Reset();
    Titles->Fit();
}

// Fills From, To and Step with the defaults of the chosen name and picks the range. It runs
// whenever the box's choice changes, also when OpenPlanClick changes it, so code that wants other
// values must set them after the box.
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

// Checks all the fields and gives every problem found, one message each, so the user can mend them
// in one go; an empty list means a run may start. It compares with the scenario as it stands in
// the other windows, so the answer can change without a field being touched.
std::vector<QString> TExperimentForm::FieldProblems() const {
    std::vector<QString> problems;
    const std::optional<TOverrideName> found = FindOverrideName(VaryBox->currentText().toStdString());
    if (!found) return problems;  // every name in the box is one
    const TOverrideName& name = *found;
    const QString varied = QString::fromStdString(name.Canonical);
    const QString wanted =
        name.IsScale()
            ? QStringLiteral("a factor from 0 to %1 with at most %2 decimals").arg(MaxFactor).arg(MaxFactorDecimals)
            : QStringLiteral("a whole number");
    // A value as typed into `field`: its number, or nothing after saying what is wrong.
    const auto read = [&](const QString& field, const QString& typed) -> std::optional<TOverrideValue> {
        const std::string text = Trimmed(typed);
        // The text is parsed as a single value, as a --set option would be, so a field accepts the
        // same spelling as the batch program. On failure the message is added here, and the caller
        // only has to notice the missing value.
        if (TExpected<TOverride> one = ParseOverride(false, name.Canonical + "=" + text)) return one->Values.front();
        problems.push_back(
            text.empty()
                ? QStringLiteral("%1: %2 needs %3").arg(field, varied, wanted)
                : QStringLiteral("%1: %2 needs %3, not '%4'").arg(field, varied, wanted, QString::fromStdString(text)));
        return std::nullopt;
    };
    const int64_t lowest = name.IsScale() ? 0 : FieldOf(name.Member).Lowest;
    const int64_t highest = name.IsScale() ? MaxFactor : FieldOf(name.Member).Highest;
    // Compares in units of the value's own decimals, so nothing is rounded: for a factor of 1.25
    // the 125 units are held against 0 x 100 and MaxFactor x 100. An out-of-range value gets its
    // message here too.
    const auto inRange = [&](const QString& field, const TOverrideValue& v) {
        const int64_t unit = DecimalUnit(v.Decimals);
        if (v.Units >= lowest * unit && v.Units <= highest * unit) return true;
        problems.push_back(QStringLiteral("%1: %2 is %3, outside %4 to %5")
                               .arg(field, varied, QString::fromStdString(v.Text))
                               .arg(lowest)
                               .arg(highest));
        return false;
    };
    const auto number = [](const TOverrideValue& v) { return QString::fromStdString(v.Text); };

    // The values, each with the field it comes from, held to their rules.
    const auto checkValues = [&] {
        std::vector<std::pair<QString, TOverrideValue>> values;
        const bool range = RangeButton->isChecked();
        if (range) {
            const std::optional<TOverrideValue> from = read(QStringLiteral("From"), FromEdit->text());
            const std::optional<TOverrideValue> to = read(QStringLiteral("To"), ToEdit->text());
            const std::optional<TOverrideValue> step = read(QStringLiteral("Step"), StepEdit->text());
            // All three fields have been read by now, so each faulty one has its message. `sound`
            // gathers the results instead of returning at the first problem, and the expansion
            // below runs only if all three can be used.
            bool sound = from && to && step;
            if (from && !inRange(QStringLiteral("From"), *from)) sound = false;
            if (to && !inRange(QStringLiteral("To"), *to)) sound = false;
            // With a step of 0 or less the values would not climb from From to To.
            if (step && step->Units <= 0) {
                problems.push_back(
                    QStringLiteral("Step: needs %1 above 0, not '%2'")
                        .arg(name.IsScale() ? QStringLiteral("a factor") : QStringLiteral("a whole number"),
                             number(*step)));
                sound = false;
            }
            if (!sound) return;
            // The two are brought to the same number of decimals before they are compared. From
            // 0.5 is 5 units with 1 decimal and To 0.25 is 25 with 2, so 5 x 10 = 50 is held
            // against 25 and the range is refused.
            const int decimals = std::max(from->Decimals, to->Decimals);
            if (from->Units * DecimalUnit(decimals - from->Decimals) >
                to->Units * DecimalUnit(decimals - to->Decimals)) {
                problems.push_back(QStringLiteral("To: %1 is less than From, %2").arg(number(*to), number(*from)));
                return;
            }
            // ParseOverride turns the FROM:TO:STEP form into the list of values. Using it here
            // means that the values checked are the very ones the sweep will run.
            TExpected<TOverride> all =
                ParseOverride(true, name.Canonical + "=" + from->Text + ":" + to->Text + ":" + step->Text);
            if (!all) {
                problems.push_back(QString::fromStdString(all.Problem().Message));
                return;
            }
            // The count is known only after the expansion: 0 to 2000 in steps of 1 makes 2001
            // values, more than the 1000 allowed.
            if (all->Values.size() > MaxWindowValues) {
                problems.push_back(
                    QStringLiteral("Step: %1 to %2 in steps of %3 is %4 values, more than the %5 this window plots")
                        .arg(number(*from), number(*to), number(*step))
                        .arg(all->Values.size())
                        .arg(MaxWindowValues));
                return;
            }
            // A value that breaks a rule below is To's doing unless it is From itself: the values grow.
            for (size_t i = 0; i < all->Values.size(); ++i)
                values.emplace_back(i == 0 ? QStringLiteral("From") : QStringLiteral("To"), all->Values[i]);
        } else {
            const QString list = QString::fromStdString(Trimmed(ListEdit->text()));
            const QStringList items = list.split(QLatin1Char(','));
            // Tested on its own because splitting an empty text gives one empty item, which would
            // be reported as a value missing between two commas.
            if (list.isEmpty()) {
                problems.push_back(QStringLiteral("List: needs values such as 3,5,8"));
            } else if (static_cast<size_t>(items.size()) > MaxWindowValues) {
                problems.push_back(QStringLiteral("List: %1 values, more than the %2 this window plots")
                                       .arg(items.size())
                                       .arg(MaxWindowValues));
            } else {
                // One message for all gaps: "3,,,5" has two empty items but is reported once. The
                // other items are still read, so their problems show as well.
                bool gap = false;
                for (const QString& item : items) {
                    if (item.isEmpty()) {
                        if (!gap) problems.push_back(QStringLiteral("List: a value is missing between two commas"));
                        gap = true;
                    } else if (const std::optional<TOverrideValue> v = read(QStringLiteral("List"), item)) {
                        if (inRange(QStringLiteral("List"), *v)) values.emplace_back(QStringLiteral("List"), *v);
                    }
                }
            }
        }

        // The rules over the whole scenario, as the simulation window runs it.
        for (const auto& [field, v] : values) {
            // A range stops after the first value that breaks a rule, since the values grow and
            // each later one would break it too. A list has no such order, so each of its values
            // is tested and reported. The test comes before a value, so one value may still give
            // several messages.
            if (!problems.empty() && range) break;
            if (name.Kind == TOverrideKind::Parameter && FieldOf(name.Member).PercentageRule) {
                for (const TScenarioField& other : ScenarioFields) {
                    // The varied parameter's own scenario value is passed over, because the swept
                    // value takes its place in the sum.
                    if (!other.PercentageRule || other.Member == name.Member) continue;
                    // A parameter takes whole numbers, so its units are the value itself. The sum
                    // is made in 64 bits and cannot overflow.
                    const int64_t sum = v.Units + Form3->Params.*other.Member;
                    if (sum > MaxPercentSum)
                        problems.push_back(
                            QStringLiteral("%1: %2 %3 and the scenario's %4 %5 add up to %6, more than %7")
                                .arg(field, varied, number(v), QString::fromLatin1(other.Name))
                                .arg(Form3->Params.*other.Member)
                                .arg(sum)
                                .arg(MaxPercentSum));
                }
            }
            if (name.IsScale()) {
                const bool cars = name.Kind == TOverrideKind::CarsScale;
                // The factor is applied to each hour as the run would apply it, and each hour that
                // goes over the limit gets a message of its own naming that hour.
                for (size_t h = 0; h < HoursPerDay; ++h) {
                    const THourDemand& hour = Form1->Schedule[h];
                    const int64_t scaled = ScaleValue(cars ? hour.Cars : hour.People, v);
                    if (scaled > MaxHourlyDemand)
                        problems.push_back(QStringLiteral("%1: %2 %3 makes %4 %5, more than %6")
                                               .arg(field, varied, number(v),
                                                    QString::fromStdString(DemandValueName(
                                                        cars ? TOverrideKind::HourCars : TOverrideKind::HourPeople,
                                                        static_cast<int>(h))))
                                               .arg(scaled)
                                               .arg(MaxHourlyDemand));
                }
            }
        }
    };
    // A plan's design table gives the points in place of the fields.
    if (!PlanPoints) checkValues();

    if (!SeedValue(Trimmed(SeedEdit->text())))
        problems.push_back(QStringLiteral("First seed: needs a whole number from 0 to %1, not '%2'")
                               .arg(std::numeric_limits<uint32_t>::max())
                               .arg(SeedEdit->text()));
    if (const TExpected<TConfidence> level = ParseConfidence(Trimmed(LevelEdit->text())); !level)
        problems.push_back(QStringLiteral("Level: needs a level between 0 and 1 such as 0.99, with at most 9 "
                                          "decimals, not '%1'")
                               .arg(LevelEdit->text()));
    // The points the fields give, when they give a list.
    const std::string values = RangeButton->isChecked() ? Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) +
                                                              ":" + Trimmed(StepEdit->text())
                                                        : Trimmed(ListEdit->text());
    // Parsed again for the number of points alone. If it fails, the fields' own messages are
    // already in the list, and the baseline tests are left out because there is no count to hold
    // the baseline against.
    const TExpected<TOverride> all = ParseOverride(true, VaryBox->currentText().toStdString() + "=" + values);
    if (PlanPoints || all) {
        const auto points =
            PlanPoints ? static_cast<uint64_t>(PlanPoints->Rows()) : static_cast<uint64_t>(all->Values.size());
        const auto baseline = static_cast<uint64_t>(BaselineBox->value());
        if (baseline > points)
            problems.push_back(QStringLiteral("Baseline point: %1, but the sweep has %2 point%3")
                                   .arg(baseline)
                                   .arg(points)
                                   .arg(points == 1 ? "" : "s"));
        // A baseline other than point 1 needs every day's figures kept until the end, so the
        // amount grows with points times days. This asks before the sweep starts whether that much
        // may be kept.
        TSummaryOptions options;
        options.Baseline = baseline;
        if (const TExpected<void> fits = CheckKeptDays(options, points, static_cast<uint64_t>(DaysBox->value()), true);
            !fits)
            problems.push_back(QStringLiteral("Baseline point: the differences to point %1 keep every day's figures, "
                                              "more than this window may keep; fewer days or points, or point 1")
                                   .arg(baseline));
    }
    return problems;
}

// Turns the controls into a request, for a run, a command line or a plan alike. A missing result
// means that the user has already been shown why, so callers simply return. The plan's --set
// values go in first, then either its design table or the value chosen in Vary.
std::optional<TSweepRequest> TExperimentForm::ReadRequest() {
    const auto refuse = [](const QStringList& messages) {
        Dialogs().Caution(QStringLiteral("Experiment"), messages.join(QLatin1Char('\n')));
        return std::nullopt;
    };
    if (const std::vector<QString> problems = FieldProblems(); !problems.empty())
        return refuse(QStringList(problems.begin(), problems.end()));

    // What the fields hold, read as halvorne-batch reads --vary; its own checks stand behind the
    // window's, and speak its own words should they find more.
    const std::string name = VaryBox->currentText().toStdString();
    // The range is joined with colons into the form ParseOverride expands; a list already has its
    // commas. The checked button decides, whatever the other fields hold.
    const std::string values = RangeButton->isChecked() ? Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) +
                                                              ":" + Trimmed(StepEdit->text())
                                                        : Trimmed(ListEdit->text());
    TSweepRequest request;
    // An opened plan's --set values, and its design table in place of the fields.
    for (const TOverride& set : PlanSets)
        if (const TExpected<void> added = request.Plan.Add(set); !added)
            return refuse({QString::fromStdString(added.Problem().Message)});
    if (PlanPoints) {
        if (PlanPoints->Rows() > MaxWindowValues)
            return refuse({QStringLiteral("Plan: the design table %1 has %2 points, more than the %3 this window plots")
                               .arg(QString::fromStdString(PlanPoints->FileName))
                               .arg(PlanPoints->Rows())
                               .arg(MaxWindowValues)});
        if (const TExpected<void> added = request.Plan.SetDesign(*PlanPoints); !added)
            return refuse({QString::fromStdString(added.Problem().Message)});
    } else {
        TExpected<TOverride> parsed = ParseOverride(true, name + "=" + values);
        if (!parsed) return refuse({QString::fromStdString(parsed.Problem().Message)});
        if (const TExpected<void> added = request.Plan.Add(std::move(*parsed)); !added)
            return refuse({QString::fromStdString(added.Problem().Message)});
    }
    // The parameters and the demand table are copied into the request, so changes made in the
    // other windows while the days run do not reach the sweep.
    request.Base.FileName = ScenarioName().toStdString();
    request.Base.Params = Form3->Params;
    request.Base.Schedule = Form1->Schedule;
    if (const TExpected<void, TProblems> checked = CheckExperiment(request.Plan, request.Base); !checked) {
        QStringList messages;
        for (const TProblem& problem : checked.Problem()) messages << QString::fromStdString(problem.Message);
        return refuse(messages);
    }
    // FieldProblems has refused a seed or a level that does not parse, so both results hold a
    // value here. Without that check these dereferences would have nothing behind them.
    request.FirstSeed = *SeedValue(Trimmed(SeedEdit->text()));
    request.Replications = static_cast<uint32_t>(DaysBox->value());
    request.Threads = static_cast<unsigned>(ThreadsBox->value());
    request.Summary.Confidence = *ParseConfidence(Trimmed(LevelEdit->text()));
    request.Summary.Baseline = static_cast<uint64_t>(BaselineBox->value());
    return request;
}

namespace {

// `word` as the shell takes it back whatever it holds: in single quotes, each quote in it closed,
// escaped and opened again.
QString ShellWord(const QString& word) {
    // "it's" becomes 'it'\''s'. The word is copied first because replace changes the string it is
    // called on.
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

}  // namespace

// The command that repeats the sweep as the controls describe it now, or an empty text after the
// user has been told why there is none. Settings that equal the batch program's defaults are left
// out.
QString TExperimentForm::CommandLine() {
    const std::optional<TSweepRequest> request = ReadRequest();
    if (!request) return {};
    const QString file = Form1->CurrentFileName;
    const QString caption = QStringLiteral("Experiment");
    if (file.isEmpty()) {
        Dialogs().Caution(caption, QStringLiteral("Copy as Command Line: the scenario has no file that halvorne-batch "
                                                  "could read. Save it in the main window first."));
        return {};
    }
    // Names the plan gives a value: a scenario's own value for one of them is not the run's.
    const auto planned = [&](const std::string& name) {
        // Both kinds are searched, fixed values and varied ones, since either replaces the
        // scenario's own value.
        const auto named = [&](const TOverride& o) { return o.Name.Canonical == name; };
        return std::any_of(request->Plan.Sets().begin(), request->Plan.Sets().end(), named) ||
               std::any_of(request->Plan.Varies().begin(), request->Plan.Varies().end(), named);
    };
    QStringList words = {QStringLiteral("halvorne-batch"), QStringLiteral("--seed"),
                         QString::number(request->FirstSeed), QStringLiteral("--replications"),
                         QString::number(request->Replications)};
    // A file changed since it was saved (or read only in part) is named with what differs from it.
    if (Form1->ScenarioModified() || Form1->CurrentFileLoadFailed) {
        // Reads the file from disk just as the batch program will, instead of trusting what the
        // main window has loaded. What differs can then be given as options on top of the file.
        const TExpected<TScenarioInput> saved = ReadScenarioInput(QFile::encodeName(file).toStdString());
        if (!saved) {
            Dialogs().Caution(caption, QStringLiteral("Copy as Command Line: '%1' cannot be read as halvorne-batch "
                                                      "reads it: %2. Save the scenario in the main window first.")
                                           .arg(file, QString::fromStdString(saved.Problem().Message)));
            return {};
        }
        // Adds one --set for a value that is not the file's: with RoadLength 1000 in the file and
        // 1200 in the window, RoadLength=1200. It is used for the scenario's fields and for each
        // hour's cars and people.
        const auto set = [&](const std::string& name, int32_t value, int32_t inFile) {
            // A varied or set value is the plan's.
            if (value != inFile && !planned(name))
                words << QStringLiteral("--set")
                      << QString::fromStdString(name) + QLatin1Char('=') + QString::number(value);
        };
        for (const TScenarioField& f : ScenarioFields)
            set(f.Name, Form3->Params.*f.Member, saved->Base.Params.*f.Member);
        for (size_t h = 0; h < HoursPerDay; ++h) {
            const THourDemand& now = Form1->Schedule[h];
            const THourDemand& inFile = saved->Base.Schedule[h];
            set(DemandValueName(TOverrideKind::HourCars, static_cast<int>(h)), now.Cars, inFile.Cars);
            set(DemandValueName(TOverrideKind::HourPeople, static_cast<int>(h)), now.People, inFile.People);
        }
    }
    // Names among these were kept out of the differences above by `planned`, so none of them
    // repeats a --set already written.
    for (const TOverride& set : PlanSets) words << QStringLiteral("--set") << QString::fromStdString(set.PlanText());
    if (PlanPoints) {
        // The table as the plan found it, named so that any folder finds it.
        words << QStringLiteral("--points")
              << QFileInfo(QFile::decodeName(PlanPoints->Columns.front().FromFile.c_str())).absoluteFilePath();
    } else {
        const QString values = RangeButton->isChecked()
                                   ? QString::fromStdString(Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) +
                                                            ":" + Trimmed(StepEdit->text()))
                                   : QString::fromStdString(Trimmed(ListEdit->text()));
        words << QStringLiteral("--vary")
              << QString::fromStdString(request->Plan.Varies().front().Name.Canonical) + QLatin1Char('=') + values;
    }
    // Left out when it equals the default, so that on another computer the command uses the number
    // that suits its processors.
    if (request->Threads != DefaultThreads()) words << QStringLiteral("--threads") << QString::number(request->Threads);
    if (!(request->Summary.Confidence == DefaultConfidence))
        words << QStringLiteral("--confidence") << QString::fromStdString(Trimmed(LevelEdit->text()));
    if (request->Summary.Baseline != 1)
        words << QStringLiteral("--baseline") << QString::number(request->Summary.Baseline);
    if (HoursBox->isChecked()) words << QStringLiteral("--by-hour");
    // CSV is what Save Table writes too. The scenario's file comes last, after all the options.
    words << QStringLiteral("--format") << QStringLiteral("csv") << file;
    QStringList quoted;
    // Every word is quoted, also the plain ones, so a file name with spaces or quotes needs no
    // special case.
    for (const QString& word : words) quoted << ShellWord(word);
    return quoted.join(QLatin1Char(' '));
}

void TExperimentForm::CopyCommandClick() {
    const QString command = CommandLine();
    if (command.isEmpty()) return;
    QGuiApplication::clipboard()->setText(command);
    Status->setText(QStringLiteral("Copied to the clipboard: ") + command);
}

// Starts a sweep from the controls. The table gets all its points, still without figures, before
// the first day runs, so that later reports only replace rows. The session is made last, because
// its reports may begin at once and expect the table, the axis values and the clock to be ready.
void TExperimentForm::RunClick() {
    if (Session) return;
    std::optional<TSweepRequest> request = ReadRequest();
    if (!request) return;

    // One value varied is plotted against its values; the points of a design table against
    // their numbers.
    const auto& design = request->Plan.Design();
    // Refers into the request, like `design` above it. The request is moved into the session at
    // the end, so neither may be used after that. It is taken even when a design table gives the
    // points, and so relies on the plan having at least one varied entry.
    const TOverride& vary = request->Plan.Varies().front();
    VariedName = design ? ValuesText(request->Plan.VariedNames()) : QString::fromStdString(vary.Name.Canonical);
    AxisName = design ? QStringLiteral("Point of %1").arg(QString::fromStdString(design->FileName)) : VariedName;
    // PointX runs parallel to the table's points: Plot takes the position of points[k] from
    // PointX[k]. The two must be filled together, with no plot drawn in between.
    PointX.clear();
    std::vector<TPointSummary> points;
    for (uint64_t p = 1; p <= request->Plan.PointCount(); ++p) {
        // A design table may vary several values at once, so its points are placed at 1, 2, 3 and
        // so on, and a single varied value at its own number.
        PointX.push_back(design ? static_cast<double>(p) : ValueNumber(vary.Values[static_cast<size_t>(p - 1)]));
        TPointSummary s;
        s.Point = p;
        s.Values = request->Plan.VariedTexts(p);
        points.push_back(std::move(s));
    }
    TableModel->Reset(VariedName, std::move(points), QString::fromStdString(request->Summary.Confidence.Percent),
                      request->Summary.Baseline);
    // Lets the columns shrink again after the last sweep; while the days run they are only
    // widened.
    Table->resizeColumnsToContents();
    // The old result goes before the new sweep begins, so nothing can be saved under the new
    // sweep's title that belongs to the one before.
    Result.reset();

    ScenarioLabel->setText(ScenarioText(QString::fromStdString(request->Base.FileName), request->Base.Params));
    Chart->setTitle(QStringLiteral("%1: %2, %3 days per point, first seed %4")
                        .arg(QString::fromStdString(request->Base.FileName),
                             design ? QStringLiteral("the points of %1").arg(QString::fromStdString(design->FileName))
                                    : VariedName + QStringLiteral(" varied"))
                        .arg(request->Replications)
                        .arg(request->FirstSeed));

    ShowIdle(false);
    // The bar counts days, not points: 9 points of 100 days are 900.
    ShowProgress(0, request->Plan.PointCount() * request->Replications);
    Plot(true);
    Clock.start();
    // Told on the sweep's thread; the report is taken on this one (a queued connection).
    Session = std::make_unique<TSweepSession>(std::move(*request), Day, [this] { emit ReportReady(); });
}

// Only asks for the end. The controls stay disabled until the finished report arrives and Finish
// runs; the button is disabled so that the request is not repeated.
void TExperimentForm::CancelClick() {
    if (!Session) return;
    Session->Cancel();
    CancelButton->setEnabled(false);
    Status->setText(QStringLiteral("Cancelling: the days under way finish first..."));
}

// For a caller that needs the sweep over before it goes on. It waits for the threads and takes the
// last report itself, since the queued one could only arrive once control is back in the event
// loop; that one then finds no session and does nothing.
void TExperimentForm::CancelSweep() {
    if (!Session) return;
    Session->Cancel();
    Session->Wait();
    RunHandler([this] { TakeReport(); });  // a failure is shown; whoever cancels goes on
}

// Carries one report from the session to the window: table rows, column widths, progress bar and
// plot, and then either the end of the sweep or the line with its speed. It runs on the window's
// own thread.
void TExperimentForm::TakeReport() {
    if (!Session) return;  // a report that came after the end
    const TSweepReport report = Session->TakeReport();
    TableModel->Update(report.Points);
    // A report may bring no points, and minmax_element would then give an end that must not be
    // read. The rows from the lowest to the highest point are measured, which may include some
    // that did not change.
    if (!report.Points.empty()) {
        // The columns take what came in at once: no text is cut short while the days run.
        const auto [lowest, highest] =
            std::minmax_element(report.Points.begin(), report.Points.end(),
                                [](const TPointSummary& a, const TPointSummary& b) { return a.Point < b.Point; });
        Table->WidenToRows(TableModel->RowsOf(lowest->Point).first, TableModel->RowsOf(highest->Point).second);
    }
    ShowProgress(report.DaysDone, report.DaysPlanned);
    Plot(report.Finished);  // laid out anew at the end, to fit what came
    if (report.Finished) {
        Finish(report);
    } else {
        // At least a millisecond, so that a report arriving at once does not divide by zero. 300
        // days after 1.5 seconds are shown as 200 days a second.
        const double seconds = std::max(1e-3, Clock.elapsed() / 1000.0);
        Status->setText(QStringLiteral("Running: %1 of %2 days, %3 days a second")
                            .arg(report.DaysDone)
                            .arg(report.DaysPlanned)
                            .arg(static_cast<qint64>(std::llround(report.DaysDone / seconds))));
    }
}

void TExperimentForm::Finish(const TSweepReport& report) {
    // The summary is taken while the session still exists. Dropping the session afterwards is what
    // lets RunClick start another sweep.
    Result = Session->TakeSummary();
    Session.reset();
    // The summary has what the reports could not: the differences to another baseline.
    if (TableModel->Baseline() != 1) {
        // Goes through the same Update as the reports, so the rows keep their places; the widths
        // and the plot then have to follow the new figures.
        TableModel->Update(Result->Points);
        Table->WidenToRows(0, TableModel->rowCount() - 1);
        Plot(true);
    }
    const double seconds = Clock.elapsed() / 1000.0;
    if (!report.Failure.empty()) {
        Status->setText(QStringLiteral("Stopped after %1 of %2 days").arg(report.DaysDone).arg(report.DaysPlanned));
        // The controls come back before the message, so the window is ready once it is closed. The
        // result is kept, and what was done up to the failure can still be saved.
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

// Locks what defines a sweep while one runs. The figure, the difference and the hours box are left
// alone because they change only what is shown or saved, and copying the command stays possible
// too.
void TExperimentForm::ShowIdle(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{VaryBox, RangeButton, FromEdit, ToEdit, StepEdit, ListButton,
                                                      ListEdit, DaysBox, SeedEdit, ThreadsBox, LevelEdit, BaselineBox,
                                                      RunButton, OpenPlanButton, SavePlanButton})
        w->setEnabled(idle);
    CancelButton->setEnabled(!idle);
    // There is something to save only after at least one day, so a sweep cancelled before that
    // leaves both buttons disabled. Result is tested before it is read, as it is empty until a
    // first sweep ends.
    const bool results = idle && Result && Result->DaysDone > 0;
    SaveTableButton->setEnabled(results);
    SaveImageButton->setEnabled(results);
}

// A plan of 0 days still gets a range of 0 to 1, which keeps the bar from turning into a moving
// one.
void TExperimentForm::ShowProgress(uint64_t done, uint64_t planned) {
    // Every plan fits: at most MaxWindowValues x MaxDaysPerPoint days.
    Progress->setRange(0, static_cast<int>(std::max<uint64_t>(planned, 1)));
    Progress->setValue(static_cast<int>(done));
}

// The box gives -1 when nothing is chosen; the first figure then stands in.
TShownFigure TExperimentForm::ChosenFigure() const {
    const int i = FigureBox->currentIndex();
    return i >= 0 ? ShownFigures()[static_cast<size_t>(i)] : ShownFigures().front();
}

void TExperimentForm::ChooseFigure(const TShownFigure& figure) {
    const auto& all = ShownFigures();
    FigureBox->setCurrentIndex(static_cast<int>(std::find(all.begin(), all.end(), figure) - all.begin()));
}

// Serves the figure box and the difference box alike. The model is told first, because the Hour
// column and the ticks of the horizontal axis both go by what it says.
void TExperimentForm::FigureChange() {
    TableModel->SetFigure(ChosenFigure());
    Table->setColumnHidden(TSweepTableModel::cHour, !TableModel->Hourly());
    Plot(true);
}

// Draws the chosen figure from the table's points. With `layout` false, as for reports during a
// run, only the data and if need be the vertical axis change; with true the key, the names, the
// titles and the ticks are set as well. A change of figure, baseline or number of points needs a
// call with true.
void TExperimentForm::Plot(bool layout) {
    const TShownFigure figure = ChosenFigure();
    const bool difference = DifferenceBox->isChecked();
    const bool hourly = figure.Hourly;
    const uint64_t baseline = TableModel->Baseline();
    const QString percent = TableModel->Percent();
    const std::vector<TPointSummary>& points = TableModel->Points();
    const QList<QAbstractSeries*> all = Chart->series();  // band, line, band, line, ...

    // The lines: for a daily figure one over the values (in the order of the values), for an
    // hourly one a line over the hours for each of the chosen points.
    std::vector<std::vector<std::pair<double, const TFigureSummary*>>> lines;
    std::vector<QString> names;
    if (!hourly) {
        // The points keep the order they were typed in, but a line has to run from left to right.
        // For the list 8,3,5 the order becomes the second, the third and then the first point.
        // Equal values keep the order of their points.
        std::vector<size_t> order(points.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return PointX[a] < PointX[b]; });
        // Find gives nothing for the baseline's difference to itself, yet the line should pass
        // through 0 there. The count of 1 keeps the loop below from skipping it as empty, and it
        // is static because `lines` keeps its address. A baseline without days yet is left out.
        static const TFigureSummary zero{1, 0.0, 0.0, 0.0, 0.0};
        std::vector<std::pair<double, const TFigureSummary*>> values;
        for (const size_t k : order) {
            const TFigureSummary* f = TSweepTableModel::Find(points[k], figure, 0, difference, baseline);
            if (difference && points[k].Point == baseline) f = points[k].Days > 0 ? &zero : nullptr;
            values.emplace_back(PointX[k], f);
        }
        if (!points.empty()) {
            lines.push_back(std::move(values));
            names.push_back(
                difference
                    ? QStringLiteral("Mean difference to point %1, with its %2% interval").arg(baseline).arg(percent)
                    : QStringLiteral("Mean, with its %1% interval").arg(percent));
        }
    } else {
        // Each hour is drawn at its middle, so the hour from 7:00 is at 7.5. When differences are
        // shown the baseline's line has no points, but it still takes a slot and a name in the
        // key.
        for (const size_t k : HourLinePoints(points.size())) {
            std::vector<std::pair<double, const TFigureSummary*>> values;
            for (size_t h = 0; h < HoursPerDay; ++h)
                values.emplace_back(static_cast<double>(h) + 0.5,
                                    TSweepTableModel::Find(points[k], figure, h, difference, baseline));
            lines.push_back(std::move(values));
            names.push_back(QStringLiteral("%1 %2").arg(VariedName, ValuesText(points[k].Values)));
        }
    }

    // Every figure of a day is a count, a time or a length: none is below 0, and neither is its
    // interval drawn below 0. A difference may be either side of 0.
    const bool neverNegative = !difference;
    // The bounds start the wrong way round, so the first value taken sets both of them.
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
            // A point without results is left out and the line joins its neighbours. It must not
            // be drawn at 0, which would look like a measured value.
            if (!f || f->N == 0 || !std::isfinite(f->Mean)) continue;
            means.append(QPointF(x, f->Mean));
            take(f->Mean);
            // The band gets a position only where both ends of the interval are known, so it can
            // be shorter than the line. Upper and lower are filled together and keep matching
            // positions.
            if (std::isfinite(f->Low) && std::isfinite(f->High)) {
                const double bottom = neverNegative ? std::max(0.0, f->Low) : f->Low;
                upper.append(QPointF(x, f->High));
                lower.append(QPointF(x, bottom));
                take(bottom);
                take(f->High);
            }
        }
        line->setPointsVisible(lines[slot].size() <= 30);  // markers only where they can be told apart
        line->replace(means);
        band->upperSeries()->replace(upper);
        band->lowerSeries()->replace(lower);
    }
    if (difference || neverNegative) take(0.0);

    // While the days come in, the vertical axis only grows, so the chart is not laid out anew
    // at every report.
    const double minY = AxisY->min();
    const double maxY = AxisY->max();
    // The axis is kept if it holds all the values and they fill at least a quarter of it. On an
    // axis of 0 to 100, values from 0 to 60 fit, since 240 is at least 100, while values from 0 to
    // 20 make only 80 and the axis is set again.
    const bool fits = std::isfinite(low) && low >= minY && high <= maxY && (high - low) * 4 >= maxY - minY;
    if (layout || !fits) {
        if (!std::isfinite(low)) {
            low = 0.0;
            high = 1.0;
        }
        // 8% of the span as room: values from 0 to 50 give 4, so the axis is asked to reach 54
        // before it is rounded to nice numbers. If all values are the same there is no span, and
        // the margin is a tenth of the value but at least 1, so the axis has some height.
        const double margin = high > low ? (high - low) * 0.08 : std::max(1.0, std::fabs(high) * 0.1);
        AxisY->setRange(neverNegative ? 0.0 : low - margin, high + margin);
        AxisY->applyNiceNumbers();
    }
    // During a run the names, the key and the ticks stay as the last full call left them. RunClick
    // makes that call before the first report.
    if (!layout) return;

    std::vector<TChartKey::TEntry> entries;
    for (size_t slot = 0; slot < MaxHourLines; ++slot) {
        // Slots beyond the lines in use are hidden, band and line together, and not cleared. Their
        // old points stay in them unseen until the slot is filled again.
        const bool used = slot < lines.size();
        const qsizetype at = static_cast<qsizetype>(slot) * 2;
        all[at]->setVisible(used);
        all[at + 1]->setVisible(used);
        if (!used) continue;
        all[at + 1]->setName(names[slot]);
        // The lines name their bands.
        entries.push_back({names[slot], static_cast<QLineSeries*>(all[at + 1])->pen().color(),
                           static_cast<QAreaSeries*>(all[at])->brush().color()});
    }
    // A slot's colours are fixed, so the same names in the same order mean the same key, and it is
    // rebuilt only when they differ.
    if (names != LineNames) {
        LineNames = names;
        Key->SetEntries(entries);
    }
    Key->SetColours(ChartBackground(*Chart), ChartTextColour(*Chart));

    const QString label =
        hourly ? QString::fromLatin1(Info(figure.Hour).Label) : QString::fromLatin1(Info(figure.Daily).WindowLabel);
    // Shorter forms where the axis is too short for the whole title.
    Titles->Set(AxisY, difference ? QStringList{QStringLiteral("Difference to point %1: ").arg(baseline) + label,
                                                QStringLiteral("Difference: ") + label, QStringLiteral("Difference")}
                                  : QStringList{label, QStringLiteral("Mean")});
    // With dynamic ticks the axis goes by an interval and an anchor in place of a number of ticks.
    // FitTicks sets those two, and they would have no effect without this.
    AxisX->setTickType(QValueAxis::TicksDynamic);
    AxisX->setLabelFormat(hourly ? QStringLiteral("%d") : QStringLiteral("%g"));
    Titles->Set(
        AxisX, hourly ? QStringList{QStringLiteral("Hour of the day"), QStringLiteral("Hour")} : QStringList{AxisName});
    // The range depends on the points as well as on the plot's size, so it is set here and not
    // left until the next change of size.
    FitTicks(Chart->plotArea().width());
}

// Sets the range and the ticks of the horizontal axis for a plot this wide. Plot calls it when the
// figures change, and the titles call it through OnFit when the plot's size does. A width of 0,
// before the chart has been laid out, counts as unlimited room.
void TExperimentForm::FitTicks(qreal plotWidth) {
    // As many ticks as their labels have room for: a narrow plot, or a large font, has fewer.
    const QFont font = AxisX->labelsFont();
    double low = 0.0;
    double high = 24.0;
    double interval = HourTickStep(font, plotWidth > 0 ? plotWidth : QWIDGETSIZE_MAX);
    double anchor = 0.0;
    if (!TableModel->Hourly()) {
        low = 0.0;
        high = 1.0;
        // Before the first sweep there are no points, and the axis shows 0 to 1.
        if (!PointX.empty()) {
            const auto [lowest, highest] = std::minmax_element(PointX.begin(), PointX.end());
            low = *lowest;
            high = *highest;
        }
        // The label that needs most room is taken to be the end further from 0, with a minus sign
        // added if the range goes below 0. It decides how close the ticks may stand.
        const QString widest = QString::number(std::max(std::fabs(low), std::fabs(high)), 'g', 6) +
                               (low < 0 ? QStringLiteral("-") : QString());
        interval =
            high > low ? ValueTickInterval(low, high, font, widest, plotWidth > 0 ? plotWidth : QWIDGETSIZE_MAX) : 1.0;
        // Ticks at round values, half a tick of room either side of the points.
        anchor = std::floor(low / interval) * interval;
        // For points from 3 to 9 and an interval of 2 the anchor is 2 and the axis runs from 2 to
        // 10. A single point at 5 has an interval of 1 and gets 4.5 to 5.5 with its tick in the
        // middle.
        low -= interval / 2;
        high += interval / 2;
    }
    // Only what differs is set. A change here can alter the plot area, which brings the titles'
    // fit and this method round again; when that finds the same values it ends there.
    if (AxisX->tickInterval() != interval) AxisX->setTickInterval(interval);
    if (AxisX->tickAnchor() != anchor) AxisX->setTickAnchor(anchor);
    if (AxisX->min() != low || AxisX->max() != high) AxisX->setRange(low, high);
}

// The table of the last finished sweep, or an empty text before there is one. The result keeps its
// hours whatever the box says, so the box can be ticked after the sweep and the table saved again
// with them.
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
        // The buffer has a block of its own so that it is closed before the bytes are used. The
        // picture includes the key under the plot, and the title that RunClick set says what was
        // run.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture->grab().save(&buffer, "PNG");
    }
    SaveWithDialog(ImageDialog, png, Form1->CurrentFileName);
}

// ---- plan files --------------------------------------------------------------------------------

void TExperimentForm::ShowPlanLabel() {
    // Shows what an opened plan holds that no control displays. With neither --set values nor a
    // design table there are no parts, and the label is hidden.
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

// True when the scenario's file may be named in a plan. A file that could not be loaded fully
// counts as unsaved. Declining to save is accepted when a good file exists and only has newer
// changes in the window, but not when there is no such file.
bool TExperimentForm::ScenarioSavedForPlan() {
    const bool unsaved = Form1->CurrentFileName.isEmpty() || Form1->CurrentFileLoadFailed;
    if (!unsaved && !Form1->ScenarioModified()) return true;
    const QString text = unsaved ? QStringLiteral("The scenario is not saved in a file, and a plan names its file.")
                                 : QStringLiteral(
                                       "The scenario has changes that are not saved in %1, the file a plan "
                                       "names.")
                                       .arg(Form1->CurrentFileName);
    switch (Dialogs().SaveChanges(QStringLiteral("Save Plan"), text, QStringLiteral("Save the scenario first?"))) {
        case TSaveChoice::Cancel: return false;
        case TSaveChoice::Discard: return !unsaved;  // the plan names the file as it was last saved
        case TSaveChoice::Save: break;
    }
    // A save cancelled, refused by the table's check or failed leaves no file to name.
    Form1->Save1Click();
    // Save1Click returns nothing that tells how it went, so the state it leaves is what gets
    // tested.
    return !Form1->CurrentFileName.isEmpty() && !Form1->CurrentFileLoadFailed && !Form1->ScenarioModified();
}

// Writes the controls as the options the batch program would be given. Values are the trimmed
// texts of the fields and not the expanded lists, so that a range opens as a range again.
// `planFile` is where the plan will be saved, which its paths depend on.
TPlanFile TExperimentForm::PlanOfControls(const std::string& planFile, const TPlanInput& scenario) const {
    const auto text = [](const char* name, std::string value) {
        return TPlanOption{name, TPlanOption::TKind::Text, {std::move(value)}, {}, 0};
    };
    TPlanFile plan;
    plan.ProgramVersion = ProgramVersion().toStdString();
    // The path is written by PlanPath with regard to the plan's place, and OpenPlanClick turns it
    // back with ResolvedPlanPath. The hash lets it tell whether the scenario is still the same.
    plan.Scenario = {scenario.Name, PlanPath(scenario.Path, planFile), scenario.Sha256};
    plan.Options.push_back(text("--seed", Trimmed(SeedEdit->text())));
    plan.Options.push_back(text("--replications", std::to_string(DaysBox->value())));
    if (!PlanSets.empty()) {
        // The helper puts in one value, here an empty one, which is cleared so that only the real
        // --set values are written.
        TPlanOption sets = text("--set", {});
        sets.Values.clear();
        for (const TOverride& o : PlanSets) sets.Values.push_back(o.PlanText());
        plan.Options.push_back(std::move(sets));
    }
    if (PlanPoints) {
        const std::string& path = PlanPoints->Columns.front().FromFile;
        plan.Options.push_back({"--points",
                                TPlanOption::TKind::Input,
                                {},
                                {{PlanPoints->FileName, PlanPath(path, planFile), PlanPoints->Sha256}},
                                0});
    } else {
        const std::string values =
            RangeButton->isChecked()
                ? Trimmed(FromEdit->text()) + ":" + Trimmed(ToEdit->text()) + ":" + Trimmed(StepEdit->text())
                : Trimmed(ListEdit->text());
        plan.Options.push_back(text("--vary", VaryBox->currentText().toStdString() + "=" + values));
    }
    plan.Options.push_back(text("--threads", std::to_string(ThreadsBox->value())));
    if (HoursBox->isChecked()) plan.Options.push_back({"--by-hour", TPlanOption::TKind::Flag, {}, {}, 0});
    // What Save Table writes: the plan run prints the window's table.
    plan.Options.push_back(text("--format", "csv"));
    return plan;
}

// The scenario is settled first, because the plan records its file and that file's hash. The
// fields are checked before a file name is asked for, so the user does not choose one in vain.
// Nothing is saved while a sweep runs.
void TExperimentForm::SavePlanClick() {
    if (Session || !ScenarioSavedForPlan()) return;
    if (!ReadRequest()) return;  // the values are held to the checks of a run
    const std::optional<QString> name = Dialogs().SaveFileName(PlanDialog);
    if (!name) return;
    const std::string scenario = QFile::encodeName(Form1->CurrentFileName).toStdString();
    // Read from disk, so the hash is that of the file the plan will find and not of what the
    // window holds. A failure is thrown and reaches the user through RunHandler.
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

// Reads and checks the whole plan into local values before it touches a control, so a plan that is
// refused leaves the window as it was. An option the window has no place for is refused by name
// and not dropped, except those that only say how results are written.
void TExperimentForm::OpenPlanClick() {
    if (Session) return;
    const std::optional<QString> chosen = Dialogs().OpenFileName(PlanDialog);
    if (!chosen) return;
    const std::string file = QFile::encodeName(*chosen).toStdString();
    // Does not return: it throws, and the code after each call relies on that. The message reads
    // file:line: text, and without the line when it is 0.
    const auto fail = [&](const std::string& what, int line = 0) {
        throw std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
    };
    const TExpected<TPlanFile> plan = ReadPlanFile(file);
    if (!plan) fail(plan.Problem().Message, plan.Problem().Line);

    // What the plan asks of the window, each option as halvorne-batch would take it.
    std::optional<uint32_t> seed;
    // Where the plan is silent the days and the threads keep what the boxes hold, while the hours
    // box is cleared.
    int days = DaysBox->value();
    int threads = ThreadsBox->value();
    bool byHour = false;
    std::vector<TOverride> sets;
    std::vector<TOverride> varies;
    std::string varyText;  // as the plan gives it: NAME=LIST
    std::optional<TDesignTable> points;
    // The last value counts if an option has several. SeedValue takes no sign, so a negative
    // number is refused before the comparison with the limits.
    const auto whole = [&](const TPlanOption& o, int lowest, int highest) {
        const std::optional<uint32_t> v = SeedValue(o.Values.back());
        if (!v || *v < static_cast<uint32_t>(lowest) || *v > static_cast<uint32_t>(highest))
            fail(o.Name + " needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                     " in this window, not '" + o.Values.back() + "'",
                 o.Line);
        return static_cast<int>(*v);
    };
    // Options are taken in the order of the plan. One given twice replaces the earlier one, apart
    // from --set and --vary, which add up.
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
                // The text is kept beside the parsed form, since parsing has already expanded a
                // range into its values and the boxes need From, To and Step again.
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
            // A table with other points would be another experiment under the same name, so a
            // changed one is refused outright. A changed scenario only brings a warning at the
            // end.
            if (table->Sha256 != input.Sha256)
                fail("the design table " + path + " has changed since the plan was saved");
            // The name the plan recorded is kept for the label and the titles, whatever path the
            // table was found by.
            table->FileName = input.Name;
            points = std::move(*table);
        } else {
            fail("the Experiment window does not take " + o.Name + "; run the plan with halvorne-batch --plan", o.Line);
        }
    }
    // Exactly one source of points is allowed: a single --vary or a design table. Two varied
    // values make 2, and so does one of them together with a table.
    if (varies.size() + (points ? 1 : 0) != 1)
        fail(varies.empty() && !points
                 ? std::string("the plan varies nothing, and the Experiment window varies a value")
                 : "the Experiment window varies one value, and this plan more; run it with "
                   "halvorne-batch --plan");
    // A combo box that cannot be edited ignores a text it does not have, and the sweep would
    // silently vary the name chosen before. A design table needs no such test, as its names do not
    // go through the box.
    if (!varies.empty() && std::find(ExperimentNames.begin(), ExperimentNames.end(), varies.front().Name.Canonical) ==
                               ExperimentNames.end())
        fail("the plan varies " + varies.front().Name.Canonical +
             ", which the Experiment window does not offer; run it with halvorne-batch --plan");

    // The controls as the plan has them; then what they do not show.
    if (!varies.empty()) {
        const TOverride& vary = varies.front();
        // Has to come before the fields are filled: a change here runs VaryChange, which writes
        // its defaults into From, To and Step and drops the plan opened before.
        VaryBox->setCurrentText(QString::fromStdString(vary.Name.Canonical));
        // "RoadLength=500:2000:500" leaves "500:2000:500" after the equals sign. The colons are at
        // 3 and 8, so From is the first 3 characters, To the 4 between the colons, and Step the
        // rest. Without a colon the whole text is a list.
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
    // Set after the box, because the VaryChange it may have run clears both of these. Moved
    // further up they would be lost again.
    PlanSets = std::move(sets);
    PlanPoints = std::move(points);
    ShowPlanLabel();
    Status->setText(QStringLiteral("Plan %1 opened: press Run.").arg(*chosen));

    // The window runs the scenario of the simulation window: say so when that is not the plan's.
    const std::string scenario = ResolvedPlanPath(plan->Scenario.Path, file);
    const std::string current = QFile::encodeName(Form1->CurrentFileName).toStdString();
    const TExpected<TScenarioInput> read = ReadScenarioInput(current);
    // Four things have to agree: there is a file, it is the one the plan names, its content has
    // the hash the plan recorded, and the window holds no unsaved changes. If any fails the plan
    // stays open and the user is told which scenario will really run.
    const bool same = !Form1->CurrentFileName.isEmpty() && SameRegularFile(scenario, current) && read &&
                      read->Sha256 == plan->Scenario.Sha256 && !Form1->ScenarioModified();
    if (!same)
        Dialogs().Warning(QStringLiteral("The plan's scenario is %1, but this window runs the scenario of the "
                                         "simulation window (%2). Load %1 in the main window to run the plan as it "
                                         "was saved.")
                              .arg(QString::fromStdString(plan->Scenario.Name), ScenarioName()));
}
