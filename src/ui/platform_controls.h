// SPDX-License-Identifier: MIT
#pragma once
// The controls the windows are built from: self-sizing labels, edit boxes with a
// focus-loss event, buttons, colour swatches, the string grid, the window timer and the
// scroll bar. Every event they raise runs through RunHandler.

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

// TColor: 0..16777215 is red in bits 0-7, green 8-15, blue 16-23; a negative value names a
// system colour by its low byte; any other value (top byte set, like 2147483640) is shown
// as the normal text colour.
QColor ColorFromTColor(int32_t colour);
// Always a plain red-green-blue TColor.
int32_t TColorFromColor(const QColor& colour);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The font colours that stand for "the normal text colour": any value with its top byte set
// (the settings file's default 2147483640 among them) and the system's window text.
bool IsDefaultFontColour(int32_t fontColour);
// The colour of text on `background`: a font colour the user chose wins; otherwise the
// theme's own `themeText` where it reads well there, else black or white, whichever reads
// better (so a dark theme's white text on a white grid turns black).
QColor ReadableTextColour(int32_t fontColour, const QColor& background, const QColor& themeText);

// What a control needs at its own font so that none of its text is cut off.
// An edit box showing `text` whole: the line's height and the text's width inside the frame.
QSize EditBoxSizeFor(const QLineEdit& box, const QString& text);
// A button showing `caption` whole, as the style draws it.
QSize ButtonSizeFor(const QPushButton& button, const QString& caption);

// A label that sizes itself to its caption.
class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, int left, int top, const QString& caption);
    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }

protected:
    void changeEvent(QEvent* event) override;
};

// A single-line edit box whose OnExit runs whenever the focus moves from it to another
// control. Focus losses caused by other windows (a box shown, the window hidden or left)
// are not exits, and while any OnExit is running - its warning boxes and the focus moves
// they cause included - no further exit is reported.
class TEdit : public QLineEdit {
public:
    TEdit(QWidget* parent, int left, int top, int width, int height, const QString& text);
    void SetText(const QString& text) { setText(text); }
    QString Text() const { return text(); }

    std::function<void()> OnExit;

    // Runs OnExit as leaving the box does, for commands that take no focus (a menu);
    // nothing while another exit runs.
    void RunExit();

    // True while an OnExit handler (or a TEditExitGuard) runs.
    static bool ExitBusy() { return Busy; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // Alt with a key is the menus' (their letters), never text for the box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TEditExitGuard;
    static inline bool Busy = false;
};

// Alt with a key (AltGr excepted, which comes with Control on some keyboards): a menu's
// letter, not text.
bool IsMenuKey(const QKeyEvent& event);

// Holds back edit-box exits while a check that shows boxes runs outside an OnExit.
class TEditExitGuard {
public:
    TEditExitGuard() : Outer(TEdit::Busy) { TEdit::Busy = true; }
    ~TEditExitGuard() { TEdit::Busy = Outer; }
    TEditExitGuard(const TEditExitGuard&) = delete;
    TEditExitGuard& operator=(const TEditExitGuard&) = delete;

private:
    bool Outer;
};

class TButton : public QPushButton {
public:
    TButton(QWidget* parent, int left, int top, int width, int height, const QString& caption);
    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }
    // A key that presses the button from anywhere in its window; it stays through changes
    // of the caption (which would otherwise put the caption's mnemonic in its place).
    void SetKey(const QKeySequence& key);

    std::function<void()> OnClick;

private:
    QKeySequence Key;
};

// A colour swatch: filled with its colour inside a one-pixel black outline.
class TShape : public QWidget {
public:
    TShape(QWidget* parent, int left, int top, int width, int height);
    void SetBrushColor(const QColor& colour);
    QColor BrushColor() const { return Fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor Fill = Qt::white;
};

class TGridEditor;

// A grid of text cells whose first row and first column are fixed headings; the first
// column stays in place while the others scroll under it. OnClick runs once for each user
// action that selects a cell: a mouse click on an ordinary cell (new or already current)
// or a move with the keys. The cell texts follow the in-place editor as the user types;
// Escape puts back what the cell held before, Delete empties the selected cells. Columns
// are widened by dragging the line at their right in the first row.
class TStringGrid : public QTableWidget {
public:
    TStringGrid(QWidget* parent, int left, int top, int width, int height, int colCount, int rowCount);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int RowHeight(int row) const { return rowHeight(row); }
    void SetRowHeight(int row, int height) { setRowHeight(row, height); }
    // The cells' background, and the text colour drawn on it.
    void SetBackgroundColor(const QColor& colour, const QColor& text);
    // The headings' (the first row and column) background and text.
    void SetHeadingColours(const QColor& background, const QColor& text);
    QColor BackgroundColor() const;
    bool IsFixed(int col, int row) const { return col == 0 || row == 0; }

    std::function<void()> OnClick;
    // After the user's edit of a cell ends (its in-place editor closed, Escape included).
    std::function<void()> OnEditDone;
    // After Delete emptied the selected cells.
    std::function<void()> OnCellsDeleted;

    // Gives the focus to the next control of the window (or the one before).
    void MoveFocusOn(bool forward) { focusNextPrevChild(forward); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TGridEditor;
    void RaiseClick();
    // The first column drawn again over the viewport's left edge. It takes no input: the
    // grid handles presses there as presses on a fixed cell.
    void BuildFixedColumn();
    void PlaceFixedColumn();
    int FixedWidth() const { return columnWidth(0); }
    QTableView* FixedColumn = nullptr;
    // The column whose right-hand line lies at `pos` of the heading row, or -1.
    int ColumnEdgeAt(const QPoint& pos) const;
    int SizingColumn = -1;  // being widened by a drag
    int SizingStartX = 0;
    int SizingStartWidth = 0;
    QTableWidgetItem* ItemAt(int col, int row) const;
    bool PressMovedCell = false;  // the current mouse press already raised OnClick
    bool Quiet = false;           // moves of the current cell that are not the user's
    TGridEditor* Editor = nullptr;
    QPointer<QLineEdit> OpenEditor;  // the in-place editor while one is open
};

// The window timer: OnTimer every Interval milliseconds while enabled.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* parent);
    bool Enabled() const { return Timer.isActive(); }
    // Switching it on while it runs (or off while it is off) changes nothing.
    void SetEnabled(bool on);
    int Interval() const { return Timer.interval(); }
    // A running timer starts its wait again with the new interval.
    void SetInterval(int milliseconds);

    std::function<void()> OnTimer;

private:
    QTimer Timer;
};

// A horizontal scroll bar: steps of 1 for the arrows and 20 for the track. OnChange runs
// on every change of position, the program's own included.
class TScrollBar : public QScrollBar {
public:
    TScrollBar(QWidget* parent, int left, int top, int width, int height);
    void SetRange(int minimum, int maximum) { setRange(minimum, maximum); }
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }

    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
