// The plot's series items (curves and bars). Qwt 6.1's series headers do not compile as
// C++20, so everything that touches them lives in plot_series.cpp, built as C++17; this
// header stays plain Qt.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QwtPlot;

// One channel: a line and point marks (a curve) and bars (a histogram) over the same points.
class PlotSeries {
public:
    PlotSeries(QwtPlot* plot, const QString& name);
    ~PlotSeries();
    PlotSeries(PlotSeries&&) noexcept;
    PlotSeries& operator=(PlotSeries&&) noexcept;

    struct Look {
        bool visible = true, line = true, marks = false, bars = false;
        double barBase = 0, barWidth = 0;
        QColor color = Qt::green, barColor = Qt::green;
    };
    void Update(const std::vector<QPointF>& points, const Look& look);
    void SetTitle(const QString& name);

private:
    struct Items;
    std::unique_ptr<Items> items_;
};

// A straight line between two plot places (annotations).
class PlotLine {
public:
    explicit PlotLine(QwtPlot* plot);
    ~PlotLine();
    PlotLine(PlotLine&&) noexcept;
    PlotLine& operator=(PlotLine&&) noexcept;
    void Update(QPointF from, QPointF to, const QColor& color, bool visible);

private:
    struct Items;
    std::unique_ptr<Items> items_;
};
