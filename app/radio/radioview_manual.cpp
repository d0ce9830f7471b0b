// CRadioView manual mode and VFO holds: the operator takes the radio over from the scan by
// touching a tuning control or by holding one of VFO 1..5; the view then keeps its own tuning
// record for the active VFO and, on every poll, writes it to the radio when it differs from
// what the radio last reported. Releasing a hold resumes the scan it interrupted.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "radio/device_frame.h"
#include "radio/vfo_fields.h"
#include "shell/rig.h"

#include "dravik/radio.h"

#include <cstdio>
#include <cstring>

static_assert(offsetof(device, current_id) == 1447);
static_assert(offsetof(device, current_vfo) == 1463);

namespace {

// Fields of a tuning record in the order they are compared; the first difference names itself.
struct ComparedField {
    int code;
    uint16_t offset;
    uint8_t width; // bytes; 16 for the text
    uint16_t mask; // 0: the whole field
};

constexpr ComparedField kComparedFields[] = {
    {6479, offsetof(scan_vfo_record, frequency), 4, 0},
    {6482, offsetof(scan_vfo_record, step), 4, 0},
    {6485, offsetof(scan_vfo_record, low_limit), 4, 0},
    {6488, offsetof(scan_vfo_record, high_limit), 4, 0},
    {6491, offsetof(scan_vfo_record, channel_tag), 4, 0},
    {6494, vfo_field::kNotch, 2, 0},
    {6497, vfo_field::kIFBandwidth, 4, 0},
    {6500, vfo_field::kBfo, 2, 0},
    {6503, vfo_field::kIFShift, 2, 0},
    {6506, offsetof(scan_vfo_record, modulation), 1, 0},
    {6509, offsetof(scan_vfo_record, reserved_90), 1, 0},
    {6512, offsetof(scan_vfo_record, bandwidth), 1, 0},
    {6515, offsetof(scan_vfo_record, model_byte_93), 1, 0},
    {6518, offsetof(scan_vfo_record, agc), 1, 0},
    {6521, offsetof(scan_vfo_record, antenna), 1, 0},
    {6524, offsetof(scan_vfo_record, attenuation), 1, 0},
    {6527, offsetof(scan_vfo_record, model_bytes_97), 1, 0},
    {6530, offsetof(scan_vfo_record, output1_off), 1, 0},
    {6533, offsetof(scan_vfo_record, sum_squelch), 1, 0},
    {6536, offsetof(scan_vfo_record, output2_on), 1, 0},
    {6539, offsetof(scan_vfo_record, priority), 1, 0},
    {6542, offsetof(scan_vfo_record, reserved_94), 1, 0},
    {6545, vfo_field::kVoiceInversion, 2, 0},
    {6548, vfo_field::kLevel, 2, 0},
    {6551, vfo_field::kVoiceInversion + 4, 2, 0},
    {6554, vfo_field::kVoiceInversion + 6, 2, 0},
    {6557, vfo_field::kAttack, 2, 0},
    {6560, vfo_field::kHang, 2, 0},
    {6563, vfo_field::kDecay, 2, 0},
    {6566, offsetof(scan_vfo_record, info_text), 16, 0},
    {6569, offsetof(scan_vfo_record, squelch_kind), 2, 0x0C42},
    {6572, offsetof(scan_vfo_record, model_bytes_97) + 1, 1, 0},
    {6575, offsetof(scan_vfo_record, model_bytes_97) + 2, 1, 0},
    {6578, offsetof(scan_vfo_record, model_bytes_97) + 3, 1, 0},
    {6581, offsetof(scan_vfo_record, model_bytes_97) + 4, 1, 0},
    {6584, offsetof(scan_vfo_record, model_bytes_97) + 5, 1, 0},
    {6587, offsetof(scan_vfo_record, model_bytes_97) + 6, 1, 0},
    {6590, offsetof(scan_vfo_record, model_bytes_97) + 7, 1, 0},
    {6593, offsetof(scan_vfo_record, model_bytes_97) + 8, 1, 0},
    {6596, offsetof(scan_vfo_record, flags), 2, 0x0001},
};
constexpr int kFrequencyDiffers = 6479;
constexpr int kInfoText = 6566;

bool Differs(const scan_vfo_record& a, const scan_vfo_record& b, const ComparedField& field) {
    const auto* left = reinterpret_cast<const unsigned char*>(&a) + field.offset;
    const auto* right = reinterpret_cast<const unsigned char*>(&b) + field.offset;
    if (field.code == kInfoText)
        return std::strncmp(reinterpret_cast<const char*>(left), reinterpret_cast<const char*>(right),
                            field.width) != 0;
    if (field.mask) {
        uint16_t x, y;
        std::memcpy(&x, left, 2);
        std::memcpy(&y, right, 2);
        return ((x ^ y) & field.mask) != 0;
    }
    return std::memcmp(left, right, field.width) != 0;
}

void ClearEngineId(Rig* rig, const device& kept) {
    rig->EngineCommand(ECMD_CLEAR_ID, 0, kept.current_vfo.channel_tag);
}

// A record that names no bandwidth (the simulated receivers report none) keeps the filter its
// code names when that filter serves its mode, else it takes its mode's own filter: the filter
// nearest 0 Hz was a CW filter, written to the radio and shown with FM.
void ManualFillMissingBandwidth(const Radio& radio, scan_vfo_record& vfo) {
    for (const IFFilter& filter : radio.filters)
        if (filter.filterCode == vfo.bandwidth &&
            (filter.modulation == vfo.modulation || filter.modulation == kAnyModulation)) {
            vfo_field::Write<uint32_t>(vfo, vfo_field::kIFBandwidth, filter.bandwidthHz);
            return;
        }
    scan_vfo_record defaults = vfo;
    radio.ParmDefault(defaults);
    vfo.bandwidth = defaults.bandwidth;
    vfo_field::Write<uint32_t>(vfo, vfo_field::kIFBandwidth,
                               vfo_field::Read<uint32_t>(defaults, vfo_field::kIFBandwidth));
}

void MoveIntoBands(CRadioView& view, scan_vfo_record& vfo) {
    const Radio* radio = view.rig ? view.rig->radio : nullptr;
    DWORD hz = vfo.frequency;
    if (radio && radio->NormalizeFreq(hz)) vfo.frequency = view.SnapToBand(vfo.frequency);
}

bool FollowingBands(const CRadioView& view) {
    return view.m_frequencyFollowing.m_hWnd && view.m_frequencyFollowing.GetCheck() == 1;
}

} // namespace

bool CRadioView::EnterManualMode() {
    if (!rig) return true;
    if (!ControlReachesRadio()) return false;
    if (frame) {
        // All window slots in use, or another radio window holds the rig: the view stays as it is.
        if (rig->AttachWindow(IDR_RADIO_CONTROL, frame)) return RefuseControl();
        if (CVfoPane* vfo = frame->VfoRole()) vfo->StopVfoScan();
    }
    if (m_vfoMode) return true;
    if (frame) frame->OnPauseScanning();
    m_vfoMode = 0xFF;
    ClearEngineId(rig, m_device);
    m_activeVfo = 0;
    TakeRadiosTuning(m_device.current_vfo);
    if (FollowingBands(*this)) UpdateBand();
    if (m_frequencyEntry.m_hWnd) m_frequencyEntry.SetFocus();
    return true;
}

bool CRadioView::ControlReachesRadio() {
    // Another window's engine on the rig is taken over by the control, as manual mode does.
    return RadioRuns() || RefuseControl();
}

bool CRadioView::RefuseControl() {
    if (frame)
        frame->RefuseRadioDown();
    else
        RefuseWithoutEngine(rig);
    ShowPanelAgain();
    return false;
}

void CRadioView::ShowPanelAgain() {
    // The control the operator moved shows what the panel showed before.
    UpdateButtons(&m_shownRecord, nullptr);
    SetKnobFromFrequency(m_vfo[m_activeVfo].frequency);
}

void CRadioView::TakeRadiosTuning(const scan_vfo_record& radio) {
    // A radio that is not asked its tuning when it opens (a PCR cannot be, an OptoCom is not) has
    // no frequency in its record until it is tuned: VFO 0 then keeps the window's own, which the
    // poll writes to the radio, instead of taking and showing 0 Hz.
    if (radio.frequency == 0) return;
    const DWORD step = m_vfo[0].step;
    m_vfo[0] = radio;
    m_vfo[0].step = step;
}

void CRadioView::OnManualTuneRequest() {
    // A refusal has told the operator; there is nothing more to do either way.
    static_cast<void>(EnterManualMode());
}

void CRadioView::SetVfoHold(int number, BYTE hold) {
    if (number < 1 || number >= kVfoCount) return;
    if (!hold) {
        // Only the VFO that interrupted a running scan resumes it, and never in the browsing view.
        if (frame && frame->m_viewType != 1 && number == m_activeVfo && m_vfoHold[number] == 0xFF)
            frame->OnResumeScanning();
        m_activeVfo = 0;
        // The panel's controls and step entry showed the held VFO; they show VFO 0 again, which
        // the poll now writes to the radio (a step left in the entry would be read into VFO 0).
        ShowTuningStep(m_vfo[0].step);
        UpdateButtons(&m_vfo[0], m_vfoText[0].c_str());
        return;
    }
    if (m_activeVfo == 0) m_vfoHold[number] = BYTE(~m_vfoMode);
    m_activeVfo = BYTE(number);
    scan_vfo_record& vfo = m_vfo[number];
    MoveIntoBands(*this, vfo);
    SetKnobFromFrequency(vfo.frequency);
    if (!m_vfoMode && frame) frame->OnPauseScanning();
    m_vfoMode = 0xFF;
    TuneFrequency(vfo.frequency, 1);
    vfo.output1_off = 0;
    if (FollowingBands(*this)) UpdateBand();
    if (vfo.step == 0 && rig && rig->radio) rig->radio->StepChange(vfo, 1);
    ShowTuningStep(vfo.step);
    UpdateButtons(&vfo, m_vfoText[number].c_str());
}

void CRadioView::PollActiveVfo() {
    if (!rig) return;
    const Radio* radio = rig->radio;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    if (radio && vfo_field::Read<uint32_t>(vfo, vfo_field::kIFBandwidth) == 0 && !radio->filters.empty())
        ManualFillMissingBandwidth(*radio, vfo);
    else if (radio)
        vfo_field::Write<uint32_t>(
            vfo, vfo_field::kIFBandwidth,
            radio->PickNearestFilter(vfo_field::Read<uint32_t>(vfo, vfo_field::kIFBandwidth)));
    if (vfo.flags & (vfo_field::kVolumeSetByView | vfo_field::kVolumeToSend)) {
        rig->SetVolume(vfo.volume);
        m_device.current_vfo.volume = vfo.volume;
        vfo.flags &= uint16_t(~(vfo_field::kVolumeSetByView | vfo_field::kVolumeToSend));
    }
    if (!m_vfoMode || !rig->IsOpenFor(frame)) return;
    vfo.output1_off = 0;

    CiLedRectangleX& lamp = m_statusLamps[4]; // 27523
    const int code = CompareSettings(&m_device.current_vfo, &vfo);
    if (code == 0) {
        if (lamp.m_hWnd) {
            lamp.SetActive(FALSE);
            lamp.SetLedCaption("");
        }
        return;
    }
    if (lamp.m_hWnd) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "%d", code);
        lamp.SetLedCaption(caption);
        lamp.SetActive(TRUE);
    }
    if (vfo.frequency == 0) {
        // The VFO keeps its own tuning step, as every other take-over of the radio's tuning does:
        // the device record's step word is the driver's (the PCR drivers keep a sweep's step
        // there), and taking it left the step entry showing another step than the VFO's.
        const DWORD step = vfo.step;
        vfo = m_device.current_vfo;
        vfo.step = step;
        return;
    }
    MoveIntoBands(*this, vfo);
    SetKnobFromFrequency(vfo.frequency);
    ClearEngineId(rig, m_device);
    // Already busy: the kept record stays as it was, so the next poll writes again.
    if (WriteVfoFast(&vfo) == SCAN_E_ALREADY) return;
    m_device.current_vfo = vfo;
    if (CTrunkAnalyzerPane* analyzer = frame ? frame->TrunkAnalyzerRole() : nullptr)
        analyzer->SetChannelState(rig, &vfo);
}

int CRadioView::CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b) {
    if (!a || !b) return 0;
    for (const ComparedField& field : kComparedFields) {
        if (!Differs(*a, *b, field)) continue;
        if (field.code == kFrequencyDiffers) StartResumeTimer();
        return field.code;
    }
    return 0;
}

WORD CRadioView::WriteVfoFast(scan_vfo_record* record) {
    if (!rig || !record) return WORD(SCAN_E_NULL_BUFFER);
    return WORD(rig->VfoFastWrite(record) & 0xFFFF);
}
