// CRadioView entry controls: the frequency entry (CFreqEdit) with its MHz and kHz buttons, the
// main frequency display, the tuning step entry and spinner, the memory channel spinner with
// its write and read buttons, and the view's reaction to changes of its document.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "radio/device_frame.h"

#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/dc.h"
#include "mfc/refusal.h"
#include "mfc/wnd_messages.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kEntryColorMenu = 4; // the system's menu colour
constexpr DWORD kRadioviewEntryHfUpperHz = 30000000;
constexpr int kUnitMHz = 77, kUnitKHz = 75, kUnitStep = 72;
// Document hints that change the scan program (the frame reloads it).
constexpr LPARAM kFirstProgramHint = 1000, kLastProgramHint = 1072, kProgramFileHint = 1111;

const char* RadioviewEntrySectionOf(const Rig* rig) {
    return rig ? rig->profileSection.c_str() : "";
}

} // namespace

// ---- CFreqEdit ----

BEGIN_MESSAGE_MAP(CFreqEdit, CEdit)
ON_CONTROL_REFLECT(EN_SETFOCUS, OnEnSetFocus)
ON_CONTROL_REFLECT(EN_KILLFOCUS, OnEnKillFocus)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CFreqEdit::CFreqEdit() : m_idleColor(GetSysColor(kEntryColorMenu)) {
    m_focusBrush.CreateSolidBrush(m_focusColor);
    m_idleBrush.CreateSolidBrush(m_idleColor);
}

void CFreqEdit::OnEnSetFocus() {
    m_focused = 0xFF;
    if (m_hWnd) Invalidate(TRUE);
}

void CFreqEdit::OnEnKillFocus() {
    m_focused = 0;
    if (m_hWnd) Invalidate(TRUE);
}

// The background only; the text keeps its colour.
HBRUSH CFreqEdit::CtlColor(CDC* dc, UINT) {
    if (dc) dc->SetBkColor(m_focused ? m_focusColor : m_idleColor);
    return m_focused ? HBRUSH(m_focusBrush) : HBRUSH(m_idleBrush);
}

// ---- The main display and the step entry ----

void CRadioView::FormatFrequency(DWORD hz) {
    const DWORD capabilities = rig && rig->radio ? rig->radio->capabilities : 0;
    const unsigned mhz = hz / 1000000, rest = hz % 1000000;
    char text[24];
    int decimals;
    bool kHz = false;
    if ((capabilities & RADIO_CAP_VHF_UHF) ||
        (!(capabilities & RADIO_CAP_HF) && hz >= kRadioviewEntryHfUpperHz)) {
        std::snprintf(text, sizeof text, "%u.%04u", mhz, rest / 100);
        decimals = 4;
    } else if (m_hfInMHz) {
        std::snprintf(text, sizeof text, "%u.%06u", mhz, rest);
        decimals = 6;
    } else {
        std::snprintf(text, sizeof text, "%u.%03u", hz / 1000, hz % 1000);
        decimals = 3;
        kHz = true;
    }
    if (m_mainDisplay.m_hWnd) {
        m_mainDisplay.SetPrecision(decimals);
        m_mainDisplay.SetValue(std::strtod(text, nullptr));
    }
    if (m_kHzLamp.m_hWnd) m_kHzLamp.SetActive(kHz ? TRUE : FALSE);
    if (m_MHzLamp.m_hWnd) m_MHzLamp.SetActive(kHz ? FALSE : TRUE);
}

void CRadioView::ShowTuningStep(DWORD hz) {
    char text[32];
    if (hz < 1000 || (hz % 10 != 0))
        std::snprintf(text, sizeof text, "%u Hz", hz);
    else if (hz % 1000 == 0)
        std::snprintf(text, sizeof text, "%u kHz", hz / 1000);
    else if (hz % 100 == 0)
        std::snprintf(text, sizeof text, "%u.%u kHz", hz / 1000, (hz % 1000) / 100);
    else
        std::snprintf(text, sizeof text, "%u.%02u kHz", hz / 1000, (hz % 1000) / 10);
    if (GetDlgItem(IDC_RV_STEP_ENTRY)) SetDlgItemText(IDC_RV_STEP_ENTRY, text);
}

DWORD CRadioView::ReadTuningStepEntry(DWORD defaultHz) {
    if (!GetDlgItem(IDC_RV_STEP_ENTRY)) return defaultHz;
    char text[20] = {};
    GetDlgItemText(IDC_RV_STEP_ENTRY, text, sizeof text);
    DWORD hz = 0;
    return convert_frequency(text, &hz, kUnitStep) == 0 ? hz : defaultHz;
}

// ---- Document changes ----

void CRadioView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    if (!hintObject) {
        CEnhancedFormView::OnUpdate(sender, hint, hintObject);
        return;
    }
    if ((hint >= kFirstProgramHint && hint <= kLastProgramHint) || hint == kProgramFileHint)
        m_editPending = 0xFF;
    m_lastEditTick = GetTickCount();
}

// ---- The frequency entry ----

namespace {

constexpr const char* kStepRefusedWhileScanning = "The tuning step cannot change while the radio scans";

// A typed frequency that is empty, unreadable or outside the radio's coverage is refused and
// stays in the entry for correction; a good one is tuned and the entry emptied.
void EnterFrequency(CRadioView& view, int unit) {
    CString text;
    view.m_frequencyEntry.GetWindowText(text);
    view.m_enteredFrequency = text.c_str();
    const std::string& typed = view.m_enteredFrequency;
    const Radio* radio = view.rig ? view.rig->radio : nullptr;
    DWORD hz = 0;
    if (typed.empty()) return ShowRefusal("No frequency to tune: type one first", MB_ICONASTERISK);
    // A radio that does not run would not be tuned either: the panel must not show the frequency
    // as tuned. The gate's own refusal tells why.
    if (!view.ControlReachesRadio()) return;
    const auto outsideCoverage = [&] {
        ShowRefusal(typed + (unit == kUnitKHz ? " kHz" : " MHz") + " is outside the " + radio->modelName +
                        "'s coverage",
                    MB_ICONASTERISK);
    };
    const int read = convert_frequency(typed.c_str(), &hz, unit);
    // A number too large to hold is still a frequency, only far beyond the radio's reach.
    if (read == kFrequencyTooHigh && radio) return outsideCoverage();
    if (read != 0) return ShowRefusal("\"" + typed + "\" is not a frequency", MB_ICONASTERISK);
    if (radio && radio->NormalizeFreq(hz) != 0) return outsideCoverage();
    if (!view.TuneFrequency(hz, 1)) return; // refused: the typed frequency stays
    view.m_frequencyEntry.SetFocus();
    view.m_frequencyEntry.SetWindowText("");
}

} // namespace

void CRadioView::OnEnterFrequencyMHz() {
    EnterFrequency(*this, kUnitMHz);
}

void CRadioView::OnEnterFrequencyKHz() {
    EnterFrequency(*this, kUnitKHz);
}

// ---- The step entry ----

void CRadioView::OnStepSpin(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    if (m_scanning) return ShowRefusal(kStepRefusedWhileScanning, MB_ICONASTERISK);
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    vfo.step = ReadTuningStepEntry(vfo.step);
    // The upper arrow of an up-down control with its default range gives a negative delta.
    const auto* spin = reinterpret_cast<const NMUPDOWN*>(header);
    if (rig && rig->radio && spin) rig->radio->StepChange(vfo, spin->iDelta < 0 ? 1 : 0);
    ShowTuningStep(vfo.step);
    CScanApp::GetScanApp()->WriteProfileInt(RadioviewEntrySectionOf(rig), "TuningStep", int(vfo.step));
}

void CRadioView::OnStepEntryKillFocus() {
    if (m_scanning) return ShowRefusal(kStepRefusedWhileScanning, MB_ICONASTERISK);
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    // Only a step typed anew is taken (or refused): the focus leaving the entry changes nothing.
    if (ReadTuningStepEntry(vfo.step) == vfo.step) return ShowTuningStep(vfo.step);
    if (!IsWindowSetting(IDC_RV_STEP_ENTRY) && !ControlReachesRadio()) return ShowTuningStep(vfo.step);
    vfo.step = ReadTuningStepEntry(vfo.step);
    ShowTuningStep(vfo.step);
    CScanApp::GetScanApp()->WriteProfileInt(RadioviewEntrySectionOf(rig), "TuningStep", int(vfo.step));
}

// ---- Memory channels ----

// Wraps within first .. first + count - 1; a radio without memories leaves the number.
void CRadioView::OnMemoryChannelSpin(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    if (!m_memoryDisplay.m_hWnd || !rig || !rig->radio) return;
    const long first = rig->radio->firstMemory;
    const long count = rig->radio->memoryChannels;
    if (count == 0) {
        ShowRefusal(rig->name + " has no memory channels");
        return;
    }
    const long last = first + count - 1;
    const auto* spin = reinterpret_cast<const NMUPDOWN*>(header);
    long n = m_memoryDisplay.GetValue();
    if (spin && spin->iDelta < 0)
        n = (n + 1 > last || n + 1 < first) ? first : n + 1;
    else
        n = (n <= first || n > last) ? last : n - 1;
    m_memoryDisplay.SetValue(n);
    CScanApp::GetScanApp()->WriteProfileInt(RadioviewEntrySectionOf(rig), "MemoryChannel", int(n));
}

void CRadioView::OnMemoryWrite() {
    if (!m_memoryDisplay.m_hWnd || !EnterManualMode()) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    vfo.channel_number = uint16_t(m_memoryDisplay.GetValue());
    char text[17];
    std::snprintf(text, sizeof text, "%-16.16s", m_vfoText[m_activeVfo].c_str());
    std::memcpy(vfo.info_text, text, sizeof vfo.info_text);
    if (rig) rig->MemWrite(&vfo);
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

void CRadioView::OnMemoryRead() {
    if (!m_memoryDisplay.m_hWnd || !EnterManualMode()) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    vfo.channel_number = uint16_t(m_memoryDisplay.GetValue());
    const DWORD step = vfo.step;
    if (rig) rig->MemToVfo(&vfo);
    vfo.step = step;
    vfo.output1_off = 0;
    StartResumeTimer();
    // The next status refresh copies the radio's tuning into the active VFO.
    m_manualStep = 0xFF;
    if (m_frequencyFollowing.m_hWnd && m_frequencyFollowing.GetCheck() == 1) {
        UpdateBand();
    } else {
        std::memset(vfo.info_text, 0, sizeof vfo.info_text);
        m_vfoText[m_activeVfo].clear();
    }
    vfo.channel_tag = 0;
    UpdateTuningKnobRange(vfo.frequency);
    UpdateButtons(&vfo, m_vfoText[m_activeVfo].c_str());
    m_device.current_vfo = vfo;
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}
