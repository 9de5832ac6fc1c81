// SPDX-License-Identifier: MIT
#pragma once
// What the two chart windows share: the chart's key under it, axis titles that wrap rather
// than end in "...", and the chart in the windows' font, font colour and theme.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractAxis;
class QChart;
class QChartView;
class QLabel;

// The key of a chart: a swatch and a name for each series, as many to a row as the width takes,
// every name whole (the chart's own legend cuts names short when they do not fit one row).
class TChartKey : public QWidget {
public:
    struct TEntry {
        QString Name;
        QColor Line;  // the series' line or marker
        QColor Fill;  // a band or area behind it; invalid for none
    };

    explicit TChartKey(QWidget* parent = nullptr);
    void SetEntries(const std::vector<TEntry>& entries);
    // The background and text colours of the chart the key belongs to.
    void SetColours(const QColor& background, const QColor& text);
    // The names as shown, in order.
    QList<QLabel*> Names() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Places the entries in rows `width` wide; the height they take.
    int Arrange(int width, bool place) const;
    std::vector<std::pair<QWidget*, QLabel*>> Items;  // swatch, name
};

// A chart's view with its key under it, in one widget: what a window shows and an image saves.
struct TChartPicture {
    QChartView* View = nullptr;
    TChartKey* Key = nullptr;
    QWidget* Picture = nullptr;
};
TChartPicture MakeChartPicture(QChart* chart);

// The titles of a chart's axes, each the longest of its forms that fits along its axis on one
// line: the chart cuts a title longer than its axis short (and keeps too little room for one of
// several lines). Fitted again whenever the plot area changes size; a text the chart still cut
// short after that (a tick label) asks for a larger chart (OnCramped), a few times at most.
class TAxisTitles {
public:
    explicit TAxisTitles(QChart& chart);
    // The title's forms, the longest (the one shown where there is room) first.
    void Set(QAbstractAxis* axis, const QStringList& forms);
    void Set(QAbstractAxis* axis, const QString& title) { Set(axis, QStringList{title}); }
    QString Title(QAbstractAxis* axis) const { return Forms.value(axis).value(0); }
    // Fits every title anew to the plot area as it stands, then runs OnFit.
    void Fit();
    // Starts afresh, as for a new font.
    void Reset() { Tries = 0; }
    // After each fit, with the plot area: for what else follows the plot's size (the ticks).
    std::function<void(const QRectF& plot)> OnFit;
    // The chart cut a text short that no shorter title helps: it needs more room.
    std::function<void()> OnCramped;
    // The texts the chart shows cut short ("..." at their end).
    QStringList CutTexts() const;

private:
    QChart& Chart;
    QHash<QAbstractAxis*, QStringList> Forms;
    int Tries = 0;  // times more room was asked for since the last Reset
};

// The hours between the ticks of a 24-hour axis `plotWidth` long whose labels are in `font`:
// 2 where their labels have room, more (3, 4, 6, 12) where they would crowd one another.
int HourTickStep(const QFont& font, qreal plotWidth);
// The tick interval of an axis over `low` to `high` (a nice step, about 8 ticks) `plotWidth`
// long, widened where labels as wide as `widest` in `font` would crowd one another.
double ValueTickInterval(double low, double high, const QFont& font, const QString& widest, qreal plotWidth);
// 1, 2 or 5 times a power of ten, the nearest at or above `rough`.
double NiceStep(double rough);

// The chart in `font` and, for a dark window, in the dark theme; its texts in `text` where the
// user chose a colour (invalid: the theme's own). True when the theme changed, which puts the
// theme's colours on every series again.
bool TakeChartLook(QChart& chart, const QFont& font, const QColor& text, bool dark);
// The colour of the chart's texts: the user's font colour, or the theme's.
QColor ChartTextColour(const QChart& chart);
// The colour of the chart's background (where the theme paints a gradient, its lower end).
QColor ChartBackground(const QChart& chart);
