#pragma once
// Unit3: the simulation window - the run's display and its run control.

#include <QWidget>

#include "sim_types.h"

class TForm3 : public QWidget {
public:
    TForm3();
    void FormCreate();

    TSimParams Params;
    bool PauseRequested = false;

    void ShowForm();
    void ShowRunLabels();
    void ShowQueueGrids();
    void DrawRoad();
    void LayoutRunLabels();
    void RefreshRunDisplay();
};

extern TForm3* Form3;
extern TSimState SimState;
