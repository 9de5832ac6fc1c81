// SPDX-License-Identifier: MIT
#include "unit1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <algorithm>
#include <chrono>

#include "appearance_file.h"
#include "parameter_check.h"
#include "platform_errors.h"
#include "printouts.h"
#include "program.h"
#include "scenario_file.h"
#include "unit2.h"
#include "unit3.h"

TForm1* Form1 = nullptr;

namespace {

// The font colour of a window before any appearance is read: the system's window text.
constexpr int32_t WindowTextColour = static_cast<int32_t>(0x80000008u);

class TBoxWarnings final : public TWarningDisplay {
public:
    void ShowWarning(const std::string& text) override { Dialogs().Warning(QString::fromStdString(text)); }
};

class TEditBoxes final : public TParameterBoxes {
public:
    explicit TEditBoxes(const TForm1& form) : Form(form) {}
    std::string Text(int editNumber) override { return Form.EditBox(editNumber)->Text().toStdString(); }
    void SetText(int editNumber, const std::string& text) override {
        Form.EditBox(editNumber)->SetText(QString::fromStdString(text));
    }

private:
    const TForm1& Form;
};

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QFont DesignFont() { return QFont(QStringLiteral("MS Sans Serif"), 8); }

// Other sizes are kept and written back but not given to a font: text that large only
// exhausts memory.
void SetFontSize(QFont& font, int32_t size) {
    if (size >= SmallestShownFontSize && size <= LargestShownFontSize) font.setPointSize(size);
}

}  // namespace

char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() > 32 && point.front().unicode() < 127)
        return static_cast<char>(point.front().unicode());
    return '.';
}

TForm1::TForm1() : WorkFile(ProgramPrinter()) {
    setWindowTitle(ApplicationTitle);
    // Minimise and maximise only: the menu's Exit is the way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    OwnFont = DesignFont();
    setFont(OwnFont);
    FontDialog1 = DesignFont();
    Appearance.FontColour = WindowTextColour;
    Appearance.FontName = OwnFont.family().toStdString();
    Appearance.FontSize = OwnFont.pointSize();

    BuildMenu();

    QWidget* c = Client();
    Label1 = new TLabel(c, 0, 0, QStringLiteral("Road length (500-5000) :"));
    Label2 = new TLabel(c, 0, 32, QStringLiteral("%age of Buses (0-100%):"));
    Label3 = new TLabel(c, 0, 64, QStringLiteral("%age of Lorries (0-100%) :"));
    Label4 = new TLabel(c, 296, 0, QStringLiteral("Crossing timing (3-10 mins):"));
    Label5 = new TLabel(c, 296, 32, QStringLiteral("Move Cars Forward By (50-200) :"));
    Label6 = new TLabel(c, 296, 64, QStringLiteral("Vary Move Forward By (2-20) :"));
    StringGrid1 = new TStringGrid(c, 0, 96, 617, 137, ScheduleGridColumns, ScheduleGridRows);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    Edit1 = new TEdit(c, 184, 0, 49, 21, QString());
    Edit2 = new TEdit(c, 184, 32, 49, 21, QString());
    Edit3 = new TEdit(c, 184, 64, 49, 21, QString());
    Edit4 = new TEdit(c, 528, 0, 49, 21, QString());
    Edit5 = new TEdit(c, 528, 32, 49, 21, QString());
    Edit6 = new TEdit(c, 528, 64, 49, 21, QString());
    const std::array<TEdit*, 6> edits = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    const std::array<TLabel*, 6> labels = {Label1, Label2, Label3, Label4, Label5, Label6};
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // A screen reader names each box by its label, exactly as shown.
        labels[i]->setBuddy(edits[i]);
        edits[i]->setAccessibleName(labels[i]->Caption());
    }
    StringGrid1->setAccessibleName(QStringLiteral("Demand per hour"));
    // The boxes start with the defaults the simulation window sets.
    for (const TScenarioField& field : ScenarioFields) EditBox(field.EditNumber)->SetText(QString::number(field.Default));

    setTabOrder(StringGrid1, Edit1);
    for (size_t i = 0; i + 1 < edits.size(); ++i) setTabOrder(edits[i], edits[i + 1]);
    StringGrid1->setFocus();

    Edit1->OnExit = [this] { Edit1Exit(); };
    Edit2->OnExit = [this] { Edit2Exit(); };
    Edit3->OnExit = [this] { Edit3Exit(); };
    Edit4->OnExit = [this] { Edit4Exit(); };
    Edit5->OnExit = [this] { Edit5Exit(); };
    Edit6->OnExit = [this] { Edit6Exit(); };
    StringGrid1->OnClick = [this] { StringGrid1Click(); };

    OpenDialog1 = {QStringLiteral("Simulation Files (*.Sim)"), QStringLiteral("Sim"), QString()};
    SaveDialog1 = OpenDialog1;

    // Asked to close by the window manager all the same: that is Exit.
    OnClose = [this] {
        CheckFocusedBox();
        Exit1Click();
    };
    OnResize = [this] { FormResize(); };
    SetOuterSize(627, 289);
    RunHandler([this] { FormResize(); });
}

void TForm1::BuildMenu() {
    MainMenu1 = new QMenuBar;
    // Kept in the window even where the desktop offers a global menu: it is part of the outer size.
    MainMenu1->setNativeMenuBar(false);
    const auto bind = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] {
            if (handler != &TForm1::Exit1Click) ExitFailed = false;
            CheckFocusedBox();
            RunHandler([this, handler] { (this->*handler)(); });
        });
    };
    Data1 = MainMenu1->addMenu(QStringLiteral("Data"));
    Save1 = Data1->addAction(QStringLiteral("Save"));
    SaveAs1 = Data1->addAction(QStringLiteral("Save As"));
    Load1 = Data1->addAction(QStringLiteral("Load"));
    Clear1 = Data1->addAction(QStringLiteral("Clear"));
    N1 = Data1->addSeparator();
    Print1 = Data1->addAction(QStringLiteral("Print"));
    Layout1 = MainMenu1->addMenu(QStringLiteral("Layout"));
    Colours1 = Layout1->addAction(QStringLiteral("Colours"));
    Fonts1 = Layout1->addAction(QStringLiteral("Fonts"));
    RunSimulation1 = MainMenu1->addAction(QStringLiteral("Run Simulation"));
    Maximise1 = MainMenu1->addAction(QStringLiteral("Minimise"));
    Maximise2 = MainMenu1->addAction(QStringLiteral("Maximise"));
    Normal1 = MainMenu1->addAction(QStringLiteral("Normal"));
    Normal1->setVisible(false);
    Exit1 = MainMenu1->addAction(QStringLiteral("Exit"));

    bind(Save1, &TForm1::Save1Click);
    bind(SaveAs1, &TForm1::SaveAs1Click);
    bind(Load1, &TForm1::Load1Click);
    bind(Clear1, &TForm1::Clear1Click);
    bind(Print1, &TForm1::Print1Click);
    bind(Colours1, &TForm1::Colours1Click);
    bind(Fonts1, &TForm1::Fonts1Click);
    bind(RunSimulation1, &TForm1::RunSimulation1Click);
    bind(Maximise1, &TForm1::Maximise1Click);
    bind(Maximise2, &TForm1::Maximise2Click);
    bind(Normal1, &TForm1::Normal1Click);
    bind(Exit1, &TForm1::Exit1Click);
    // The desktop's usual keys, or the common ones where the desktop names none.
    const auto keys = [](QAction* action, QKeySequence::StandardKey key, const QKeySequence& otherwise) {
        const QList<QKeySequence> standard = QKeySequence::keyBindings(key);
        action->setShortcuts(standard.isEmpty() ? QList<QKeySequence>{otherwise} : standard);
    };
    keys(Save1, QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S));
    keys(SaveAs1, QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    keys(Load1, QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O));
    keys(Print1, QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P));
    keys(Exit1, QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    SetMenuBar(MainMenu1);
}

TEdit* TForm1::EditBox(int editNumber) const {
    switch (editNumber) {
        case 1: return Edit1;
        case 2: return Edit2;
        case 3: return Edit3;
        case 4: return Edit4;
        case 5: return Edit5;
        default: return Edit6;
    }
}

// --- Creation and size

void TForm1::FormCreate() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    ProgramRandom().Seed(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32));
    LabelScheduleGrid();
    ClearSchedule();
    LoadAppearance();
    SizeScheduleGrid();
}

void TForm1::FormResize() {
    if (!StringGrid1) return;
    StringGrid1->resize(std::max(0, OuterWidth() - StringGrid1->x() - 10),
                        std::max(0, OuterHeight() - StringGrid1->y() - 57));
}

// --- The parameter boxes and the grid

void TForm1::Edit1Exit() { CheckParameters(); }
void TForm1::Edit2Exit() { CheckParameters(); }
void TForm1::Edit3Exit() { CheckParameters(); }
void TForm1::Edit4Exit() { CheckParameters(); }
void TForm1::Edit5Exit() { CheckParameters(); }
void TForm1::Edit6Exit() { CheckParameters(); }

void TForm1::StringGrid1Click() { CheckScheduleGrid(); }

void TForm1::CheckFocusedBox() {
    // The window's own focus child: it stays while a menu is open or another window is active.
    for (TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        if (focusWidget() == box) box->RunExit();
}

void TForm1::CheckParameters() {
    TEditExitGuard guard;
    TEditBoxes boxes(*this);
    TBoxWarnings warnings;
    ::CheckParameters(boxes, Form3->Params, InputErrors, warnings, LocaleDecimalSeparator());
}

TScheduleCells TForm1::ReadCells() const {
    TScheduleCells cells;
    for (int col = 0; col < ScheduleGridColumns; ++col)
        for (int row = 0; row < ScheduleGridRows; ++row) cells[col][row] = StringGrid1->Cell(col, row).toStdString();
    return cells;
}

void TForm1::WriteCells(const TScheduleCells& cells) {
    for (int col = 0; col < ScheduleGridColumns; ++col) {
        for (int row = 0; row < ScheduleGridRows; ++row) {
            const QString text = QString::fromStdString(cells[col][row]);
            if (StringGrid1->Cell(col, row) != text) StringGrid1->SetCell(col, row, text);
        }
    }
}

void TForm1::CheckScheduleGrid() {
    TEditExitGuard guard;
    TScheduleCells cells = ReadCells();
    TBoxWarnings warnings;
    ::CheckScheduleGrid(cells, Schedule, InputErrors, warnings, LocaleDecimalSeparator());
    WriteCells(cells);
}

void TForm1::ScheduleToGrid() {
    TScheduleCells cells = ReadCells();
    ::ScheduleToGrid(Schedule, cells);
    WriteCells(cells);
}

void TForm1::FillBlankCells() {
    TScheduleCells cells = ReadCells();
    ::FillBlankCells(cells);
    WriteCells(cells);
}

void TForm1::ClearSchedule() {
    TScheduleCells cells = ReadCells();
    ::ClearSchedule(Schedule, cells);
    WriteCells(cells);
}

void TForm1::LabelScheduleGrid() {
    TScheduleCells cells = ReadCells();
    ::LabelScheduleGrid(cells);
    WriteCells(cells);
}

void TForm1::SizeScheduleGrid() {
    const TTextMeasure measure = [this](const std::string& text) {
        const QString q = QString::fromStdString(text);
        return TTextSize{Canvas.TextWidth(q), Canvas.TextHeight(q)};
    };
    const TScheduleGridSizes sizes = ::SizeScheduleGrid(ReadCells(), measure);
    for (int col = 0; col < ScheduleGridColumns; ++col) StringGrid1->SetColWidth(col, sizes.ColumnWidths[col]);
    StringGrid1->SetRowHeight(0, sizes.RowHeights[0]);
    // Rows 1 and 2 are as high as row 0 turned out.
    StringGrid1->SetRowHeight(1, StringGrid1->RowHeight(0));
    StringGrid1->SetRowHeight(2, StringGrid1->RowHeight(0));
}

// --- Menu: Data

void TForm1::Save1Click() {
    if (!CurrentFileName.isEmpty() && !CurrentFileLoadFailed)
        SaveScenario();
    else
        SaveScenarioAs();
}

void TForm1::SaveAs1Click() { SaveScenarioAs(); }

void TForm1::Load1Click() {
    LoadScenario();
    ScheduleToGrid();  // not reached when the load failed
}

void TForm1::Clear1Click() { ClearSchedule(); }

void TForm1::Print1Click() {
    CheckScheduleGrid();
    PrintDemandTable(WorkFile, Schedule);
}

void TForm1::SaveScenarioAs() {
    if (CurrentFileLoadFailed) SaveDialog1.LastPath = CurrentFileName;
    const std::optional<QString> name = Dialogs().SaveFileName(SaveDialog1);
    if (!name) return;
    CurrentFileName = *name;
    CurrentFileLoadFailed = false;
    SaveScenario();
}

void TForm1::SaveScenario() {
    FillBlankCells();
    CheckScheduleGrid();
    if (InputErrors != 0) {
        TBoxWarnings warnings;
        ShowInputErrors(InputErrors, warnings);
        return;
    }
    ::SaveScenario(WorkFile, LocalPath(CurrentFileName), Form3->Params, Schedule);
}

void TForm1::LoadScenario() {
    const std::optional<QString> name = Dialogs().OpenFileName(OpenDialog1);
    if (!name) return;
    CurrentFileName = *name;
    CurrentFileLoadFailed = true;  // until the whole file has been read
    ::LoadScenario(WorkFile, LocalPath(CurrentFileName), Form3->Params, Schedule,
                   [this](const TScenarioField& field, const std::string& text) {
                       EditBox(field.EditNumber)->SetText(QString::fromStdString(text));
                   });
    CurrentFileLoadFailed = false;
}

// --- Appearance

void TForm1::LoadAppearance() {
    TAppearanceRead read;
    // What was read before an error stays in effect, so this runs on both ways out.
    const auto take = [this, &read] {
        if (read.ColoursRead < 4) {
            // Stopped before the font: the default colours and the window's own font.
            Appearance.Colours = DefaultColours;
            Appearance.WindowFont = &OwnFont;
            return;
        }
        Appearance.Colours = read.Colours;
        Appearance.WindowFont = &OwnFont;
        if (read.FontColour) Appearance.FontColour = *read.FontColour;
        if (read.FontName) {
            Appearance.FontName = *read.FontName;
            OwnFont.setFamily(QString::fromStdString(*read.FontName));
        }
        if (read.FontSize) {
            Appearance.FontSize = *read.FontSize;
            SetFontSize(OwnFont, *read.FontSize);
        }
        CopyWindowFont(*this);
    };
    try {
        ::LoadAppearance(WorkFile, read);
    } catch (...) {
        take();
        if (read.FileLeftAlone) {
            // The defaults stand in for a file that could not be read, as on a first start.
            AppearanceFileLeftAlone = true;
            ApplyAppearance();
        }
        throw;
    }
    take();
    ApplyAppearance();
}

void TForm1::ApplyAppearance() {
    if (!Appearance.WindowFont) Appearance.WindowFont = &OwnFont;
    const QColor grid = ColorFromTColor(Appearance.Colours[0]);
    StringGrid1->SetBackgroundColor(
        grid, ReadableTextColour(Appearance.FontColour, grid, QApplication::palette().color(QPalette::Text)));
    if (Appearance.WindowFont != &OwnFont) OwnFont = *Appearance.WindowFont;
    CopyWindowFont(*this);
    SizeScheduleGrid();
}

void TForm1::CopyWindowFont(QWidget& window) const {
    window.setFont(Appearance.WindowFont ? *Appearance.WindowFont : OwnFont);
    // Text stays readable on the theme's backgrounds: the window's (button face) for the
    // labels, the boxes' and lists' own for their text.
    QPalette colours;
    colours.setColor(QPalette::WindowText, ReadableTextColour(Appearance.FontColour, colours.color(QPalette::Button),
                                                              colours.color(QPalette::WindowText)));
    colours.setColor(QPalette::Text, ReadableTextColour(Appearance.FontColour, colours.color(QPalette::Base),
                                                        colours.color(QPalette::Text)));
    window.setPalette(colours);
}

void TForm1::SaveAppearance() {
    ::SaveAppearance(WorkFile, Appearance.Colours, Appearance.FontColour, Appearance.FontName,
                     Appearance.FontSize);
}

// --- Menu: Layout

void TForm1::Colours1Click() {
    Form2->BackupColourSlots();
    Form2->ShowColourSwatches();
    hide();
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
    CopyWindowFont(*Form2);
}

void TForm1::Fonts1Click() {
    // The dialog starts from the window font as it is held: its name as named, even where
    // the system shows another family, and its size and colour as they will be written.
    if (Appearance.WindowFont != &FontDialog1) FontDialog1 = Appearance.WindowFont ? *Appearance.WindowFont : OwnFont;
    const TFontChoice initial = FontChoiceOf(FontDialog1, QString::fromStdString(Appearance.FontName),
                                             Appearance.FontSize, Appearance.FontColour);
    if (const std::optional<TFontChoice> chosen = Dialogs().Font(initial)) {
        ApplyFontChoice(FontDialog1, *chosen);
        Appearance.WindowFont = &FontDialog1;
        // A name left alone keeps its bytes as read.
        if (chosen->Name != initial.Name)
            Appearance.FontName = chosen->Name.left(static_cast<int>(FontNameMaxChars)).toStdString();
        Appearance.FontSize = chosen->Size;
        Appearance.FontColour = chosen->Colour;
    }
    ApplyAppearance();
}

// --- Menu: the bar's commands

void TForm1::RunSimulation1Click() {
    CheckScheduleGrid();
    CheckParameters();
    hide();
    Form3->ShowForm();
    CopyWindowFont(*Form3);
    Form3->ShowQueueGrids();
    Form3->LayoutRunLabels();
}

void TForm1::Maximise1Click() { SetWindowState(TWindowState::wsMinimized); }

void TForm1::Maximise2Click() {
    SetWindowState(TWindowState::wsMaximized);
    Maximise2->setVisible(false);
    Normal1->setVisible(true);
}

void TForm1::Normal1Click() {
    SetWindowState(TWindowState::wsNormal);
    Maximise2->setVisible(true);
    Normal1->setVisible(false);
}

void TForm1::Exit1Click() {
    // A settings file that could not be read is never written over. A failure to write
    // is shown and the program goes on; a second Exit in a row then ends it all the same,
    // so the program can always be ended.
    if (!AppearanceFileLeftAlone && !ExitFailed) {
        try {
            SaveAppearance();
        } catch (...) {
            ExitFailed = true;
            throw;
        }
    }
    EndProgram();
}
