// The analyzer form's controls: knobs, entries, lists, switches, the four-button pan/zoom
// switch, the plot's pointer, cursors and click, and the colour schemes.
#include "scopes/RFAnalyzer.h"

#include "dravik/band_select.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QString>

#include <algorithm>
#include <cmath>

BEGIN_EVENTSINK_MAP(CRFAnalyzerView, CEnhancedFormView)
ON_EVENT(CRFAnalyzerView, IDC_RFA_VOLUME, knob::kEventPositionChangeUser, OnVolumeTurned, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_VOLUME, knob::kEventMouseUp, OnVolumeReleased, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_VOLUME, knob::kEventReset, OnVolumeReset, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_SQUELCH, knob::kEventPositionChangeUser, OnSquelchTurned, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_SQUELCH, knob::kEventMouseUp, OnSquelchReleased, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_SQUELCH, knob::kEventReset, OnSquelchReset, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_GAIN, knob::kEventPositionChangeUser, OnGainTurned, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_GAIN, knob::kEventMouseUp, OnGainReleased, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_GAIN, knob::kEventReset, OnGainReset, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_START, analog_output::kEventValueChange, OnStartChanged, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_STOP, analog_output::kEventValueChange, OnStopChanged, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_SIGNAL_TRACE, switch_led::kEventClick, OnSignalTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_AVERAGE_TRACE, switch_led::kEventClick, OnAverageTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MINIMUM_TRACE, switch_led::kEventClick, OnMinimumTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MAXIMUM_TRACE, switch_led::kEventClick, OnMaximumTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MARKERS, switch_led::kEventClick, OnMarkersClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_BAND_SNAP, switch_led::kEventClick, OnBandSnapClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1, OnPanDown, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 1, OnZoomIn, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 2, OnPanUp, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 3, OnZoomOut, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PLOT, plot::kEventMouseMove, OnPlotMouseMove, VTS_I4 VTS_I4)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PLOT, plot::kEventClickData, OnPlotClick, VTS_I4 VTS_I4)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PLOT, plot::kEventCursorChange, OnPlotCursorChange, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

namespace {

uint32_t Get32(const scan_vfo_record& record, std::size_t offset) {
    return sweep_field::Read<uint32_t>(record, offset);
}
void Set32(scan_vfo_record& record, std::size_t offset, uint32_t value) {
    sweep_field::Write<uint32_t>(record, offset, value);
}

// A knob position taken to the nearest whole number, halves up.
double Whole(double position) {
    return std::floor(position + 0.5);
}

// The colours of the two schemes (COLORREF, 0x00BBGGRR).
constexpr COLORREF Rgb(int r, int g, int b) {
    return COLORREF(r | (g << 8) | (b << 16));
}
struct ColorScheme {
    COLORREF background, foreground, axisFirst, axisSecond, title, accent; // accent: the data area's frame
    COLORREF traces[4];   // signal, average, maximum, minimum (channel order)
    COLORREF switches[4]; // the same order
    COLORREF cursor;
};
constexpr ColorScheme kSchemes[] = {
    {Rgb(0, 0, 0),
     Rgb(0, 255, 255),
     Rgb(0, 255, 255),
     Rgb(182, 192, 192),
     Rgb(0, 255, 255),
     Rgb(255, 0, 0),
     {Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 0, 192)},
     {Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 0, 255)},
     Rgb(255, 255, 255)},
    {Rgb(255, 255, 255),
     Rgb(0, 0, 128),
     Rgb(0, 0, 128),
     Rgb(0, 0, 0),
     Rgb(0, 0, 128),
     Rgb(0, 0, 0),
     {Rgb(0, 192, 0), Rgb(255, 0, 0), Rgb(128, 0, 128), Rgb(0, 0, 192)},
     {Rgb(0, 192, 0), Rgb(255, 0, 0), Rgb(255, 0, 255), Rgb(0, 0, 255)},
     Rgb(255, 128, 0)},
};

} // namespace

// ---- Restarts ----

void CRFAnalyzerView::RestartWithZoomNormal() {
    PauseSweep();
    OnZoomNormal();
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
}

void CRFAnalyzerView::ShowSweepSettings() {
    Radio* radio = TheRadio();
    if (!radio) return;
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    if (m_start.m_hWnd) m_start.SetValue(start / 1e6);
    if (m_stop.m_hWnd) m_stop.SetValue(stop / 1e6);
    if (m_volume.m_hWnd) m_volume.SetPositionNoEvent(radio->ValueToKnob(CONTROL_VOLUME, record.volume));
    if (m_gain.m_hWnd) m_gain.SetPositionNoEvent(radio->ValueToKnob(CONTROL_GAIN, record.model_byte_93));
    if (m_squelch.m_hWnd) m_squelch.SetPositionNoEvent(radio->SquelchRawToRadio(record.squelch_level));
    if (m_attenuatorList.m_hWnd) m_attenuatorList.SetCurSel(record.attenuation);
    if (m_optionAList.m_hWnd) m_optionAList.SetCurSel(record.agc);
    if (m_optionBList.m_hWnd) m_optionBList.SetCurSel(record.model_bytes_97[0]);
    SelectModeItem(record.modulation);
    if (m_bandwidthList.m_hWnd) {
        const DWORD bandwidth = Get32(record, sweep_field::kBandwidth);
        for (std::size_t i = 0; i < radio->filters.size(); ++i)
            if (radio->filters[i].bandwidthHz == bandwidth) {
                m_bandwidthList.SetCurSel(int(i));
                break;
            }
    }
    // Marks at every point only while they can be told apart.
    const uint32_t step = Get32(record, sweep_field::kStep);
    if (PlotWidget* plot = Plot()) plot->SetChannelPoints(0, step && (stop - start) / step <= 50);
}

void CRFAnalyzerView::SelectModeItem(int modulation) {
    if (!m_modeList.m_hWnd) return;
    m_modeList.SetCurSel(m_modeList.FindStringExact(-1, ModulationName(modulation)));
}

int CRFAnalyzerView::ModulationFromText(const std::string& text) const {
    const QString wanted = QString::fromStdString(text);
    for (int code = 0; code < 16; ++code)
        if (wanted.compare(ModulationName(code), Qt::CaseInsensitive) == 0 ||
            wanted.compare(AlternateModulationName(code), Qt::CaseInsensitive) == 0)
            return code;
    return -1;
}

// ---- Knobs ----

void CRFAnalyzerView::ApplyVolume(bool write) {
    Radio* radio = TheRadio();
    if (!m_volume.m_hWnd || !radio) return;
    // The record holds the radio's value (through the knob's scale and offset), which is
    // what ShowSweepSettings reads back.
    Record().volume = BYTE(std::clamp(radio->KnobToValue(CONTROL_VOLUME, m_volume.GetPosition()), 0, 255));
    if (write && m_pRig) m_pRig->VfoFastWrite(&Record());
}

void CRFAnalyzerView::ApplySquelch(bool write) {
    Radio* radio = TheRadio();
    if (!m_squelch.m_hWnd || !radio) return;
    const WORD code = radio->SquelchRadioToRaw(Whole(m_squelch.GetPosition()));
    if (write && m_pRig) m_pRig->SetSquelch(code);
    Record().squelch_level = BYTE(code);
    if (write && m_pRig) m_pRig->VfoFastWrite(&Record());
}

void CRFAnalyzerView::OnVolumeTurned() {
    ApplyVolume(m_stopped != 0);
}

void CRFAnalyzerView::OnVolumeReleased() {
    ApplyVolume(m_stopped != 0);
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnVolumeReset() {
    if (Radio* radio = TheRadio(); radio && m_volume.m_hWnd)
        m_volume.SetPositionNoEvent(radio->receiverControls[CONTROL_VOLUME].defaultPosition);
    OnVolumeReleased();
}

void CRFAnalyzerView::OnSquelchTurned() {
    if (m_stopped) ApplySquelch(true);
}

void CRFAnalyzerView::OnSquelchReleased() {
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    if (m_stopped) ApplySquelch(true);
}

void CRFAnalyzerView::OnSquelchReset() {
    if (Radio* radio = TheRadio(); radio && m_squelch.m_hWnd)
        m_squelch.SetPositionNoEvent(radio->squelchDefault);
    OnSquelchReleased();
}

void CRFAnalyzerView::OnGainTurned() {
    Radio* radio = TheRadio();
    if (!m_gain.m_hWnd || !radio) return;
    Record().model_byte_93 = BYTE(std::clamp(radio->KnobToValue(CONTROL_GAIN, m_gain.GetPosition()), 0, 255));
}

void CRFAnalyzerView::OnGainReleased() {
    OnGainTurned();
    if (m_stopped) {
        if (m_pRig) m_pRig->VfoFastWrite(&Record());
    } else {
        RestartWithZoomNormal();
    }
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnGainReset() {
    if (Radio* radio = TheRadio(); radio && m_gain.m_hWnd)
        m_gain.SetPositionNoEvent(radio->receiverControls[CONTROL_GAIN].defaultPosition);
    OnGainReleased();
}

// ---- Entries and lists ----

void CRFAnalyzerView::OnStartChanged() {
    if (!m_start.m_hWnd) return;
    Set32(Record(), sweep_field::kStart, uint32_t(std::max(0.0, m_start.GetValue()) * 1000000.0));
    RestartWithZoomNormal();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnStopChanged() {
    if (!m_stop.m_hWnd) return;
    Set32(Record(), sweep_field::kStop, uint32_t(std::max(0.0, m_stop.GetValue()) * 1000000.0));
    RestartWithZoomNormal();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnBandwidthChanged() {
    Radio* radio = TheRadio();
    const int item = m_bandwidthList.m_hWnd ? m_bandwidthList.GetCurSel() : -1;
    if (!radio || item < 0) return;
    const std::size_t index = m_bandwidthList.GetItemData(item);
    if (index >= radio->filters.size()) return;
    const IFFilter& entry = radio->filters[index];
    scan_vfo_record& record = Record();
    record.bandwidth = entry.filterCode;
    Set32(record, sweep_field::kBandwidth, entry.bandwidthHz);
    if (m_stopped) {
        if (m_pRig) m_pRig->VfoFastWrite(&record);
    } else {
        if (entry.modulation != kAnyModulation) {
            record.modulation = entry.modulation;
            m_savedMode = entry.modulation;
        }
        RestartWithZoomNormal();
    }
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::ListIndexChanged(CComboBox& list, std::size_t offset) {
    const int item = list.m_hWnd ? list.GetCurSel() : -1;
    if (item < 0) return;
    sweep_field::Write<BYTE>(Record(), offset, BYTE(list.GetItemData(item)));
    if (m_stopped) {
        if (m_pRig) m_pRig->VfoFastWrite(&Record());
    } else {
        RestartWithZoomNormal();
    }
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnAttenuatorChanged() {
    ListIndexChanged(m_attenuatorList, sweep_field::kAttenuator);
}

void CRFAnalyzerView::OnOptionAChanged() {
    ListIndexChanged(m_optionAList, sweep_field::kOptionA);
}

void CRFAnalyzerView::OnOptionBChanged() {
    ListIndexChanged(m_optionBList, sweep_field::kOptionB);
}

void CRFAnalyzerView::OnModeChanged() {
    if (!m_stopped) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const int item = m_modeList.m_hWnd ? m_modeList.GetCurSel() : -1;
    if (item < 0) return;
    const int code = ModulationFromText(m_modeList.GetLBText(item).c_str());
    if (code < 0) return;
    Record().modulation = BYTE(code);
    if (m_pRig) m_pRig->VfoFastWrite(&Record());
}

void CRFAnalyzerView::OnDetailChanged() {
    if (!m_stopped) RestartWithZoomNormal();
    if (m_detailList.m_hWnd)
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "Detail", m_detailList.GetCurSel());
}

void CRFAnalyzerView::OnColorSchemeChanged() {
    const int scheme = m_colorSchemeList.m_hWnd ? m_colorSchemeList.GetCurSel() : 0;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "ColorScheme", scheme);
    ApplyColorScheme(scheme);
}

// ---- Switches ----

void CRFAnalyzerView::TraceSwitchClicked(CiSwitchLedX& control, int channel, const char* key) {
    PlotWidget* plot = Plot();
    if (!control.m_hWnd || !plot) return;
    // One trace always shows: with every switch off the signal comes back.
    const bool anyOn = (m_signalTrace.m_hWnd && m_signalTrace.GetActive()) ||
                       (m_averageTrace.m_hWnd && m_averageTrace.GetActive()) ||
                       (m_minimumTrace.m_hWnd && m_minimumTrace.GetActive()) ||
                       (m_maximumTrace.m_hWnd && m_maximumTrace.GetActive());
    if (!anyOn && m_signalTrace.m_hWnd) {
        m_signalTrace.SetActiveNoEvent(TRUE);
        plot->SetChannelVisible(0, true);
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "SignalTrace", 1);
    }
    const bool on = control.GetActive() != FALSE;
    plot->SetChannelVisible(channel, on);
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), key, on ? 1 : 0);
}

void CRFAnalyzerView::OnSignalTraceClicked() {
    TraceSwitchClicked(m_signalTrace, 0, "SignalTrace");
}

void CRFAnalyzerView::OnAverageTraceClicked() {
    TraceSwitchClicked(m_averageTrace, 1, "AverageTrace");
}

void CRFAnalyzerView::OnMinimumTraceClicked() {
    TraceSwitchClicked(m_minimumTrace, 3, "MinimumTrace");
}

void CRFAnalyzerView::OnMaximumTraceClicked() {
    TraceSwitchClicked(m_maximumTrace, 2, "MaximumTrace");
}

void CRFAnalyzerView::OnMarkersClicked() {
    if (!m_markersSwitch.m_hWnd) return;
    const bool on = m_markersSwitch.GetActive() != FALSE;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "MarkerVisible", on ? 1 : 0);
    if (PlotWidget* plot = Plot()) plot->SetCursorsVisible(on);
}

void CRFAnalyzerView::OnBandSnapClicked() {
    if (m_bandSnap.m_hWnd)
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "BandSnap",
                                                m_bandSnap.GetActive() ? 1 : 0);
}

// ---- Pan and zoom ----

void CRFAnalyzerView::PanZoom(int button) {
    PauseSweep();
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t span = stop - start;
    // Down and out stop at 0 Hz rather than wrap round to the top of the 32-bit range.
    const auto down = [](uint32_t hz, uint32_t by) { return hz > by ? hz - by : 0u; };
    const auto up = [](uint32_t hz, uint32_t by) {
        return uint32_t(std::min<uint64_t>(uint64_t(hz) + by, 0xFFFFFFFFu));
    };
    uint32_t newStart = start, newStop = stop;
    switch (button) {
    case 1:
        newStart = down(start, span / 2);
        newStop = newStart + span;
        break;
    case 2:
        newStart = start + span / 4;
        newStop = stop - span / 4;
        break;
    case 3:
        newStart = up(start, span / 2);
        newStop = up(stop, span / 2);
        break;
    case 4:
        newStart = down(start, span);
        newStop = up(stop, span);
        break;
    default:
        return;
    }
    Set32(record, sweep_field::kStart, newStart);
    Set32(record, sweep_field::kStop, newStop);
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnPanDown() {
    PanZoom(1);
}

void CRFAnalyzerView::OnZoomIn() {
    PanZoom(2);
}

void CRFAnalyzerView::OnPanUp() {
    PanZoom(3);
}

void CRFAnalyzerView::OnZoomOut() {
    PanZoom(4);
}

// ---- Commands ----

void CRFAnalyzerView::OnErase() {
    PauseSweep();
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
}

void CRFAnalyzerView::OnSelectBand() {
    scan_vfo_record copy = Record();
    if (CBandSelect(this).SelectBand(copy) != 1) return;
    Record() = copy;
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    RestartWithZoomNormal();
}

void CRFAnalyzerView::OnSweepBetweenMarkers() {
    if (!m_markersSwitch.m_hWnd || !m_markersSwitch.GetActive()) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    PauseSweep();
    Set32(Record(), sweep_field::kStart, m_markers[0]);
    Set32(Record(), sweep_field::kStop, m_markers[1]);
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnSnapToBand() {
    if (!m_stopped) return;
    band found{};
    CBandSelect().SnapBand(Record(), found);
    ApplyVolume(false);
    ApplySquelch(false);
    if (m_pRig) m_pRig->VfoFastWrite(&Record());
    if (m_peakFrequency.m_hWnd) m_peakFrequency.SetValue(Record().frequency / 1e6);
}

void CRFAnalyzerView::OnResetTrace(UINT id) {
    const int channel = id == ID_RESET_AVERAGE ? 1 : id == ID_RESET_MAXIMUM ? 2 : 3;
    m_traces.CopySignalTo(channel);
    PlotWidget* plot = Plot();
    if (!plot) return;
    plot->BeginUpdate();
    const std::vector<int16_t>& trace = m_traces.Trace(channel);
    for (int i = 0; i < plot->PointCount(channel) && i < int(trace.size()); ++i)
        plot->SetPointY(channel, i, trace[i]);
    plot->EndUpdate();
}

// ---- The plot ----

void CRFAnalyzerView::OnPlotMouseMove(long x, long y) {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const double xPercent = plot->PixelXToPercent(int(x));
    const double yPercent = plot->PixelYToPercent(int(y));
    if (xPercent >= 0 && xPercent <= 100) {
        m_x = plot->AxisMinimum(PlotWidget::FrequencyAxis) +
              plot->AxisSpan(PlotWidget::FrequencyAxis) * xPercent / 100.0;
        if (m_pointerFrequency.m_hWnd) m_pointerFrequency.SetValue(m_x);
    }
    if (yPercent >= 0 && yPercent <= 100 && m_pointerLevel.m_hWnd)
        m_pointerLevel.SetValue(plot->AxisMinimum(PlotWidget::LevelAxis) +
                                plot->AxisSpan(PlotWidget::LevelAxis) * yPercent / 100.0);
}

void CRFAnalyzerView::OnPlotClick(long x, long y) {
    if (m_plot.GetToolEngaged()) return;
    OnPlotMouseMove(x, y);
    TuneByClick();
}

void CRFAnalyzerView::TuneByClick() {
    PauseSweep();
    scan_vfo_record& record = Record();
    // Truncated to the hertz; the small allowance keeps 25.05 MHz from becoming 25049999 Hz
    // through the binary fraction.
    record.frequency = uint32_t(std::max(0.0, m_x) * 1000000.0 + 1e-3);
    sweep_field::Write<BYTE>(record, sweep_field::kSweepMarker, 0);
    band found{};
    if (CBandSelect().LocateBand(record, found) == 1) {
        if (m_bandSnap.m_hWnd && m_bandSnap.GetActive()) CBandSelect().SnapBand(record, found);
        record.modulation = found.preferred;
    }
    const bool knobs = m_volume.m_hWnd || m_squelch.m_hWnd;
    ApplyVolume(true);
    ApplySquelch(true);
    if (!knobs && m_pRig) m_pRig->VfoFastWrite(&record);
    if (m_peakFrequency.m_hWnd) m_peakFrequency.SetValue(record.frequency / 1e6);
    SelectModeItem(record.modulation);
}

void CRFAnalyzerView::OnPlotCursorChange(long, long) {
    UpdateMarkersFromCursors();
}

void CRFAnalyzerView::ApplyColorScheme(int scheme) {
    if (scheme < 0 || scheme >= int(std::size(kSchemes))) return;
    const ColorScheme& colors = kSchemes[scheme];
    PlotWidget* plot = Plot();
    if (plot) {
        m_plot.SetBackColor(colors.background);
        m_plot.SetColorProperty(plot::kDataViewColor, colors.accent);
        m_plot.SetColorProperty(plot::kForegroundColor, colors.foreground);
        m_plot.SetColorProperty(plot::kTitleColor, colors.title);
        plot->SetAxisColors(PlotWidget::FrequencyAxis, colors.axisFirst, colors.axisSecond);
        plot->SetAxisColors(PlotWidget::LevelAxis, colors.axisFirst, colors.axisSecond);
        for (int channel = 0; channel < 4; ++channel)
            plot->SetChannelColor(channel, colors.traces[channel]);
        plot->SetCursorColor(0, colors.cursor);
    }
    CiSwitchLedX* switches[] = {&m_signalTrace, &m_averageTrace, &m_maximumTrace, &m_minimumTrace};
    for (int i = 0; i < 4; ++i)
        if (switches[i]->m_hWnd) switches[i]->SetColorProperty(switch_led::kActiveColor, colors.switches[i]);
}
