#include "mfc/precompiled.h"

#include "instruments/plot_series.h"

#include <qwt/qwt_plot.h>
#include <qwt/qwt_plot_curve.h>
#include <qwt/qwt_plot_histogram.h>
#include <qwt/qwt_symbol.h>

// The plot owns its attached items and deletes them with itself.
struct PlotSeries::Items {
    QwtPlotCurve* curve;
    QwtPlotHistogram* bars;
};

PlotSeries::PlotSeries(QwtPlot* plot, const QString& name)
    : items_(new Items{new QwtPlotCurve(name), new QwtPlotHistogram(name)}) {
    items_->bars->attach(plot);
    items_->curve->attach(plot);
}

PlotSeries::~PlotSeries() = default;
PlotSeries::PlotSeries(PlotSeries&&) noexcept = default;
PlotSeries& PlotSeries::operator=(PlotSeries&&) noexcept = default;

void PlotSeries::Update(const std::vector<QPointF>& points, const Look& look) {
    QwtPlotCurve* curve = items_->curve;
    curve->setSamples(QVector<QPointF>(points.begin(), points.end()));
    curve->setStyle(look.line ? QwtPlotCurve::Lines : QwtPlotCurve::NoCurve);
    curve->setPen(look.color);
    curve->setSymbol(
        look.marks ? new QwtSymbol(QwtSymbol::Ellipse, QBrush(look.color), QPen(look.color), QSize(4, 4))
                   : nullptr);
    curve->setVisible(look.visible && (look.line || look.marks));
    QVector<QwtIntervalSample> samples;
    if (look.bars) {
        samples.reserve(int(points.size()));
        for (const QPointF& p : points)
            samples.append(QwtIntervalSample(p.y(), p.x() - look.barWidth / 2, p.x() + look.barWidth / 2));
    }
    QwtPlotHistogram* bars = items_->bars;
    bars->setSamples(samples);
    bars->setBaseline(look.barBase);
    bars->setBrush(look.barColor);
    bars->setPen(look.barColor);
    bars->setVisible(look.visible && look.bars);
}

void PlotSeries::SetTitle(const QString& name) {
    items_->curve->setTitle(name);
    items_->bars->setTitle(name);
}

struct PlotLine::Items {
    QwtPlotCurve* curve;
};

PlotLine::PlotLine(QwtPlot* plot) : items_(new Items{new QwtPlotCurve}) {
    items_->curve->attach(plot);
}

PlotLine::~PlotLine() = default;
PlotLine::PlotLine(PlotLine&&) noexcept = default;
PlotLine& PlotLine::operator=(PlotLine&&) noexcept = default;

void PlotLine::Update(QPointF from, QPointF to, const QColor& color, bool visible) {
    items_->curve->setSamples(QVector<QPointF>{from, to});
    items_->curve->setPen(color);
    items_->curve->setVisible(visible);
}
