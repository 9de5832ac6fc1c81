// SPDX-License-Identifier: MIT
#pragma once
// The Experiment window: one value of the scenario varied over a list of values, many days
// per value on worker threads, the mean of a figure plotted against the value with its 95%
// interval as the days come in, and the table of every point. It runs the sweep the batch
// runner's `--vary` runs and saves the same CSV.

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QTableView>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart_look.h"
#include "output/summary_forms.h"
#include "plan/experiment_plan.h"
#include "plan/plan_file.h"
#include "platform_dialogs.h"
#include "platform_form.h"
#include "session/sweep_session.h"

class QAreaSeries;
class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScatterSeries;
class QSpinBox;
class QValueAxis;

// The names the window can vary: the six parameters, then the demand scales.
extern const std::vector<std::string> ExperimentNames;

// A figure the window can show: a daily one, or an hourly one for every hour.
struct TShownFigure {
    bool Hourly = false;
    TDailyFigure Daily = TDailyFigure::MeanTimeOnRoad;
    THourlyFigure Hour = THourlyFigure::VehiclesEntered;
    bool operator==(const TShownFigure&) const = default;
};

// Every figure in the order of the window's list: the daily ones, then the hourly ones.
const std::vector<TShownFigure>& ShownFigures();
// Its name in the list and on the plot's axis.
QString ShownFigureLabel(const TShownFigure& figure);

// What the window shows of the points: one figure (a daily one, or an hourly one for every
// hour), each row a point or a point's hour, with its paired difference to point 1.
class TSweepTableModel : public QAbstractTableModel {
public:
    // The table's columns.
    enum TColumn { cPoint, cValue, cHour, cN, cMean, cSd, cLow, cHigh, cDiffN, cDiffMean, cDiffLow, cDiffHigh, cCount };

    explicit TSweepTableModel(QObject* parent) : QAbstractTableModel(parent) {}
    // Starts over for a sweep over `name` with these points (each with its Values), its
    // intervals at `percent` and its differences to point `baseline`.
    void Reset(const QString& name, std::vector<TPointSummary> points, const QString& percent = QStringLiteral("95"),
               uint64_t baseline = 1);
    // Puts in what a report brought.
    void Update(const std::vector<TPointSummary>& changed);
    void SetFigure(const TShownFigure& figure);

    const TShownFigure& Figure() const { return Shown; }
    bool Hourly() const { return Shown.Hourly; }
    const std::vector<TPointSummary>& Points() const { return PointList; }
    uint64_t Baseline() const { return BaselinePoint; }
    const QString& Percent() const { return IntervalPercent; }
    // Figure `figure` of `point` at `hour` (ignored for a daily figure), or its difference to
    // `baseline` (none for the baseline itself).
    static const TFigureSummary* Find(const TPointSummary& point, const TShownFigure& figure, size_t hour,
                                      bool difference, uint64_t baseline = 1);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows of point `point` (from 1).
    std::pair<int, int> RowsOf(uint64_t point) const;
    // For each column, the most characters its text has in rows first to last, found from the
    // numbers without writing them (a table of every hour of a thousand points is measured at
    // every report).
    std::array<int, cCount> TextLengths(int first, int last) const;

private:
    QString VariedName;
    std::vector<TPointSummary> PointList;
    TShownFigure Shown;
    QString IntervalPercent = QStringLiteral("95");
    uint64_t BaselinePoint = 1;
};

// The table of the points: its columns widen as the rows come in to hold what they show, so no
// text is cut short while a sweep runs.
class TSweepTableView : public QTableView {
public:
    using QTableView::QTableView;
    // Every column at least as wide as its heading and its texts in rows first to last need.
    void WidenToRows(int first, int last);
};

class TExperimentForm : public TForm {
    Q_OBJECT
public:
    TExperimentForm();
    ~TExperimentForm() override;
    TExperimentForm(const TExperimentForm&) = delete;
    TExperimentForm& operator=(const TExperimentForm&) = delete;

    // Shows the window and brings it up.
    void ShowForm();
    // Cancels a running sweep and waits for its threads: at most one day per thread.
    void CancelSweep();
    bool Running() const { return Session != nullptr; }

    void VaryChange();
    void RunClick();
    void CancelClick();
    void SaveTableClick();
    void SaveImageClick();
    // Puts the halvorne-batch command that runs the sweep the fields ask for on the clipboard.
    void CopyCommandClick();
    // Plan files, as halvorne-batch --save-plan writes them and --plan runs them.
    void SavePlanClick();
    void OpenPlanClick();
    // The plan of the experiment the controls set up, saved as `planFile`, of the scenario read
    // as `scenario`.
    TPlanFile PlanOfControls(const std::string& planFile, const TPlanInput& scenario) const;
    void FigureChange();
    // The figure chosen in the list.
    TShownFigure ChosenFigure() const;
    // Chooses `figure` in the list.
    void ChooseFigure(const TShownFigure& figure);

    // The CSV of the last sweep, as the batch runner's --format csv prints it.
    std::string TableCsv() const;
    QString ChartTitle() const;
    // The halvorne-batch command for the sweep the fields ask for, every word quoted for the
    // shell; empty after showing why there is none.
    QString CommandLine();
    // The plot in the window's font and font colour (a TColor), dark beside a dark window.
    void TakeLook(const QFont& font, int32_t fontColour);

    // Runs one day of a point; the experiment library's unless a test puts in its own.
    TSweepDay Day;

    QLabel* ScenarioLabel = nullptr;
    QComboBox* VaryBox = nullptr;
    QLabel* RangeLabel = nullptr;
    QRadioButton* RangeButton = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QLineEdit* StepEdit = nullptr;
    QRadioButton* ListButton = nullptr;
    QLineEdit* ListEdit = nullptr;
    QSpinBox* DaysBox = nullptr;
    QLineEdit* SeedEdit = nullptr;
    QSpinBox* ThreadsBox = nullptr;
    QLineEdit* LevelEdit = nullptr;   // the intervals' confidence level
    QSpinBox* BaselineBox = nullptr;  // the point the differences are to
    QComboBox* FigureBox = nullptr;
    QCheckBox* DifferenceBox = nullptr;
    QPushButton* RunButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Status = nullptr;
    QChartView* ChartView = nullptr;
    TChartKey* Key = nullptr;    // under the plot
    QWidget* Picture = nullptr;  // the plot and its key, as an image is saved
    TSweepTableView* Table = nullptr;
    TSweepTableModel* TableModel = nullptr;
    QCheckBox* HoursBox = nullptr;
    QPushButton* SaveTableButton = nullptr;
    QPushButton* SaveImageButton = nullptr;
    QPushButton* CopyCommandButton = nullptr;
    QPushButton* OpenPlanButton = nullptr;
    QPushButton* SavePlanButton = nullptr;
    QLabel* PlanLabel = nullptr;  // what an opened plan gives beyond the controls

    // What an opened plan gives that the controls do not show: its --set values and the design
    // table of its points (in place of Vary). Choosing a value in Vary sets them aside.
    std::vector<TOverride> PlanSets;
    std::optional<TDesignTable> PlanPoints;

    QLineSeries* MeanSeries = nullptr;  // the first line of the plot
    QValueAxis* ValueAxis() const { return AxisY; }

signals:
    // A report of the sweep is waiting; emitted on the sweep's thread.
    void ReportReady();

public:

    TFileDialogState TableDialog{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"), QString()};
    TFileDialogState ImageDialog{QStringLiteral("PNG Images (*.png)"), QStringLiteral("png"), QString()};
    TFileDialogState PlanDialog{QStringLiteral("Plan Files (*.json)"), QStringLiteral("json"), QString()};

protected:
    void changeEvent(QEvent* event) override;

private:
    // The sweep the controls ask for, or nothing after showing why not.
    std::optional<TSweepRequest> ReadRequest();
    // What is wrong with the fields, one message each, in the fields' words.
    std::vector<QString> FieldProblems() const;
    // The lines' and bands' colours (the theme puts its own on them).
    void ColourSeries();
    // The edit boxes wide enough for what they hold, the table's rows high enough, at the font.
    void FitToFont();
    void TakeReport();
    void Finish(const TSweepReport& report);
    void ShowIdle(bool idle);
    void ShowProgress(uint64_t done, uint64_t planned);
    // Draws the points as they stand; `layout` also sets up the axes, names and legend anew.
    void Plot(bool layout);
    // The horizontal axis's range and ticks for a plot `plotWidth` wide.
    void FitTicks(qreal plotWidth);
    // Whether the scenario is saved in its file, as a plan names it: asks to save it first when not.
    bool ScenarioSavedForPlan();
    void ShowPlanLabel();

    std::unique_ptr<TSweepSession> Session;
    std::optional<TSweepSummary> Result;  // the last sweep's, with the hours
    std::vector<double> PointX;           // each point's value as a number
    QString VariedName;
    QString AxisName;  // of the values' axis: the varied name, or the points of a design table
    QElapsedTimer Clock;

    QChart* Chart = nullptr;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
    std::unique_ptr<TAxisTitles> Titles;
    std::vector<QString> LineNames;  // of the lines shown, for the key
};
