/*
 * Shows channels of points, two cursors and annotations on a Qwt plot and turns mouse gestures
 * into zooming, panning and cursor moves. Setters store their values in a private state and mark
 * it changed; one flush then hands the whole state to Qwt and repaints. Between BeginUpdate and
 * EndUpdate the flush waits, so many changes cost one repaint. Cursors and annotations are kept in
 * percent of the axes and turned into axis values at each flush, so they hold their place on
 * screen when the axes move. A gesture starts on a press, and moves and the release carry it on
 * from the state it left.
 */
#include "mfc/precompiled.h"

#include "instruments/plot.h"

#include "instruments/dispids.h"
#include "instruments/kinds.h"
#include "instruments/plot_series.h"

#include <qwt/qwt_plot.h>
#include <qwt/qwt_plot_canvas.h>
#include <qwt/qwt_plot_grid.h>
#include <qwt/qwt_plot_marker.h>
#include <qwt/qwt_scale_widget.h>
#include <qwt/qwt_text.h>

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum PlotRole { PlotTitle, PlotForeground, PlotDataView, PlotTitleColor };
// Each row gives a dispatch id, the role RoleChanged acts on, the value type and the default.
const PropertyRole kPlotProperties[] = {
    {plot::kTitle, PlotTitle, ValueType::Text, std::string()},
    {plot::kForegroundColor, PlotForeground, ValueType::Color, 0xFFFF00LL},
    {plot::kDataViewColor, PlotDataView, ValueType::Color, 0x0000FFLL},
    {plot::kTitleColor, PlotTitleColor, ValueType::Color, 0xFFFF00LL},
};
const InstrumentKind kPlot{"TiPlot", kPlotProperties, {}};

constexpr int kGrabPixels = 4; // how near a cursor line a press grabs it

} // namespace

// The state behind the widget. Setters write here, and Flush carries it over to the Qwt objects.
struct PlotWidget::Private {
    struct Channel {
        std::vector<QPointF> points;
        PlotSeries series;
        PlotSeries::Look look;
    };

    // Holds either a marker or a line; the other stays null, and the methods tell the two kinds
    // apart by that. An attached marker belongs to the plot, while the line belongs to this entry.
    struct Annotation {
        QwtPlotMarker* marker = nullptr; // a text
        std::unique_ptr<PlotLine> line;  // or a line between two places
        // A text uses just the first two numbers.
        std::array<double, 4> place{};   // percent: x1, y1, x2, y2
        QColor color;
        bool visible = true;
    };

    QwtPlot* plot = nullptr;
    QwtPlotGrid* grid = nullptr;
    // Callers name channels and annotations by their index. Entries are appended and not removed,
    // so an index once given out stays good.
    std::vector<Channel> channels;
    std::vector<Annotation> annotations;
    // In this and the next array, 0 is the horizontal axis and 1 the vertical one.
    std::array<double, 2> minimum{0, 0};
    std::array<double, 2> span{100, 100};
    bool cursorsVisible = false;
    // Percent of the horizontal axis, by cursor and then by pointer: each of the two cursors has
    // two lines.
    std::array<std::array<double, 2>, 2> cursor{{{25, 75}, {25, 75}}};
    std::array<std::array<QwtPlotMarker*, 2>, 2> cursorMarkers{};
    // Counts open BeginUpdate calls, so they can nest.
    int locks = 0;
    bool dirty = false;
    ToolMode tool = ToolNone;
    // Mouse gestures
    QRubberBand* band = nullptr;
    // The fixed corner while a zoom box is drawn, but the latest mouse position while panning.
    QPoint pressAt;
    // Both are -1 when no cursor line is held.
    int dragCursor = -1, dragPointer = -1;
    bool boxing = false, panning = false;
};

namespace {

bool Finite(double a) {
    return std::isfinite(a);
}

// Percent of an axis to its value; a zero span stays at the minimum.
double ValueAt(double minimum, double span, double percent) {
    // With minimum 100 and span 200, 25 percent is 150. A percent outside 0 to 100 gives a value
    // beyond the axis.
    return minimum + span * percent / 100.0;
}

} // namespace

PlotWidget::PlotWidget(QWidget* parent) : InstrumentWidget(parent, kPlot), d_(new Private) {
    d_->plot = new QwtPlot(this);
    // Qwt must not repaint by itself; Flush calls replot once all changes are in.
    d_->plot->setAutoReplot(false);
    d_->grid = new QwtPlotGrid;
    // From here the plot owns the grid, and likewise the markers attached below.
    d_->grid->attach(d_->plot);
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 2; ++p) {
            auto* marker = new QwtPlotMarker;
            marker->setLineStyle(QwtPlotMarker::VLine);
            marker->setLinePen(c == 0 ? QColor(255, 255, 255) : QColor(255, 128, 0), 1, Qt::DashLine);
            marker->setVisible(false);
            marker->attach(d_->plot);
            d_->cursorMarkers[std::size_t(c)][std::size_t(p)] = marker;
        }
    // The plot draws; this widget takes the mouse, so the window's map sees every message.
    d_->plot->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : d_->plot->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    d_->plot->canvas()->setMouseTracking(true);
    d_->band = new QRubberBand(QRubberBand::Rectangle, this);
    // Applies the default colours to the plot, which must already exist.
    RoleChanged(kRoleBackColor);
    Changed();
}

PlotWidget::~PlotWidget() = default;

void PlotWidget::BeginUpdate() {
    ++d_->locks;
}

void PlotWidget::EndUpdate() {
    // A surplus call is ignored, so the count can't go below zero and upset later pairs.
    if (d_->locks == 0) return;
    // Only the outermost call flushes, and only if something changed: two nested pairs around 500
    // AddPoint calls repaint once.
    if (--d_->locks == 0 && d_->dirty) Flush();
}

bool PlotWidget::IsLocked() const {
    return d_->locks > 0;
}

// Setters call this after storing a value that shows. Unlocked, it repaints at once; locked, it
// leaves a mark for EndUpdate.
void PlotWidget::Changed() {
    d_->dirty = true;
    if (d_->locks == 0) Flush();
}

// Hands every change to Qwt and repaints once.
void PlotWidget::Flush() {
    d_->dirty = false;
    for (Private::Channel& channel : d_->channels)
        channel.series.Update(channel.points, channel.look);
    for (int axis = 0; axis < 2; ++axis) {
        const double low = d_->minimum[std::size_t(axis)], span = d_->span[std::size_t(axis)];
        // A zero or negative span gets a token width so the scale never divides by zero.
        const double high = span > 0 ? low + span : low + 1;
        d_->plot->setAxisScale(axis == FrequencyAxis ? QwtPlot::xBottom : QwtPlot::yLeft, low, high);
    }
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 2; ++p) {
            QwtPlotMarker* marker = d_->cursorMarkers[std::size_t(c)][std::size_t(p)];
            // The cursor lines are vertical, so they need no y value.
            marker->setXValue(
                ValueAt(d_->minimum[0], d_->span[0], d_->cursor[std::size_t(c)][std::size_t(p)]));
            marker->setVisible(d_->cursorsVisible);
        }
    // A text takes its visibility here and its colour from its label; a line gets its places,
    // colour and visibility in one call.
    for (Private::Annotation& a : d_->annotations) {
        const double x1 = ValueAt(d_->minimum[0], d_->span[0], a.place[0]);
        const double y1 = ValueAt(d_->minimum[1], d_->span[1], a.place[1]);
        if (a.marker) {
            a.marker->setValue(x1, y1);
            a.marker->setVisible(a.visible);
        }
        if (a.line) {
            const double x2 = ValueAt(d_->minimum[0], d_->span[0], a.place[2]);
            const double y2 = ValueAt(d_->minimum[1], d_->span[1], a.place[3]);
            a.line->Update({x1, y1}, {x2, y2}, a.color, a.visible);
        }
    }
    d_->plot->replot();
    update();
}

// ---- Channels ----

int PlotWidget::AddChannel(const QString& name) {
    // The new channel starts with no points and the default look; its series is tied to the plot
    // from the start.
    d_->channels.push_back(Private::Channel{{}, PlotSeries(d_->plot, name), {}});
    Changed();
    return int(d_->channels.size()) - 1;
}

int PlotWidget::ChannelCount() const {
    return int(d_->channels.size());
}

// Returns from the calling method with the given result if the index is bad, otherwise declares
// the reference named channel. It expands to two statements, so use it on its own line at the
// start of a method, never under an if without braces. Methods without a result leave the second
// argument empty.
#define VELTRIM_CHANNEL(index, fail)                                                                         \
    if ((index) < 0 || (index) >= int(d_->channels.size())) return fail;                                     \
    Private::Channel& channel = d_->channels[std::size_t(index)]

void PlotWidget::ClearChannel(int index) {
    VELTRIM_CHANNEL(index, );
    // Drops the points but keeps the channel's name, look and index.
    channel.points.clear();
    Changed();
}

void PlotWidget::ReserveChannel(int index, int points) {
    VELTRIM_CHANNEL(index, );
    // Sets aside memory only: nothing visible changes, so no flush is needed. The limit of 1048576
    // bounds the reservation, not how many points may follow.
    channel.points.reserve(std::size_t(std::clamp(points, 0, 1 << 20)));
}

// Returns the index SetPointY takes, or -1 for a bad channel or a coordinate that is not finite.
// Put bulk loading between BeginUpdate and EndUpdate, otherwise each point repaints the plot.
int PlotWidget::AddPoint(int index, double x, double y) {
    VELTRIM_CHANNEL(index, -1);
    if (!Finite(x) || !Finite(y)) return -1;
    channel.points.emplace_back(x, y);
    Changed();
    return int(channel.points.size()) - 1;
}

bool PlotWidget::SetPointY(int index, int point, double y) {
    VELTRIM_CHANNEL(index, false);
    if (point < 0 || point >= int(channel.points.size()) || !Finite(y)) return false;
    // Only the height changes; the point keeps its x and its index.
    channel.points[std::size_t(point)].setY(y);
    Changed();
    return true;
}

int PlotWidget::PointCount(int index) const {
    if (index < 0 || index >= int(d_->channels.size())) return 0;
    return int(d_->channels[std::size_t(index)].points.size());
}

QPointF PlotWidget::Point(int index, int point) const {
    // PointCount is 0 for a bad channel, so this one test covers both indices. The result is then
    // (0, 0), which could also be a real point.
    if (point < 0 || point >= PointCount(index)) return {};
    return d_->channels[std::size_t(index)].points[std::size_t(point)];
}

void PlotWidget::SetChannelName(int index, const QString& name) {
    VELTRIM_CHANNEL(index, );
    // The name goes straight to the series and is not part of the look, so no flush is asked for.
    channel.series.SetTitle(name);
}

void PlotWidget::SetChannelVisible(int index, bool visible) {
    VELTRIM_CHANNEL(index, );
    // A hidden channel keeps its points and can still be filled.
    channel.look.visible = visible;
    Changed();
}

bool PlotWidget::IsChannelVisible(int index) const {
    return index >= 0 && index < int(d_->channels.size()) && d_->channels[std::size_t(index)].look.visible;
}

void PlotWidget::SetChannelColor(int index, long long colorRef) {
    VELTRIM_CHANNEL(index, );
    channel.look.color = ColorRefToQColor(colorRef);
    Changed();
}

void PlotWidget::SetChannelLine(int index, bool line) {
    VELTRIM_CHANNEL(index, );
    channel.look.line = line;
    Changed();
}

void PlotWidget::SetChannelPoints(int index, bool points) {
    VELTRIM_CHANNEL(index, );
    channel.look.marks = points;
    Changed();
}

bool PlotWidget::ChannelPoints(int index) const {
    return index >= 0 && index < int(d_->channels.size()) && d_->channels[std::size_t(index)].look.marks;
}

void PlotWidget::SetChannelBars(int index, bool bars, double base, double width) {
    VELTRIM_CHANNEL(index, );
    channel.look.bars = bars;
    // A base or width that is not finite leaves the former one in place, and a negative width
    // becomes 0; the bars are switched on or off regardless.
    if (Finite(base)) channel.look.barBase = base;
    if (Finite(width)) channel.look.barWidth = std::max(width, 0.0);
    Changed();
}

void PlotWidget::SetChannelBarColor(int index, long long colorRef) {
    VELTRIM_CHANNEL(index, );
    channel.look.barColor = ColorRefToQColor(colorRef);
    Changed();
}

#undef VELTRIM_CHANNEL

// ---- Axes ----

void PlotWidget::SetAxis(Axis axis, double minimum, double span) {
    // The axis serves as an array index below, so other values are turned away first.
    if (axis != FrequencyAxis && axis != LevelAxis) return;
    if (!Finite(minimum) || !Finite(span)) return;
    d_->minimum[std::size_t(axis)] = minimum;
    d_->span[std::size_t(axis)] = span;
    Changed();
}

double PlotWidget::AxisMinimum(Axis axis) const {
    return axis == LevelAxis ? d_->minimum[1] : d_->minimum[0];
}

double PlotWidget::AxisSpan(Axis axis) const {
    return axis == LevelAxis ? d_->span[1] : d_->span[0];
}

// The first colour goes to the scale's line, ticks and numbers, the second to the grid. Both axes
// share one grid, so the latest call decides its colour.
void PlotWidget::SetAxisColors(Axis axis, long long first, long long second) {
    QwtScaleWidget* scale = d_->plot->axisWidget(axis == LevelAxis ? QwtPlot::yLeft : QwtPlot::xBottom);
    if (!scale) return;
    QPalette palette = scale->palette();
    palette.setColor(QPalette::WindowText, ColorRefToQColor(first));
    palette.setColor(QPalette::Text, ColorRefToQColor(first));
    scale->setPalette(palette);
    d_->grid->setPen(ColorRefToQColor(second), 0, Qt::DotLine);
    Changed();
}

// ---- Cursors ----

void PlotWidget::SetCursorsVisible(bool visible) {
    d_->cursorsVisible = visible;
    Changed();
}

bool PlotWidget::CursorsVisible() const {
    return d_->cursorsVisible;
}

bool PlotWidget::SetCursorPointer(int cursor, int pointer, double percent) {
    if (cursor < 0 || cursor > 1 || pointer < 0 || pointer > 1 || !Finite(percent)) return false;
    // A place beyond the ends is pulled back, 130 percent to 100, and still counts as success. A
    // bad index or a number that is not finite is refused.
    d_->cursor[std::size_t(cursor)][std::size_t(pointer)] = std::clamp(percent, 0.0, 100.0);
    Changed();
    return true;
}

double PlotWidget::CursorPointer(int cursor, int pointer) const {
    if (cursor < 0 || cursor > 1 || pointer < 0 || pointer > 1) return 0.0;
    return d_->cursor[std::size_t(cursor)][std::size_t(pointer)];
}

void PlotWidget::SetCursorColor(int cursor, long long colorRef) {
    if (cursor < 0 || cursor > 1) return;
    // Both lines of the cursor get the colour. It is kept in the markers themselves, not in the
    // private state.
    for (QwtPlotMarker* marker : d_->cursorMarkers[std::size_t(cursor)])
        marker->setLinePen(ColorRefToQColor(colorRef), 1, Qt::DashLine);
    Changed();
}

// ---- Annotations ----

int PlotWidget::AddAnnotationLine(double x1, double y1, double x2, double y2, long long colorRef) {
    Private::Annotation annotation;
    annotation.line = std::make_unique<PlotLine>(d_->plot);
    annotation.color = ColorRefToQColor(colorRef);
    d_->annotations.push_back(std::move(annotation));
    const int index = int(d_->annotations.size()) - 1;
    // Works by index, so the entry has to be in the vector first. If it refuses a number that is
    // not finite, the line stays at 0, 0, 0, 0 and its index is still returned.
    SetAnnotationLine(index, x1, y1, x2, y2);
    return index;
}

int PlotWidget::AddAnnotationText(double x, double y, const QString& text, Qt::Alignment alignment,
                                  long long colorRef) {
    Private::Annotation annotation;
    annotation.marker = new QwtPlotMarker;
    // The text sits on the side of its place that the alignment names (right-aligned: ends there).
    Qt::Alignment side = Qt::AlignVCenter;
    // Qwt's label alignment names the side of the point on which the text lies, so the sides swap:
    // right-aligned text goes to the left of its place. The vertical part of the alignment is not
    // used.
    side |= (alignment & Qt::AlignRight)     ? Qt::AlignLeft
            : (alignment & Qt::AlignHCenter) ? Qt::AlignHCenter
                                             : Qt::AlignRight;
    annotation.marker->setLabelAlignment(side);
    annotation.marker->attach(d_->plot);
    annotation.place = {Finite(x) ? x : 0, Finite(y) ? y : 0, 0, 0};
    d_->annotations.push_back(std::move(annotation));
    const int index = int(d_->annotations.size()) - 1;
    SetAnnotationColor(index, colorRef);
    SetAnnotationText(index, text);
    return index;
}

void PlotWidget::SetAnnotationLine(int index, double x1, double y1, double x2, double y2) {
    if (index < 0 || index >= int(d_->annotations.size())) return;
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return;
    d_->annotations[std::size_t(index)].place = {x1, y1, x2, y2};
    Changed();
}

void PlotWidget::SetAnnotationText(int index, const QString& text) {
    if (index < 0 || index >= int(d_->annotations.size())) return;
    Private::Annotation& a = d_->annotations[std::size_t(index)];
    // A line has no text, so the call does nothing for it.
    if (!a.marker) return;
    // Changing a copy of the present label keeps its colour when the text is replaced.
    QwtText label = a.marker->label();
    label.setText(text);
    a.marker->setLabel(label);
    Changed();
}

void PlotWidget::SetAnnotationVisible(int index, bool visible) {
    if (index < 0 || index >= int(d_->annotations.size())) return;
    d_->annotations[std::size_t(index)].visible = visible;
    Changed();
}

void PlotWidget::SetAnnotationColor(int index, long long colorRef) {
    if (index < 0 || index >= int(d_->annotations.size())) return;
    Private::Annotation& a = d_->annotations[std::size_t(index)];
    a.color = ColorRefToQColor(colorRef);
    // A line picks up the stored colour at the next flush; a text carries it in its label, which
    // is replaced here.
    if (a.marker) {
        QwtText label = a.marker->label();
        label.setColor(ColorRefToQColor(colorRef));
        a.marker->setLabel(label);
    }
    Changed();
}

int PlotWidget::AnnotationCount() const {
    return int(d_->annotations.size());
}

// ---- Tool ----

void PlotWidget::SetToolMode(ToolMode mode) {
    // Any other mode counts as no tool. A gesture already begun goes on, because moves and the
    // release look at its own flags and not at the tool.
    d_->tool = mode == ToolZoomBox || mode == ToolPan ? mode : ToolNone;
}

PlotWidget::ToolMode PlotWidget::GetToolMode() const {
    return d_->tool;
}

bool PlotWidget::ToolEngaged() const {
    return d_->tool != ToolNone;
}

// ---- Geometry ----

namespace {
// The canvas geometry is relative to the plot; shifting it by the plot's position gives the widget
// coordinates that mouse events use.
QRect DataArea(const QwtPlot* plot) {
    return plot->canvas()->geometry().translated(plot->pos());
}
} // namespace

double PlotWidget::PixelXToPercent(int x) const {
    const QRect area = DataArea(d_->plot);
    if (area.width() <= 1) return 0.0;
    // The first pixel is 0 percent and the last 100, hence the width less one: with left 50 and
    // width 201, x 150 is 50 percent. Positions outside the area give less than 0 or more than
    // 100.
    return double(x - area.left()) * 100.0 / double(area.width() - 1);
}

double PlotWidget::PixelYToPercent(int y) const {
    const QRect area = DataArea(d_->plot);
    if (area.height() <= 1) return 0.0;
    // Pixels count downwards and the level upwards, so the distance is taken from the bottom edge.
    return double(area.bottom() - y) * 100.0 / double(area.height() - 1);
}

int PlotWidget::PercentXToPixel(double percent) const {
    const QRect area = DataArea(d_->plot);
    // The reverse of PixelXToPercent, rounded to the nearest pixel: with left 50 and width 201, 25
    // percent is x 100.
    return area.left() + int(std::lround(percent * double(std::max(area.width() - 1, 0)) / 100.0));
}

int PlotWidget::PercentYToPixel(double percent) const {
    const QRect area = DataArea(d_->plot);
    return area.bottom() - int(std::lround(percent * double(std::max(area.height() - 1, 0)) / 100.0));
}

// ---- Colours and title ----

void PlotWidget::RoleChanged(int role) {
    // The colour is part of the title object, so a change of either builds it anew.
    if (role == PlotTitle || role == PlotTitleColor) {
        QwtText title(Text(PlotTitle));
        title.setColor(Color(PlotTitleColor));
        d_->plot->setTitle(title);
    }
    // The colours below are applied whichever role changed.
    QPalette palette = d_->plot->palette();
    palette.setColor(QPalette::Window, BackColor());
    palette.setColor(QPalette::WindowText, Color(PlotForeground));
    palette.setColor(QPalette::Text, Color(PlotForeground));
    d_->plot->setPalette(palette);
    d_->plot->setAutoFillBackground(true);
    d_->plot->setCanvasBackground(BackColor());
    // The cast yields null for another kind of canvas, which then keeps its own frame.
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(d_->plot->canvas())) {
        canvas->setFrameStyle(int(QFrame::Box) | int(QFrame::Plain));
        QPalette canvasPalette = canvas->palette();
        // A plain frame is drawn in the WindowText colour, so the data view colour shows as the
        // border around the canvas.
        canvasPalette.setColor(QPalette::WindowText, Color(PlotDataView));
        canvas->setPalette(canvasPalette);
    }
    Changed();
}

// Nothing to draw here: the plot is a child widget that fills the whole area.
void PlotWidget::Paint(QPainter&) {}

void PlotWidget::resizeEvent(QResizeEvent*) {
    d_->plot->setGeometry(rect());
    // Lays the canvas out at once, so that DataArea and the pixel conversions match the new size
    // straight away.
    d_->plot->updateLayout();
}

// ---- Mouse ----

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->pos();
    // Presses on the scales or the title start nothing and fire nothing.
    if (!DataArea(d_->plot).contains(at)) return;
    d_->pressAt = at;
    if (d_->tool == ToolZoomBox) {
        d_->boxing = true;
        d_->band->setGeometry(QRect(at, QSize()));
        d_->band->show();
    } else if (d_->tool == ToolPan) {
        d_->panning = true;
    } else if (d_->cursorsVisible) {
        const QRect area = DataArea(d_->plot);
        // Cursor lines can be grabbed only when no tool is on. The first line near enough wins, so
        // where lines overlap the lower cursor and pointer number is taken.
        for (int c = 0; c < 2 && d_->dragCursor < 0; ++c)
            for (int p = 0; p < 2; ++p) {
                const double x =
                    area.left() + d_->cursor[std::size_t(c)][std::size_t(p)] * (area.width() - 1) / 100.0;
                // A line at x 100 is caught by presses from 96 to 104.
                if (std::fabs(at.x() - x) <= kGrabPixels) {
                    d_->dragCursor = c;
                    d_->dragPointer = p;
                    break;
                }
            }
    }
    // Sent for a press in the data area that did not catch a cursor line, including one that
    // starts a zoom box or a pan.
    if (d_->dragCursor < 0) Fire(plot::kEventClickData, {(long long)at.x(), (long long)at.y()});
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->pos();
    Fire(plot::kEventMouseMove, {(long long)at.x(), (long long)at.y()});
    if (d_->boxing) {
        // Normalized, because the box may be dragged up or to the left of its start.
        d_->band->setGeometry(QRect(d_->pressAt, at).normalized());
    } else if (d_->panning) {
        // Start minus present, so the picture follows the mouse: moving right by 10 percent with a
        // span of 200 lowers the minimum by 20.
        const double dx = PixelXToPercent(d_->pressAt.x()) - PixelXToPercent(at.x());
        const double dy = PixelYToPercent(d_->pressAt.y()) - PixelYToPercent(at.y());
        // Each move adds just the distance since the last one; without this step the earlier
        // distance would be counted again.
        d_->pressAt = at;
        d_->minimum[0] += d_->span[0] * dx / 100.0;
        d_->minimum[1] += d_->span[1] * dy / 100.0;
        Changed();
    } else if (d_->dragCursor >= 0) {
        // The pointer moves before the event goes out, so a handler reads the new place. Dragging
        // past the edge holds the line at 0 or 100 percent.
        if (SetCursorPointer(d_->dragCursor, d_->dragPointer, PixelXToPercent(at.x())))
            Fire(plot::kEventCursorChange, {(long long)d_->dragCursor, (long long)d_->dragPointer});
    }
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    d_->dragCursor = d_->dragPointer = -1;
    d_->panning = false;
    if (!d_->boxing) return;
    // The gesture is ended and the band hidden before the event, so a handler that opens a dialog
    // finds no box in progress.
    d_->boxing = false;
    d_->band->hide();
    const QRect box = QRect(d_->pressAt, event->pos()).normalized();
    // Less than two pixels either way is taken for a click, not a zoom.
    if (box.width() < 2 || box.height() < 2) return;
    long left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    BOOL cancel = FALSE;
    // The handler gets the addresses of these locals and may change the box or set cancel, so they
    // are read again afterwards. The pointers are good only during the call.
    Fire(plot::kEventZoomBox,
         {static_cast<void*>(&left), static_cast<void*>(&top), static_cast<void*>(&right),
          static_cast<void*>(&bottom), static_cast<void*>(&cancel)});
    if (cancel || right <= left || bottom <= top) return;
    const double x1 = PixelXToPercent(int(left)), x2 = PixelXToPercent(int(right));
    // The lower edge of the box is the smaller level, so the bottom gives the start of the new
    // range.
    const double y1 = PixelYToPercent(int(bottom)), y2 = PixelYToPercent(int(top));
    // The lock turns the two axis changes into one repaint.
    BeginUpdate();
    // Both arguments are worked out from the old range before SetAxis replaces it: with minimum
    // 100 and span 200, a box from 25 to 75 percent gives minimum 150 and span 100.
    SetAxis(FrequencyAxis, ValueAt(d_->minimum[0], d_->span[0], x1), d_->span[0] * (x2 - x1) / 100.0);
    SetAxis(LevelAxis, ValueAt(d_->minimum[1], d_->span[1], y1), d_->span[1] * (y2 - y1) / 100.0);
    EndUpdate();
}

namespace instruments {
InstrumentWidget* MakePlot(QWidget* parent) {
    return new PlotWidget(parent);
}
} // namespace instruments
