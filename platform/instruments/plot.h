// The plot: channels of (x, y) points on a frequency axis (x) and a level axis (y), two
// cursors of two pointers each, annotations, and an interactive tool, drawn by QwtPlot.
//
// Positions of cursors and annotations are percentages of the data area: x from the left
// edge of the frequency axis, y from the bottom of the level axis. Changes made between
// BeginUpdate and EndUpdate (nested) are drawn once, at the last EndUpdate.
//
// Events (see dispids.h, namespace plot): pointer moved (x, y in pixels of the control; the
// PixelTo...Percent calls convert them), click in the data area (x, y), cursor moved (cursor,
// pointer) and zoom box (long& left, long& top, long& right, long& bottom, BOOL& cancel) in
// pixels: a handler may move the edges or cancel; otherwise the axes zoom to the box.
#pragma once

#include "instruments/instrument_widget.h"

#include <memory>

class PlotWidget final : public InstrumentWidget {
public:
    enum Axis { FrequencyAxis = 0, LevelAxis = 1 };
    enum ToolMode { ToolNone = 0, ToolZoomBox = 1, ToolPan = 2 };

    explicit PlotWidget(QWidget* parent);
    ~PlotWidget() override;

    // ---- Batched updates ----
    void BeginUpdate();
    void EndUpdate();
    bool IsLocked() const;

    // ---- Channels (an index outside the plot is ignored) ----
    int AddChannel(const QString& name = QString());
    int ChannelCount() const;
    void ClearChannel(int channel);
    void ReserveChannel(int channel, int points);
    // Answers the new point's index, -1 when refused (no such channel, NaN or infinity).
    int AddPoint(int channel, double x, double y);
    bool SetPointY(int channel, int index, double y);
    int PointCount(int channel) const;
    QPointF Point(int channel, int index) const;
    void SetChannelName(int channel, const QString& name);
    void SetChannelVisible(int channel, bool visible);
    bool IsChannelVisible(int channel) const;
    void SetChannelColor(int channel, long long colorRef);
    void SetChannelLine(int channel, bool line);
    void SetChannelPoints(int channel, bool points);
    bool ChannelPoints(int channel) const;
    void SetChannelBars(int channel, bool bars, double base, double width);
    void SetChannelBarColor(int channel, long long colorRef);

    // ---- Axes ----
    void SetAxis(Axis axis, double minimum, double span);
    double AxisMinimum(Axis axis) const;
    double AxisSpan(Axis axis) const;
    // The first colour draws the scale and its labels, the second the grid.
    void SetAxisColors(Axis axis, long long first, long long second);

    // ---- Cursors: 0 and 1, pointers 0 and 1 ----
    void SetCursorsVisible(bool visible);
    bool CursorsVisible() const;
    bool SetCursorPointer(int cursor, int pointer, double percent);
    double CursorPointer(int cursor, int pointer) const;
    void SetCursorColor(int cursor, long long colorRef);

    // ---- Annotations; answers the index ----
    int AddAnnotationLine(double x1, double y1, double x2, double y2, long long colorRef);
    int AddAnnotationText(double x, double y, const QString& text, Qt::Alignment alignment,
                          long long colorRef);
    void SetAnnotationLine(int index, double x1, double y1, double x2, double y2);
    void SetAnnotationText(int index, const QString& text);
    void SetAnnotationVisible(int index, bool visible);
    void SetAnnotationColor(int index, long long colorRef);
    int AnnotationCount() const;

    // ---- Tool ----
    void SetToolMode(ToolMode mode);
    ToolMode GetToolMode() const;
    // The tool's state flag: a zoom or pan mode is engaged.
    bool ToolEngaged() const;

    // ---- Pixels of the control to percentages of the data area (x left to right, y bottom up) ----
    double PixelXToPercent(int x) const;
    double PixelYToPercent(int y) const;
    // ...and back: the pixel of a percentage (100 % x is the frequency axis's end, 0 % y the
    // level axis's bottom).
    int PercentXToPixel(double percent) const;
    int PercentYToPixel(double percent) const;

protected:
    void RoleChanged(int role) override;
    void Paint(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Private;
    void Changed();
    void Flush();
    std::unique_ptr<Private> d_;
};
