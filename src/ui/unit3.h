// SPDX-License-Identifier: MIT
#pragma once
// Unit3: the simulation window - the run's display and its run control.

#include <memory>

#include <QTimer>
#include <vector>

#include "day_chart.h"
#include "experiment_window.h"
#include "platform_controls.h"
#include "platform_form.h"
#include "road_drawing.h"
#include "run_lists.h"
#include "sim_types.h"

class TForm3 : public TForm {
public:
    TForm3();
    ~TForm3() override;
    TForm3(const TForm3&) = delete;
    TForm3& operator=(const TForm3&) = delete;
    void FormCreate();

    TSimParams Params;
    bool PauseRequested = false;

    // Shows the window (centred the first time, afterwards where it was left) and brings it up.
    void ShowForm();
    void ShowRunLabels();
    void ShowQueueGrids();
    void DrawRoad();
    void LayoutRunLabels();
    void RefreshRunDisplay();

    void ScrollBar1Change();
    void Timer1Timer();
    void Button4Click();  // Play/Pause
    void Button5Click();  // Reset
    void Button1Click();  // Close
    void Button3Click();  // Print Statistics
    void Button6Click();  // Day Chart
    void Button7Click();  // Step: one minute now, while no run is going and the day is not over
    void Button8Click();  // To 24:00: the rest of the day at once; Pause or Reset stops it
    void Button9Click();  // Experiment...

    // True while "To 24:00" runs the day on.
    bool RunningToEnd() const { return ToEndRunning; }
    // Minutes run between two refreshes of "To 24:00" are cut off after this long, so the
    // display follows at least every 100 ms with the refresh and painting included.
    int ToEndSliceMilliseconds = 40;

    // The road and bars of the last DrawRoad, shown again at every repaint.
    const std::vector<TRoadRect>& RoadDrawing() const { return RoadRects; }
    // The legend and the crossing above the road, as last laid out.
    const TRoadLegend& RoadKey() const { return Legend; }
    // The buttons' area, which a window put beside this one must leave clear.
    QRect ButtonsArea() const;

    // Caption labels (left) and value labels (right) of the two columns.
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label10 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
    TLabel* Label15 = nullptr;
    TLabel* Label16 = nullptr;
    TLabel* Label17 = nullptr;
    TLabel* Label18 = nullptr;
    TLabel* Label19 = nullptr;
    TLabel* Label20 = nullptr;
    TLabel* Label21 = nullptr;
    TLabel* Label22 = nullptr;
    TLabel* Label23 = nullptr;
    TLabel* Label24 = nullptr;
    TLabel* Label25 = nullptr;
    TLabel* Label26 = nullptr;
    TLabel* Label27 = nullptr;
    TLabel* Label28 = nullptr;
    TLabel* Label29 = nullptr;
    TLabel* Label30 = nullptr;

    TRunListView* StringGrid1 = nullptr;  // vehicles on the road
    TRunListView* StringGrid2 = nullptr;  // people waiting
    TRunListModel* VehicleList = nullptr;
    TRunListModel* PeopleList = nullptr;

    TScrollBar* ScrollBar1 = nullptr;
    TButton* Button4 = nullptr;
    TButton* Button5 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button6 = nullptr;  // "Day Chart"
    TButton* Button7 = nullptr;  // "Step"
    TButton* Button8 = nullptr;  // "To 24:00"
    TButton* Button9 = nullptr;  // "Experiment..."
    TTimer* Timer1 = nullptr;

    // The day chart of the current run; lives as long as this window.
    std::unique_ptr<TDayChartForm> DayChart;
    // The experiment window; its sweep ends when this window closes.
    std::unique_ptr<TExperimentForm> Experiment;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of construction, in order.
    void SetDesignLook();
    void CreateIntervalControl();
    void CreateLists();
    void CreateLabels();
    void CreateButtons();
    void NameControls();
    void OrderTabs();
    void CreateTimer();

    // ResetSimulation plus forgetting the charted minutes of the old run.
    void ResetRun();
    // The buttons that come after the run control: Day Chart, Step, To 24:00, and Experiment...
    // at the right.
    void BuildDayButtons();
    void PlaceDayButtons(int top);
    // Every control for the window's font: at its design place while its text fits there, moved
    // and grown only as far as a larger font needs. The value labels' lefts are LayoutRunLabels'.
    void ArrangeForFont();
    // The outer size that holds every control and shows the legend in the window's font.
    QSize NeededOuterSize() const;
    // One simulated minute, the day chart following; true when it brought the clock to 24:00.
    bool RunMinute();
    // Step and To 24:00 are offered where the run control's state allows them.
    void UpdateRunButtons();
    void RunToEndSlice();
    bool DayOver() const;

    bool ToEndRunning = false;
    QTimer* ToEndTimer = nullptr;

    std::vector<TRoadRect> RoadRects;
    TRoadLegend Legend;
};

extern TForm3* Form3;
extern TSimState SimState;
