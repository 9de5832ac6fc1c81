// SPDX-License-Identifier: MIT
#include "unit3.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <initializer_list>

#include "platform_errors.h"
#include "printouts.h"
#include "program.h"
#include "rounding.h"
#include "simulation.h"
#include "unit1.h"

// Drives one simulated day on screen: it builds the window's controls, advances the shared
// SimState minute by minute and shows each result as labels, lists and a road drawing.
// LayoutRunLabels fits the controls to the font and starts a fresh run, so it comes before the
// first minute. Minutes come from Timer1, from Step or from the slices of "To 24:00", and they all
// go through RunMinute, which also feeds the day chart. Stopping is by request: the buttons set
// PauseRequested, and the next tick or slice acts on it and clears it. DrawRoad only computes the
// picture; the event filter paints it.
TForm3* Form3 = nullptr;
TSimState SimState;

namespace {

// Takes 64 bits so that the counts, some of them an index plus one, pass through without
// narrowing.
QString Decimal(int64_t value) { return QString::number(value); }
QString Rounded(double value) { return QString::fromStdString(RoundToText(value)); }

}  // namespace

// The order of the steps matters: NameControls and OrderTabs use the pointers that the Create
// steps before them set. The two child windows are made here as well, because ResetRun,
// LayoutRunLabels and Button1Click use them without a null check.
TForm3::TForm3() {
    SetDesignLook();
    Client()->installEventFilter(this);  // repaints the kept road drawing
    CreateIntervalControl();
    CreateLists();
    CreateLabels();
    CreateButtons();
    NameControls();
    OrderTabs();
    CreateTimer();
    OnClose = [this] { Button1Click(); };  // the close box acts as "Close"
    // Grown for its controls before the manager framed it: grown again by the frame.
    OnFrame = [this] { FitOuterSize(NeededOuterSize()); };
    DayChart = std::make_unique<TDayChartForm>();
    Experiment = std::make_unique<TExperimentForm>();
}

void TForm3::SetDesignLook() {
    setWindowTitle(QStringLiteral("Simulation"));
    QFont designFont(QStringLiteral("MS Sans Serif"));
    // A size in pixels rather than points keeps the text in step with the pixel coordinates the
    // controls are created at, whatever the screen's resolution.
    designFont.setPixelSize(11);
    setFont(designFont);
    SetOuterSize(553, 572);  // before the first showing there is no frame to take off
}

void TForm3::CreateIntervalControl() {
    QWidget* c = Client();
    Label29 = new TLabel(c, 8, 8, QStringLiteral("Timer Interval :"));
    Label30 = new TLabel(c, 88, 8, QString());
    ScrollBar1 = new TScrollBar(c, 256, 8, 281, 17);
    ScrollBar1->SetRange(100, 2000);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(20);
    ScrollBar1->SetPosition(200);  // the design position; FormCreate sets the first interval
    // Attached only after the position is set: ScrollBar1Change also sets Timer1's interval, and
    // Timer1 is still null until CreateTimer runs.
    ScrollBar1->OnChange = [this] { ScrollBar1Change(); };
    ScrollBar1->setAccessibleName(Label29->Caption());
    ScrollBar1->setToolTip(QStringLiteral("The timer interval: milliseconds of real time between two simulated "
                                          "minutes, 100 to 2000 (arrow keys: 1, a click beside the thumb: 20)."));
    Label29->setToolTip(ScrollBar1->toolTip());
    Label30->setToolTip(ScrollBar1->toolTip());
}

void TForm3::CreateLists() {
    QWidget* c = Client();
    // One model class serves both lists; the kind passed here picks vehicles or people, and both
    // are given the same SimState that the run advances.
    VehicleList = new TRunListModel(TRunListModel::lkVehicles, SimState, this);
    PeopleList = new TRunListModel(TRunListModel::lkPeople, SimState, this);
    StringGrid1 = new TRunListView(c);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(8, 40, 257, 217);
    StringGrid1->setModel(VehicleList);
    StringGrid2 = new TRunListView(c);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setGeometry(280, 40, 257, 217);
    StringGrid2->setModel(PeopleList);
    StringGrid1->setAccessibleName(QStringLiteral("Vehicles on the road"));
    StringGrid2->setAccessibleName(QStringLiteral("People waiting"));
}

// The caption and value labels of the two columns.
void TForm3::CreateLabels() {
    QWidget* c = Client();
    // Caption and Value hold the addresses of the member pointers, so the loops below can create
    // each label and store it in its member in one step. A row added here must also be added to
    // the lists in LayoutRunLabels, ArrangeForFont and NameControls.
    struct TRow {
        TLabel** Caption;
        TLabel** Value;
        int Top;
        const char* Text;
        const char* Meaning;  // the tooltip of both labels
    };
    const TRow firstColumn[] = {
        {&Label1, &Label8, 264, "Hour :", "The hour of the simulated clock, 0 to 24."},
        {&Label2, &Label9, 288, "Minute :", "The minute of the simulated clock."},
        {&Label3, &Label10, 312, "Number Of Vehicles :", "Vehicles of all kinds on the road now."},
        {&Label4, &Label11, 336, "Number Of Cars :", "Cars that entered the road since the last reset."},
        {&Label5, &Label12, 360, "Number Of Buses :", "Buses that entered the road since the last reset."},
        {&Label6, &Label13, 384, "Number Of Lorries :", "Lorries that entered the road since the last reset."},
        {&Label7, &Label14, 408, "Number Of People :", "People waiting at the crossing now."},
    };
    // The top row is Label27 with Label28, out of number order; ArrangeForFont lists its rows in
    // this same order, and changing one without the other would move the rows.
    const TRow secondColumn[] = {
        {&Label27, &Label28, 264, "Total Number Of Vehicles :",
         "Vehicles of all kinds (cars, buses, lorries) that entered the road since the last reset."},
        {&Label15, &Label21, 288, "Car Time On Road (Max) :",
         "The longest time on the road, in minutes, of a vehicle of any kind that has left it."},
        {&Label16, &Label22, 312, "Car Time On Road (Avg) :",
         "A halving average of the minutes on the road of the vehicles that left: each one that leaves "
         "weighs one half, the one before a quarter, and so on, so it follows the last few. The true "
         "mean stands under the Day Chart."},
        {&Label17, &Label23, 336, "Cars On Road (Max) :", "The most vehicles of all kinds on the road in any minute."},
        {&Label18, &Label24, 360, "Cars On Road (Avg) :",
         "A halving average of the vehicles on the road, taken once a minute: the last minute weighs one "
         "half, the one before a quarter, and so on. The true mean stands under the Day Chart."},
        {&Label19, &Label25, 384, "Total Vehicle Length (Max) :",
         "The largest total length of the vehicles on the road in any minute, in distance units (a car "
         "is 5 long, a bus or lorry 10)."},
        {&Label20, &Label26, 408, "Total Vehicle Length (Avg) :",
         "A halving average of the total length of the vehicles on the road, in distance units, taken "
         "once a minute. The true mean stands under the Day Chart."},
    };
    for (const TRow& row : firstColumn) {
        *row.Caption = new TLabel(c, 8, row.Top, QString::fromLatin1(row.Text));
        *row.Value = new TLabel(c, 112, row.Top, QString());
        for (TLabel* l : {*row.Caption, *row.Value}) l->setToolTip(QString::fromLatin1(row.Meaning));
    }
    for (const TRow& row : secondColumn) {
        *row.Caption = new TLabel(c, 280, row.Top, QString::fromLatin1(row.Text));
        *row.Value = new TLabel(c, 384, row.Top, QString());
        for (TLabel* l : {*row.Caption, *row.Value}) l->setToolTip(QString::fromLatin1(row.Meaning));
    }
}

void TForm3::CreateButtons() {
    QWidget* c = Client();
    Button4 = new TButton(c, 8, 440, 89, 25, QStringLiteral("Play"));
    Button5 = new TButton(c, 96, 440, 89, 25, QStringLiteral("Reset"));
    Button1 = new TButton(c, 184, 440, 177, 25, QStringLiteral("Close"));
    Button3 = new TButton(c, 360, 440, 177, 25, QStringLiteral("Print Statistics"));
    // Play/Pause by key from wherever the focus stands (Space presses the focused button).
    Button4->SetKey(QKeySequence(Qt::Key_F5));
    Button4->setToolTip(QStringLiteral("Start the run, or pause it (F5)"));
    // The buttons are updated after the handler, because Step and To 24:00 depend on Timer1 and
    // PauseRequested, which the handler has just changed.
    Button4->OnClick = [this] {
        Button4Click();
        UpdateRunButtons();
    };
    Button5->OnClick = [this] {
        Button5Click();
        UpdateRunButtons();
    };
    Button1->OnClick = [this] { Button1Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    // Called from here so that Button6 to Button9 exist by the time OrderTabs links them.
    BuildDayButtons();
}

// Object names as the controls are called here, for tests and accessibility.
void TForm3::NameControls() {
    for (auto [control, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {ScrollBar1, "ScrollBar1"}, {Button4, "Button4"}, {Button5, "Button5"}, {Button1, "Button1"},
             {Button3, "Button3"}}) {
        control->setObjectName(QString::fromLatin1(name));
    }
    // The position in this array gives the name: index 0 becomes "Label1" and index 29 "Label30".
    // The entries must stay in number order, or the names no longer match the members.
    TLabel* const labels[] = {Label1,  Label2,  Label3,  Label4,  Label5,  Label6,  Label7,  Label8,
                              Label9,  Label10, Label11, Label12, Label13, Label14, Label15, Label16,
                              Label17, Label18, Label19, Label20, Label21, Label22, Label23, Label24,
                              Label25, Label26, Label27, Label28, Label29, Label30};
    for (size_t i = 0; i < std::size(labels); ++i) labels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
}

// Close, the two lists, Print Statistics, the scroll bar, Play/Pause, Reset, then Day Chart, Step and To 24:00.
void TForm3::OrderTabs() {
    QWidget* tabOrder[] = {Button1, StringGrid1, StringGrid2, Button3, ScrollBar1,
                           Button4, Button5, Button6, Button7, Button8, Button9};
    // Links each control to its successor, so the 11 entries make 10 links. Each call builds on
    // the one before it, which is why they run from front to back.
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
    Button1->setFocus();  // tab order 0
}

void TForm3::CreateTimer() {
    Timer1 = new TTimer(this);
    Timer1->SetInterval(400);
    // A tick may stop the timer, at a pause or at the end of the day, so the buttons are updated
    // after each one; this is where Step becomes available again after a pause.
    Timer1->OnTimer = [this] {
        Timer1Timer();
        UpdateRunButtons();
    };
}

void TForm3::BuildDayButtons() {
    QWidget* c = Client();
    Button6 = new TButton(c, 8, 472, 89, 25, QStringLiteral("Day Chart"));
    Button7 = new TButton(c, 104, 472, 89, 25, QStringLiteral("Step"));
    Button8 = new TButton(c, 200, 472, 89, 25, QStringLiteral("To 24:00"));
    Button9 = new TButton(c, 448, 472, 89, 25, QStringLiteral("Experiment..."));
    Button6->setObjectName(QStringLiteral("Button6"));
    Button7->setObjectName(QStringLiteral("Button7"));
    Button8->setObjectName(QStringLiteral("Button8"));
    Button9->setObjectName(QStringLiteral("Button9"));
    Button9->setToolTip(QStringLiteral("Vary a value of this scenario over many days and plot the answer"));
    Button7->SetKey(QKeySequence(Qt::Key_F6));
    Button7->setToolTip(QStringLiteral("Run one minute now, while the run is not going (F6)"));
    Button8->setToolTip(QStringLiteral("Run the rest of the day at once; Pause or Reset stops it"));
    Button6->OnClick = [this] { Button6Click(); };
    Button7->OnClick = [this] { Button7Click(); };
    Button8->OnClick = [this] { Button8Click(); };
    Button9->OnClick = [this] { Button9Click(); };
    // A single-shot timer of zero length fires once the waiting events are handled. Each slice
    // starts it again, so clicks and repaints get their turn between slices and the window stays
    // responsive during "To 24:00".
    ToEndTimer = new QTimer(this);
    ToEndTimer->setSingleShot(true);
    ToEndTimer->setInterval(0);
    connect(ToEndTimer, &QTimer::timeout, this, [this] { RunHandler([this] { RunToEndSlice(); }); });
}

TForm3::~TForm3() = default;

// Needs the finished constructor: moving the scroll bar from 200 to 400 runs ScrollBar1Change,
// which writes "400 ms" into Label30 and sets Timer1 to the same interval. Each table entry holds
// a pointer to a member of Params, so a new scenario field gets its default without a change here.
void TForm3::FormCreate() {
    // The vehicle lengths are the engine's constant table (5, 10, 10); nothing to fill.
    // The defaults in file order: LorryPercent, BusPercent, MoveForward, MoveVariation, RoadLength, CrossingTime.
    for (const TScenarioField& field : ScenarioFields) Params.*field.Member = field.Default;
    ScrollBar1->SetPosition(400);
}

void TForm3::ShowForm() {
    show();
    activateWindow();
}

void TForm3::ShowRunLabels() {
    const TSimStats& s = SimState.Stats;
    Label8->SetCaption(Decimal(SimState.Hour));
    Label9->SetCaption(Decimal(SimState.Minute));
    // LastVehicle is the index of the last entry, so the count is one more: -1 shows as 0 and 4 as
    // 5. The cast comes before the addition so that the sum is made in 64 bits. Label14 does the
    // same for the people.
    Label10->SetCaption(Decimal(int64_t(SimState.LastVehicle) + 1));
    Label11->SetCaption(Decimal(SimState.CarCount));
    Label12->SetCaption(Decimal(SimState.BusCount));
    Label13->SetCaption(Decimal(SimState.LorryCount));
    Label14->SetCaption(Decimal(int64_t(SimState.LastPerson) + 1));
    Label21->SetCaption(Decimal(s.MaxTimeOnRoad));
    Label22->SetCaption(Rounded(s.AvgTimeOnRoad));
    Label23->SetCaption(Decimal(s.MaxVehiclesOnRoad));
    Label24->SetCaption(Rounded(s.AvgVehiclesOnRoad));
    Label25->SetCaption(Decimal(s.MaxTotalLength));
    Label26->SetCaption(Rounded(s.AvgTotalLength));
    Label28->SetCaption(Decimal(s.TotalVehicles));
}

void TForm3::ShowQueueGrids() {
    VehicleList->Refresh();
    PeopleList->Refresh();
}

// Computes the drawing and keeps it in RoadRects and Legend without painting. It works from the
// outer size, so it has to run again after the window's size, the colours or SimState change.
void TForm3::DrawRoad() {
    const QColor road = Form1->palette().color(QPalette::Button);
    std::array<QColor, 3> kinds;
    // Colour slot 0 belongs to the grids, so the vehicles start at slot 1: kinds[0] is the cars'
    // colour, kinds[1] the buses' from slot 2 and kinds[2] the lorries' from slot 3.
    for (size_t k = 0; k < kinds.size(); ++k) kinds[k] = ColorFromTColor(Form1->Appearance.Colours[1 + k]);
    RoadRects = RoadRectangles(OuterWidth(), OuterHeight(), SimState, Params.RoadLength, road, kinds);
    // The legend goes in the free band below the lowest control.
    int bandTop = 0;
    for (const QWidget* w : Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(this)) bandTop = std::max(bandTop, w->geometry().bottom() + 2);
    Legend = RoadLegend(OuterWidth(), OuterHeight(), bandTop, SimState.LastPerson + 1, kinds, font());
    // Only asks for a repaint; the paint event that follows reaches eventFilter, which draws what
    // was stored above.
    Client()->update();
}

namespace {

// The design's places, which a larger font moves and widens controls from.
constexpr QSize DesignOuter(553, 572);
constexpr int DesignListTop = 40;
constexpr QSize DesignList(257, 217);
constexpr int DesignColumn2 = 280;
constexpr int DesignRowTop = 264;
constexpr int DesignRowPitch = 24;
constexpr int DesignButtonTop = 440;
constexpr int DesignDayButtonTop = 472;
constexpr int DesignScrollLeft = 256;
constexpr int Margin = 8;  // of the window around its controls
constexpr int Gap = 15;    // between the lists, and between a column's values and the next column
// The widest texts a value label, the interval and a list's columns show.
const QString WidestValue = QStringLiteral("000000");
const QString WidestInterval = QStringLiteral("2000 ms");
const QString WidestNumber = QStringLiteral("00000");
constexpr int32_t WidestWaiting = 999;

// The width that holds the widest of the captions, and at least the given least. A button can be
// listed with captions it does not wear at the moment.
int ButtonWidth(int least, std::initializer_list<std::pair<TButton*, const char*>> captions) {
    int width = least;
    for (auto [button, caption] : captions)
        width = std::max(width, ButtonSizeFor(*button, QString::fromLatin1(caption)).width());
    return width;
}

}  // namespace

// Lays the window out for the current font and then starts a new run: ResetRun at the end discards
// the minutes simulated so far, so this is not a mere refresh in the middle of a day.
void TForm3::LayoutRunLabels() {
    // The lists' headings in the window's colours.
    for (TRunListModel* list : {VehicleList, PeopleList})
        list->SetHeadingColours(palette().brush(QPalette::Button), palette().brush(QPalette::ButtonText));
    // Comes first because it moves Label15 to the second column's left edge, from which the value
    // labels are placed below.
    ArrangeForFont();
    const TCanvas& canvas = Canvas;
    int w1 = canvas.TextWidth(Label1->Caption());
    for (TLabel* l : {Label2, Label3, Label4, Label5, Label6, Label7}) w1 = std::max(w1, canvas.TextWidth(l->Caption()));
    // The values stand 5 pixels right of the widest caption: with Label1 at 8 and a widest caption
    // of 100 pixels, they start at 113.
    for (TLabel* l : {Label8, Label9, Label10, Label11, Label12, Label13, Label14}) l->move(Label1->x() + w1 + 5, l->y());

    int w2 = 0;
    for (TLabel* l : {Label15, Label16, Label17, Label18, Label19, Label20, Label27}) {
        w2 = std::max(w2, canvas.TextWidth(l->Caption()));
    }
    for (TLabel* l : {Label21, Label22, Label23, Label24, Label25, Label26, Label28}) {
        l->move(Label15->x() + w2 + 5, l->y());
    }
    Label30->move(Label29->x() + canvas.TextWidth(Label29->Caption()) + 5, Label30->y());
    // Comes after the value labels have moved, since NeededOuterSize measures from Label21, and
    // before RefreshRunDisplay, since DrawRoad works from the outer size.
    FitOuterSize(NeededOuterSize());
    DayChart->ScenarioName = QFileInfo(Form1->CurrentFileName).fileName();

    ResetRun();
    RefreshRunDisplay();
    UpdateRunButtons();
}

void TForm3::ArrangeForFont() {
    const TCanvas& canvas = Canvas;
    const int labelHeight = Label1->height();
    // The interval's value, then the scroll bar clear of its widest.
    const int intervalLeft = Label29->x() + canvas.TextWidth(Label29->Caption()) + 5;
    // Stays at 256 until the text needs more: a caption 150 pixels wide puts the value at 8 + 150
    // + 5 = 163, and with a widest value of 100 the bar moves to 163 + 100 + 8 = 271.
    ScrollBar1->move(std::max(DesignScrollLeft, intervalLeft + canvas.TextWidth(WidestInterval) + Margin),
                     ScrollBar1->y());

    // The lists, each column as wide as its heading and numbers.
    const int listTop = std::max(DesignListTop, Label29->y() + std::max(ScrollBar1->height(), labelHeight) + 4);
    StringGrid1->FitCells({{QStringLiteral("Car No."), WidestNumber},
                           {QStringLiteral("Type"), WidestNumber},
                           {QStringLiteral("Position"), WidestNumber}});
    StringGrid2->FitCells({{QStringLiteral("Person No."), WidestNumber}, {QStringLiteral("Waittime"), WidestNumber}});
    const QSize list1 = StringGrid1->NeededSize().expandedTo(DesignList);
    const QSize list2 = StringGrid2->NeededSize().expandedTo(DesignList);
    StringGrid1->setGeometry(StringGrid1->x(), listTop, list1.width(), list1.height());

    // The second column (list and labels) clear of the first list and of the first column's values.
    int w1 = 0;
    for (TLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7})
        w1 = std::max(w1, canvas.TextWidth(l->Caption()));
    const int values1 = Label1->x() + w1 + 5;
    // At the design's list width the second term is 8 + 257 + 15 = 280, exactly the design's
    // column. A wider list or wider captions move the whole second column to the right.
    const int column2 = std::max(
        {DesignColumn2, StringGrid1->x() + list1.width() + Gap, values1 + canvas.TextWidth(WidestValue) + Gap});
    StringGrid2->setGeometry(column2, listTop, list2.width(), list2.height());

    // The rows of labels: their design tops while a line fits in a row.
    const int rowTop = std::max(DesignRowTop, listTop + std::max(list1.height(), list2.height()) + 7);
    const int pitch = std::max(DesignRowPitch, labelHeight);
    const std::array<std::pair<TLabel*, TLabel*>, 7> first = {{{Label1, Label8},
                                                               {Label2, Label9},
                                                               {Label3, Label10},
                                                               {Label4, Label11},
                                                               {Label5, Label12},
                                                               {Label6, Label13},
                                                               {Label7, Label14}}};
    const std::array<std::pair<TLabel*, TLabel*>, 7> second = {{{Label27, Label28},
                                                                {Label15, Label21},
                                                                {Label16, Label22},
                                                                {Label17, Label23},
                                                                {Label18, Label24},
                                                                {Label19, Label25},
                                                                {Label20, Label26}}};
    for (size_t row = 0; row < first.size(); ++row) {
        const int top = rowTop + static_cast<int>(row) * pitch;
        first[row].first->move(first[row].first->x(), top);
        // Only the top is set for the value labels; their left edges are settled afterwards in
        // LayoutRunLabels.
        first[row].second->move(first[row].second->x(), top);
        second[row].first->move(column2, top);
        second[row].second->move(second[row].second->x(), top);
    }

    // The run control's buttons under the rows, each wide enough for every caption it shows.
    const int buttonTop = std::max(DesignButtonTop, rowTop + 6 * pitch + labelHeight + Margin);
    // Button4 is measured for both "Play" and "Pause", so the row does not need a new layout when
    // its caption changes during a run.
    const int small = ButtonWidth(89, {{Button4, "Play"}, {Button4, "Pause"}, {Button5, "Reset"}});
    const int large = ButtonWidth(177, {{Button1, "Close"}, {Button3, "Print Statistics"}});
    int height = 25;
    for (TButton* b : {Button4, Button5, Button1, Button3})
        height = std::max(height, ButtonSizeFor(*b, b->Caption()).height());
    // Each one pixel over the one before, as designed.
    Button4->setGeometry(Margin, buttonTop, small, height);
    // At design widths the lefts come out as 8 + 89 - 1 = 96, then 184, then 184 + 177 - 1 = 360,
    // the same places as in CreateButtons.
    Button5->setGeometry(Button4->x() + small - 1, buttonTop, small, height);
    Button1->setGeometry(Button5->x() + small - 1, buttonTop, large, height);
    Button3->setGeometry(Button1->x() + large - 1, buttonTop, large, height);
    PlaceDayButtons(std::max(DesignDayButtonTop, buttonTop + height + 7));
}

QSize TForm3::NeededOuterSize() const {
    // What the outer size has beyond the window's own. It is measured afresh on each call because
    // it changes once the window manager adds its frame, which is why OnFrame asks for the needed
    // size again.
    const QSize frame(OuterWidth() - width(), OuterHeight() - height());
    int right = 0;
    int bottom = 0;
    for (const QWidget* w : Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo asks whether the control would show if this window did, so the size also
        // comes out right while the window is still hidden.
        if (!w->isVisibleTo(this)) continue;
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    // The second column's values at their widest.
    right = std::max(right, Label21->x() + Canvas.TextWidth(WidestValue));
    const QSize controls(right + Margin + frame.width(), bottom + frame.height());
    // Reserves room for a legend with 999 people waiting, so that it still fits when the queue
    // gets long.
    const QSize legend = RoadLegendOuterSize(bottom + 1, font(), WidestWaiting, frame);
    return controls.expandedTo(legend).expandedTo(DesignOuter);
}

// The union of the buttons' rectangles, which are in client coordinates. The result is shifted
// first into the window and then by the frame's offset, so it counts from the frame's top left
// corner.
QRect TForm3::ButtonsArea() const {
    QRect area;
    for (const TButton* b : {Button4, Button5, Button1, Button3, Button6, Button7, Button8, Button9})
        area |= b->geometry();
    // In the frame's coordinates.
    return area.translated(Client()->mapTo(this, QPoint(0, 0)) + (geometry().topLeft() - frameGeometry().topLeft()));
}

void TForm3::PlaceDayButtons(int top) {
    // In a row under Play/Reset, clear of the rows above at any font; each wide enough for its caption.
    int left = 8;
    for (TButton* button : {Button6, Button7, Button8}) {
        const QSize needed = ButtonSizeFor(*button, button->Caption());
        // The text width plus 16 is a second lower bound beside the button's own needed size; the
        // larger of them wins, and never less than 89.
        const int width = std::max(89, std::max(needed.width(), Canvas.TextWidth(button->Caption()) + 16));
        const int height = std::max(25, needed.height());
        button->setGeometry(left, top, width, height);
        // At design widths the lefts are 8, then 8 + 89 + 7 = 104, then 200.
        left += width + 7;
    }
    // Experiment... stands apart at the right, its right edge under that of Print Statistics.
    const QSize needed = ButtonSizeFor(*Button9, Button9->Caption());
    const int width = std::max(89, std::max(needed.width(), Canvas.TextWidth(Button9->Caption()) + 16));
    const int height = std::max(25, needed.height());
    // At design sizes the right-aligned place is 360 + 177 - 89 = 448. When wide captions push the
    // row past that point, left wins and the button follows To 24:00 instead of covering it.
    Button9->setGeometry(std::max(left, Button3->x() + Button3->width() - width), top, width, height);
}

void TForm3::RefreshRunDisplay() {
    ShowRunLabels();
    ShowQueueGrids();
    DrawRoad();
}

// Clears the state and the chart together, so that the chart does not mix minutes of the old run
// with those of the new one. The display is left to the caller, which follows with
// RefreshRunDisplay.
void TForm3::ResetRun() {
    ResetSimulation(SimState);
    DayChart->Clear();
}

void TForm3::ScrollBar1Change() {
    Label30->SetCaption(Decimal(ScrollBar1->Position()) + QStringLiteral(" ms"));
    Timer1->SetInterval(ScrollBar1->Position());
}

bool TForm3::DayOver() const { return SimState.Hour >= 24; }

// The tick advances SimState and fills in the report, and the chart then records both, so the
// order cannot be swapped. It does not test for the end of the day itself; callers check DayOver
// first.
bool TForm3::RunMinute() {
    TMinuteReport minute;
    const bool endOfDay = SimulationTick(SimState, Params, Form1->Schedule, ProgramRandom(), &minute);
    DayChart->RecordMinute(minute, SimState);
    return endOfDay;
}

void TForm3::Timer1Timer() {
    // Switched off for the length of the handler and on again only if the day goes on, so the next
    // interval counts from the end of this minute's work and a pause or the day's end simply
    // leaves it off.
    Timer1->SetEnabled(false);
    // Once the clock reads 24:00 the day is over: no minute beyond it, the timer stays off.
    if (!PauseRequested && !DayOver()) {
        const bool endOfDay = RunMinute();
        RefreshRunDisplay();
        if (!endOfDay) Timer1->SetEnabled(true);
    }
    // Cleared whether or not a minute ran, so one press stops the run once and does not carry over
    // to the next.
    PauseRequested = false;
}

void TForm3::Button7Click() {
    // Tests the conditions itself, even though UpdateRunButtons disables the button for the same
    // ones, so a direct call cannot slip a minute into a run that is going.
    if (Timer1->Enabled() || ToEndRunning || DayOver()) return;
    RunMinute();
    RefreshRunDisplay();
    UpdateRunButtons();
}

void TForm3::Button8Click() {
    // Takes over a running day too, but not one whose pause or reset is still pending.
    if (ToEndRunning || DayOver() || (Timer1->Enabled() && PauseRequested)) return;
    // The timer stops before the slices take over, so that the two do not both advance the clock.
    Timer1->SetEnabled(false);
    // A Reset pressed while nothing was running leaves the request set; without this line the
    // first slice would take it for a Pause and stop at once.
    PauseRequested = false;
    // Button4Click decides by the caption, so it must read "Pause" for the next press to stop this
    // run.
    Button4->SetCaption(QStringLiteral("Pause"));
    ToEndRunning = true;
    UpdateRunButtons();
    ToEndTimer->start();
}

void TForm3::RunToEndSlice() {
    // Close clears the flag but does not stop ToEndTimer, so a slice that was already waiting ends
    // here without touching the reset state.
    if (!ToEndRunning) return;
    // Pause or Reset was pressed: stop as the timer's next event would, without a minute.
    if (PauseRequested) {
        ToEndRunning = false;
        PauseRequested = false;
        UpdateRunButtons();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    {
        // The chart takes the slice's minutes in one update.
        TDayChartForm::TMinuteBatch batch(*DayChart);
        // The tests run from left to right: no minute once the day is over, then one minute, then
        // the clock. So each slice advances at least one minute however slow it is; at 3 ms a
        // minute and a limit of 40 ms it stops after 14 minutes, at 42 ms.
        while (!DayOver() && !RunMinute() && slice.elapsed() < ToEndSliceMilliseconds) {
        }
    }
    // Stands outside the block so that the batch has ended, and the labels, lists and road are
    // refreshed once per slice, not once per minute.
    RefreshRunDisplay();
    if (DayOver()) {
        // Halted, as a day that ran to its end on the timer.
        ToEndRunning = false;
        UpdateRunButtons();
        return;
    }
    ToEndTimer->start();  // after the events waiting, the repaint and a Pause included
}

void TForm3::UpdateRunButtons() {
    // After Pause the timer stays enabled until its next tick, so Step remains off until that tick
    // has used up the request.
    Button7->setEnabled(!Timer1->Enabled() && !ToEndRunning && !DayOver());
    Button8->setEnabled(!ToEndRunning && !DayOver() && !(Timer1->Enabled() && PauseRequested));
}

void TForm3::Button4Click() {
    // The caption is the only record of which way the button acts. Pause does not stop the timer
    // here; it leaves a request for the next tick or slice.
    if (Button4->Caption() == QLatin1String("Pause")) {
        PauseRequested = true;
        Button4->SetCaption(QStringLiteral("Play"));
    } else {
        // Drops a request left by a Reset while idle, which would otherwise make the first tick
        // stop without running a minute.
        PauseRequested = false;
        Timer1->SetEnabled(true);
        Button4->SetCaption(QStringLiteral("Pause"));
    }
}

void TForm3::Button5Click() {
    ResetRun();
    RefreshRunDisplay();
    // A run in progress ends at its next tick or slice, leaving the display at the start of the
    // day. If nothing runs, the request stays set until Play or To 24:00 clears it.
    PauseRequested = true;
}

// Ends whatever is running, the experiment's sweep included, and leaves a reset day behind for the
// next showing. The timer is switched off before UpdateRunButtons, which reads its state.
void TForm3::Button1Click() {
    ToEndRunning = false;
    ResetRun();
    RefreshRunDisplay();
    Button4->SetCaption(QStringLiteral("Play"));
    Timer1->SetEnabled(false);
    UpdateRunButtons();
    Experiment->CancelSweep();
    DayChart->hide();  // its run is gone
    hide();
    Form1->show();
}

void TForm3::Button3Click() { PrintStatistics(Form1->WorkFile, SimState.Stats); }

void TForm3::Button6Click() {
    // Beside this window, not over it, when it opens.
    if (!DayChart->isVisible()) {
        Form1->CopyWindowFont(*DayChart);
        DayChart->TakeLook(DayChart->font(), Form1->Appearance.FontColour);
        DayChart->ShowBeside(*this, ButtonsArea(), DayChart->WantedSize(), DayChart->LeastSize());
    }
    DayChart->raise();
    DayChart->activateWindow();
}

void TForm3::Button9Click() { Experiment->ShowForm(); }

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // The road drawing is kept and painted again whenever the client area repaints.
    if (watched == Client() && event->type() == QEvent::Paint) {
        QPainter painter(Client());
        for (const TRoadRect& r : RoadRects) PaintRoadRect(painter, r);
        PaintRoadLegend(painter, Legend, palette().color(QPalette::WindowText));
        // Returning true ends the event here, so the client widget's own paint handling does not
        // run after the drawing.
        return true;
    }
    return TForm::eventFilter(watched, event);
}
