// SPDX-License-Identifier: MIT
#include "chart_look.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLegend>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A series' mark in the key: its band (where it has one) with its line across.
class TSwatch : public QWidget {
public:
    TSwatch(const QColor& line, const QColor& fill, QWidget* parent) : QWidget(parent), Line(line), Fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The band takes the middle half: at height 16 it is inset 4 pixels above and below, and
        // the line is 2 pixels thick.
        const QRect r = rect().adjusted(1, height() / 4, -1, -height() / 4);
        if (Fill.isValid()) painter.fillRect(r, Fill);
        painter.setPen(QPen(Line, std::max(2, height() / 8)));
        painter.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    }

private:
    QColor Line;
    QColor Fill;
};

// Between entries on a row, between rows, and between a swatch and its name.
constexpr int EntryGap = 16;
constexpr int RowGap = 2;
constexpr int NameGap = 4;

// Dynamic property on the chart that remembers whether the last TakeChartLook was given a valid
// text colour.
constexpr const char* UserTextProperty = "halvorneUserText";

}  // namespace

TChartKey::TChartKey(QWidget* parent) : QWidget(parent) {
    // On the chart's own background, not the window's button face.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the wrapped rows would get no
    // extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TChartKey::SetEntries(const std::vector<TEntry>& entries) {
    for (auto& [swatch, name] : Items) {
        delete swatch;
        delete name;
    }
    Items.clear();
    for (const TEntry& e : entries) {
        auto* name = new QLabel(e.Name, this);
        // A name that happens to contain markup is shown literally.
        name->setTextFormat(Qt::PlainText);
        Items.emplace_back(new TSwatch(e.Line, e.Fill, this), name);
    }
    for (auto& [swatch, name] : Items) {
        // Children added to a parent that is already visible stay hidden until shown.
        swatch->show();
        name->show();
    }
    // New entries cause no resize by themselves, so they are placed at the present width before
    // the layout is told that the hints changed.
    Arrange(width(), true);
    updateGeometry();
}

void TChartKey::SetColours(const QColor& background, const QColor& text) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
}

QList<QLabel*> TChartKey::Names() const {
    QList<QLabel*> names;
    for (const auto& item : Items) names << item.second;
    return names;
}

// Flows the entries left to right, wrapping at `width`, and gives the height used. Measuring and
// placing share this one pass so that they cannot disagree. With entries 90 wide and a width of
// 200, the second starts at 106 and ends at 196; the third would start at 212 and so wraps.
int TChartKey::Arrange(int width, bool place) const {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int swatch = 2 * line;
    int x = 0;
    int y = 0;
    for (const auto& [mark, name] : Items) {
        // sizeHint and minimumSizeHint repeat this sum, so the three must change together.
        const int entry = swatch + NameGap + metrics.horizontalAdvance(name->text()) + 1;
        // The first entry of a row is never wrapped; one wider than the row would otherwise leave
        // an empty row above it.
        if (x > 0 && x + entry > width) {
            x = 0;
            y += line + RowGap;
        }
        if (place) {
            mark->setGeometry(x, y, swatch, line);
            name->setGeometry(x + swatch + NameGap, y, entry - swatch - NameGap, line);
        }
        x += entry + EntryGap;
    }
    return Items.empty() ? 0 : y + line;
}

int TChartKey::heightForWidth(int width) const { return Arrange(width, false); }

QSize TChartKey::sizeHint() const {
    // At the largest widget width the entries stay on one row, which gives the preferred height.
    const int oneRow = Arrange(QWIDGETSIZE_MAX, false);
    int width = 0;
    const QFontMetrics metrics(font());
    for (const auto& item : Items)
        width += 2 * metrics.height() + NameGap + metrics.horizontalAdvance(item.second->text()) + 1 + EntryGap;
    // The last entry has no gap after it; the maximum covers a key without entries, where the sum
    // would be negative.
    return {std::max(0, width - EntryGap), oneRow};
}

QSize TChartKey::minimumSizeHint() const {
    // The widest entry on a row of its own.
    const QFontMetrics metrics(font());
    int width = 0;
    for (const auto& item : Items)
        width = std::max(width, 2 * metrics.height() + NameGap + metrics.horizontalAdvance(item.second->text()) + 1);
    return {width, Arrange(width, false)};
}

void TChartKey::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange(event->size().width(), true);
}

void TChartKey::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both the positions and the size hints come from the font's metrics.
    if (event->type() == QEvent::FontChange) {
        Arrange(width(), true);
        updateGeometry();
    }
}

// The lambda captures `this` and is disconnected only with the chart, so this object must stay at
// its address while the chart can still signal.
TAxisTitles::TAxisTitles(QChart& chart) : Chart(chart) {
    // After the layout that changed the plot area, not inside it.
    QObject::connect(
        &chart, &QChart::plotAreaChanged, &chart, [this] { Fit(); }, Qt::QueuedConnection);
}

// `forms` runs from the preferred, fullest title to the shortest, because Fit takes the first one
// that fits.
void TAxisTitles::Set(QAbstractAxis* axis, const QStringList& forms) {
    Forms[axis] = forms;
    Fit();
}

QStringList TAxisTitles::CutTexts() const {
    QStringList cut;
    if (!Chart.scene()) return cut;
    for (const QGraphicsItem* item : Chart.scene()->items()) {
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        // The scene may hold items that are not the chart's; only texts inside this chart count.
        if (!text || !text->isVisible() || !Chart.isAncestorOf(text)) continue;
        if (const QString shown = text->toPlainText(); shown.endsWith(QStringLiteral("..."))) cut << shown;
    }
    return cut;
}

void TAxisTitles::Fit() {
    // What the last layout still cut short asks for more room. Only a chart shown at its full
    // size counts: one laid out at no size, or squeezed below its least, cuts every text.
    constexpr int MostTries = 8;
    const QList<QGraphicsView*> views = Chart.scene() ? Chart.scene()->views() : QList<QGraphicsView*>();
    const bool shown = !views.isEmpty() && views.front()->isVisible() &&
                       views.front()->width() >= views.front()->minimumWidth() &&
                       views.front()->height() >= views.front()->minimumHeight();
    // More room changes the plot area, which brings control back here through the queued signal.
    // Tries bounds that loop for a chart whose texts stay cut.
    if (shown && Tries < MostTries && !CutTexts().isEmpty() && OnCramped) {
        ++Tries;
        OnCramped();
    }
    // Read after OnCramped, so that a layout it changes at once is already taken into account.
    const QRectF plot = Chart.plotArea();
    for (auto i = Forms.cbegin(); i != Forms.cend(); ++i) {
        QAbstractAxis* axis = i.key();
        const QStringList& forms = i.value();
        if (forms.isEmpty()) continue;
        // Before the first layout there is no plot area: the full title, as the chart would have it.
        const qreal along = axis->orientation() == Qt::Vertical ? plot.height() : plot.width();
        const QFontMetrics metrics(axis->titleFont());
        // The last form stands when none fits.
        QString title = forms.back();
        if (along <= 0) title = forms.front();
        for (const QString& form : forms) {
            // Eight pixels are kept spare along the axis.
            if (along > 0 && metrics.horizontalAdvance(form) + 8 <= along) {
                title = form;
                break;
            }
        }
        // Setting a title can lay the chart out anew and signal again; skipping an unchanged one
        // lets the exchange settle.
        if (axis->titleText() != title) axis->setTitleText(title);
    }
    if (OnFit) OnFit(plot);
}

namespace {

// The room a tick label takes beside its neighbours.
constexpr int LabelSpacing = 12;

}  // namespace

// Every step tried divides 24, so labels fall on both 0 and 24. With a label of 26 pixels and a
// plot of 300, step 2 needs 13 * 26 = 338 and fails; step 3 needs 9 * 26 = 234 and is taken.
int HourTickStep(const QFont& font, qreal plotWidth) {
    const int label = QFontMetrics(font).horizontalAdvance(QStringLiteral("24")) + LabelSpacing;
    for (const int step : {2, 3, 4, 6, 12}) {
        const int labels = 24 / step + 1;
        if (labels * label <= plotWidth) return step;
    }
    return 24;
}

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below `rough`, which must be
// positive for the logarithm. For 0.3 the power is 0.1 and the result 0.5; for 7 it is 10.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough * (1 - 1e-9)) return m * power;
    return 10 * power;
}

double ValueTickInterval(double low, double high, const QFont& font, const QString& widest, qreal plotWidth) {
    // Equal or reversed bounds count as a span of 1, so NiceStep gets a positive number.
    const double span = high > low ? high - low : 1.0;
    const int label = QFontMetrics(font).horizontalAdvance(widest) + LabelSpacing;
    const double labels = std::max(1.0, plotWidth / label);
    // The points are shown with half an interval of room either side.
    return NiceStep(std::max(span / 8, span / std::max(1.0, labels - 1.5)));
}

bool TakeChartLook(QChart& chart, const QFont& font, const QColor& text, bool dark) {
    const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
    bool changed = false;
    // Back to the theme's own colours after the user's: the theme put on anew.
    if (!text.isValid() && chart.property(UserTextProperty).toBool() && chart.theme() == theme) {
        // Switches to the opposite theme so that the next test finds a difference and applies the
        // wanted one, which resets the colours.
        chart.setTheme(dark ? QChart::ChartThemeLight : QChart::ChartThemeDark);
        changed = true;
    }
    if (chart.theme() != theme) {
        // The theme goes on before the fonts and colours below, because setting it overwrites such
        // customisations.
        chart.setTheme(theme);
        changed = true;
    }
    chart.setProperty(UserTextProperty, text.isValid());
    chart.setTitleFont(font);
    chart.legend()->setFont(font);
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
        if (text.isValid()) {
            axis->setLabelsColor(text);
            axis->setTitleBrush(text);
        }
    }
    if (text.isValid()) {
        chart.setTitleBrush(text);
        chart.legend()->setLabelColor(text);
    }
    return changed;
}

// The title brush carries the user's colour when TakeChartLook set one, else the theme's.
QColor ChartTextColour(const QChart& chart) { return chart.titleBrush().color(); }

QColor ChartBackground(const QChart& chart) {
    const QBrush brush = chart.backgroundBrush();
    // A gradient has no single colour, so its last stop stands for the background.
    if (const QGradient* gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
        return gradient->stops().back().second;
    return brush.color();
}

TChartPicture MakeChartPicture(QChart* chart) {
    TChartPicture p;
    // The view takes ownership of the chart.
    p.View = new QChartView(chart);
    p.View->setObjectName(QStringLiteral("ChartView"));
    p.View->setRenderHint(QPainter::Antialiasing);
    p.Key = new TChartKey;
    p.Key->setObjectName(QStringLiteral("Key"));
    // Picture has no parent, so the caller must give it one or delete it; the layout makes View
    // and Key its children.
    p.Picture = new QWidget;
    auto* layout = new QVBoxLayout(p.Picture);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives spare height to the view, while the key keeps to what its rows need.
    layout->addWidget(p.View, 1);
    layout->addWidget(p.Key);
    return p;
}
