// The PCR-2500's main and sub receiver panels.
#include "mfc/precompiled.h"

#include "radio/pcr2500_views.h"

#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "mfc/resources.h"

#include <cstdio>
#include <cstring>

using namespace model_view;

// The base named in each macro must be the class's real base, since MFC's IsKindOf walks this
// chain. Creation by runtime class also needs the default constructors below.
IMPLEMENT_DYNCREATE(CPCR2500View, CPCR1000View)
IMPLEMENT_DYNCREATE(CPCR2500MainView, CPCR2500View)
IMPLEMENT_DYNCREATE(CPCR2500SubView, CPCR2500View)

namespace {

// The order matters because captions are counted from the front. The first three must stay the
// modes the sub receiver has, and MOD_FM_N must stay last, where ShowP25Unit appends its "P-25"
// caption.
constexpr BYTE kPcr2500Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_FM_N};

// Device status: the option word of the receiver's units and P-25 state, and the sub flag.
constexpr std::size_t kPcr2500OptionWord = 112;
// Like the option word's, this is a byte offset from the start of the device status, read through
// a cast. The compiler will not notice if the structure's layout changes, so the two must be kept
// in step by hand.
constexpr std::size_t kSubReceiverByte = 231;
// This bit lies in the low four bits, whose change makes the main view rearrange its panel. The
// red and lit bits lie above them, so a flickering lamp does not rearrange anything.
constexpr DWORD kP25Unit = 0x8;
constexpr DWORD kP25Red = 0x10;
constexpr DWORD kP25Lit = 0x20;
// These are values of the current ID's system field. With a value other than these three the tone
// label is blank.
constexpr BYTE kDecodedCtcss = 4;
constexpr BYTE kDecodedDcs = 5;
constexpr BYTE kDecodedTalkGroup = 12;
// The peak level a local recorder aims the receiver's audio at.
constexpr int kRecorderInputLevel = 3072;

} // namespace

const ModeTable CPCR2500View::kModes{kPcr2500Modes, {0, 2, 1, 4, 5, 3, 0, 0, 2, 2, 4, 6, 2, 2, 2, 3}};

void AddPcr2500ViewForms(CResourceModule& module) {
    using C = ModelControl;
    // The lamp and label are inserted just ahead of the list's last control, so the list from
    // PcrFormControls must not be empty.
    std::vector<ModelControl> main = PcrFormControls(7);
    main.insert(main.end() - 1,
                {{C::Lamp, IDC_PCR_P25_LAMP, "P-25"}, {C::Label, IDC_PCR_TONE_LABEL, "Tone or code"}});
    module.AddDialog(IDD_PCR2500_MAIN_VIEW, ModelForm(main));
    // The sub receiver has no DSP, notch or tone controls.
    module.AddDialog(IDD_PCR2500_SUB_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 3},
                                                      {C::Slider, IDC_MV_FILTER, "Filter", 5},
                                                      {C::Button, IDC_PCR_AGC, "AGC"},
                                                      {C::Button, IDC_PCR_ATTENUATOR, "ATT"},
                                                      {C::Button, IDC_PCR_NOISE_BLANKER, "NB"},
                                                      {C::Lamp, IDC_PCR_CENTRE_LOW, "Low"},
                                                      {C::Lamp, IDC_PCR_CENTRE, "Centre"},
                                                      {C::Lamp, IDC_PCR_CENTRE_HIGH, "High"},
                                                      {C::Label, IDC_MV_DECODER_TEXT, "Decoded text"}}));
}

// ---- CPCR2500View ----

CPCR2500View::CPCR2500View() : CPCR2500View(IDD_PCR2500_MAIN_VIEW) {}
// The form id alone decides how many captions the slider starts with; both panels share the same
// mode table.
CPCR2500View::CPCR2500View(UINT formId)
    // The sub receiver has only the first three modes; the main one's seventh (narrow FM) is its
    // P-25 position, named only when the unit is fitted.
    : CPCR1000View(formId, kModes, kModes.Captions(formId == IDD_PCR2500_SUB_VIEW ? 3 : 6), true) {}

// The receiver's own sound card delivers a hot signal: a local recorder levels it down.
void CPCR2500View::LoadControlSettings() {
    // The base settings are loaded first. A remote rig's recorder is left alone, and a missing rig
    // or recorder simply skips the levelling.
    CPCR1000View::LoadControlSettings();
    if (rig && !rig->IsRemote())
        if (CAudioRec* recorder = rig->GetAudioLog()) recorder->AutoGainControl(1, kRecorderInputLevel);
}

// The meter's caption follows the sub flag in each report. Without a device status the last
// caption stays.
void CPCR2500View::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                       User* user) {
    CPCR1000View::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    const bool sub = reinterpret_cast<const BYTE*>(deviceStatus)[kSubReceiverByte] != 0;
    m_signalMeter.SetTextProperty(angular_gauge::kCaption, sub ? "Sub" : "Main");
}

// With no active record, or one already in the wanted mode, this is the plain comparison.
// Otherwise a changed copy is compared, so the caller's const record is not written through its
// pointer. Naming CPCR1000View in the calls goes past the overrides that call this method.
int CPCR2500View::CompareWithMode(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord,
                                  BYTE mode) {
    if (!activeRecord || activeRecord->modulation == mode)
        return CPCR1000View::CompareSettings(deviceRecord, activeRecord);
    scan_vfo_record compared = *activeRecord;
    compared.modulation = mode;
    // Matching by address finds the view's own writable record without casting away const. Once it
    // is changed, the next comparison takes the short path above. A record held elsewhere stays as
    // it was.
    for (scan_vfo_record& own : m_vfo)
        if (&own == activeRecord) own.modulation = mode;
    return CPCR1000View::CompareSettings(deviceRecord, &compared);
}

// ---- CPCR2500MainView ----

CPCR2500MainView::CPCR2500MainView() : CPCR2500View(IDD_PCR2500_MAIN_VIEW) {}

void CPCR2500MainView::DoDataExchange(CDataExchange* dx) {
    // This must be read before the base exchange, while a first pass still finds the slider
    // without a window. Data exchange can run again later, and hiding the P-25 part then would
    // undo what the radio has reported.
    const bool first = !m_modeSlider.m_hWnd;
    CPCR2500View::DoDataExchange(dx);
    BindOptional(dx, IDC_PCR_TONE_LABEL, m_toneLabel);
    BindOptional(dx, IDC_PCR_P25_LAMP, m_p25Lamp);
    // Until the radio reports a P-25 unit the panel has none.
    if (first) ShowP25Unit(false);
}

// Captions and position count must change together: six of each without the unit, seven with it.
void CPCR2500MainView::ShowP25Unit(bool fitted) {
    m_modeSlider.SetPositionCaptions((kModes.Captions(6) + (fitted ? ",P-25" : "")).c_str());
    m_modeSlider.SetPositionCount(fitted ? 7 : 6);
    m_toneLabel.ShowWindow(fitted ? SW_SHOW : SW_HIDE);
    m_p25Lamp.ShowWindow(fitted ? SW_SHOW : SW_HIDE);
    if (fitted) m_p25Lamp.SetColorProperty(led_rectangle::kColor, ScanColor(scan_color::kDigitBackground));
}

void CPCR2500MainView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                           User* user) {
    CPCR2500View::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    DWORD options = 0;
    // Copying the bytes avoids reading a DWORD through a pointer that may not be aligned or typed
    // for one.
    std::memcpy(&options, reinterpret_cast<const BYTE*>(deviceStatus) + kPcr2500OptionWord, sizeof options);
    // m_lastOptions starts at 0, which matches the hidden state set by the first data exchange.
    // Options 0x28 differ in the low four bits, so the unit is shown and its lamp lit; a following
    // 0x08 only puts the lamp out.
    if ((options & 0xF) != (m_lastOptions & 0xF)) {
        m_lastOptions = options;
        ShowP25Unit((options & kP25Unit) != 0);
    }
    if (m_p25Lamp.m_hWnd) {
        const bool lit = (options & kP25Lit) != 0;
        m_p25Lamp.SetActive(lit);
        if (lit) {
            const bool red = (options & kP25Red) != 0;
            // COLORREF keeps red in the low byte, so 0x0000FF is red and 0x00FFFF yellow. The
            // caption turns white on red and black on yellow to stay readable.
            m_p25Lamp.SetColorProperty(led_rectangle::kActiveColor, red ? 0x0000FF : 0x00FFFF);
            m_p25Lamp.SetColorProperty(led_rectangle::kCaptionColor, red ? 0xFFFFFF : 0);
        }
    }
    if (!m_toneLabel.m_hWnd) return;
    // The text starts empty, so scanning or an unlisted kind of ID clears the label instead of
    // leaving an old tone on it.
    char text[48] = "";
    const scan_id_record& id = deviceStatus->current_id;
    if (!m_scanning) {
        // A CTCSS value is in tenths: 885 shows "PL 88.5". A DCS code is the low nine bits in
        // three octal digits: 19 shows "DPL 023". A talk group is followed by its three parts
        // joined as one 24-bit number: parts 1, 2 and 3 give 66051.
        if (id.system == kDecodedCtcss)
            std::snprintf(text, sizeof text, "PL %.1f", id.value / 10.0);
        else if (id.system == kDecodedDcs)
            std::snprintf(text, sizeof text, "DPL %03o", id.value & 0x1FF);
        else if (id.system == kDecodedTalkGroup)
            std::snprintf(text, sizeof text, "%u [%u]", id.value,
                          (unsigned(id.part1) << 16) | (unsigned(id.part2) << 8) | id.part3);
    }
    m_toneLabel.SetCaption(text);
}

// Without the P-25 lamp the panel offers no P-25: a record in FM-N goes to the radio as FM.
int CPCR2500MainView::CompareSettings(const scan_vfo_record* deviceRecord,
                                      const scan_vfo_record* activeRecord) {
    if (activeRecord && activeRecord->modulation == MOD_FM_N && !m_p25Lamp.m_hWnd)
        return CompareWithMode(deviceRecord, activeRecord, MOD_FM);
    return CPCR1000View::CompareSettings(deviceRecord, activeRecord);
}

// ---- CPCR2500SubView ----

CPCR2500SubView::CPCR2500SubView() : CPCR2500View(IDD_PCR2500_SUB_VIEW) {}

// The sub receiver demodulates FM, AM and FM-W only.
int CPCR2500SubView::CompareSettings(const scan_vfo_record* deviceRecord,
                                     const scan_vfo_record* activeRecord) {
    if (activeRecord) {
        const BYTE mode = activeRecord->modulation;
        // The change can outlast the comparison: if the record is one of the view's own, a USB
        // record becomes FM in the view too.
        if (mode != MOD_FM && mode != MOD_AM && mode != MOD_FM_W)
            return CompareWithMode(deviceRecord, activeRecord, MOD_FM);
    }
    return CPCR1000View::CompareSettings(deviceRecord, activeRecord);
}
