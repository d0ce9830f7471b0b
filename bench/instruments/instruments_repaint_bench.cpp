// Frames per second of the instrument controls, against the radio view's 5 Hz refresh and a
// sweep's frame rate:
//   - a form of 40 controls, every one updated, then the whole form repainted;
//   - a plot taking 2000 points in one batch, then repainted.
// Run: QT_QPA_PLATFORM=offscreen build/release/bin/instruments_repaint_bench
#include "instruments/instrument_ctrl.h"

#include "mfc/win_app.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Member {
    const char* kind;
    int count;
    int dispid; // the value a refresh writes
};

// A busy radio view: displays, lamps, knobs and switches.
constexpr Member kForm[] = {
    {"TiSevenSegmentAnalog", 8, seven_segment_analog::kValue},
    {"TiSevenSegmentInteger", 2, seven_segment_integer::kValue},
    {"TiKnob", 6, knob::kPosition},
    {"TiLedRectangle", 8, led_rectangle::kActive},
    {"TiSwitchSlider", 4, switch_slider::kPosition},
    {"TiLabel", 4, DISPID_CAPTION},
    {"TiAngularGauge", 2, angular_gauge::kValue},
    {"TiLedBar", 2, led_bar::kValue},
    {"TiSlider", 2, slider::kPosition},
    {"TiSevenSegmentClock", 2, seven_segment_clock::kSeconds},
};

class Form : public CWnd {};

void BM_FormOf40ControlsRepaint(benchmark::State& state) {
    Form form;
    form.CreateEx(0, "Form", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
    std::vector<std::pair<std::unique_ptr<CInstrumentCtrl>, int>> controls;
    int placed = 0;
    for (const Member& member : kForm)
        for (int i = 0; i < member.count; ++i, ++placed) {
            std::unique_ptr<CInstrumentCtrl> control(CreateInstrumentCtrl(member.kind));
            const CRect place(10 + (placed % 8) * 98, 10 + (placed / 8) * 115, 100 + (placed % 8) * 98,
                              115 + (placed / 8) * 115);
            control->Create("", WS_VISIBLE, place, &form, UINT(1000 + placed));
            controls.emplace_back(std::move(control), member.dispid);
        }
    QApplication::processEvents();
    long long tick = 0;
    for (auto _ : state) {
        ++tick;
        for (auto& [control, dispid] : controls) {
            const double value = double((tick * 7 + dispid) % 100);
            if (dispid == DISPID_CAPTION)
                control->SetProperty(dispid, std::to_string(tick));
            else if (dispid == led_rectangle::kActive)
                control->SetProperty(dispid, tick % 2 == 0);
            else
                control->SetProperty(dispid, value);
        }
        form.GetWidget()->repaint();
    }
    state.counters["controls"] = double(controls.size());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["times_5Hz"] =
        benchmark::Counter(double(state.iterations()) / 5.0, benchmark::Counter::kIsRate);
    form.DestroyWindow();
}
BENCHMARK(BM_FormOf40ControlsRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlotTakes2000PointsInOneBatch(benchmark::State& state) {
    Form form;
    form.CreateEx(0, "Form", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 500), nullptr, 0);
    CiPlotX control;
    control.Create("", WS_VISIBLE, CRect(0, 0, 800, 500), &form, 28245);
    PlotWidget* plot = control.GetPlot();
    plot->SetAxis(PlotWidget::FrequencyAxis, 100.0, 10.0);
    plot->SetAxis(PlotWidget::LevelAxis, -130.0, 130.0);
    // The analyzer's four traces: signal, average, maximum, minimum.
    for (int i = 0; i < 4; ++i)
        plot->AddChannel();
    plot->SetChannelBars(2, true, -132.0, 0.0025);
    QApplication::processEvents();
    long long sweep = 0;
    for (auto _ : state) {
        ++sweep;
        control.BeginUpdate();
        for (int channel = 0; channel < 4; ++channel) {
            plot->ClearChannel(channel);
            for (int i = 0; i < 2000; ++i)
                plot->AddPoint(channel, 100.0 + i * 0.005,
                               -120.0 + channel * 5 +
                                   60.0 * std::exp(-std::pow((i - (sweep * 37) % 2000) / 80.0, 2)));
        }
        control.EndUpdate();
        control.GetWidget()->repaint();
    }
    state.counters["points"] = 4 * 2000;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    form.DestroyWindow();
}
BENCHMARK(BM_PlotTakes2000PointsInOneBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
