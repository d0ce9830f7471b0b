// The plot as the scopes use it: a batched sweep drawn once, cursors in percent of the
// frequency axis, pointer and click events in the data area, and the zoom box.
#include "instrument_test_support.h"

#include <QImage>

#include <cmath>

namespace {

constexpr UINT kPlotId = 28245;

// Answers the zoom box: moves the right edge in, or cancels it.
class ScopeForm : public EventRecorder {
public:
    long rightEdge = -1;
    bool cancelZoom = false;
    BOOL OnControlEvent(UINT control, int number, EventArgs& args) override {
        if (number == plot::kEventZoomBox && args.size() == 5) {
            if (rightEdge >= 0) *static_cast<long*>(std::get<void*>(args[2])) = rightEdge;
            if (cancelZoom) *static_cast<BOOL*>(std::get<void*>(args[4])) = TRUE;
        }
        return EventRecorder::OnControlEvent(control, number, args);
    }
};

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(form.Open(700, 500));
        ASSERT_TRUE(control.Create("", WS_VISIBLE, CRect(0, 0, 640, 400), &form, kPlotId));
        plot = control.GetPlot();
        ASSERT_NE(plot, nullptr);
        plot->SetAxis(PlotWidget::FrequencyAxis, 100.0, 10.0);
        plot->SetAxis(PlotWidget::LevelAxis, -130.0, 130.0);
        control.SetBackColor(0x000000);
        ProcessPendingEvents();
    }
    // The pixel of a place given in percent of the data area.
    QPoint At(double xPercent, double yPercent) const {
        const QRect area = CanvasRect();
        return {int(std::lround(area.left() + xPercent * (area.width() - 1) / 100.0)),
                int(std::lround(area.bottom() - yPercent * (area.height() - 1) / 100.0))};
    }
    QRect CanvasRect() const {
        QWidget* canvas = plot->findChild<QWidget*>("QwtPlotCanvas");
        return QRect(canvas->mapTo(plot, QPoint(0, 0)), canvas->size());
    }
    int GreenPixels() {
        const QImage image = plot->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0, 255, 0)) ++count;
        return count;
    }
    ScopeForm form;
    CiPlotX control;
    PlotWidget* plot = nullptr;
};

TEST_F(PlotTest, ABatchedSweepIsDrawnOnceAtTheLastUnlock) {
    const int signal = plot->AddChannel("Signal");
    plot->SetChannelColor(signal, 0x00FF00);
    plot->ReserveChannel(signal, 2000);
    control.BeginUpdate();
    control.BeginUpdate(); // nested, as a point inside a sweep
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(plot->AddPoint(signal, 100.0 + i * 0.005, -100.0 + 60.0 * ((i / 50) % 2)), i);
    control.EndUpdate();
    EXPECT_TRUE(plot->IsLocked());
    EXPECT_EQ(GreenPixels(), 0); // nothing drawn while locked
    control.EndUpdate();
    EXPECT_FALSE(plot->IsLocked());
    EXPECT_GT(GreenPixels(), 500);
    EXPECT_EQ(plot->PointCount(signal), 2000);
    EXPECT_EQ(plot->Point(signal, 1999), QPointF(100.0 + 1999 * 0.005, -100.0 + 60.0 * (39 % 2)));

    // Hidden, bars, bad input.
    plot->SetChannelVisible(signal, false);
    EXPECT_EQ(GreenPixels(), 0);
    plot->SetChannelVisible(signal, true);
    EXPECT_EQ(plot->AddPoint(signal, std::nan(""), 1.0), -1);
    EXPECT_EQ(plot->AddPoint(7, 1.0, 1.0), -1);
    EXPECT_FALSE(plot->SetPointY(signal, 2000, 1.0));
    EXPECT_TRUE(plot->SetPointY(signal, 0, -50.0));
    plot->ClearChannel(signal);
    EXPECT_EQ(plot->PointCount(signal), 0);
    EXPECT_TRUE(form.events.empty());
}

TEST_F(PlotTest, CursorsArePercentagesOfTheFrequencyAxisAndTheOperatorDragsThem) {
    EXPECT_TRUE(plot->SetCursorPointer(0, 1, 75.0));
    EXPECT_DOUBLE_EQ(plot->CursorPointer(0, 1), 75.0);
    EXPECT_TRUE(plot->SetCursorPointer(1, 0, 140.0));
    EXPECT_DOUBLE_EQ(plot->CursorPointer(1, 0), 100.0); // clamped
    EXPECT_FALSE(plot->SetCursorPointer(2, 0, 10.0));   // no third cursor
    EXPECT_FALSE(plot->SetCursorPointer(0, 0, std::nan("")));
    EXPECT_TRUE(form.events.empty());

    plot->SetCursorPointer(0, 0, 25.0);
    plot->SetCursorsVisible(true);
    QWidget* widget = control.GetWidget();
    SendMouse(widget, QEvent::MouseButtonPress, At(25, 50));
    SendMouse(widget, QEvent::MouseMove, At(40, 50), Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, At(40, 50));
    EXPECT_NEAR(plot->CursorPointer(0, 0), 40.0, 0.5);
    ASSERT_EQ(form.Numbers(), (std::vector<int>{plot::kEventMouseMove, plot::kEventCursorChange}));
    EXPECT_EQ(form.Integers(1), (std::vector<long long>{0, 0}));
}

TEST_F(PlotTest, PointerAndClickEventsCarryPixelsThatConvertToPercent) {
    QWidget* widget = control.GetWidget();
    const QPoint middle = At(50, 25);
    SendMouse(widget, QEvent::MouseMove, middle, Qt::NoButton);
    Click(widget, middle);
    ASSERT_EQ(form.Numbers(), (std::vector<int>{plot::kEventMouseMove, plot::kEventClickData}));
    const auto pixels = form.Integers(1);
    EXPECT_NEAR(plot->PixelXToPercent(int(pixels[0])), 50.0, 0.5);
    EXPECT_NEAR(plot->PixelYToPercent(int(pixels[1])), 25.0, 0.5);
    // Percentages go back to the same pixels, the ends to the data area's edges.
    for (double percent : {0.0, 37.5, 100.0}) {
        EXPECT_NEAR(plot->PixelXToPercent(plot->PercentXToPixel(percent)), percent, 0.5);
        EXPECT_NEAR(plot->PixelYToPercent(plot->PercentYToPixel(percent)), percent, 0.5);
    }
    // Outside the data area (on the level axis) a click is no click in the data.
    form.events.clear();
    Click(widget, QPoint(CanvasRect().left() - 10, middle.y()));
    EXPECT_TRUE(form.events.empty());
    EXPECT_LT(plot->PixelXToPercent(CanvasRect().left() - 10), 0.0);
}

TEST_F(PlotTest, TheZoomBoxAsksTheHandlerAndZoomsTheAxes) {
    EXPECT_FALSE(control.GetToolEngaged());
    plot->SetToolMode(PlotWidget::ToolZoomBox);
    EXPECT_TRUE(control.GetToolEngaged());
    QWidget* widget = control.GetWidget();
    auto drag = [&](QPoint from, QPoint to) {
        SendMouse(widget, QEvent::MouseButtonPress, from);
        SendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(widget, QEvent::MouseButtonRelease, to);
    };

    form.cancelZoom = true;
    drag(At(20, 80), At(60, 40));
    EXPECT_DOUBLE_EQ(plot->AxisMinimum(PlotWidget::FrequencyAxis), 100.0);
    EXPECT_DOUBLE_EQ(plot->AxisSpan(PlotWidget::FrequencyAxis), 10.0);
    EXPECT_EQ(form.Numbers().back(), plot::kEventZoomBox);

    form.cancelZoom = false;
    form.rightEdge = At(50, 0).x(); // the handler limits the right edge
    drag(At(20, 80), At(60, 40));
    EXPECT_NEAR(plot->AxisMinimum(PlotWidget::FrequencyAxis), 102.0, 0.05);
    EXPECT_NEAR(plot->AxisSpan(PlotWidget::FrequencyAxis), 3.0, 0.05);
    EXPECT_NEAR(plot->AxisMinimum(PlotWidget::LevelAxis), -130.0 + 0.4 * 130, 0.5);
    EXPECT_NEAR(plot->AxisSpan(PlotWidget::LevelAxis), 0.4 * 130, 0.5);
}

TEST_F(PlotTest, AZeroSpanNeverDividesAndAnnotationsStayInPercent) {
    plot->SetAxis(PlotWidget::FrequencyAxis, 145.0, 0.0);
    const int channel = plot->AddChannel();
    plot->AddPoint(channel, 145.0, -50.0);
    const int threshold = plot->AddAnnotationLine(0, 60, 100, 60, 0x00FFFF);
    const int caption = plot->AddAnnotationText(2, 96, "RES BW 12.5 kHz", Qt::AlignLeft, 0x00FFFF);
    EXPECT_EQ(plot->AnnotationCount(), 2);
    plot->SetAnnotationVisible(threshold, false);
    plot->SetAnnotationText(caption, "STEP 25 kHz");
    plot->SetAnnotationText(9, "ignored");
    EXPECT_FALSE(control.GetWidget()->grab().isNull());
    SendMouse(control.GetWidget(), QEvent::MouseMove, At(50, 50), Qt::NoButton);
    EXPECT_NEAR(plot->PixelXToPercent(At(50, 50).x()), 50.0, 0.5);
}

} // namespace
