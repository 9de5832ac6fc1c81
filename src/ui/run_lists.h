// SPDX-License-Identifier: MIT
#pragma once
// The vehicle and people lists of the simulation window: table models computed on demand
// from the simulation state, so a refresh costs the same with ten vehicles or ten thousand.

#include <QAbstractTableModel>
#include <QBrush>
#include <QStringList>
#include <QTableView>
#include <vector>

#include "sim_types.h"

class TRunListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TListKind { lkVehicles, lkPeople };

    TRunListModel(TListKind kind, const TSimState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brings the view up to the state: rows added or removed at the end, then one change
    // signal for all rows (the view repaints only what it shows).
    void Refresh();

    // The text a cell shows; row 0 is the heading row.
    QString CellText(int row, int column) const;
    // The fixed first column's background and text, as the window's headings have them.
    void SetHeadingColours(const QBrush& background, const QBrush& text);

private:
    int RowsInState() const;

    TListKind Kind;
    const TSimState& State;
    int Rows = 1;  // the row count the view knows
    QBrush HeadingBackground;
    QBrush HeadingText;
};

// A list view in the string-grid look: no header views (the heading is row 0, which
// scrolls away), column 0 in the heading colour, cells 64 x 24.
class TRunListView : public QTableView {
    Q_OBJECT
public:
    explicit TRunListView(QWidget* parent = nullptr);

    // Cells wide enough for the widest of each column's `texts` and as high as a line of the
    // view's font, never smaller than the design's 64 x 24.
    void FitCells(const std::vector<QStringList>& texts);
    // The size that shows every column whole beside the vertical scroll bar.
    QSize NeededSize() const;
};
