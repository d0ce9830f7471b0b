// CRadioView tuning: the operation every frequency change ends in, the band logic that keeps a
// frequency inside the receiver's coverage and on its raster, the tuning knob and its arrow
// keys, the auto-repeating step buttons, quick-tune steps, the snap and band-following
// switches, band selection and the arrow-key step dialog. Tuning only edits the active VFO;
// the view's poll writes it to the radio, so a burst of knob movement is one write per poll.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "radio/vfo_fields.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/ddx.h"
#include "mfc/resources.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CArrowKeySteps, CDialog)

namespace {

constexpr UINT kFirstRepeatMs = 300;
// No receiver tunes this high; steps stop below it, and never reach 0 going down.
constexpr uint64_t kTopHz = 4000000000u;
constexpr uint64_t kMaximumTurns = 5965232; // keeps turns x 360 degrees inside a 32-bit int
constexpr COLORREF kStepLitColor = 0x8000FF;
constexpr COLORREF kStepIdleColor = 0xFF0000;
constexpr UINT IDD_ARROW_KEY_STEPS = 1698;
constexpr UINT kArrowIcons[] = {27266, 27265, 30152, 30153};

constexpr short VK_LEFT_KEY = 37, VK_UP_KEY = 38, VK_RIGHT_KEY = 39, VK_DOWN_KEY = 40;

// Halves round up; a result past 32 bits falls back one step.
DWORD RoundToStep(uint64_t f, DWORD step) {
    if (step == 0) return DWORD(std::min<uint64_t>(f, 0xFFFFFFFFu));
    uint64_t rounded = f / step * step;
    if (f % step >= step / 2) rounded += step;
    while (rounded > 0xFFFFFFFFu)
        rounded -= step;
    return DWORD(rounded);
}

DWORD BandStepSnap(DWORD f, const band& b) {
    if (b.step == 0 || f < b.lower) return f;
    return DWORD(std::min<uint64_t>(uint64_t(RoundToStep(f - b.lower, b.step)) + b.lower, 0xFFFFFFFFu));
}

DWORD ClampHz(uint64_t hz) {
    return DWORD(std::min<uint64_t>(hz, 0xFFFFFFFFu));
}

// A move by `delta` Hz that stays strictly between 0 and the top, or no move at all.
DWORD StepWithin(DWORD f, int64_t delta) {
    const int64_t moved = int64_t(f) + delta;
    if (delta > 0 && uint64_t(moved) >= kTopHz) return f;
    if (delta < 0 && moved <= 0) return f;
    return DWORD(moved);
}

const Radio* RadioOfRig(const Rig* rig) {
    return rig ? rig->radio : nullptr;
}

bool IsChecked(const CButton& button) {
    return button.m_hWnd && button.GetCheck() == 1;
}

// The knob's position for a frequency: its offset from the knob's base, never below 0.
void MoveKnob(CiKnobX& knob, DWORD hz, DWORD base) {
    if (knob.m_hWnd) knob.SetPositionNoEvent(hz >= base ? double(hz - base) : 0.0);
}

} // namespace

// ---- Tuning ----

bool CRadioView::TuneFrequency(DWORD hz, int anticipate) {
    if (!rig || !EnterManualMode()) return false;
    const Radio* radio = RadioOfRig(rig);
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    if (radio && radio->NormalizeFreq(hz)) hz = SnapToBand(hz);
    // The manual VFO took the tag and text of the channel the scan stopped on; off that
    // frequency a hit belongs to no channel and the VFO names nothing (band following names
    // the band itself).
    if (hz != vfo.frequency) vfo.channel_tag = 0;
    if (m_activeVfo == 0 && hz != vfo.frequency && !IsChecked(m_frequencyFollowing)) {
        m_vfoText[0].clear();
        std::memset(vfo.info_text, 0, sizeof vfo.info_text);
        SetCaptionText("", nullptr, hz); // the status refresh leaves it alone until the hold-off ends
    }
    vfo.frequency = hz;

    if (IsChecked(m_frequencyFollowing) && !m_vfoPaneLock) {
        UpdateBand();
    } else if (!m_vfoPaneLock) {
        if (m_tuningStepSnap && vfo.step) vfo.frequency = RoundToStep(vfo.frequency, vfo.step);
        band found{};
        if (m_bandStepSnap && CBandSelect(this).LocateBand(vfo, found) && found.step)
            vfo.frequency = BandStepSnap(vfo.frequency, found);
    }
    DWORD tuned = vfo.frequency;
    if (radio && radio->NormalizeFreq(tuned)) tuned = SnapToBand(tuned);
    vfo.frequency = tuned;

    if (anticipate)
        if (CAudioRec* recorder = rig->GetAudioLog()) recorder->AnticipateNewChannel(tuned);
    std::memset(&m_device.current_id, 0, sizeof m_device.current_id);

    ShowFrequency(tuned);
    AppendDecoderText(nullptr);
    UpdateTuningKnobRange(tuned);
    StartResumeTimer();
    return true;
}

// Out-of-coverage frequencies are moved into the bands, continuing in the direction of travel
// across a gap. Without a band table every frequency stays as it is.
DWORD CRadioView::SnapToBand(DWORD hz) {
    const Radio* radio = RadioOfRig(rig);
    if (!radio || radio->bands.empty()) return hz;
    const auto& bands = radio->bands;
    for (const FrequencyBand& b : bands)
        if (hz >= b.lowHz && hz < b.highHz) return hz;
    if (hz < bands.front().lowHz) return ClampHz(bands.front().lowHz);
    if (hz >= bands.back().highHz) return ClampHz(bands.back().highHz - bands.back().stepHz);
    std::size_t j = 0;
    while (j < bands.size() && bands[j].lowHz <= hz)
        ++j;
    if (j == bands.size() || j == 0) return ClampHz(bands.front().lowHz);
    const uint64_t middle = (bands[j - 1].highHz + bands[j].lowHz) / 2;
    return ClampHz(hz < middle ? bands[j].lowHz : bands[j - 1].highHz);
}

void CRadioView::UpdateBand() {
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    band found{};
    if (!CBandSelect(this).LocateBand(vfo, found)) return;
    const auto applySnaps = [&] {
        if (m_bandStepSnap && found.step) vfo.frequency = BandStepSnap(vfo.frequency, found);
        if (m_tuningStepSnap && vfo.step) vfo.frequency = RoundToStep(vfo.frequency, vfo.step);
    };
    if (std::memcmp(&found, &m_lastBand, sizeof found) == 0) {
        applySnaps();
        return;
    }
    m_lastBand = found;
    const Radio* radio = RadioOfRig(rig);
    const WORD modes = radio ? radio->supportedModes : 0;
    if (found.preferred < 16 && (modes & (1u << found.preferred)))
        vfo.modulation = found.preferred;
    else if (found.alternate < 16 && (modes & (1u << found.alternate)))
        vfo.modulation = found.alternate;
    const char* name = CBandSelect::BandName(found.name);
    m_vfoText[m_activeVfo] = name;
    std::strncpy(vfo.info_text, name, sizeof vfo.info_text);
    if (radio) radio->ParmDefault(vfo);
    applySnaps();
    ShowTuningStep(vfo.step);
    UpdateTuningKnobRange(vfo.frequency);
    UpdateButtons(&vfo, m_vfoText[m_activeVfo].c_str());
}

void CRadioView::LoadVfoRecord(scan_vfo_record* record, int anticipate) {
    if (!record || !EnterManualMode()) return;
    scan_vfo_record copy = *record;
    if (const Radio* radio = RadioOfRig(rig)) radio->CheckRestrictions(copy);
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    if (copy.step != vfo.step) ShowTuningStep(copy.step);
    vfo = copy;
    char text[17];
    std::snprintf(text, sizeof text, "%-16.16s", copy.info_text);
    m_vfoText[m_activeVfo] = text;
    TuneFrequency(copy.frequency, anticipate);
    UpdateButtons(&m_vfo[m_activeVfo], m_vfoText[m_activeVfo].c_str());
}

// An ALE call: VFO 0 on the frequency and mode given, with the filter nearest 2.8 kHz. No band
// following, snapping or knob update.
void CRadioView::TuneFrequencyMode(DWORD hz, BYTE mode) {
    if (!rig || !EnterManualMode()) return;
    m_activeVfo = 0;
    scan_vfo_record& vfo = m_vfo[0];
    vfo.modulation = mode;
    const Radio* radio = RadioOfRig(rig);
    if (radio && radio->NormalizeFreq(hz)) hz = SnapToBand(hz);
    vfo.frequency = hz;
    if (radio) {
        vfo.bandwidth = radio->IFBandwidthToFilter(2800);
        vfo_field::Write<uint32_t>(vfo, vfo_field::kIFBandwidth, radio->FilterToIFBandwidth(vfo.bandwidth));
    }
    m_vfoText[0] = "ALE";
    std::strncpy(vfo.info_text, "ALE", sizeof vfo.info_text);
    std::memset(&m_device.current_id, 0, sizeof m_device.current_id);
    UpdateButtons(&vfo, m_vfoText[0].c_str());
    AppendDecoderText(nullptr);
    StartResumeTimer();
}

// One knob revolution moves the frequency by the span; a different range also resets the
// tuning step to the knob's. Without a band table the knob spans 0 to 4 GHz.
void CRadioView::UpdateTuningKnobRange(DWORD hz) {
    const Radio* radio = RadioOfRig(rig);
    const DWORD capabilities = radio ? radio->capabilities : 0;
    const bool vhf =
        (capabilities & RADIO_CAP_VHF_UHF) || (!(capabilities & RADIO_CAP_HF) && hz > kHfUpperEdgeHz);
    const DWORD span = vhf ? 10000 : 3000;
    const DWORD knobStep = vhf ? 1000 : 1;

    const bool haveBands = radio && !radio->bands.empty();
    const uint64_t lower = haveBands ? radio->bands.front().lowHz : 0;
    const uint64_t upper = haveBands ? radio->bands.back().highHz : kTopHz;
    const DWORD increment = haveBands ? radio->bands.front().stepHz : knobStep;
    const DWORD base = ClampHz(lower / span * span);
    if (span == m_knobSpan && base == m_knobBase) return;
    // The first set-up keeps the step the operator saved; only a change of range resets it.
    const bool rangeChanged = m_knobSpan != 0;
    m_knobSpan = span;
    m_knobBase = base;

    uint64_t top = upper > base ? upper - base : 0;
    top = (top + 999999) / 1000000 * 1000000;
    if (m_tuningKnob.m_hWnd) {
        m_tuningKnob.SetPositionMin(0);
        m_tuningKnob.SetPositionMax(double(top));
        m_tuningKnob.SetRotationDegrees(double(std::min(top / span, kMaximumTurns) * 360));
        m_tuningKnob.SetIncrement(double(increment));
        m_tuningKnob.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
    }
    SetKnobFromFrequency(hz);
    if (!rangeChanged) return;

    m_vfo[m_activeVfo].step = knobStep;
    ShowTuningStep(knobStep);
    if (rig)
        CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "TuningStep", int(knobStep));
}

void CRadioView::SetKnobFromFrequency(DWORD hz) {
    if (m_vfoMode) MoveKnob(m_tuningKnob, hz, m_knobBase);
}

// Until the operator has stopped tuning for the radio's round trip + 2 s, the knob shows its
// manual-tuning colour and the view keeps its own copy of the device status.
void CRadioView::StartResumeTimer() {
    if (m_hWnd)
        SetTimer(kResumeTimer, UINT(std::min<uint64_t>(uint64_t(m_device.round_trip) + 2000, 0x7FFFFFFF)),
                 nullptr);
    m_resumePending = 0xFF;
    if (m_tuningKnob.m_hWnd)
        m_tuningKnob.SetColorProperty(knob::kIndicatorColor, m_tuningKnob.GetColorProperty(knob::kColor));
    m_force = 0;
}

// ---- The tuning knob ----

void CRadioView::OnTuningKnobChanged() {
    if (!m_tuningKnob.m_hWnd) return;
    const double position = std::trunc(m_tuningKnob.GetPosition());
    const double hz = position + double(m_knobBase);
    if (!std::isfinite(position) || position < 0 || hz > double(0xFFFFFFFFu)) return;
    TuneFrequency(DWORD(hz), 0);
}

void CRadioView::OnTuningKnobPressed(short, short, long, long) {
    StartResumeTimer();
}

void CRadioView::OnTuningKnobReleased(short, short, long, long) {}

void CRadioView::OnTuningKnobKeyDown(short& key, short) {
    const DWORD f = m_vfo[m_activeVfo].frequency;
    DWORD tuned = f;
    switch (key) {
    case VK_LEFT_KEY:
        if (m_arrowLRStep < f) tuned = f - m_arrowLRStep;
        break;
    case VK_RIGHT_KEY:
        if (uint64_t(f) + m_arrowLRStep < kTopHz) tuned = f + m_arrowLRStep;
        break;
    case VK_UP_KEY:
        if (uint64_t(f) + m_arrowUDStep < kTopHz) tuned = f + m_arrowUDStep;
        break;
    case VK_DOWN_KEY:
        if (m_arrowUDStep < f) tuned = f - m_arrowUDStep;
        break;
    default:
        break;
    }
    if (tuned != f && TuneFrequency(tuned, 0)) MoveKnob(m_tuningKnob, tuned, m_knobBase);
    key = 0;
}

// ---- The step buttons ----
// Pressed: one step now, then the view's timer repeats it (first after 300 ms, then every
// 100 ms) until the button is released or the mouse leaves it.

namespace {

// One step now; the view's timer repeats it until the button is released.
void PressStepButton(CRadioView& view, CiLedRectangleX& led, UINT id, short button, short shift) {
    if (!view.EnterManualMode()) return;
    view.m_stepShift = shift;
    view.m_stepButton = button;
    if (!led.GetActive()) {
        led.SetActive(TRUE);
        led.SetCapture();
    }
    led.SetActiveColor(kStepLitColor);
    view.StepFrequency(id);
    if (view.m_hWnd) view.SetTimer(id, kFirstRepeatMs, nullptr);
}

void ReleaseStepButton(CRadioView& view, CiLedRectangleX& led, UINT id) {
    ReleaseCapture();
    led.SetActive(FALSE);
    led.SetActiveColor(kStepIdleColor);
    if (view.m_hWnd) view.KillTimer(id);
}

} // namespace

void CRadioView::OnStepUpPressed(short button, short shift, long, long) {
    PressStepButton(*this, m_stepUp, IDC_RV_STEP_UP, button, shift);
}

void CRadioView::OnStepDownPressed(short button, short shift, long, long) {
    PressStepButton(*this, m_stepDown, IDC_RV_STEP_DOWN, button, shift);
}

void CRadioView::OnStepUpReleased(short, short, long, long) {
    ReleaseStepButton(*this, m_stepUp, IDC_RV_STEP_UP);
}

void CRadioView::OnStepDownReleased(short, short, long, long) {
    ReleaseStepButton(*this, m_stepDown, IDC_RV_STEP_DOWN);
}

namespace {

void StepButtonMoved(CRadioView& view, CiLedRectangleX& led, UINT id, long x, long y) {
    if (!led.m_hWnd) return;
    if (!led.GetActive()) {
        led.SetActive(TRUE);
        led.SetCapture();
        return;
    }
    CRect client;
    led.GetClientRect(&client);
    if (!client.PtInRect(CPoint(int(x), int(y)))) ReleaseStepButton(view, led, id);
}

} // namespace

void CRadioView::OnStepUpMouseMove(short, long x, long y) {
    StepButtonMoved(*this, m_stepUp, IDC_RV_STEP_UP, x, y);
}

void CRadioView::OnStepDownMouseMove(short, long x, long y) {
    StepButtonMoved(*this, m_stepDown, IDC_RV_STEP_DOWN, x, y);
}

// One step of the button `id`: Shift x1000, Ctrl x100, Alt x10; the left button steps in the
// button's direction, any other against it.
void CRadioView::StepFrequency(UINT id) {
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    uint64_t step = vfo.step;
    band found{};
    if (m_bandStepSnap && CBandSelect(this).LocateBand(vfo, found) && found.step) step = found.step;
    if (m_stepShift & 1)
        step *= 1000;
    else if (m_stepShift & 2)
        step *= 100;
    else if (m_stepShift & 4)
        step *= 10;
    const bool up = (id == IDC_RV_STEP_UP) == (m_stepButton == 1);
    const DWORD tuned = StepWithin(vfo.frequency, up ? int64_t(step) : -int64_t(step));
    if (TuneFrequency(tuned, 0)) MoveKnob(m_tuningKnob, tuned, m_knobBase);
}

// `amount` counts steps when a snap is on, Hz otherwise.
void CRadioView::StepBand(int amount) {
    if (!m_vfoMode) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    if (vfo.step == 0) vfo.step = 5000;
    const int64_t f = vfo.frequency;
    int64_t tuned = f;
    band found{};
    if (m_bandStepSnap) {
        if (CBandSelect(this).LocateBand(vfo, found) && found.step) {
            const int64_t offset = f + int64_t(amount) * found.step - int64_t(found.lower);
            tuned = offset < 0 ? 0 : int64_t(RoundToStep(uint64_t(offset), found.step)) + found.lower;
        }
    } else if (m_tuningStepSnap) {
        const int64_t moved = f + int64_t(amount) * vfo.step;
        tuned = moved < 0 ? 0 : RoundToStep(uint64_t(moved), vfo.step);
    } else {
        tuned = f + amount;
    }
    if (tuned <= 0 || uint64_t(tuned) >= kTopHz) tuned = f;
    TuneFrequency(DWORD(tuned), 0);
}

// wParam: the step in Hz; lParam: bits 8-15 step down, bits 0-7 drop to a multiple of the step.
LRESULT CRadioView::OnQuickTuneStep(WPARAM wParam, LPARAM lParam) {
    if (!EnterManualMode()) return 0;
    const DWORD step = DWORD(wParam);
    if (step == 0) return 0;
    DWORD f = m_vfo[m_activeVfo].frequency;
    if (lParam & 0xFF00) {
        if (f > step) f -= step;
    } else {
        f = StepWithin(f, step);
    }
    if ((lParam & 0xFF) && f / step) f -= f % step;
    if (TuneFrequency(f, 0)) MoveKnob(m_tuningKnob, f, m_knobBase);
    return 0;
}

// ---- Snap commands and switches ----

void CRadioView::OnSnapToBandStep() {
    if (!EnterManualMode()) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    band found{};
    if (!CBandSelect(this).LocateBand(vfo, found)) return;
    if (found.step) vfo.frequency = BandStepSnap(vfo.frequency, found);
    TuneFrequency(vfo.frequency, 0);
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

void CRadioView::OnSnapToTuningStep() {
    if (!EnterManualMode()) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    if (vfo.step) vfo.frequency = RoundToStep(vfo.frequency, vfo.step);
    TuneFrequency(vfo.frequency, 0);
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

namespace {

// Flips one snap switch; turning it on turns the other off. At most one is on after a click.
void FlipSnap(CButton& mine, BYTE& myFlag, const char* myKey, CButton& other, BYTE& otherFlag,
              const char* otherKey, const char* section) {
    if (!mine.m_hWnd) return;
    CScanApp* app = CScanApp::GetScanApp();
    const bool on = mine.GetCheck() != 1;
    mine.SetCheck(on ? 1 : 0);
    myFlag = on ? 0xFF : 0;
    app->WriteProfileInt(section, myKey, on ? 1 : 0);
    if (!on) return;
    otherFlag = 0;
    if (other.m_hWnd) other.SetCheck(0);
    app->WriteProfileInt(section, otherKey, 0);
}

} // namespace

void CRadioView::OnBandStepSnap() {
    FlipSnap(m_bandStepSnapCheck, m_bandStepSnap, "BandStepSnap", m_tuningStepSnapCheck, m_tuningStepSnap,
             "TuningStepSnap", rig ? rig->profileSection.c_str() : "");
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

void CRadioView::OnTuningStepSnap() {
    FlipSnap(m_tuningStepSnapCheck, m_tuningStepSnap, "TuningStepSnap", m_bandStepSnapCheck, m_bandStepSnap,
             "BandStepSnap", rig ? rig->profileSection.c_str() : "");
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
}

// Switching following on forgets the last band, so the band is applied again.
void CRadioView::OnFrequencyFollowing() {
    if (!m_frequencyFollowing.m_hWnd) return;
    const bool on = m_frequencyFollowing.GetCheck() != 1;
    m_frequencyFollowing.SetCheck(on ? 1 : 0);
    if (on && m_vfoMode) {
        m_lastBand = band{};
        UpdateBand();
    }
    if (rig)
        CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "FrequencyFollowing",
                                                on ? 1 : 0);
}

void CRadioView::OnSelectBand() {
    if (!EnterManualMode()) return;
    scan_vfo_record copy = m_vfo[m_activeVfo];
    if (CBandSelect(this).SelectBand(copy) == 1) TuneFrequency(copy.frequency, 1);
}

// ---- Arrow-key steps ----

void CRadioView::OnArrowKeySteps() {
    CArrowKeySteps dialog(this);
    dialog.m_leftRight = m_arrowLRStep;
    dialog.m_upDown = m_arrowUDStep;
    if (dialog.DoModal() != IDOK) return;
    m_arrowLRStep = dialog.m_leftRight;
    m_arrowUDStep = dialog.m_upDown;
    if (!rig) return;
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(rig->profileSection.c_str(), "ArrowLRStep", int(m_arrowLRStep));
    app->WriteProfileInt(rig->profileSection.c_str(), "ArrowUDStep", int(m_arrowUDStep));
}

CArrowKeySteps::CArrowKeySteps(CWnd* parent) : CDialog(IDD_ARROW_KEY_STEPS, parent) {}

BOOL CArrowKeySteps::OnInitDialog() {
    CDialog::OnInitDialog();
    for (UINT id : kArrowIcons)
        if (auto* picture = dynamic_cast<CStatic*>(GetDlgItem(id))) picture->SetIcon(AfxLoadIcon(id));
    return TRUE;
}

void CArrowKeySteps::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ARROW_LR_STEP, m_leftRight);
    DDX_Text(dx, IDC_ARROW_UD_STEP, m_upDown);
}

namespace {

// An arrow pointing left, right, up or down (icons 27266, 27265, 30152, 30153).
QImage ArrowIcon(int direction) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    p.rotate(90.0 * direction);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 200));
    const QPointF head[] = {{-6, 0}, {0, -6}, {0, 6}};
    p.drawPolygon(head, 3);
    p.drawRect(QRectF(0, -2, 6, 4));
    return image;
}

} // namespace

void AddArrowKeyStepsResources(CResourceModule& module) {
    DialogTemplate dialog{
        "Arrow Key Tuning Steps", 0, 0, 186, 78, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU};
    dialog.Add(dlg::Icon(kArrowIcons[0], kArrowIcons[0], 7, 9, 10, 10))
        .Add(dlg::Icon(kArrowIcons[1], kArrowIcons[1], 19, 9, 10, 10))
        .Add(dlg::LText("Left/right step (Hz):", IDC_STATIC, 33, 10, 80, 8))
        .Add(dlg::EditText(IDC_ARROW_LR_STEP, 115, 8, 64, 12, ES_NUMBER | ES_AUTOHSCROLL))
        .Add(dlg::Icon(kArrowIcons[2], kArrowIcons[2], 7, 29, 10, 10))
        .Add(dlg::Icon(kArrowIcons[3], kArrowIcons[3], 19, 29, 10, 10))
        .Add(dlg::LText("Up/down step (Hz):", IDC_STATIC, 33, 30, 80, 8))
        .Add(dlg::EditText(IDC_ARROW_UD_STEP, 115, 28, 64, 12, ES_NUMBER | ES_AUTOHSCROLL))
        .Add(dlg::DefPushButton("OK", IDOK, 70, 56, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 129, 56, 50, 14));
    module.AddDialog(IDD_ARROW_KEY_STEPS, dialog);
    const int directions[] = {0, 2, 1, 3}; // left, right, up, down
    for (int i = 0; i < 4; ++i)
        module.AddIcon(kArrowIcons[i], ArrowIcon(directions[i]));
}
