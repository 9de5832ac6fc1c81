// SPDX-License-Identifier: MIT
#include "platform_controls.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "platform_errors.h"
#include "work_file.h"

namespace {

// The palette colour standing for a system colour, by its index in the low byte.
QColor SystemColour(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
        case 0: return palette.color(QPalette::Button);           // scroll bar
        case 1: return palette.color(QPalette::Dark);             // desktop
        case 2: return palette.color(QPalette::Active, QPalette::Highlight);    // active caption
        case 3: return palette.color(QPalette::Inactive, QPalette::Highlight);  // inactive caption
        case 4: return palette.color(QPalette::Window);           // menu
        case 5: return palette.color(QPalette::Base);             // window
        case 6: return palette.color(QPalette::Shadow);           // window frame
        case 7: return palette.color(QPalette::WindowText);       // menu text
        case 8: return palette.color(QPalette::Text);             // window text
        case 9: return palette.color(QPalette::HighlightedText);  // caption text
        case 10:
        case 11: return palette.color(QPalette::Window);          // borders
        case 12: return palette.color(QPalette::Mid);             // application workspace
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);          // button face
        case 16: return palette.color(QPalette::Dark);            // button shadow
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18: return palette.color(QPalette::ButtonText);
        case 19: return palette.color(QPalette::Inactive, QPalette::HighlightedText);
        case 20: return palette.color(QPalette::Light);           // button highlight
        case 21: return palette.color(QPalette::Shadow);          // 3-D dark shadow
        case 22: return palette.color(QPalette::Midlight);        // 3-D light
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        case 26: return palette.color(QPalette::Link);            // hot light
        case 29: return palette.color(QPalette::Highlight);       // menu highlight
        case 30: return palette.color(QPalette::Window);          // menu bar
        default: return palette.color(QPalette::WindowText);
    }
}

}  // namespace

QColor ColorFromTColor(int32_t colour) {
    if (colour < 0) return SystemColour(colour & 0xFF);
    if (colour > 0xFFFFFF) return QApplication::palette().color(QPalette::WindowText);
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int32_t TColorFromColor(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<int32_t>(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

namespace {

double Luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// What text needs to be read easily (the usual guideline for body text).
constexpr double ReadableContrast = 4.5;

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDefaultFontColour(int32_t fontColour) {
    return fontColour > 0xFFFFFF || fontColour == static_cast<int32_t>(0x80000008u);
}

QColor ReadableTextColour(int32_t fontColour, const QColor& background, const QColor& themeText) {
    if (!IsDefaultFontColour(fontColour)) return ColorFromTColor(fontColour);
    if (ContrastRatio(themeText, background) >= ReadableContrast) return themeText;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

QSize EditBoxSizeFor(const QLineEdit& box, const QString& text) {
    // What the style keeps for the frame, measured on a box of any size.
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = QRect(0, 0, 1000, 1000);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QRect inside = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    // The box's own margin either side of the text (2 pixels in Qt) and the cursor.
    constexpr int TextSpace = 2 * 2 + 1;
    const QFontMetrics metrics(box.font());
    return {metrics.horizontalAdvance(text) + TextSpace + margins.left() + margins.right() + 1000 - inside.width(),
            metrics.height() + margins.top() + margins.bottom() + 1000 - inside.height()};
}

QSize ButtonSizeFor(const QPushButton& button, const QString& caption) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = caption;
    const QFontMetrics metrics(button.font());
    const QSize text = metrics.size(Qt::TextShowMnemonic, caption);
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, &button);
}

// --- TLabel

TLabel::TLabel(QWidget* parent, int left, int top, const QString& caption) : QLabel(parent) {
    // A caption is shown as it stands, never as markup.
    setTextFormat(Qt::PlainText);
    setText(caption);
    move(left, top);
    adjustSize();
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) adjustSize();
}

// --- TEdit

TEdit::TEdit(QWidget* parent, int left, int top, int width, int height, const QString& text)
    : QLineEdit(parent) {
    // A box holds the longest line a file may give, so a check reads the text as read.
    setMaxLength(static_cast<int>(MaxLineLength));
    setText(text);
    setGeometry(left, top, width, height);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus (a box, a menu, the window hidden) is no exit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return;
    RunExit();
}

bool IsMenuKey(const QKeyEvent& event) {
    return (event.modifiers() & Qt::AltModifier) && !(event.modifiers() & Qt::ControlModifier);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (IsMenuKey(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::RunExit() {
    if (Busy || !OnExit) return;
    // Held across the whole handler: its boxes and focus moves must not look like exits.
    TEditExitGuard guard;
    RunHandler(OnExit);
}

// --- TButton

TButton::TButton(QWidget* parent, int left, int top, int width, int height, const QString& caption)
    : QPushButton(caption, parent) {
    setGeometry(left, top, width, height);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) RunHandler(OnClick);
    });
}

void TButton::SetCaption(const QString& caption) {
    setText(caption);
    if (!Key.isEmpty()) setShortcut(Key);
}

void TButton::SetKey(const QKeySequence& key) {
    Key = key;
    setShortcut(key);
}

// --- TShape

TShape::TShape(QWidget* parent, int left, int top, int width, int height) : QWidget(parent) {
    setGeometry(left, top, width, height);
}

void TShape::SetBrushColor(const QColor& colour) {
    Fill = colour;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (width() > 2 && height() > 2) painter.fillRect(rect().adjusted(1, 1, -1, -1), Fill);
}

// --- TStringGrid

constexpr const char* OriginalTextProperty = "halvorneOriginalText";

// The in-place editor: a plain line edit whose text reaches the cell at every keystroke.
// Tab leaves the grid, Escape puts back the text the cell had when the edit began.
class TGridEditor : public QStyledItemDelegate {
public:
    explicit TGridEditor(TStringGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        // A column is as wide as the widest value's own text: where the style's margins leave too
        // little room, the text starts at the cell's edge instead of being cut short with "...".
        if (cell.fontMetrics.horizontalAdvance(cell.text) <=
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).width()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = cell.text;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setClipRect(cell.rect);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(
            group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(cell.rect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // What Escape puts back: the cell follows every keystroke, so the model keeps no old text.
        editor->setProperty(OriginalTextProperty, index.data(Qt::EditRole).toString());
        connect(editor, &QLineEdit::textEdited, this, [this, editor] {
            emit const_cast<TGridEditor*>(this)->commitData(editor);
        });
        Grid->OpenEditor = editor;
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsMenuKey(*key)) return true;
            if (key->key() == Qt::Key_Escape) {
                // The cell holds its old text again before the edit is over.
                const QString original = editor->property(OriginalTextProperty).toString();
                Grid->SetCell(Grid->currentColumn(), Grid->currentRow(), original);
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                Grid->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Tab leaves the grid as it does without an editor, keeping what was typed.
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                Grid->setFocus(Qt::OtherFocusReason);
                Grid->MoveFocusOn(forward);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TStringGrid* Grid;
};

TStringGrid::TStringGrid(QWidget* parent, int left, int top, int width, int height, int colCount, int rowCount)
    : QTableWidget(rowCount, colCount, parent) {
    setGeometry(left, top, width, height);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Tab moves the focus through the window's controls, not through the cells.
    setTabKeyNavigation(false);
    Editor = new TGridEditor(this);
    setItemDelegate(Editor);
    viewport()->setMouseTracking(true);
    for (int row = 0; row < rowCount; ++row) {
        for (int col = 0; col < colCount; ++col) {
            auto* item = new QTableWidgetItem;
            if (IsFixed(col, row)) {
                // Headings: never current, never edited, drawn like the window.
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(palette().color(QPalette::Button));
                item->setForeground(palette().color(QPalette::ButtonText));
            }
            setItem(row, col, item);
        }
    }
    // Per pixel, so the first cells of the scrolling columns can be kept clear of the fixed one.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    BuildFixedColumn();
    Quiet = true;
    if (rowCount > 1 && colCount > 1) setCurrentCell(1, 1);
    Quiet = false;
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (Quiet || row < 0 || col < 0) return;
        PressMovedCell = true;
        RaiseClick();
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (IsFixed(col, row) || PressMovedCell) return;
        RaiseClick();
    });
}

void TStringGrid::BuildFixedColumn() {
    FixedColumn = new QTableView(this);
    FixedColumn->setModel(model());
    FixedColumn->setSelectionModel(selectionModel());
    FixedColumn->setFocusPolicy(Qt::NoFocus);
    FixedColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
    FixedColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FixedColumn->setFrameShape(QFrame::NoFrame);
    FixedColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedColumn->setWordWrap(false);
    FixedColumn->horizontalHeader()->hide();
    FixedColumn->verticalHeader()->hide();
    FixedColumn->horizontalHeader()->setMinimumSectionSize(1);
    FixedColumn->verticalHeader()->setMinimumSectionSize(1);
    for (int col = 1; col < columnCount(); ++col) FixedColumn->setColumnHidden(col, true);
    FixedColumn->setColumnWidth(0, columnWidth(0));
    for (int row = 0; row < rowCount(); ++row) FixedColumn->setRowHeight(row, rowHeight(row));

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (col != 0) return;
        FixedColumn->setColumnWidth(0, size);
        PlaceFixedColumn();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { FixedColumn->setRowHeight(row, size); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FixedColumn->verticalScrollBar(), &QScrollBar::setValue);
    PlaceFixedColumn();
}

void TStringGrid::PlaceFixedColumn() {
    if (!FixedColumn) return;
    const QRect area = viewport()->geometry();
    FixedColumn->setGeometry(area.x(), area.y(), std::min(FixedWidth(), area.width()), area.height());
    FixedColumn->verticalScrollBar()->setValue(verticalScrollBar()->value());
    FixedColumn->raise();
}

void TStringGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    PlaceFixedColumn();
}

void TStringGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid() || index.column() == 0) return;
    // A cell scrolled into view must not lie under the fixed column.
    const int hidden = FixedWidth() - visualRect(index).left();
    if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

QTableWidgetItem* TStringGrid::ItemAt(int col, int row) const { return item(row, col); }

QString TStringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* cell = ItemAt(col, row);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString& text) {
    if (QTableWidgetItem* cell = ItemAt(col, row)) cell->setText(text);
    // An editor open on that cell shows the new text too, or it would put its old one back.
    if (OpenEditor && currentRow() == row && currentColumn() == col && OpenEditor->text() != text)
        OpenEditor->setText(text);
}

void TStringGrid::SetBackgroundColor(const QColor& colour, const QColor& text) {
    // Only these two are the grid's own; the other colours stay the window's.
    QPalette colours;
    colours.setColor(QPalette::Base, colour);
    colours.setColor(QPalette::Text, text);
    setPalette(colours);
}

QColor TStringGrid::BackgroundColor() const { return palette().color(QPalette::Base); }

void TStringGrid::SetHeadingColours(const QColor& background, const QColor& text) {
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            if (!IsFixed(col, row)) continue;
            QTableWidgetItem* heading = ItemAt(col, row);
            heading->setBackground(background);
            heading->setForeground(text);
        }
    }
}

void TStringGrid::RaiseClick() {
    if (OnClick) RunHandler(OnClick);
}

int TStringGrid::ColumnEdgeAt(const QPoint& pos) const {
    // Columns are widened from the heading row, by the line at their right.
    if (rowAt(pos.y()) != 0) return -1;
    if (qAbs(pos.x() - FixedWidth()) <= 2) return 0;
    for (int col = 1; col < columnCount(); ++col) {
        const int edge = columnViewportPosition(col) + columnWidth(col);
        if (edge <= FixedWidth()) continue;  // under the fixed column
        if (qAbs(pos.x() - edge) <= 2) return col;
    }
    return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int edge = event->button() == Qt::LeftButton ? ColumnEdgeAt(pos) : -1;
    if (edge >= 0) {
        SizingColumn = edge;
        SizingStartX = pos.x();
        SizingStartWidth = columnWidth(edge);
        event->accept();
        return;
    }
    PressMovedCell = false;
    if (pos.x() < FixedWidth()) {
        // The fixed column: the cells scrolled under it are out of reach.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (SizingColumn >= 0) {
        setColumnWidth(SizingColumn, std::max(1, SizingStartWidth + pos.x() - SizingStartX));
        event->accept();
        return;
    }
    if (ColumnEdgeAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    if (pos.x() < FixedWidth() && (event->buttons() & Qt::LeftButton)) {
        // A selection dragged over the fixed column ends at the first cell beside it.
        QMouseEvent clamped(event->type(), QPointF(FixedWidth(), event->position().y()), event->globalPosition(),
                            event->button(), event->buttons(), event->modifiers());
        QTableWidget::mouseMoveEvent(&clamped);
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (SizingColumn >= 0) {
        SizingColumn = -1;
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Delete empties the selected cells (never a heading), as typing over them would.
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
            if (!IsFixed(index.column(), index.row())) SetCell(index.column(), index.row(), QString());
        }
        event->accept();
        if (OnCellsDeleted) RunHandler(OnCellsDeleted);
        return;
    }
    if (IsMenuKey(*event)) {
        event->ignore();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    if (OnEditDone) RunHandler(OnEditDone);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->position().x() < FixedWidth()) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    // Getting the focus may pick a current cell; that is no user's selection.
    Quiet = true;
    QTableWidget::focusInEvent(event);
    Quiet = false;
}

// --- TTimer

TTimer::TTimer(QObject* parent) : QObject(parent) {
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, [this] {
        if (OnTimer) RunHandler(OnTimer);
    });
}

void TTimer::SetEnabled(bool on) {
    if (on == Timer.isActive()) return;
    if (on)
        Timer.start();
    else
        Timer.stop();
}

void TTimer::SetInterval(int milliseconds) { Timer.setInterval(milliseconds); }

// --- TScrollBar

TScrollBar::TScrollBar(QWidget* parent, int left, int top, int width, int height)
    : QScrollBar(Qt::Horizontal, parent) {
    setGeometry(left, top, width, height);
    // A control of its own: it takes the focus by Tab or a click and moves with the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    setSingleStep(1);
    setPageStep(20);
    connect(this, &QScrollBar::valueChanged, this, [this](int) {
        if (OnChange) RunHandler(OnChange);
    });
}

void TScrollBar::keyPressEvent(QKeyEvent* event) {
    // Right moves the thumb to the right, as on a slider (a scroll bar's own keys run the other way).
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const bool towardsMaximum = (event->key() == Qt::Key_Right) != isRightToLeft();
        triggerAction(towardsMaximum ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    QScrollBar::keyPressEvent(event);
}
