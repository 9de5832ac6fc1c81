// SPDX-License-Identifier: MIT
#pragma once
// The Experiment window: one value of the scenario varied over a list of values, many days
// per value on worker threads, the mean of a figure plotted against the value with its 95%
// interval as the days come in, and the table of every point. It runs the sweep the batch
// runner's `--vary` runs and saves the same CSV.

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plan/experiment_plan.h"
#include "plan/plan_file.h"
#include "platform_dialogs.h"
#include "platform_form.h"
#include "output/summary_forms.h"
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
class QTableView;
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
    // Starts over for a sweep over `name` with these points (each with its Values).
    void Reset(const QString& name, std::vector<TPointSummary> points);
    // Puts in what a report brought.
    void Update(const std::vector<TPointSummary>& changed);
    void SetFigure(const TShownFigure& figure);

    const TShownFigure& Figure() const { return Shown; }
    bool Hourly() const { return Shown.Hourly; }
    const std::vector<TPointSummary>& Points() const { return PointList; }
    // Figure `figure` of `point` at `hour` (ignored for a daily figure), or its difference to point 1.
    static const TFigureSummary* Find(const TPointSummary& point, const TShownFigure& figure, size_t hour,
                                      bool difference);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString VariedName;
    std::vector<TPointSummary> PointList;
    TShownFigure Shown;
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
    QComboBox* FigureBox = nullptr;
    QCheckBox* DifferenceBox = nullptr;
    QPushButton* RunButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Status = nullptr;
    QChartView* ChartView = nullptr;
    QTableView* Table = nullptr;
    TSweepTableModel* TableModel = nullptr;
    QCheckBox* HoursBox = nullptr;
    QPushButton* SaveTableButton = nullptr;
    QPushButton* SaveImageButton = nullptr;
    QPushButton* OpenPlanButton = nullptr;
    QPushButton* SavePlanButton = nullptr;
    QLabel* PlanLabel = nullptr;  // what an opened plan gives beyond the controls

    // What an opened plan gives that the controls do not show: its --set values and the design
    // table of its points (in place of Vary). Choosing a value in Vary sets them aside.
    std::vector<TOverride> PlanSets;
    std::optional<TDesignTable> PlanPoints;

    QLineSeries* MeanSeries = nullptr;  // the first line of the plot

signals:
    // A report of the sweep is waiting; emitted on the sweep's thread.
    void ReportReady();

public:

    TFileDialogState TableDialog{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"), QString()};
    TFileDialogState ImageDialog{QStringLiteral("PNG Images (*.png)"), QStringLiteral("png"), QString()};
    TFileDialogState PlanDialog{QStringLiteral("Plan Files (*.json)"), QStringLiteral("json"), QString()};

private:
    // The sweep the controls ask for, or nothing after showing why not.
    std::optional<TSweepRequest> ReadRequest();
    void TakeReport();
    void Finish(const TSweepReport& report);
    void ShowIdle(bool idle);
    void ShowProgress(uint64_t done, uint64_t planned);
    // Draws the points as they stand; `layout` also sets up the axes, names and legend anew.
    void Plot(bool layout);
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
};
