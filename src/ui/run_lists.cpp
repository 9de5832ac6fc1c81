// SPDX-License-Identifier: MIT
#include "run_lists.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// Serves the vehicle or people list to a Qt table view straight from the simulation state, and
// sizes that view's cells. The model copies no figures: data() reads the state on each request
// through CellText(), while Rows holds the count last announced to the view. When the state grows
// or shrinks, the view learns of it only through Refresh(). The state must outlive the model,
// which keeps a reference to it.
TRunListModel::TRunListModel(TListKind kind, const TSimState& state, QObject* parent)
    : QAbstractTableModel(parent),
      Kind(kind),
      State(state),
      HeadingBackground(QApplication::palette().brush(QPalette::Button)),
      HeadingText(QApplication::palette().brush(QPalette::ButtonText)) {
    Rows = RowsInState();
}

// Only column 0 is announced as changed, since data() hands these brushes out for no other column.
void TRunListModel::SetHeadingColours(const QBrush& background, const QBrush& text) {
    HeadingBackground = background;
    HeadingText = text;
    emit dataChanged(index(0, 0), index(Rows - 1, 0), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// The state gives the last index in use, so the count is that plus one, plus the heading row: a
// last index of 4 makes 6 rows. Anything below 0 leaves the heading alone, so the result is at
// least 1.
int TRunListModel::RowsInState() const {
    const int32_t last = Kind == lkVehicles ? State.LastVehicle : State.LastPerson;
    return std::max(last, -1) + 2;
}

int TRunListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows; }

int TRunListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return Kind == lkVehicles ? 3 : 2;
}

QString TRunListModel::CellText(int row, int column) const {
    if (row == 0) {
        static const QString vehicleHeadings[] = {QStringLiteral("Car No."), QStringLiteral("Type"),
                                                  QStringLiteral("Position")};
        static const QString peopleHeadings[] = {QStringLiteral("Person No."), QStringLiteral("Waittime")};
        return Kind == lkVehicles ? vehicleHeadings[column] : peopleHeadings[column];
    }
    // Row 1 shows index 0. Callers keep the row within the state, as data() does.
    const int32_t i = row - 1;
    if (column == 0) return QString::number(i);
    if (Kind == lkVehicles) {
        const TVehicle& v = State.Vehicles[i];
        return QString::number(column == 1 ? v.Kind : v.Position);
    }
    return QString::number(State.WaitTimes[static_cast<size_t>(i)]);
}

QVariant TRunListModel::data(const QModelIndex& index, int role) const {
    // The state can shrink before Refresh() tells the view, so a row the view still knows may have
    // no entry behind it; the second test keeps CellText() from reading there.
    if (!index.isValid() || index.row() >= Rows || index.row() >= RowsInState()) return {};
    if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
    if (role == Qt::ToolTipRole && Kind == lkVehicles && index.column() == 1)
        return QStringLiteral("Type: 0 car, 1 bus, 2 lorry");
    if (index.column() == 0) {
        if (role == Qt::BackgroundRole) return HeadingBackground;
        if (role == Qt::ForegroundRole) return HeadingText;
    }
    return {};
}

Qt::ItemFlags TRunListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() == 0) return Qt::NoItemFlags;  // the fixed column
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TRunListModel::Refresh() {
    const int wanted = RowsInState();
    if (wanted > Rows) {
        // Qt requires the count to change between the begin and end calls. Going from 3 rows to 6
        // announces rows 3 to 5.
        beginInsertRows(QModelIndex(), Rows, wanted - 1);
        Rows = wanted;
        endInsertRows();
    } else if (wanted < Rows) {
        beginRemoveRows(QModelIndex(), wanted, Rows - 1);
        Rows = wanted;
        endRemoveRows();
    }
    emit dataChanged(index(0, 0), index(Rows - 1, columnCount() - 1), {Qt::DisplayRole});
}

TRunListView::TRunListView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(24);
    // Fixed stops resizing by the user only; FitCells() can still set the sizes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab goes on to the next control
    setTextElideMode(Qt::ElideNone);  // a long text is cut at the cell's edge, as in the grids
}

namespace {

constexpr int DesignCellWidth = 64;
constexpr int DesignCellHeight = 24;

}  // namespace

// Measures with the view's current font, so it has to run again after a font change. With a style
// margin of 2 the allowance is 2 * (2 + 1) + 1 = 7: a text 70 pixels wide gives a column of 77,
// one of 50 stays at 64.
void TRunListView::FitCells(const std::vector<QStringList>& texts) {
    // A cell's text keeps the style's margin either side, and the grid line takes a pixel.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    const int vertical = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this) + 1) + 1;
    const QFontMetrics metrics(font());
    for (size_t col = 0; col < texts.size(); ++col) {
        int width = DesignCellWidth;
        for (const QString& text : texts[col]) width = std::max(width, metrics.horizontalAdvance(text) + margin);
        horizontalHeader()->resizeSection(static_cast<int>(col), width);
    }
    verticalHeader()->setDefaultSectionSize(std::max(DesignCellHeight, metrics.height() + vertical));
}

// Adds up the sections as they stand, so FitCells() comes first.
QSize TRunListView::NeededSize() const {
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < horizontalHeader()->count(); ++col) width += horizontalHeader()->sectionSize(col);
    // A heading and a few rows in view.
    constexpr int RowsInView = 6;
    return {width, 2 * frameWidth() + RowsInView * verticalHeader()->defaultSectionSize()};
}
