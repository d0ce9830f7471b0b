// The band scope form's controls: range entries, lists, switches, the four-way switch, the
// plot's pointer and click, the commands, and the colour schemes and display modes.
#include "mfc/precompiled.h"

#include "scopes/RFBandScope.h"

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
#include <cstring>
#include <memory>

using sweep_field::Get32;
using sweep_field::Get8;
using sweep_field::Set32;
using sweep_field::Set8;

namespace {

// COLORREF values (0x00BBGGRR) of the dark and the light scheme.
struct BandScheme {
    COLORREF background, accent, axisSecond, dataView, traces, marker, captions;
};
// The index is the selection in the colour scheme list and the number saved under "ColorScheme": 0
// is the dark scheme, 1 the light one. Being COLORREF values, 0xFFFF00 is cyan and 0x800000 a dark
// blue.
constexpr BandScheme kBandSchemes[] = {
    {0x000000, 0xFFFF00, 0xC0C0B6, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF},
    {0xFFFFFF, 0x800000, 0x000000, 0x000000, 0x000000, 0x000000, 0x800000},
};
constexpr COLORREF kMaxGrey = 0x808080;
constexpr COLORREF kRangeYellow = 0x00FFFF;
} // namespace

// ---- Entries, lists and switches ----

void CRFBandScopeView::OnStepChanged() {
    // The entry is in kHz and the record in hertz, hence the factor: 12.5 becomes 12500.
    EntryChanged(m_step, sweep_field::kStep, 1000.0);
}

// Turns the list's text back into a modulation code by comparing it with the names of codes 0 to
// 15, ignoring case. Text that matches none leaves the stored mode as it was. A stopped scope
// retunes the radio where it is; a running one restarts its sweep with the new mode.
void CRFBandScopeView::OnModeChanged() {
    if (!m_modeList.m_hWnd || m_modeList.GetCurSel() < 0) return;
    CString text;
    m_modeList.GetLBText(m_modeList.GetCurSel(), text);
    for (int code = 0; code < 16; ++code) {
        const char* name = ModulationName(code);
        if (name && strcasecmp(name, text.c_str()) == 0) {
            sweep_field::Write<BYTE>(Record(), sweep_field::kModulation, BYTE(code));
            m_savedMode = BYTE(code);
            break;
        }
    }
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    if (m_stopped)
        ApplyTuning(&Record());
    else
        Restart();
}

void CRFBandScopeView::OnColorSchemeChanged() {
    if (!m_colorSchemeList.m_hWnd) return;
    ApplyColorScheme(m_colorSchemeList.GetCurSel());
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFBandScopeView::OnDisplayModeClicked() {
    if (!m_displayMode.m_hWnd) return;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "DisplayMode",
                                            m_displayMode.GetActive() ? 1 : 0);
    // The whole scheme is applied again, not just the display mode, because the two modes colour
    // the maximum trace differently. ApplyColorScheme sets the common colours and ends in
    // ApplyDisplayMode, which puts the mode's own colours on top.
    ApplyColorScheme(m_colorSchemeList.m_hWnd ? m_colorSchemeList.GetCurSel() : 0);
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFBandScopeView::OnFastModeClicked() {
    if (!m_fastMode.m_hWnd) return;
    const bool fast = m_fastMode.GetActive() != FALSE;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "FastMode", fast ? 1 : 0);
    scan_vfo_record& record = Record();
    const uint16_t flags = sweep_field::Read<uint16_t>(record, sweep_field::kFlags);
    // The flag goes into the record before Restart, so that the new sweep begins with it.
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags,
                                 fast ? uint16_t(flags | kFastModeFlag) : uint16_t(flags & ~kFastModeFlag));
    Restart();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

// ---- Commands ----

void CRFBandScopeView::OnErase() {
    PauseSweep();
    PrepareSweep();
    UpdateControls();
    StartSweep();
}

void CRFBandScopeView::OnSelectBand() {
    // The dialog works on a copy, so a cancelled choice leaves the record, the document and the
    // running sweep untouched.
    scan_vfo_record copy = Record();
    if (CBandSelect().SelectBand(copy) != 1) return;
    Record() = copy;
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    Restart();
}

// Starts the peak hold afresh from the latest sweep: a bin with a maximum of -60 and a current
// level of -95 goes back to -95. The current levels are kept, and with no bins shown the operator
// gets a notice instead.
void CRFBandScopeView::OnResetMaximum() {
    if (m_bins.Shown() == 0) return ShowQuietRefusal(kNothingSwept);
    m_bins.maximum = m_bins.current;
    RedrawTraces();
}

void CRFBandScopeView::OnResetMinimum() {
    if (m_bins.Shown() == 0) return ShowQuietRefusal(kNothingSwept);
    m_bins.minimum = m_bins.current;
    RedrawTraces();
}

void CRFBandScopeView::OnIgnored() {}

// ---- The plot's pointer and click ----

void CRFBandScopeView::OnPlotClick(long, long) {
    if (m_plot.GetToolEngaged() || !m_cursorFrequency.m_hWnd) return;
    TuneAt(m_cursorFrequency.GetValue());
}

// Stops the sweep and puts the radio on the given frequency, rounded to the step. A hold is ended
// first, as the operator's choice replaces the alert's. A rig with remoteKind 2 gets the record
// stored and the stopped state set here; other rigs go through PauseSweep and Monitor.
void CRFBandScopeView::TuneAt(double mhz) {
    if (!m_pRig) return;
    // The radio another window sweeps with is not tuned away under it.
    if (m_pRig->remoteKind != 2 && !m_pRig->IsOpenFor(GetParentFrame())) return RefuseScopePause(m_pRig);
    m_hold.End();
    if (m_pRig->remoteKind == 2)
        ShowStopped();
    else
        PauseSweep();
    scan_vfo_record& record = Record();
    const uint32_t step = Get32(record, sweep_field::kStep);
    DWORD pointed = 0;
    // Negative readings count as 0 MHz. A value that cannot be converted to hertz ends the method
    // before the record is changed.
    if (!scaled_to_hertz(std::max(0.0, mhz), 1000000.0, &pointed)) return;
    const uint32_t hz = RoundToStep(pointed, step);
    record.frequency = hz;
    sweep_field::Write<BYTE>(record, sweep_field::kSweepMarker, 0);
    band found{};
    if (CBandSelect().LocateBand(record, found) == 1) record.modulation = found.preferred;
    Radio* radio = TheRadio();
    // The volume and squelch knobs are copied into the record only for a local rig with a radio.
    // The clamp to 0 to 255 keeps an out-of-range knob value from wrapping in the byte.
    if (!m_pRig->IsRemote() && radio) {
        if (m_volume.m_hWnd)
            record.volume =
                BYTE(std::clamp(radio->KnobToValue(CONTROL_VOLUME, m_volume.GetPosition()), 0, 255));
        if (m_squelch.m_hWnd)
            record.squelch_level = BYTE(radio->SquelchRadioToRaw(m_squelch.GetPosition() + 0.5));
        m_pRig->VfoFastWrite(&record);
    }
    if (m_pRig->remoteKind == 2) {
        m_pRig->StoreVfoRecord(&record);
        m_stopped = 255;
    } else {
        m_pRig->DeviceWait();
        m_pRig->Monitor(&record);
    }
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(hz / 1e6);
    if (PlotWidget* plot = Plot(); plot && plot->AnnotationCount() > kTunedMarker) {
        const double span = plot->AxisSpan(PlotWidget::FrequencyAxis);
        // The marker is placed by the axis as it is now shown, which may be zoomed. With an axis
        // from 146 to 148 MHz, 146.5 MHz lies at 0.5 / 2 * 100 = 25 percent.
        const double x =
            span > 0 ? (hz / 1e6 - plot->AxisMinimum(PlotWidget::FrequencyAxis)) / span * 100.0 : 0;
        plot->SetAnnotationLine(kTunedMarker, x, 0, x, 100);
        plot->SetAnnotationVisible(kTunedMarker, true);
    }
    UpdateControls();
}

// ---- Colours and display modes ----

void CRFBandScopeView::ApplyColorScheme(int scheme) {
    if (scheme < 0 || scheme >= int(std::size(kBandSchemes))) return;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "ColorScheme", scheme);
    const BandScheme& colors = kBandSchemes[scheme];
    if (PlotWidget* plot = Plot()) {
        m_plot.SetBackColor(colors.background);
        m_plot.SetColorProperty(plot::kForegroundColor, colors.accent);
        m_plot.SetColorProperty(plot::kTitleColor, colors.accent);
        m_plot.SetColorProperty(plot::kDataViewColor, colors.dataView);
        plot->SetAxisColors(PlotWidget::FrequencyAxis, colors.accent, colors.axisSecond);
        plot->SetAxisColors(PlotWidget::LevelAxis, colors.accent, colors.axisSecond);
        for (int channel = 0; channel < plot->ChannelCount() && channel < 5; ++channel)
            plot->SetChannelColor(channel, colors.traces);
        if (plot->AnnotationCount() >= 4) {
            plot->SetAnnotationColor(kTunedMarker, colors.marker);
            plot->SetAnnotationColor(kBandwidthCaption, colors.captions);
            plot->SetAnnotationColor(kStepCaption, colors.captions);
        }
    }
    SetNoticeColor(colors.captions);
    ApplyDisplayMode();
}

// Decides which of the five traces are drawn as bars, as a line, or not at all. The normal view
// shows current and maximum, with the locked-out bins' traces beside them. Signal Profile hides
// the current and locked traces and draws only minimum and maximum. It is safe to repeat, as each
// setting is written anew on every call.
void CRFBandScopeView::ApplyDisplayMode() {
    PlotWidget* plot = Plot();
    if (!plot || plot->ChannelCount() < 5) return;
    const bool profile = m_displayMode.m_hWnd && m_displayMode.GetActive();
    const int scheme = m_colorSchemeList.m_hWnd ? std::max(0, m_colorSchemeList.GetCurSel()) : 0;
    // Bars stand on a base 2 below the lowest level, so a bin exactly at the minimum still has a
    // visible bar.
    const double base = m_levelMin - 2;
    // Half a step, in the axis's MHz: a 25000 Hz step gives 0.0125.
    const double width = Get32(Record(), sweep_field::kStep) / 2000000.0;
    const COLORREF traceColor = kBandSchemes[std::min(scheme, 1)].traces;
    const auto style = [&](int channel, bool bars, bool line) {
        plot->SetChannelBars(channel, bars, base, width);
        plot->SetChannelLine(channel, line);
        plot->SetChannelPoints(channel, false);
    };
    std::string title = "RF Band Scope - " + (m_pRig ? m_pRig->name : std::string());
    if (!profile) {
        style(kTraceCurrent, true, true);
        style(kTraceMinimum, false, false);
        style(kTraceMaximum, true, false);
        style(kTraceLockedCurrent, true, true);
        style(kTraceLockedMaximum, true, false);
        plot->SetChannelColor(kTraceMaximum, kMaxGrey);
        plot->SetChannelName(kTraceMaximum, "Max");
    } else {
        style(kTraceCurrent, false, false);
        style(kTraceMinimum, true, false);
        style(kTraceMaximum, true, false);
        style(kTraceLockedCurrent, false, false);
        style(kTraceLockedMaximum, false, false);
        plot->SetChannelColor(kTraceMaximum, kRangeYellow);
        plot->SetChannelName(kTraceMaximum, "Range");
        title += " - Signal Profile";
    }
    // The minimum is drawn over the maximum in the trace colour: each bin shows its spread.
    plot->SetChannelColor(kTraceMinimum, traceColor);
    for (int channel : {kTraceMinimum, kTraceCurrent, kTraceLockedCurrent, kTraceLockedMaximum})
        plot->SetChannelBarColor(channel, traceColor);
    plot->SetChannelBarColor(kTraceMaximum, profile ? kRangeYellow : kMaxGrey);
    m_plot.SetTitle(title.c_str());
}

// ---- Threshold and lock-outs ----

BOOL CRFBandScopeView::IsThresholdHit(uint32_t hz, int16_t level) {
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t step = Get32(record, sweep_field::kStep);
    if (step == 0 || hz < start || hz >= stop) return FALSE;
    const uint32_t bin = (hz - start) / step;
    if (bin >= m_bins.Count() || m_bins.lockout[bin]) return FALSE;
    const int threshold = m_threshold.m_hWnd ? int(std::lround(m_threshold.GetPosition())) : m_levelMax;
    return threshold <= level;
}

void CRFBandScopeView::ShowThreshold(int threshold) {
    if (m_thresholdValue.m_hWnd) m_thresholdValue.SetValue(threshold);
    PlotWidget* plot = Plot();
    if (!plot || plot->AnnotationCount() <= kThresholdLine) return;
    const double span = m_levelMax - m_levelMin;
    // The line's height is the threshold's share of the level range: for -130 to -30, a threshold
    // of -80 lies at 50 percent. A range of no width puts it at 0 instead of dividing by zero.
    const double y = span > 0 ? (threshold - m_levelMin) / span * 100.0 : 0;
    plot->SetAnnotationLine(kThresholdLine, 0, y, 100, y);
    plot->SetAnnotationVisible(kThresholdLine, true);
}

void CRFBandScopeView::OnThresholdChanged() {
    if (!m_threshold.m_hWnd) return;
    // Rounded in the same way as in IsThresholdHit, so the read-out, the line and the saved value
    // show the number that levels are compared with.
    const int threshold = int(std::lround(m_threshold.GetPosition()));
    ShowThreshold(threshold);
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "GlobalThreshold", threshold);
}

void CRFBandScopeView::OnLockOut() {
    if (!m_pRig) return;
    // The frequency locked out is the one the radio rests on, which a sweep has not.
    if (!m_stopped) return ShowRefusal(kLockOutRefused);
    auto status = std::make_unique<::device>();
    m_pRig->DeviceStatus(status.get());
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    const uint32_t hz = status->current_vfo.frequency;
    // The frequency comes from the radio's own status, not from the record, and is reduced to its
    // bin. One below the start or beyond the last bin marks nothing; testing hz >= start first
    // keeps the unsigned subtraction from wrapping.
    if (step && hz >= start && (hz - start) / step < m_bins.Count())
        m_bins.lockout[(hz - start) / step] = 255;
    StartSweep();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    RedrawTraces();
}

void CRFBandScopeView::OnClearLockOuts() {
    // With nothing locked out the command ends here, so the document is not marked as modified for
    // no change.
    if (std::none_of(m_bins.lockout.begin(), m_bins.lockout.end(), [](uint8_t flag) { return flag != 0; }))
        return ShowQuietRefusal(kNoLockOuts);
    std::fill(m_bins.lockout.begin(), m_bins.lockout.end(), 0);
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    RedrawTraces();
}
