/*
 * Shows the receiver's own band scope as bars around the tuned frequency and tunes the radio when
 * a bar is clicked. The power switch and the width and resolution sliders lead to SwitchScope,
 * which builds scopeRecord from the controls and sends it to the Rig. While the power is on, a
 * timer reads the device status and copies its levels to the bars. The mouse handlers use the same
 * scopeRecord to turn a pixel into a bar and a bar into a frequency, so it has to match the bars
 * on display. pointerBar tells the timer which bar feeds the pointer's read-outs.
 */
#include "mfc/precompiled.h"

#include "scopes/pcr_scope.h"

#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "scopes/pcr_scope_math.h"
#include "shell/rig.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

IMPLEMENT_DYNCREATE(CPCRScope, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CPCRScope, CEnhancedFormView)
ON_WM_TIMER()
ON_WM_SIZE()
ON_COMMAND(ID_PCR_SCOPE_RESET_PEAK, OnResetPeak)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CPCRScope, CEnhancedFormView)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_POWER, switch_led::kEventClick, OnPower, VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_WIDTH, switch_slider::kEventPositionChange, OnWidthChanged, VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_RESOLUTION, switch_slider::kEventPositionChange, OnResolutionChanged,
         VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_PEAK, switch_led::kEventClick, OnPeakClicked, VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_DECAY, knob::kEventMouseUp, OnDecayReleased, VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_DECAY, knob::kEventReset, OnDecayReset, VTS_NONE)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_DISPLAY, spectrum_display::kEventMouseMove, OnDisplayMove,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CPCRScope, IDC_PCR_SCOPE_DISPLAY, spectrum_display::kEventClick, OnDisplayClicked,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kSection = "BandScope";
// Width and resolution are slider positions, not kHz or steps; they are stored and handed to
// OnRecord in that form.
constexpr int kDefaultWidth = 2, kDefaultResolution = 2, kDefaultPeak = 1;
// The scope's levels are bytes from 0 to 255: the whole of them fits the display's scale.
constexpr double kLevelRange = 256;
constexpr double kMaximumDecay = 100;
// Bars three pixels wide with a one-pixel gap: 33 bars fit a narrow pane, 255 narrow to fit.
constexpr long kBarWidth = 3, kBarGap = 1;
// The scan modes in which the receiver stays on one frequency, where its scope measures.
constexpr BYTE kDrawingModes[] = {SCAN_MODE_HIT,    SCAN_MODE_HANG,      SCAN_MODE_FOLLOW,
                                  SCAN_MODE_PARKED, SCAN_MODE_VOICE_HIT, SCAN_MODE_VOICE_HANG};
constexpr double kHzPerMHz = 1000000.0;

// Looks at the low 16 bits alone: 0x00010000 passes, 0x00000005 fails. SwitchScope tests the
// answer of ScopeControl differently, by bit 0x8000.
bool Failed(uint32_t status) {
    return (status & 0xFFFF) != 0;
}

CScanApp* App() {
    return CScanApp::GetScanApp();
}

} // namespace

CPCRScope::CPCRScope() : CEnhancedFormView(IDD_PCR_SCOPE) {}
CPCRScope::~CPCRScope() = default;

// Attaches a control only if the form has it and it is not attached yet, so the exchange can run
// repeatedly. A control the form lacks keeps a null m_hWnd, which is why the other methods test
// for that before using one.
void CPCRScope::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_PCR_SCOPE_DISPLAY, m_display);
    bind(IDC_PCR_SCOPE_POWER, m_power);
    bind(IDC_PCR_SCOPE_PEAK, m_peak);
    bind(IDC_PCR_SCOPE_WIDTH, m_width);
    bind(IDC_PCR_SCOPE_RESOLUTION, m_resolution);
    bind(IDC_PCR_SCOPE_DECAY, m_decay);
    bind(IDC_PCR_SCOPE_CENTRE, m_centre);
    bind(IDC_PCR_SCOPE_STEP, m_step);
    bind(IDC_PCR_SCOPE_POINTER_FREQUENCY, m_pointerFrequency);
    bind(IDC_PCR_SCOPE_POINTER_LEVEL, m_pointerLevel);
    bind(IDC_PCR_SCOPE_POINTER_PEAK, m_pointerPeak);
}

void CPCRScope::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    // Null when the parent is some other kind of frame. ReadStatus then returns null, and the
    // timer, mouse and power handlers do nothing with the receiver.
    frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    SetTimer(kScopeTimer, kScopeMs, nullptr);
    EnableToolTips(TRUE);

    if (m_display.m_hWnd) {
        m_display.Clear();
        m_display.SetRange(0, kLevelRange);
        m_display.SetBarWidth(kBarWidth);
        m_display.SetBarGap(kBarGap);
        m_display.SetColorProperty(spectrum_display::kBarColor, ScanColor(scan_color::kAnalyzerDigits));
        m_display.SetColorProperty(DISPID_BACKCOLOR, ScanColor(scan_color::kAnalyzerBackground));
        m_display.SetColorProperty(spectrum_display::kPeakColor, ScanColor(scan_color::kYellow));
    }
    // Five decimals of a MHz resolve 10 Hz and three of a kHz resolve 1 Hz; levels are whole
    // numbers.
    const struct {
        CiSevenSegmentAnalogX& readout;
        long decimals;
    } readouts[] = {
        {m_centre, 5}, {m_step, 3}, {m_pointerFrequency, 5}, {m_pointerLevel, 0}, {m_pointerPeak, 0}};
    for (const auto& [readout, decimals] : readouts) {
        if (!readout.m_hWnd) continue;
        readout.SetPrecision(decimals);
        readout.SetColorProperty(seven_segment_analog::kSegmentColor, ScanColor(scan_color::kDigits));
        readout.SetColorProperty(seven_segment_analog::kBackgroundColor,
                                 ScanColor(scan_color::kDigitBackground));
    }
    if (m_decay.m_hWnd) {
        m_decay.SetPositionMin(0);
        m_decay.SetPositionMax(kMaximumDecay);
        m_decay.SetPositionNoEvent(App()->GetProfileIntA(kSection, "Decay", kDefaultDecay));
        // The display falls at the rate the knob shows from the start.
        if (m_display.m_hWnd) m_display.SetDecay(m_decay.GetPosition());
    }
    // The switch and the display are set separately, as OnPeakClicked, which otherwise passes the
    // state on, runs on a click.
    const bool peak = App()->GetProfileIntA(kSection, "Peak", kDefaultPeak) != 0;
    if (m_peak.m_hWnd) m_peak.SetActiveNoEvent(peak);
    if (m_display.m_hWnd) m_display.SetPeakHold(peak);
    const struct {
        CiSwitchSliderX& slider;
        const char* key;
        int fallback;
        const char* captions;
    } sliders[] = {{m_width, "Width", kDefaultWidth, "50,100,200"},
                   {m_resolution, "Resolution", kDefaultResolution, "254,64,32"}};
    for (const auto& [slider, key, fallback, captions] : sliders) {
        if (!slider.m_hWnd) continue;
        slider.SetPositionCount(3);
        slider.SetPositionCaptions(captions);
        // Set without an event, because a position change leads to OnWidthChanged or
        // OnResolutionChanged, and these write the profile and send a scope command.
        slider.SetPositionNoEvent(App()->GetProfileIntA(kSection, key, fallback));
    }
    // The scope starts off whatever the profile says: switching it on sends a command.
    if (m_power.m_hWnd) m_power.SetActiveNoEvent(FALSE);
}

// Returns the rig only when both structures were read. On null their contents must not be used, as
// one may be filled and the other not. The rig is taken from the frame at each call and not kept,
// so a change of m_pRig is noticed at the next one.
Rig* CPCRScope::ReadStatus(scan_engine& engine, device& status) {
    if (!frame || !frame->m_pRig) return nullptr;
    Rig* rig = frame->m_pRig;
    if (Failed(rig->EngineStatus(&engine)) || Failed(rig->DeviceStatus(&status))) return nullptr;
    return rig;
}

// The drawn flag lets the timer call this on each tick in a mode without a scope, yet clear the
// display just once.
void CPCRScope::ClearDisplay() {
    if (drawn && m_display.m_hWnd) m_display.Clear();
    drawn = 0;
}

// Also the way a new width or resolution reaches the receiver. The switch is saved before the
// status is read, so the setting is kept even when no command can be sent.
void CPCRScope::OnPower() {
    App()->WriteProfileInt(kSection, "Power", m_power.m_hWnd && m_power.GetActive() ? 1 : 0);
    scan_engine engine{};
    device status{};
    if (Rig* rig = ReadStatus(engine, status)) SwitchScope(*rig, status);
}

// Sends the receiver a record that follows the controls. The record is stored before the bars and
// the step read-out are set, since both are worked out from it. The caller passes a status just
// read, because the record is built around its frequency.
void CPCRScope::SwitchScope(Rig& rig, const device& status) {
    const bool on = m_power.m_hWnd && m_power.GetActive();
    if (on) {
        const int width = m_width.m_hWnd ? int(m_width.GetPosition()) : kDefaultWidth;
        const int resolution = m_resolution.m_hWnd ? int(m_resolution.GetPosition()) : kDefaultResolution;
        scopeRecord = pcr_scope::OnRecord(status.current_vfo, width, resolution);
        // One bar more than steps, as both ends of the band get one: 32 steps make 33 bars.
        if (m_display.m_hWnd) m_display.SetBarCount(long(pcr_scope::StepsOf(scopeRecord)) + 1);
        // The record's step is in Hz and the read-out in kHz, so 12,500 shows as 12.5.
        if (m_step.m_hWnd) m_step.SetValue(pcr_scope::StepOf(scopeRecord) / 1000.0);
    } else {
        scopeRecord = pcr_scope::OffRecord();
        // Forgets the bar, so that after switching on again the level and peak stay at 0 until the
        // pointer moves over the display.
        pointerBar = kNoBar;
        for (CiSevenSegmentAnalogX* readout : {&m_pointerFrequency, &m_pointerLevel, &m_pointerPeak})
            if (readout->m_hWnd) readout->SetValue(0);
    }
    // A receiver that refuses the scope leaves it off.
    if (rig.ScopeControl(&scopeRecord) & 0x8000)
        if (m_power.m_hWnd) m_power.SetActiveNoEvent(FALSE);
    // Bars drawn so far belong to the former width and step count, so they go whether the scope
    // was switched on or off.
    ClearDisplay();
}

void CPCRScope::OnTimer(UINT_PTR id) {
    Default();
    if (id == kScopeTimer) OnScopeTimer();
}

// The display grows into the room the pane has beyond its form; the controls beside it keep
// to its right edge.
void CPCRScope::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    // A size can arrive before the controls are attached; there is nothing to lay out then.
    if (!m_display.m_hWnd) return;
    const CSize form = GetTotalSize();
    // The change since the last layout, not the whole room. With a form 600 wide, a pane of 700
    // gives 100; shrinking it to 650 gives 50 - 100 = -50, which takes half back. A pane smaller
    // than the form counts as no room, so the controls return to their form positions and go no
    // further.
    const CSize grow(std::max(0, cx - int(form.cx)) - grown.cx, std::max(0, cy - int(form.cy)) - grown.cy);
    if (grow.cx == 0 && grow.cy == 0) return;
    grown.cx += grow.cx;
    grown.cy += grow.cy;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow()) {
        QWidget* widget = child->GetWidget();
        if (!widget) continue;
        // The form's own coordinates, whichever way the pane is scrolled.
        QRect rect = widget->geometry();
        if (child->m_hWnd == m_display.m_hWnd)
            rect.adjust(0, 0, grow.cx, grow.cy);
        else
            rect.translate(grow.cx, 0);
        child->MoveWindow(rect.x(), rect.y(), rect.width(), rect.height());
    }
}

// One refresh: nothing happens while the power is off or the status can't be read. In a mode
// outside kDrawingModes the bars are cleared, otherwise the centre read-out and the bars are
// brought up to date.
void CPCRScope::OnScopeTimer() {
    if (!m_power.m_hWnd || !m_power.GetActive()) return;
    scan_engine engine{};
    device status{};
    Rig* rig = ReadStatus(engine, status);
    if (!rig) return;
    // Switched on before the receiver had a frequency (or could be read), the scope was not
    // asked for: the receiver takes a record without a frequency for "off".
    if (scopeRecord.frequency == 0 && status.current_vfo.frequency != 0) SwitchScope(*rig, status);
    if (std::find(std::begin(kDrawingModes), std::end(kDrawingModes), engine.mode) ==
        std::end(kDrawingModes)) {
        ClearDisplay();
        return;
    }
    if (m_centre.m_hWnd) m_centre.SetValue(status.current_vfo.frequency / kHzPerMHz);
    if (!m_display.m_hWnd) return;
    // The span gives the first and last buffer entry to show, both included. Bars count from 0, so
    // with a first entry of 100, entry 103 goes to bar 3.
    const pcr_scope::BufferSpan span = pcr_scope::Bars(int(m_display.GetBarCount()));
    const uint8_t* levels = pcr_scope::Levels(status);
    // Painting is held back while the bars change, so that they appear together and not one
    // repaint at a time. Any way out of the loop has to reach the call that turns it on again.
    m_display.GetWidget()->setUpdatesEnabled(false);
    for (int p = span.first; p <= span.last; ++p) {
        const int bar = p - span.first;
        const int level = pcr_scope::Level(levels[p]);
        m_display.SetBar(bar, level);
        if (bar != pointerBar) continue;
        if (m_pointerLevel.m_hWnd) m_pointerLevel.SetValue(level);
        // The read-out itself stores the peak: at 90, a level of 120 raises it and a following 70
        // leaves it.
        if (m_pointerPeak.m_hWnd && level > m_pointerPeak.GetValue()) m_pointerPeak.SetValue(level);
    }
    m_display.GetWidget()->setUpdatesEnabled(true);
    // ClearDisplay only asks whether this is zero.
    drawn = 255;
}

// Measures x from the left margin and leaves the bar layout to BarAt. A negative result means no
// bar, and both callers stop on it.
int CPCRScope::BarAtPixel(long x) {
    if (!m_display.m_hWnd) return -1;
    const long left = m_display.GetMarginLeft();
    return pcr_scope::BarAt(int(x - left), m_display.GetWidget()->width(),
                            int(left + m_display.GetMarginRight()), int(m_display.GetBarWidth()),
                            int(m_display.GetBarGap()), int(m_display.GetBarCount()),
                            pcr_scope::StepsOf(scopeRecord));
}

// Shows the frequency of the bar under the pointer at once; its level and peak follow with the
// next timer refresh. The status is read anew because bar frequencies are counted from the
// frequency tuned at this moment.
void CPCRScope::OnDisplayMouseMove(long x) {
    scan_engine engine{};
    device status{};
    if (!ReadStatus(engine, status)) return;
    const int bar = BarAtPixel(x);
    if (bar < 0) return;
    const uint32_t hz = pcr_scope::BarFrequency(status.current_vfo.frequency, pcr_scope::StepsOf(scopeRecord),
                                                pcr_scope::StepOf(scopeRecord), bar);
    if (m_pointerFrequency.m_hWnd) m_pointerFrequency.SetValue(hz / kHzPerMHz);
    // A peak belongs to one bar, so moving within the bar keeps it. The test has to come before
    // pointerBar takes the new value.
    if (bar != pointerBar && m_pointerPeak.m_hWnd) m_pointerPeak.SetValue(0);
    pointerBar = BYTE(bar);
}

void CPCRScope::OnDisplayClick(long x) {
    scan_engine engine{};
    device status{};
    if (!ReadStatus(engine, status)) return;
    const int bar = BarAtPixel(x);
    if (bar < 0) return;
    const uint32_t hz = pcr_scope::BarFrequency(status.current_vfo.frequency, pcr_scope::StepsOf(scopeRecord),
                                                pcr_scope::StepOf(scopeRecord), bar);
    // The frame can't be null here, as ReadStatus has succeeded. The frequency travels in Hz.
    frame->SendMessage(WM_RADIO_TUNE, WPARAM(hz), 0);
}

void CPCRScope::OnDisplayMove(short, short, long x, long) {
    OnDisplayMouseMove(x);
}

void CPCRScope::OnDisplayClicked(short, short, long x, long) {
    OnDisplayClick(x);
}

// With the power off this sends the off record again; the new width is saved and takes effect when
// the scope is switched on.
void CPCRScope::OnWidthChanged() {
    if (m_width.m_hWnd) App()->WriteProfileInt(kSection, "Width", int(m_width.GetPosition()));
    OnPower();
}

void CPCRScope::OnResolutionChanged() {
    if (m_resolution.m_hWnd) App()->WriteProfileInt(kSection, "Resolution", int(m_resolution.GetPosition()));
    OnPower();
}

void CPCRScope::OnPeakClicked() {
    const bool on = m_peak.m_hWnd && m_peak.GetActive();
    if (m_display.m_hWnd) m_display.SetPeakHold(on);
    App()->WriteProfileInt(kSection, "Peak", on ? 1 : 0);
}

// Runs when the mouse button is let go, so a drag doesn't write the profile at each position. The
// display gets the exact value but the profile a whole number: 12.7 is stored as 12.
void CPCRScope::OnDecayReleased() {
    if (!m_decay.m_hWnd) return;
    const double decay = m_decay.GetPosition();
    if (m_display.m_hWnd) m_display.SetDecay(decay);
    App()->WriteProfileInt(kSection, "Decay", int(decay));
}

// The knob is moved without an event, so the display and the profile are brought into line here.
void CPCRScope::OnDecayReset() {
    if (m_decay.m_hWnd) m_decay.SetPositionNoEvent(kDefaultDecay);
    if (m_display.m_hWnd) m_display.SetDecay(kDefaultDecay);
    App()->WriteProfileInt(kSection, "Decay", kDefaultDecay);
}

// Clears the pointer's peak alone, not the peaks held on the bars. While the scope is drawing, the
// next refresh raises it to the current level of that bar.
void CPCRScope::OnResetPeak() {
    if (m_pointerPeak.m_hWnd) m_pointerPeak.SetValue(0);
}

// A control's tip is the string of its own number.
BOOL CPCRScope::OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [](UINT id) { return AfxLoadString(id); });
}

// The display on the left, taking the height of a radio window's tab; the switches, sliders and
// knob beside it, then the read-outs. OnSize gives the display whatever room the pane has beyond
// the form.
DialogTemplate PCRScopeFormTemplate() {
    DialogTemplate form{"", 0, 0, 416, 96, WS_CHILD};
    const auto instrument = [](const char* windowClass, UINT id, int x, int y, int cx, int cy) {
        return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
    };
    form.Add(instrument("TiSpectrumDisplay", IDC_PCR_SCOPE_DISPLAY, 4, 4, 186, 88));
    // Left edges of two columns: the display ends at 190, the switches start at 196 and the
    // read-outs at 308.
    constexpr int kSwitches = 196, kReadouts = 308;
    form.Add(instrument("TiSwitchLed", IDC_PCR_SCOPE_POWER, kSwitches, 6, 9, 9))
        .Add(dlg::LText("Power", IDC_STATIC, kSwitches + 11, 7, 40, 8))
        .Add(instrument("TiSwitchLed", IDC_PCR_SCOPE_PEAK, kSwitches + 56, 6, 9, 9))
        .Add(dlg::LText("Peak", IDC_STATIC, kSwitches + 67, 7, 40, 8))
        .Add(dlg::LText("Width kHz", IDC_STATIC, kSwitches, 20, 50, 8))
        .Add(instrument("TiSwitchSlider", IDC_PCR_SCOPE_WIDTH, kSwitches, 29, 50, 34))
        .Add(dlg::LText("Steps", IDC_STATIC, kSwitches + 56, 20, 50, 8))
        .Add(instrument("TiSwitchSlider", IDC_PCR_SCOPE_RESOLUTION, kSwitches + 56, 29, 50, 34))
        .Add(dlg::LText("Decay", IDC_STATIC, kSwitches, 72, 30, 8))
        .Add(instrument("TiKnob", IDC_PCR_SCOPE_DECAY, kSwitches + 32, 64, 44, 30));
    const struct {
        const char* caption;
        UINT id;
        int x, y, cx;
    } readouts[] = {{"Centre MHz", IDC_PCR_SCOPE_CENTRE, kReadouts, 4, 60},
                    {"Step kHz", IDC_PCR_SCOPE_STEP, kReadouts + 64, 4, 40},
                    {"Pointer MHz", IDC_PCR_SCOPE_POINTER_FREQUENCY, kReadouts, 32, 60},
                    {"Level", IDC_PCR_SCOPE_POINTER_LEVEL, kReadouts, 60, 32},
                    {"Peak", IDC_PCR_SCOPE_POINTER_PEAK, kReadouts + 36, 60, 32}};
    // Each caption is 8 high with its read-out 9 below the caption's top: "Level" at 60 puts its
    // digits from 69 to 83.
    for (const auto& readout : readouts)
        form.Add(dlg::LText(readout.caption, IDC_STATIC, readout.x, readout.y, readout.cx, 8))
            .Add(instrument("TiSevenSegmentAnalog", readout.id, readout.x, readout.y + 9, readout.cx, 14));
    form.Add(dlg::PushButton("Reset", ID_PCR_SCOPE_RESET_PEAK, kReadouts + 72, 70, 32, 12));
    return form;
}

// Stores each tip under the id of its control, which is the number OnToolTipNotify loads it by. A
// control added to the form needs an entry here for its tip.
void AddPCRScopeTips(CResourceModule& module) {
    const std::pair<UINT, const char*> tips[] = {
        {IDC_PCR_SCOPE_DISPLAY, "Band scope: point at a bar to read it, click to tune to it"},
        {IDC_PCR_SCOPE_POWER, "Switch the receiver's band scope on or off"},
        {IDC_PCR_SCOPE_WIDTH, "Width of the band shown around the tuned frequency"},
        {IDC_PCR_SCOPE_RESOLUTION, "Number of steps across the band"},
        {IDC_PCR_SCOPE_PEAK, "Hold each bar's peak"},
        {IDC_PCR_SCOPE_DECAY, "How fast held peaks fall (double-click for the default)"},
        {IDC_PCR_SCOPE_CENTRE, "Tuned frequency, MHz"},
        {IDC_PCR_SCOPE_STEP, "Scope step, kHz"},
        {IDC_PCR_SCOPE_POINTER_FREQUENCY, "Frequency under the pointer, MHz"},
        {IDC_PCR_SCOPE_POINTER_LEVEL, "Level under the pointer"},
        {IDC_PCR_SCOPE_POINTER_PEAK, "Highest level seen under the pointer"},
        {ID_PCR_SCOPE_RESET_PEAK, "Reset the pointer's peak"},
    };
    for (const auto& [id, text] : tips)
        module.AddString(id, text);
}
