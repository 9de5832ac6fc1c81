#include "unit3.h"

#include "simulation.h"

TForm3* Form3 = nullptr;
TSimState SimState;

TForm3::TForm3() {}
void TForm3::FormCreate() {}
void TForm3::ShowForm() { show(); }
void TForm3::ShowRunLabels() {}
void TForm3::ShowQueueGrids() {}
void TForm3::DrawRoad() {}
void TForm3::LayoutRunLabels() {
    ResetSimulation(SimState);
    RefreshRunDisplay();
}
void TForm3::RefreshRunDisplay() {}
