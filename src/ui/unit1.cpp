// SPDX-License-Identifier: MIT
#include "unit1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

#include "appearance_file.h"
#include "parameter_check.h"
#include "platform_errors.h"
#include "printouts.h"
#include "program.h"
#include "recent_files.h"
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

std::vector<std::string> LocalPaths(const QStringList& paths) {
    std::vector<std::string> local;
    for (const QString& path : paths) local.push_back(LocalPath(path));
    return local;
}

QStringList DecodedPaths(const std::vector<std::string>& paths) {
    QStringList decoded;
    for (const std::string& path : paths) decoded << QFile::decodeName(QByteArray::fromStdString(path));
    return decoded;
}

// Makes `path` and the folders above it that are missing, each only for the user: 0, or the
// errno of the first that could not be made.
int MakeFolders(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakeFolders(path.substr(0, slash))) return error;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// How many steps Undo can take back.
constexpr int UndoSteps = 1000;

// How many recent files Data > Recent Files shows.
constexpr int RecentFileItems = static_cast<int>(MaxRecentFiles);

// The title's separator between the file and the program, as the desktop's own titles have it.
const QString TitleSeparator = QStringLiteral(" \u2014 ");

// A viewer may not read a compressed file: it is unpacked into the user's cache first.
QString UnpackedDocument(const QString& packed) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral("--"), packed});
    const bool unpacked = gzip.waitForFinished(30000) && gzip.exitStatus() == QProcess::NormalExit &&
                          gzip.exitCode() == 0;
    if (!unpacked)
        throw std::runtime_error(QStringLiteral("'%1' could not be unpacked: %2")
                                     .arg(packed, QString::fromLocal8Bit(gzip.readAllStandardError()).trimmed())
                                     .toStdString());
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/halvorne");
    QString path = folder + QLatin1Char('/') + QFileInfo(packed).completeBaseName();
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(gzip.readAllStandardOutput()) < 0 ||
        !file.commit())
        throw std::runtime_error(QStringLiteral("'%1' could not be written").arg(path).toStdString());
    return path;
}

void ShowDocument(const QString& path) {
    if (!OpenWithDesktop(path))
        throw std::runtime_error(QStringLiteral("No program was found to show '%1'").arg(path).toStdString());
}

QFont DesignFont() { return QFont(QStringLiteral("MS Sans Serif"), 8); }

// Design places of the main window's controls, and what is kept between them at larger fonts.
constexpr int DesignColumn2 = 296;
constexpr int DesignBoxLeft1 = 184;
constexpr int DesignBoxLeft2 = 528;
constexpr int DesignBoxWidth = 49;
constexpr int DesignBoxHeight = 21;
constexpr int DesignRowPitch = 32;
constexpr int DesignGridTop = 96;
constexpr QSize DesignOuter(627, 289);
constexpr int LabelGap = 4;    // at least, between a label and its box
constexpr int ColumnGap = 16;  // at least, between the first column's boxes and the second's labels
constexpr int RowGap = 4;      // at least, between rows
// The outer height not given to the grid: frame, title bar and menu bar with a margin below.
constexpr int DesignGridBottom = 57;
constexpr int GridBottomMargin = 8;
// What a parameter box must show whole: its widest value.
const QString WidestValue = QStringLiteral("00000");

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
    UpdateTitle();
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

    // Each handler's change is a step of the undo history.
    const auto exit = [this](void (TForm1::*handler)()) {
        return [this, handler] {
            (this->*handler)();
            RecordChange(TScenarioChange::Parameter);
        };
    };
    Edit1->OnExit = exit(&TForm1::Edit1Exit);
    Edit2->OnExit = exit(&TForm1::Edit2Exit);
    Edit3->OnExit = exit(&TForm1::Edit3Exit);
    Edit4->OnExit = exit(&TForm1::Edit4Exit);
    Edit5->OnExit = exit(&TForm1::Edit5Exit);
    Edit6->OnExit = exit(&TForm1::Edit6Exit);
    StringGrid1->OnClick = [this] {
        RecordChange(TScenarioChange::Typing);
        StringGrid1Click();
        RecordChange(TScenarioChange::Check);
    };
    StringGrid1->OnEditDone = [this] { RecordChange(TScenarioChange::Typing); };
    StringGrid1->OnCellsDeleted = [this] { RecordChange(TScenarioChange::Delete); };
    // A scenario file dropped anywhere on the window is loaded, also over a box, which would
    // otherwise take the file's name as text.
    setAcceptDrops(true);
    for (TEdit* box : edits) box->installEventFilter(this);
    // A step holds the scenario twice, some 6 kB: a thousand steps back is plenty.
    UndoStack.setUndoLimit(UndoSteps);
    DropTimer.setSingleShot(true);
    connect(&DropTimer, &QTimer::timeout, this, [this] {
        ExitFailed = false;
        CheckFocusedBox();
        RunHandler([this] { RunCommand(TScenarioChange::Load, [this] { FormDropFile(DroppedFile); }); });
    });

    OpenDialog1 = {QStringLiteral("Simulation Files (*.Sim)"), QStringLiteral("Sim"), QString()};
    SaveDialog1 = OpenDialog1;

    // Asked to close by the window manager all the same: that is Exit.
    OnClose = [this] {
        CheckFocusedBox();
        RunCommand(TScenarioChange::Check, [this] { Exit1Click(); });
    };
    OnResize = [this] { FormResize(); };
    OnFrame = [this] { FitOuterSize(NeededOuterSize()); };
    SetOuterSize(DesignOuter.width(), DesignOuter.height());
    RunHandler([this] { FormResize(); });
}

void TForm1::BuildMenu() {
    MainMenu1 = new QMenuBar;
    // Kept in the window even where the desktop offers a global menu: it is part of the outer size.
    MainMenu1->setNativeMenuBar(false);
    const auto bind = [this](QAction* action, void (TForm1::*handler)(),
                             TScenarioChange change = TScenarioChange::Check) {
        connect(action, &QAction::triggered, this, [this, handler, change] {
            if (handler != &TForm1::Exit1Click) ExitFailed = false;
            CheckFocusedBox();
            RunHandler([this, handler, change] { RunCommand(change, [this, handler] { (this->*handler)(); }); });
        });
    };
    // Every menu and item has its letter (Alt with it on the bar, the letter alone in a menu).
    Data1 = MainMenu1->addMenu(QStringLiteral("&Data"));
    Save1 = Data1->addAction(QStringLiteral("&Save"));
    SaveAs1 = Data1->addAction(QStringLiteral("Save &As"));
    Load1 = Data1->addAction(QStringLiteral("&Load"));
    RecentFiles1 = Data1->addMenu(QStringLiteral("&Recent Files"));
    Clear1 = Data1->addAction(QStringLiteral("&Clear"));
    N1 = Data1->addSeparator();
    Print1 = Data1->addAction(QStringLiteral("&Print"));
    Edit7 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Undo1 = Edit7->addAction(QStringLiteral("&Undo"));
    Redo1 = Edit7->addAction(QStringLiteral("&Redo"));
    Layout1 = MainMenu1->addMenu(QStringLiteral("&Layout"));
    Colours1 = Layout1->addAction(QStringLiteral("&Colours"));
    Fonts1 = Layout1->addAction(QStringLiteral("&Fonts"));
    RunSimulation1 = MainMenu1->addAction(QStringLiteral("&Run Simulation"));
    Maximise1 = MainMenu1->addAction(QStringLiteral("&Minimise"));
    Maximise2 = MainMenu1->addAction(QStringLiteral("M&aximise"));
    Normal1 = MainMenu1->addAction(QStringLiteral("&Normal"));
    Normal1->setVisible(false);
    Exit1 = MainMenu1->addAction(QStringLiteral("E&xit"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Manual1 = Help1->addAction(QStringLiteral("&Manual"));
    AboutHalvorneSimulation1 = Help1->addAction(QStringLiteral("&About Halvorne Simulation"));
    // The drop-down menus are windows of their own: they take the window's font and colours too.
    for (QMenu* menu : {Data1, RecentFiles1, Edit7, Layout1, Help1}) menu->setAttribute(Qt::WA_WindowPropagation);

    bind(Save1, &TForm1::Save1Click);
    bind(SaveAs1, &TForm1::SaveAs1Click);
    bind(Load1, &TForm1::Load1Click, TScenarioChange::Load);
    bind(Clear1, &TForm1::Clear1Click, TScenarioChange::Clear);
    bind(Print1, &TForm1::Print1Click);
    bind(Undo1, &TForm1::Undo1Click);
    bind(Redo1, &TForm1::Redo1Click);
    bind(Colours1, &TForm1::Colours1Click);
    bind(Fonts1, &TForm1::Fonts1Click);
    bind(RunSimulation1, &TForm1::RunSimulation1Click);
    bind(Maximise1, &TForm1::Maximise1Click);
    bind(Maximise2, &TForm1::Maximise2Click);
    bind(Normal1, &TForm1::Normal1Click);
    bind(Exit1, &TForm1::Exit1Click);
    bind(Manual1, &TForm1::Manual1Click);
    bind(AboutHalvorneSimulation1, &TForm1::AboutHalvorneSimulation1Click);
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
    keys(Undo1, QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    keys(Redo1, QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    keys(Manual1, QKeySequence::HelpContents, QKeySequence(Qt::Key_F1));
    connect(&UndoStack, &QUndoStack::indexChanged, this, [this] { UpdateEditMenu(); });
    connect(&UndoStack, &QUndoStack::cleanChanged, this, [this] { UpdateEditMenu(); });
    UpdateEditMenu();
    ShowRecentFiles();
    SetMenuBar(MainMenu1);
}

void TForm1::RunCommand(TScenarioChange change, const std::function<void()>& command) {
    RecordChange(TScenarioChange::Typing);
    try {
        command();
    } catch (...) {
        RecordChange(change);
        throw;
    }
    RecordChange(change);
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
    // A larger menu bar takes more of the height than the design's: the grid ends above the
    // window's bottom all the same.
    const int below = std::max(DesignGridBottom, OuterHeight() - height() + MainMenu1->height() + GridBottomMargin);
    StringGrid1->resize(std::max(0, OuterWidth() - StringGrid1->x() - 10),
                        std::max(0, OuterHeight() - StringGrid1->y() - below));
}

void TForm1::LayOutForFont() {
    const std::array<TLabel*, 3> first = {Label1, Label2, Label3};
    const std::array<TLabel*, 3> second = {Label4, Label5, Label6};
    const std::array<TEdit*, 3> firstBoxes = {Edit1, Edit2, Edit3};
    const std::array<TEdit*, 3> secondBoxes = {Edit4, Edit5, Edit6};
    const QSize box = EditBoxSizeFor(*Edit1, WidestValue).expandedTo(QSize(DesignBoxWidth, DesignBoxHeight));
    int labelHeight = 0;
    int firstWidth = 0;
    int secondWidth = 0;
    for (TLabel* l : first) {
        labelHeight = std::max(labelHeight, l->height());
        firstWidth = std::max(firstWidth, l->width());
    }
    for (TLabel* l : second) {
        labelHeight = std::max(labelHeight, l->height());
        secondWidth = std::max(secondWidth, l->width());
    }
    const int rowHeight = std::max(labelHeight, box.height());
    const int pitch = std::max(DesignRowPitch, rowHeight + RowGap);
    const int boxLeft1 = std::max(DesignBoxLeft1, Label1->x() + firstWidth + LabelGap);
    const int column2 = std::max(DesignColumn2, boxLeft1 + box.width() + ColumnGap);
    const int boxLeft2 = std::max(DesignBoxLeft2, column2 + secondWidth + LabelGap);
    for (size_t row = 0; row < first.size(); ++row) {
        const int top = static_cast<int>(row) * pitch;
        first[row]->move(first[row]->x(), top);
        second[row]->move(column2, top);
        firstBoxes[row]->setGeometry(boxLeft1, top, box.width(), box.height());
        secondBoxes[row]->setGeometry(boxLeft2, top, box.width(), box.height());
    }
    StringGrid1->move(StringGrid1->x(), std::max(DesignGridTop, 2 * pitch + rowHeight + RowGap));
    FitOuterSize(NeededOuterSize());
    FormResize();
}

QSize TForm1::NeededOuterSize() const {
    const int frameWidth = OuterWidth() - width();
    const int frameHeight = OuterHeight() - height();
    const int menuHeight = MainMenu1->sizeHint().height();
    // The menu bar on one line, and the boxes with the grid's margin at the right.
    const int right = std::max(Edit6->x() + Edit6->width(), MainMenu1->sizeHint().width());
    // The grid's three rows whole, with the scroll bar under them.
    int rows = 2 * StringGrid1->frameWidth() + StringGrid1->horizontalScrollBar()->sizeHint().height();
    for (int row = 0; row < ScheduleGridRows; ++row) rows += StringGrid1->RowHeight(row);
    const int below = std::max(DesignGridBottom, frameHeight + menuHeight + GridBottomMargin);
    return QSize(right + 10 + frameWidth, StringGrid1->y() + rows + below).expandedTo(DesignOuter);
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
    const bool read = LoadScenario();
    ScheduleToGrid();  // not reached when the load failed
    if (read) MarkLoaded();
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
    MarkClean(TScenarioChange::Check);
    AddRecentFile(CurrentFileName);
}

bool TForm1::LoadScenario() {
    const std::optional<QString> name = Dialogs().OpenFileName(OpenDialog1);
    if (!name) return false;
    ReadScenarioFile(*name);
    return true;
}

void TForm1::ReadScenarioFile(const QString& path) {
    CurrentFileName = path;
    CurrentFileLoadFailed = true;  // until the whole file has been read
    ::LoadScenario(WorkFile, LocalPath(CurrentFileName), Form3->Params, Schedule,
                   [this](const TScenarioField& field, const std::string& text) {
                       EditBox(field.EditNumber)->SetText(QString::fromStdString(text));
                   });
    CurrentFileLoadFailed = false;
}

void TForm1::LoadScenarioFile(const QString& path) {
    ReadScenarioFile(path);
    ScheduleToGrid();
    MarkLoaded();
}

void TForm1::MarkLoaded() {
    MarkClean(TScenarioChange::Load);
    AddRecentFile(CurrentFileName);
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
        MakeSettingsFolder();
        ::LoadAppearance(WorkFile, read, SettingsFilePath(AppearanceFileName));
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
    const QPalette theme = QApplication::palette();
    StringGrid1->SetHeadingColours(
        theme.color(QPalette::Button),
        ReadableTextColour(Appearance.FontColour, theme.color(QPalette::Button), theme.color(QPalette::ButtonText)));
    if (Appearance.WindowFont != &OwnFont) OwnFont = *Appearance.WindowFont;
    CopyWindowFont(*this);
    SizeScheduleGrid();
    LayOutForFont();
}

void TForm1::CopyWindowFont(QWidget& window) const {
    window.setFont(Appearance.WindowFont ? *Appearance.WindowFont : OwnFont);
    // Text stays readable on the theme's backgrounds: the window's (button face) for the
    // labels, the boxes' and lists' own for their text.
    // Labels on a window of button face are drawn in its button text.
    QPalette colours;
    colours.setColor(QPalette::WindowText, ReadableTextColour(Appearance.FontColour, colours.color(QPalette::Button),
                                                              colours.color(QPalette::WindowText)));
    colours.setColor(QPalette::ButtonText, ReadableTextColour(Appearance.FontColour, colours.color(QPalette::Button),
                                                              colours.color(QPalette::ButtonText)));
    colours.setColor(QPalette::Text, ReadableTextColour(Appearance.FontColour, colours.color(QPalette::Base),
                                                        colours.color(QPalette::Text)));
    window.setPalette(colours);
}

void TForm1::SaveAppearance() {
    MakeSettingsFolder();
    ::SaveAppearance(WorkFile, Appearance.Colours, Appearance.FontColour, Appearance.FontName,
                     Appearance.FontSize, SettingsFilePath(AppearanceFileName));
}

void TForm1::MakeSettingsFolder() const {
    const QString folder = SettingsFolder();
    if (folder.isEmpty()) return;
    // Private to the user, as the desktop keeps its settings.
    if (const int error = MakeFolders(LocalPath(folder)))
        throw TFileError(QStringLiteral("Cannot create the settings folder '%1': %2")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString());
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
    // Changes to the scenario are not lost without a word: saved or let go first.
    if (!ScenarioMayGo()) return;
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

// --- Menu: Edit

void TForm1::Undo1Click() { UndoStack.undo(); }

void TForm1::Redo1Click() { UndoStack.redo(); }

void TForm1::UpdateEditMenu() {
    Undo1->setEnabled(UndoStack.canUndo());
    Undo1->setText(UndoStack.canUndo() ? QStringLiteral("&Undo ") + UndoStack.undoText() : QStringLiteral("&Undo"));
    Redo1->setEnabled(UndoStack.canRedo());
    Redo1->setText(UndoStack.canRedo() ? QStringLiteral("&Redo ") + UndoStack.redoText() : QStringLiteral("&Redo"));
}

// --- Menu: Help

void TForm1::Manual1Click() {
    const QStringList folders = DocumentationFolders();
    for (const QString& folder : folders) {
        const QString readme = QDir(folder).filePath(QStringLiteral("README.md"));
        if (QFileInfo(readme).isFile()) return ShowDocument(readme);
        const QString packed = readme + QStringLiteral(".gz");
        if (QFileInfo(packed).isFile()) return ShowDocument(UnpackedDocument(packed));
    }
    throw std::runtime_error(QStringLiteral("'%1' was not found: the manual is not installed")
                                 .arg(QDir(folders.value(0)).filePath(QStringLiteral("README.md")))
                                 .toStdString());
}

void TForm1::AboutHalvorneSimulation1Click() {
    Dialogs().About(QStringLiteral("About Halvorne Simulation"),
                    QStringLiteral("Halvorne Simulation\nVersion %1\n\nOne day of traffic on a road with a pedestrian "
                                   "crossing, minute by minute.\n\nCopyright (c) The Halvorne Simulation authors.\n"
                                   "Released under the MIT licence.")
                        .arg(ProgramVersion()));
}

// --- Recent files

void TForm1::ShowRecentFiles() {
    if (RecentFiles1->actions().isEmpty()) {
        // The items stay: one that is chosen is never deleted while it runs.
        for (int i = 0; i < RecentFileItems; ++i) {
            QAction* item = RecentFiles1->addAction(QString());
            connect(item, &QAction::triggered, this, [this, i] {
                if (i >= RecentFiles.size()) return;
                const QString path = RecentFiles[i];
                ExitFailed = false;
                CheckFocusedBox();
                RunHandler([this, &path] { RunCommand(TScenarioChange::Load, [this, &path] { RecentFileClick(path); }); });
            });
        }
    }
    const QString home = QDir::homePath();
    const QList<QAction*> items = RecentFiles1->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        item->setVisible(i < RecentFiles.size());
        if (i >= RecentFiles.size()) continue;
        const QFileInfo file(RecentFiles[i]);
        QString folder = file.absolutePath();
        if (folder == home || folder.startsWith(home + QLatin1Char('/'))) folder = QLatin1Char('~') + folder.mid(home.size());
        QString name = file.fileName() + QStringLiteral("  (") + folder + QLatin1Char(')');
        item->setText(QStringLiteral("&%1 ").arg(i + 1) + name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(RecentFiles[i]);
    }
    RecentFiles1->setEnabled(!RecentFiles.isEmpty());
}

void TForm1::RecentFileClick(const QString& path) {
    if (!QFileInfo::exists(path)) {
        RemoveRecentFile(path);
        throw std::runtime_error(
            QStringLiteral("'%1' is no longer there: it has been taken off the recent files").arg(path).toStdString());
    }
    LoadScenarioFile(path);
}

void TForm1::AddRecentFile(const QString& path) {
    std::vector<std::string> paths = LocalPaths(RecentFiles);
    ::AddRecentFile(paths, LocalPath(path));
    RecentFiles = DecodedPaths(paths);
    WriteRecentFiles();
    ShowRecentFiles();
}

void TForm1::RemoveRecentFile(const QString& path) {
    RecentFiles.removeAll(path);
    WriteRecentFiles();
    ShowRecentFiles();
}

void TForm1::WriteRecentFiles() {
    // The list is a convenience: a folder that takes no file costs it, never a box after every save.
    try {
        MakeSettingsFolder();
        SaveRecentFiles(WorkFile, SettingsFilePath(RecentFilesFileName), LocalPaths(RecentFiles));
    } catch (const std::exception&) {
    }
}

// --- Start, drops and the scenario's history

void TForm1::StartScenario() {
    RecentFiles = DecodedPaths(LoadRecentFiles(WorkFile, SettingsFilePath(RecentFilesFileName)));
    ShowRecentFiles();
    UndoStack.clear();
    Recorded = CurrentState();
    CleanValues = ValuesOf(Recorded, LocaleDecimalSeparator());
    UndoStack.setClean();
    UndoStarted = true;
    UpdateTitle();
}

void TForm1::OpenAtStart(const QString& path) {
    try {
        LoadScenarioFile(path);
    } catch (...) {
        // What was read is a step: Undo goes back to the scenario of a plain start.
        RecordChange(TScenarioChange::Load);
        throw;
    }
    // The scenario the program opened with is where its history begins.
    UndoStack.clear();
    UndoStack.setClean();
}

QString TForm1::DroppedScenario(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    QString path = urls.front().toLocalFile();
    if (!path.endsWith(QStringLiteral(".Sim"), Qt::CaseInsensitive)) return {};
    return path;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedScenario(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedScenario(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedScenario(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Once the drop is over: the question and the load may open boxes, and the program the
    // file came from should not wait for them.
    DroppedFile = path;
    DropTimer.start(0);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedScenario(drop->mimeData()).isEmpty()) return false;
        if (type == QEvent::Drop)
            dropEvent(drop);
        else
            drop->acceptProposedAction();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TForm1::FormDropFile(const QString& path) {
    if (!ScenarioMayGo()) return;
    LoadScenarioFile(path);
}

bool TForm1::ScenarioModified() const {
    if (!UndoStarted) return false;
    return !SameValues(ValuesOf(CurrentState(), LocaleDecimalSeparator()), CleanValues);
}

bool TForm1::ScenarioMayGo() {
    if (!ScenarioModified()) return true;
    switch (Dialogs().SaveChanges(ApplicationTitle, QStringLiteral("The scenario has been modified."),
                                  QStringLiteral("Do you want to save your changes?"))) {
        case TSaveChoice::Discard: return true;
        case TSaveChoice::Cancel: return false;
        case TSaveChoice::Save: break;
    }
    // A save cancelled, refused by the table's check or failed leaves the changes unsaved.
    Save1Click();
    return !ScenarioModified();
}

TScenarioState TForm1::CurrentState() const {
    TScenarioState state;
    for (size_t i = 0; i < state.Boxes.size(); ++i) state.Boxes[i] = EditBox(static_cast<int>(i) + 1)->Text().toStdString();
    state.Cells = ReadCells();
    if (Form3) state.Params = Form3->Params;
    state.Schedule = Schedule;
    state.FileName = CurrentFileName;
    state.FileLoadFailed = CurrentFileLoadFailed;
    return state;
}

void TForm1::RestoreState(const TScenarioState& state, bool withFile) {
    for (size_t i = 0; i < state.Boxes.size(); ++i)
        EditBox(static_cast<int>(i) + 1)->SetText(QString::fromStdString(state.Boxes[i]));
    WriteCells(state.Cells);
    Form3->Params = state.Params;
    Schedule = state.Schedule;
    if (withFile) {
        CurrentFileName = state.FileName;
        CurrentFileLoadFailed = state.FileLoadFailed;
    }
    Recorded = CurrentState();
    UpdateTitle();
}

void TForm1::RecordChange(TScenarioChange change) {
    if (!UndoStarted) return;
    TScenarioState now = CurrentState();
    // Save As names another file outside the history; only a Load's file is undone.
    if (change != TScenarioChange::Load) {
        Recorded.FileName = now.FileName;
        Recorded.FileLoadFailed = now.FileLoadFailed;
    }
    if (SameState(Recorded, now)) return UpdateTitle();
    const char separator = LocaleDecimalSeparator();
    if (SameFile(Recorded, now) && SameValues(ValuesOf(Recorded, separator), ValuesOf(now, separator))) {
        // Texts alone changed: part of the step that led here (none before the first). The
        // stack hands its steps out as const; they are this window's own.
        if (UndoStack.index() > 0)
            const_cast<TScenarioStep*>(static_cast<const TScenarioStep*>(UndoStack.command(UndoStack.index() - 1)))
                ->Amend(now);
        Recorded = std::move(now);
        return UpdateTitle();
    }
    TScenarioState before = std::move(Recorded);
    Recorded = now;
    UndoStack.push(new TScenarioStep(change, std::move(before), std::move(now),
                                     [this](const TScenarioState& state, bool withFile) {
                                         RestoreState(state, withFile);
                                     }));
    UpdateTitle();
}

void TForm1::MarkClean(TScenarioChange change) {
    RecordChange(change);
    UndoStack.setClean();
    CleanValues = ValuesOf(Recorded, LocaleDecimalSeparator());
    UpdateTitle();
}

void TForm1::UpdateTitle() {
    QString title = ApplicationTitle + QStringLiteral("[*]");
    if (!CurrentFileName.isEmpty()) {
        // "[*]" in a file name is shown as it stands, not as the modified mark.
        QString name = QFileInfo(CurrentFileName).fileName();
        name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
        title = name + QStringLiteral("[*]") + TitleSeparator + ApplicationTitle;
    }
    setWindowTitle(title);
    setWindowModified(ScenarioModified());
}
