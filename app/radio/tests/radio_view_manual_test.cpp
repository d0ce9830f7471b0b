// Radio view manual mode and receiver controls: taking VFO 0 from the radio, the VFO holds'
// resume-on-release bytes, the comparison codes, and the knob-to-field conversions of the
// receiver controls (rounding, clamps, the step rule, the filter selector's wrap, what reaches
// the device and what is saved).
#include "radio_view_tuning_fixture.h"

#include "testing/by_value.h"

#include "radio/vfo_fields.h"

#include <cstring>

namespace {

using radio_view_test::kKnobForm;
using radio_view_test::RadioViewTuningFixture;

// Builds a rig, opens the radio view on it, writes fields of the view and of the device record
// directly, then calls a handler and reads back what it left in the VFO record. In m_vfoMode, 0xFF
// means the window holds the tuning and 0 that it follows the radio. The first group moves between
// those two states and checks which VFO is active and which fields cross over from the device
// record. The controls group places a knob without raising its event and calls the change or save
// handler itself, so the record, the knob and the saved profile can be checked as separate
// results.
class RadioViewManualTest : public RadioViewTuningFixture {};

TEST_F(RadioViewManualTest, ManualModeTakesTheRadiosTuningIntoVfoZeroKeepingItsStep) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    // Starts on another VFO so that the move to VFO 0 is visible, and with a step that differs
    // from the radio's 25000 so that a copy of the whole record would be caught.
    view->m_activeVfo = 3;
    view->m_vfo[0].step = 6250;
    view->m_device.current_vfo.frequency = 162550000;
    view->m_device.current_vfo.step = 25000;
    view->m_device.current_vfo.modulation = MOD_FM_N;
    view->OnManualTuneRequest();
    EXPECT_EQ(view->m_vfoMode, 0xFF);
    EXPECT_EQ(view->m_activeVfo, 0);
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162550000u);
    EXPECT_EQ(ByValue(view->m_vfo[0].modulation), MOD_FM_N);
    EXPECT_EQ(ByValue(view->m_vfo[0].step), 6250u);
    // A marker frequency: if a second entry took the tuning again, VFO 0 would read 1 Hz. With the
    // mode already at 0xFF, EnterManualMode still returns true but leaves the VFO alone.
    view->m_device.current_vfo.frequency = 1;
    EXPECT_TRUE(view->EnterManualMode());
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162550000u) << "already in manual mode";
}

// A radio that cannot be asked its frequency (a PCR) has none in its record until it is tuned:
// VFO 0 keeps the window's own, which the poll then writes, instead of taking 0 Hz.
TEST_F(RadioViewManualTest, ARadioThatHasNotToldItsTuningLeavesVfoZeroForThePollToWrite) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    view->m_vfo[0].frequency = 162550000;
    view->m_device.current_vfo = scan_vfo_record{};
    view->OnManualTuneRequest();
    EXPECT_EQ(view->m_vfoMode, 0xFF);
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162550000u);
    EXPECT_EQ(view->CompareSettings(&view->m_device.current_vfo, &view->m_vfo[0]), 6479)
        << "the frequency differs: the poll writes it";
}

// A VFO without a frequency takes the radio's tuning at the next poll, but not the step word of
// the device record, which is the driver's own (0 from the PCR drivers).
TEST_F(RadioViewManualTest, AVfoWithoutAFrequencyTakesTheRadiosTuningKeepingItsStep) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    view->m_vfoMode = 0xFF;
    view->m_activeVfo = 0;
    view->m_vfo[0] = scan_vfo_record{};
    // Set after the record is cleared, so the step is the VFO's only content. Copying the device
    // record whole would replace it with 0.
    view->m_vfo[0].step = 6250;
    view->m_device.current_vfo.frequency = 162550000;
    view->m_device.current_vfo.step = 0;
    view->m_device.current_vfo.modulation = MOD_FM_N;
    rig->device = 1; // open: the poll reconciles the VFO with the radio
    view->PollActiveVfo();
    // The 1 is not a real handle, so it is taken back as soon as the poll has run.
    rig->device = 0;
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162550000u);
    EXPECT_EQ(ByValue(view->m_vfo[0].modulation), MOD_FM_N);
    EXPECT_EQ(ByValue(view->m_vfo[0].step), 6250u);
}

TEST_F(RadioViewManualTest, AHoldRemembersWhetherItInterruptedAScanOnlyWhenTakenFromVfoZero) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    // Gives every VFO but 0 its own nonzero frequency, so that a hold has something to tune and
    // the active one can be told apart: VFO 2 gets 145000000 + 2 * 25000 = 145050000.
    for (int i = 1; i < CRadioView::kVfoCount; ++i)
        view->m_vfo[i].frequency = 145000000 + 25000 * i;

    view->SetVfoHold(2, 1); // while scanning
    EXPECT_EQ(view->m_vfoHold[2], 0xFF);
    EXPECT_EQ(view->m_activeVfo, 2);
    EXPECT_EQ(view->m_vfoMode, 0xFF);
    EXPECT_EQ(ByValue(view->m_vfo[2].frequency), 145050000u);
    // A marker value no hold writes here. It survives because the resume byte is written only when
    // the hold starts from VFO 0; going from one held VFO to another must not overwrite what is
    // remembered.
    view->m_vfoHold[3] = 0x5A;
    view->SetVfoHold(3, 1); // VFO 2 still held: VFO 0 is not active
    EXPECT_EQ(view->m_vfoHold[3], 0x5A);
    // Releasing goes back to VFO 0, not to VFO 2, although VFO 2 was never released itself.
    view->SetVfoHold(3, 0);
    EXPECT_EQ(view->m_activeVfo, 0);

    view->SetVfoHold(4, 1); // from manual mode
    // The byte is 0 because the hold began in manual mode, with no scan to resume; the hold on VFO
    // 2 above left 0xFF.
    EXPECT_EQ(view->m_vfoHold[4], 0);
    view->SetVfoHold(4, 0);
    EXPECT_EQ(view->m_activeVfo, 0);
}

TEST_F(RadioViewManualTest, AHoldMovesAnOutOfCoverageVfoIntoTheBandsAndFillsAMissingStep) {
    constexpr FrequencyBand bands[] = {{108000000, 174000000, 12500}};
    constexpr DWORD steps[] = {5000, 12500};
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF, bands);
    radio.steps = steps;
    ASSERT_TRUE(OpenView());
    // 88 MHz lies below the only band, so the hold moves it to the near edge, 108 MHz. The missing
    // step becomes 5000, the first entry of the radio's step list, and not the 12500 given with
    // the band.
    view->m_vfo[1].frequency = 88000000;
    view->m_vfo[1].step = 0;
    view->SetVfoHold(1, 1);
    EXPECT_EQ(ByValue(view->m_vfo[1].frequency), 108000000u);
    EXPECT_EQ(ByValue(view->m_vfo[1].step), 5000u);
}

TEST_F(RadioViewManualTest, TheFirstDifferingFieldNamesTheComparison) {
    struct Case {
        const char* what;
        std::size_t offset;
        uint16_t bits; // XORed into the 16-bit word at offset
        int code;
    };
    // The rows with code 0 are differences the comparison must ignore. In word 24, 0xF3BD leaves
    // out the bits 0x0C42, and of those only 0x0400 is tried here, in the row before it.
    const Case cases[] = {
        {"frequency", 0, 0x0001, 6479},
        {"step", 4, 0x0100, 6482},
        {"channel tag", 20, 0x0001, 6491},
        {"notch", 56, 0x0001, 6494},
        {"bandwidth", 58, 0x0001, 6497},
        {"modulation", 89, 0x0001, 6506},
        {"gain", 93, 0x0001, 6515},
        {"byte 108", 108, 0x0001, 6530},
        {"info text", 113, 0x0041, 6566},
        {"word 24, a compared bit", 24, 0x0400, 6569},
        {"word 24, other bits", 24, 0xF3BD, 0},
        {"byte 98", 98, 0x0001, 6572},
        {"byte 105", 105, 0x0001, 6593},
        {"flag word bit 0", 28, 0x0001, 6596},
        {"flag word, view bits", 28, 0x0B00, 0},
        {"squelch byte", 30, 0x0001, 0},
    };
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    scan_vfo_record radio{};
    radio.frequency = 145000000;
    // Eight characters in a zeroed record, so the string ends at index 8 and the 'x' put at index
    // 12 further down lies behind the terminator.
    std::memcpy(radio.info_text, "Repeater", 8);
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the differences from adding up, so the code returned can
        // only come from the word changed in that row.
        scan_vfo_record mine = radio;
        auto* bytes = reinterpret_cast<unsigned char*>(&mine) + c.offset;
        bytes[0] ^= BYTE(c.bits);
        // Keeps the high byte inside the record when the offset is its last byte. For single-byte
        // fields the high byte of the mask is 0, so the neighbouring field stays equal.
        if (c.offset + 1 < sizeof mine) bytes[1] ^= BYTE(c.bits >> 8);
        EXPECT_EQ(view->CompareSettings(&radio, &mine), c.code) << c.what;
    }
    // Text after the end of the string is not compared.
    scan_vfo_record mine = radio;
    mine.info_text[12] = 'x';
    EXPECT_EQ(view->CompareSettings(&radio, &mine), 0);
}

// ---- Receiver controls ----

class RadioViewControlsTest : public RadioViewTuningFixture {
protected:
    Radio& MakeControlRig() {
        Radio& radio = MakeRig(RADIO_CAP_VHF_UHF);
        // The range is wider than any 16-bit field, so the clamps seen in the tests come from the
        // size of the field and not from the limits of the control.
        for (ReceiverControl& control : radio.receiverControls)
            control = ReceiverControl{-100000, 100000, 1, 0, 0, 0, 0};
        radio.receiverControls[CONTROL_GAIN] = {0, 200, 2, 50, 0, 0, 0};
        radio.receiverControls[CONTROL_BFO].step = 10;
        radio.receiverControls[CONTROL_IF_SHIFT].step = 10;
        radio.receiverControls[CONTROL_FILTER_SELECT] = {1, 4, 1, 1, 0, 0, 0};
        radio.filters = kFilters;
        radio.filterCount = 4;
        radio.squelchRawPerPosition = 2;
        radio.squelchDefault = 3;
        return radio;
    }
    // The stored bandwidth byte is an index into this table, and the tests look up the expected
    // width by it, so the order of the entries matters.
    static constexpr IFFilter kFilters[] = {
        {3000, 0xFF, 0, 0}, {6000, 0xFF, 1, 0}, {15000, 0xFF, 2, 0}, {30000, 0xFF, 3, 0}};
};

TEST_F(RadioViewControlsTest, KnobPositionsRoundAndClampIntoTheirFields) {
    struct Case {
        const char* what;
        CiKnobX* CRadioView::*knob;
        void (CRadioView::*change)();
        double position;
        std::size_t offset;
        // Bytes in the record; a negative width marks a signed field, so -2 is read back as
        // int16_t and 2 as uint16_t.
        int width;
        long long expected;
    };
    // Gain rounds first and then doubles: 10.6 becomes 11 and is stored as 22, while 130 gives 260
    // and is held at 255. With a step of 10 the value is cut toward zero, so 257 gives 250, not
    // 260, and -1234 gives -1230. The clamp comes before the step: 90000 becomes 32767, then
    // 32760. The notch stops at -32767, not -32768.
    const Case cases[] = {
        {"gain 10.6", &CRadioView::m_pGainKnob, &CRadioView::OnGainChanged, 10.6, 93, 1, 22},
        {"gain 130", &CRadioView::m_pGainKnob, &CRadioView::OnGainChanged, 130, 93, 1, 255},
        {"gain -2.7", &CRadioView::m_pGainKnob, &CRadioView::OnGainChanged, -2.7, 93, 1, 0},
        {"BFO 1234", &CRadioView::m_pBfoKnob, &CRadioView::OnBfoChanged, 1234, 84, -2, 1230},
        {"BFO -1234", &CRadioView::m_pBfoKnob, &CRadioView::OnBfoChanged, -1234, 84, -2, -1230},
        {"BFO far out", &CRadioView::m_pBfoKnob, &CRadioView::OnBfoChanged, 90000, 84, -2, 32760},
        {"notch", &CRadioView::m_pNotchKnob, &CRadioView::OnNotchChanged, -40000, 56, -2, -32767},
        {"voice inversion", &CRadioView::m_pVoiceInversionKnob, &CRadioView::OnVoiceInversionChanged, -5, 70,
         2, 0},
        {"IF shift", &CRadioView::m_pIFShiftKnob, &CRadioView::OnIFShiftChanged, 257, 86, -2, 250},
        {"attack", &CRadioView::m_pAttackKnob, &CRadioView::OnAttackChanged, 70000, 78, 2, 65535},
        {"decay", &CRadioView::m_pDecayKnob, &CRadioView::OnDecayChanged, 300.5, 82, 2, 301},
    };
    MakeControlRig();
    ASSERT_TRUE(OpenView(kKnobForm));
    for (const Case& c : cases) {
        CiKnobX* knob = view->*c.knob;
        ASSERT_NE(knob, nullptr) << c.what;
        // Opens the knob's own range wide, so that positions beyond the field's limits reach the
        // handler and the handler has to clamp them.
        knob->SetPositionMin(-100000);
        knob->SetPositionMax(100000);
        knob->SetPositionNoEvent(c.position);
        (view->*c.change)();
        const scan_vfo_record& vfo = Vfo();
        const long long stored = c.width == 1   ? vfo_field::Read<uint8_t>(vfo, c.offset)
                                 : c.width == 2 ? vfo_field::Read<uint16_t>(vfo, c.offset)
                                                : vfo_field::Read<int16_t>(vfo, c.offset);
        EXPECT_EQ(stored, c.expected) << c.what;
    }
    EXPECT_EQ(view->m_pIFShiftKnob->GetPosition(), 250.0) << "the IF shift knob shows the stepped value";
    // Relies on 90000 being the last BFO row of the table; a row added after it changes this check
    // and the two after the save.
    EXPECT_EQ(view->m_pBfoKnob->GetPosition(), 90000.0) << "the BFO knob moves only on save";
    view->SaveBfo();
    EXPECT_EQ(view->m_pBfoKnob->GetPosition(), 32760.0);
    EXPECT_EQ(Profile("BFO"), 32760);
}

TEST_F(RadioViewControlsTest, TheFilterSelectorWrapsAndARadioWithoutFiltersIsLeftAlone) {
    Radio& radio = MakeControlRig();
    ASSERT_TRUE(OpenView(kKnobForm));
    CiKnobX& knob = *view->m_pFilterSelectKnob;
    knob.SetPositionMin(0);
    knob.SetPositionMax(10);
    // Positions count from 1 and indexes from 0. After rounding, 0 falls below the first filter
    // and wraps to the last, index 3; 5 passes the fourth and wraps to index 0; 2.4 rounds to
    // position 2 and 2.5 to position 3.
    for (auto [position, index] : {std::pair<double, BYTE>{0, 3}, {5, 0}, {2.4, 1}, {2.5, 2}}) {
        knob.SetPositionNoEvent(position);
        view->OnFilterSelectChanged();
        EXPECT_EQ(ByValue(Vfo().bandwidth), index) << position;
        EXPECT_EQ(vfo_field::Read<uint32_t>(Vfo(), vfo_field::kIFBandwidth), kFilters[index].bandwidthHz);
    }
    view->SaveFilterSelect();
    // The profile holds the position, 3, and not the index 2 that is in the record.
    EXPECT_EQ(Profile("Filter"), 3);

    radio.filterCount = 0;
    // 9 is no index of the four filters, so any write by the view shows.
    Vfo().bandwidth = 9;
    knob.SetPositionNoEvent(1);
    view->OnFilterSelectChanged();
    view->LoadFilterSelect();
    EXPECT_EQ(ByValue(Vfo().bandwidth), 0) << "load applies the model's default filter";
    Vfo().bandwidth = 9;
    view->SaveFilterSelect();
    EXPECT_EQ(ByValue(Vfo().bandwidth), 9) << "no filter count, no selection";
}

TEST_F(RadioViewControlsTest, TheBandwidthKnobPicksTheNearestFilter) {
    MakeControlRig();
    ASSERT_TRUE(OpenView(kKnobForm));
    view->m_pFilterKnob->SetPositionMax(100000);
    // 14000 is 8000 away from the 6000 filter and 1000 from the 15000 one, so index 2 is chosen.
    view->m_pFilterKnob->SetPositionNoEvent(14000);
    view->OnFilterChanged();
    EXPECT_EQ(vfo_field::Read<uint32_t>(Vfo(), vfo_field::kIFBandwidth), 15000u);
    EXPECT_EQ(ByValue(Vfo().bandwidth), 2);
    view->SaveFilter();
    EXPECT_EQ(view->m_pFilterKnob->GetPosition(), 15000.0);
    // This knob saves the width in Hz under the same "Filter" name that the selector uses for its
    // position, so the meaning of the saved number depends on which control wrote it.
    EXPECT_EQ(Profile("Filter"), 15000);
}

TEST_F(RadioViewControlsTest, SquelchReachesTheRecordOnlyInVfoModeAndVolumeAlwaysWithItsFlags) {
    MakeControlRig();
    ASSERT_TRUE(OpenView(kKnobForm));
    view->m_vfoMode = 0;
    const scan_vfo_record before = Vfo();
    view->m_pSquelchKnob->SetPositionMax(100);
    view->m_pSquelchKnob->SetPositionNoEvent(7.6);
    view->OnSquelchChanged();
    // Compares the whole record, so a flag set without a level would be noticed too. The save that
    // follows still stores the rounded position, 8.
    EXPECT_EQ(std::memcmp(&before, &Vfo(), sizeof before), 0);
    view->SaveSquelch();
    EXPECT_EQ(Profile("Squelch"), 8);

    TuneVfo(145000000);
    view->OnSquelchChanged();
    // The knob still stands for position 8, and squelchRawPerPosition is 2, which makes 16. The
    // reset below likewise writes 3 * 2 = 6 but saves the position, 3.
    EXPECT_EQ(ByValue(Vfo().squelch_level), 16);
    EXPECT_TRUE(Vfo().flags & vfo_field::kSquelchSetByView);
    view->ResetSquelch();
    EXPECT_EQ(ByValue(Vfo().squelch_level), 6);
    EXPECT_EQ(Profile("Squelch"), 3);

    view->m_vfoMode = 0;
    view->m_pVolumeKnob->SetPositionNoEvent(-20);
    view->OnVolumeChanged();
    EXPECT_EQ(ByValue(Vfo().volume), 0);
    // Both bits must be set, and with m_vfoMode at 0, where the squelch above left the record
    // untouched.
    EXPECT_EQ(Vfo().flags & 0xA00, 0xA00);
    view->m_pVolumeKnob->SetPositionNoEvent(99.5);
    view->SaveVolume();
    EXPECT_EQ(Profile("Volume"), 100) << "the value, not the position";
}

TEST_F(RadioViewControlsTest, ResetPutsTheDefaultAndSavesIt) {
    MakeControlRig();
    ASSERT_TRUE(OpenView(kKnobForm));
    view->m_pGainKnob->SetPositionNoEvent(3);
    view->ResetGain();
    EXPECT_EQ(view->m_pGainKnob->GetPosition(), 50.0);
    EXPECT_EQ(ByValue(Vfo().model_byte_93), 100);
    // Gain saves the stored value, 50 * 2 = 100, whereas squelch saves its knob position.
    EXPECT_EQ(Profile("Gain"), 100);
}

} // namespace
