// The analyzer form's own controls: the mode and Detail lists, trace, marker and snap
// switches, the commands, the plot's cursors and click, and the colour schemes.
#include "mfc/precompiled.h"

#include "scopes/RFAnalyzer.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QString>

#include <algorithm>
#include <cmath>

// Turns the events of the analyzer's controls into changes to the sweep record, the plot and the
// saved profile. Display choices act on the plot at once and are stored under m_section, whereas
// mode, band and range changes go into Record(). A command that sets a new range stops the sweep,
// edits the record, prepares and shows it, then starts again, in that order. Mode changes and Snap
// to Band are refused while sweeping, and a click on the plot pauses the sweep and tunes the rig
// there. Channel numbers are shared throughout: 0 signal, 1 average, 2 maximum, 3 minimum.
BEGIN_EVENTSINK_MAP(CRFAnalyzerView, CRFScopeView)
ON_EVENT(CRFAnalyzerView, IDC_RFA_SIGNAL_TRACE, switch_led::kEventClick, OnSignalTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_AVERAGE_TRACE, switch_led::kEventClick, OnAverageTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MINIMUM_TRACE, switch_led::kEventClick, OnMinimumTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MAXIMUM_TRACE, switch_led::kEventClick, OnMaximumTraceClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_MARKERS, switch_led::kEventClick, OnMarkersClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_BAND_SNAP, switch_led::kEventClick, OnBandSnapClicked, VTS_NONE)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PLOT, plot::kEventClickData, OnPlotClick, VTS_I4 VTS_I4)
ON_EVENT(CRFAnalyzerView, IDC_RFA_PLOT, plot::kEventCursorChange, OnPlotCursorChange, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

using sweep_field::Get32;
using sweep_field::Get8;
using sweep_field::Set32;
using sweep_field::Set8;

namespace {

// The colours of the two schemes (COLORREF, 0x00BBGGRR).
constexpr COLORREF Rgb(int r, int g, int b) {
    // Red sits in the low byte, so Rgb(255, 128, 0) gives 0x000080FF. Each argument has to stay
    // within 0 to 255, or its bits spill into the next colour.
    return COLORREF(r | (g << 8) | (b << 16));
}

struct ColorScheme {
    COLORREF background, foreground, axisFirst, axisSecond, title, accent; // accent: the data area's frame
    COLORREF traces[4];   // signal, average, maximum, minimum (channel order)
    COLORREF switches[4]; // the same order
    COLORREF cursor;
};
// The position in this table is both the selection index of the colour list and the value saved as
// "ColorScheme", so reordering the entries changes what a stored setting means.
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

// ---- Settings ----

void CRFAnalyzerView::ShowSweepSettings() {
    // The record holds hertz and the read-outs show MHz: 145500000 appears as 145.5.
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    if (m_start.m_hWnd) m_start.SetValue(start / 1e6);
    if (m_stop.m_hWnd) m_stop.SetValue(stop / 1e6);
    ShowReceiverSettings();
    // Marks at every point only while they can be told apart.
    const uint32_t step = Get32(record, sweep_field::kStep);
    // A zero step fails the first test, which keeps it out of the division and leaves the marks
    // off. A 1 MHz span in 25 kHz steps gives 40 and gets marks; 2 MHz gives 80 and gets none.
    if (PlotWidget* plot = Plot()) plot->SetChannelPoints(0, step && (stop - start) / step <= 50);
}

// Tries the codes 0 to 15 in turn against both of their names, ignoring case. The lowest matching
// code wins, and -1 means that no name fits.
int CRFAnalyzerView::ModulationFromText(const std::string& text) const {
    const QString wanted = QString::fromStdString(text);
    for (int code = 0; code < 16; ++code)
        if (wanted.compare(ModulationName(code), Qt::CaseInsensitive) == 0 ||
            wanted.compare(AlternateModulationName(code), Qt::CaseInsensitive) == 0)
            return code;
    return -1;
}

// ---- Lists ----

void CRFAnalyzerView::OnModeChanged() {
    if (!m_stopped) {
        // The running sweep keeps its mode, and the list shows that mode again.
        SelectModeItem(Record().modulation);
        ShowRefusal(kModeRefused);
        return;
    }
    // A missing list and a list without a selection both come out as -1 and leave the record as it
    // was.
    const int item = m_modeList.m_hWnd ? m_modeList.GetCurSel() : -1;
    if (item < 0) return;
    const int code = ModulationFromText(m_modeList.GetLBText(item).c_str());
    if (code < 0) return;
    // The code is looked up from the item's text, so the list may be in any order. It is 0 to 15
    // here and fits the byte.
    Record().modulation = BYTE(code);
    if (m_pRig) m_pRig->VfoFastWrite(&Record());
}

void CRFAnalyzerView::OnDetailChanged() {
    // Only a running sweep is restarted; a stopped one stays stopped, and the choice is saved
    // either way.
    if (!m_stopped) Restart();
    if (m_detailList.m_hWnd)
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "Detail", m_detailList.GetCurSel());
}

void CRFAnalyzerView::OnColorSchemeChanged() {
    const int scheme = m_colorSchemeList.m_hWnd ? m_colorSchemeList.GetCurSel() : 0;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "ColorScheme", scheme);
    // A selection of -1 gets this far, but ApplyColorScheme ignores an index outside its table and
    // the colours stay as they are.
    ApplyColorScheme(scheme);
}

// ---- Switches ----

void CRFAnalyzerView::TraceSwitchClicked(CiSwitchLedX& control, int channel, const char* key) {
    // Handles a click on any of the four trace switches: channel is the plot trace that the
    // control governs, and key is its profile entry.
    PlotWidget* plot = Plot();
    if (!control.m_hWnd || !plot) return;
    // One trace always shows: with every switch off the signal comes back.
    const bool anyOn = (m_signalTrace.m_hWnd && m_signalTrace.GetActive()) ||
                       (m_averageTrace.m_hWnd && m_averageTrace.GetActive()) ||
                       (m_minimumTrace.m_hWnd && m_minimumTrace.GetActive()) ||
                       (m_maximumTrace.m_hWnd && m_maximumTrace.GetActive());
    if (!anyOn && m_signalTrace.m_hWnd) {
        // Set without raising an event, so that this does not call the click handler again from
        // inside itself.
        m_signalTrace.SetActiveNoEvent(TRUE);
        plot->SetChannelVisible(0, true);
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "SignalTrace", 1);
    }
    // Read only after the signal may have been switched back on. If Signal was the last one lit
    // and is clicked off, it reads as on again here and 1 is stored; if Minimum was the last,
    // channel 3 is hidden and channel 0 takes over.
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

// Minimum is channel 3 and maximum channel 2, although the form places the Minimum switch first.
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

// ---- Commands ----

void CRFAnalyzerView::OnErase() {
    PauseSweep();
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
}

void CRFAnalyzerView::OnSelectBand() {
    // The dialog edits a copy, so any result other than 1 leaves the live record and the running
    // sweep untouched.
    scan_vfo_record copy = Record();
    if (CBandSelect(this).SelectBand(copy) != 1) return;
    Record() = copy;
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    Restart();
}

void CRFAnalyzerView::OnSweepBetweenMarkers() {
    if (!m_markersSwitch.m_hWnd || !m_markersSwitch.GetActive()) {
        ShowRefusal(kMarkersRefused);
        return;
    }
    // The sweep is stopped before its limits are replaced, and PrepareSweep runs only once both
    // are in the record. The first pair of markers sets the range; the second pair plays no part.
    PauseSweep();
    Set32(Record(), sweep_field::kStart, m_markers[0]);
    Set32(Record(), sweep_field::kStop, m_markers[1]);
    PrepareSweep();
    ShowSweepSettings();
    StartSweep();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFAnalyzerView::OnSnapToBand() {
    if (!m_stopped) return ShowRefusal(kSnapRefused);
    band found{};
    CBandSelect().SnapBand(Record(), found);
    ApplyVolume(false);
    ApplySquelch(false);
    // Sent after the volume and squelch have been applied, so that the rig gets the record as it
    // stands after all three changes.
    if (m_pRig) m_pRig->VfoFastWrite(&Record());
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(Record().frequency / 1e6);
}

void CRFAnalyzerView::OnResetTrace(UINT id) {
    // Any id other than the average and maximum commands selects the minimum, so a further reset
    // command needs its own case here.
    const int channel = id == ID_RESET_AVERAGE ? 1 : id == ID_RESET_MAXIMUM ? 2 : 3;
    PlotWidget* plot = Plot();
    if (!plot || plot->PointCount(0) == 0) return ShowQuietRefusal(kNothingSwept);
    // The trace restarts from the latest signal levels instead of going blank, and later sweeps
    // build on those.
    m_traces.CopySignalTo(channel);
    plot->BeginUpdate();
    const std::vector<int16_t>& trace = m_traces.Trace(channel);
    // Bounded by both the plot's points and the stored trace, as the two need not be equally long.
    for (int i = 0; i < plot->PointCount(channel) && i < int(trace.size()); ++i)
        plot->SetPointY(channel, i, trace[i]);
    plot->EndUpdate();
}

// ---- The plot ----

void CRFAnalyzerView::OnPlotClick(long x, long y) {
    // While a plot tool is engaged, a click belongs to that tool and must not retune the radio.
    if (m_plot.GetToolEngaged()) return;
    OnPlotMouseMove(x, y);
    TuneByClick();
}

void CRFAnalyzerView::TuneByClick() {
    // The radio another window sweeps with is not tuned away under it.
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return RefuseScopePause(m_pRig);
    PauseSweep();
    scan_vfo_record& record = Record();
    DWORD hz = 0;
    // m_x is in MHz, so 145.5 becomes 145500000 Hz. A position left of zero counts as zero, and if
    // the conversion fails the old frequency stays.
    if (scaled_to_hertz(std::max(0.0, m_x), 1000000.0, &hz)) record.frequency = hz;
    sweep_field::Write<BYTE>(record, sweep_field::kSweepMarker, 0);
    band found{};
    if (CBandSelect().LocateBand(record, found) == 1) {
        if (m_bandSnap.m_hWnd && m_bandSnap.GetActive()) CBandSelect().SnapBand(record, found);
        // Assigned after the optional snap, so the band's preferred mode has the last word.
        // Outside any known band the mode is kept.
        record.modulation = found.preferred;
    }
    const bool knobs = m_volume.m_hWnd || m_squelch.m_hWnd;
    ApplyVolume(true);
    ApplySquelch(true);
    // With neither knob on the form, the record is written to the rig here explicitly.
    if (!knobs && m_pRig) m_pRig->VfoFastWrite(&record);
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(record.frequency / 1e6);
    SelectModeItem(record.modulation);
}

void CRFAnalyzerView::OnPlotCursorChange(long, long) {
    UpdateMarkersFromCursors();
}

void CRFAnalyzerView::ApplyColorScheme(int scheme) {
    // Rejects -1 from an empty selection as well as a stored index beyond the table.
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
    SetNoticeColor(colors.title);
    CiSwitchLedX* switches[] = {&m_signalTrace, &m_averageTrace, &m_maximumTrace, &m_minimumTrace};
    for (int i = 0; i < 4; ++i)
        if (switches[i]->m_hWnd) switches[i]->SetColorProperty(switch_led::kActiveColor, colors.switches[i]);
}
