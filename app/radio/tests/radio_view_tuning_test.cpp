// Radio view tuning: out-of-coverage frequencies moved into the bands, step rounding, the knob's
// range by receiver kind, the arrow keys and step buttons stopping at the ends of the dial,
// quick-tune steps, the snap switches, band following and the arrow-key step dialog.
#include "radio_view_tuning_fixture.h"

#include "testing/by_value.h"

#include "testing/ui/modal_dialog.h"

#include <cmath>
#include <functional>

namespace {

using radio_view_test::RadioViewTuningFixture;

// The gap from 30 to 40 MHz has its middle at 35 MHz, and the two bands have different steps, so a
// result shows which band's step was used.
constexpr FrequencyBand kTwoBands[] = {{25000000, 30000000, 5000}, {40000000, 50000000, 12500}};
// One band across 30 MHz, so tuning can cross that limit without meeting a gap.
constexpr FrequencyBand kLowVhf[] = {{25000000, 60000000, 5000}};

// The tests put VFO 0 in manual mode with TuneVfo and then tune through the path under test: a
// direct call, a control event or a window message. They read the result from Vfo(). TuneVfo
// writes the record directly and passes no snapping or limit check, so a case can start at any
// frequency.
class RadioViewTuningTest : public RadioViewTuningFixture {};

// The nearer edge shows where the tuning came from: 31 MHz has just left the lower band going up,
// so it jumps on to 40 MHz, while 38 MHz has left the upper band going down and lands on 30 MHz.
// Above the last band the result is one step below its end, 49987500 Hz.
TEST_F(RadioViewTuningTest, OutOfCoverageFrequenciesLandInTheBandsInTheDirectionOfTravel) {
    struct Case {
        DWORD hz;
        DWORD expected;
    };
    const Case cases[] = {
        {31000000, 40000000},         // lower half of the gap: start of the next band
        {38000000, 30000000},         // upper half: end of the previous band
        {60000000, 50000000 - 12500}, // above the last band: its top step
        {10000000, 25000000},         // below the first band
        {27000000, 27000000},         // inside a band
    };
    MakeRig(RADIO_CAP_VHF_UHF, kTwoBands);
    ASSERT_TRUE(OpenView());
    for (const Case& c : cases)
        EXPECT_EQ(view->SnapToBand(c.hz), c.expected) << c.hz;
}

TEST_F(RadioViewTuningTest, WithoutABandTableFrequenciesStayAndTheKnobSpansFourGigahertz) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    EXPECT_EQ(view->SnapToBand(31000000), 31000000u);
    EXPECT_EQ(view->m_knobBase, 0u);
    EXPECT_EQ(view->m_tuningKnob.GetPositionMax(), 4000000000.0);
    // 4000000000 Hz over 400000 turns makes one turn of the knob 10 kHz.
    EXPECT_EQ(view->m_tuningKnob.GetRotationDegrees(), 400000.0 * 360);
}

// Half of the 12500 Hz step is 6250 Hz. A frequency 6249 Hz above a multiple goes back down, and
// one 6250 Hz above goes up to the next.
TEST_F(RadioViewTuningTest, TuningStepSnapRoundsHalvesUp) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    TuneVfo(145000000, 12500);
    view->m_tuningStepSnap = 0xFF;
    for (auto [typed, expected] :
         {std::pair<DWORD, DWORD>{145006249, 145000000}, {145006250, 145012500}, {145012500, 145012500}}) {
        view->TuneFrequency(typed, 0);
        EXPECT_EQ(ByValue(Vfo().frequency), expected) << typed;
    }
}

TEST_F(RadioViewTuningTest, CrossingThirtyMegahertzChangesTheKnobSpanAndResetsTheStep) {
    // With no capability bits the receiver kind follows the frequency, so crossing 30 MHz switches
    // the knob's range and the step.
    MakeRig(0, kLowVhf);
    ASSERT_TRUE(OpenView());
    // Starts with a step that neither side of 30 MHz uses, so the reset to 1 Hz can be seen.
    TuneVfo(29000000, 12500);
    view->TuneFrequency(29000000, 0);
    EXPECT_EQ(view->m_knobSpan, 3000u);
    EXPECT_EQ(view->m_knobBase, 24999000u);
    EXPECT_EQ(ByValue(Vfo().step), 1u);
    // 12000 turns of 3000 Hz each make 36 MHz, enough to reach the band's end at 60 MHz from the
    // base of 24999000 Hz.
    EXPECT_EQ(view->m_tuningKnob.GetPositionMax(), 36000000.0);
    EXPECT_EQ(view->m_tuningKnob.GetRotationDegrees(), 12000.0 * 360);
    // The knob holds the distance from its base and not the frequency itself, here 4001000.
    EXPECT_EQ(view->m_tuningKnob.GetPosition(), 29000000.0 - 24999000);

    view->TuneFrequency(31000000, 0);
    EXPECT_EQ(view->m_knobSpan, 10000u);
    EXPECT_EQ(view->m_knobBase, 25000000u);
    EXPECT_EQ(ByValue(Vfo().step), 1000u);
    // The new step must reach the profile and the entry field as well as the VFO record.
    EXPECT_EQ(Profile("TuningStep"), 1000);
    EXPECT_EQ(radio_view_test::ItemText(*view, IDC_RV_STEP_ENTRY), "1 kHz");
}

// Keys 37 to 40 are left, up, right and down. A step is refused, not shortened, when the result
// would not lie strictly between 0 and 4 GHz: 100 - 100 = 0 leaves the frequency at 100, while 101
// goes to 1.
TEST_F(RadioViewTuningTest, ArrowKeysStopShortOfTheEndsOfTheDialAndAlwaysConsumeTheKey) {
    struct Case {
        short key;
        DWORD from;
        DWORD expected;
    };
    const Case cases[] = {
        {39, 3999999950, 3999999950},
        {39, 3999999899, 3999999999},
        {37, 100, 100},
        {37, 101, 1},
        {38, 3999999000, 3999999000},
        {40, 1000, 1000},
        {40, 1001, 1},
        {65, 145000000, 145000000},
    };
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    view->m_arrowLRStep = 100;
    view->m_arrowUDStep = 1000;
    for (const Case& c : cases) {
        TuneVfo(c.from);
        // The handler writes through this pointer, so it needs a copy that can be changed.
        short key = c.key;
        EXPECT_TRUE(
            view->m_tuningKnob.FireControlEvent(knob::kEventKeyDown, {static_cast<void*>(&key), 0LL}));
        EXPECT_EQ(ByValue(Vfo().frequency), c.expected) << c.key << " at " << c.from;
        // Zero tells the knob that the key has been dealt with. This holds for refused steps and
        // for key 65, which does not tune at all.
        EXPECT_EQ(key, 0);
        // TuneVfo sets the record without moving the knob, so the two have to agree only after a
        // key has really tuned.
        if (c.expected != c.from) {
            EXPECT_EQ(view->m_tuningKnob.GetPosition(), double(c.expected - view->m_knobBase));
        }
    }
}

// The tag links the VFO to a channel and is valid only while the frequency is that channel's.
// Typing the same frequency again keeps it.
TEST_F(RadioViewTuningTest, TuningAwayFromTheChannelTheScanStoppedOnDropsItsTag) {
    struct Case {
        const char* how;
        std::function<void(CRadioView&)> tune;
        uint32_t tag;
    };
    const Case cases[] = {
        {"the same frequency typed", [](CRadioView& v) { v.TuneFrequency(162550000, 0); }, 77},
        {"another frequency typed", [](CRadioView& v) { v.TuneFrequency(146515000, 0); }, 0},
        {"an arrow key",
         [](CRadioView& v) {
             short key = 38;
             v.m_tuningKnob.FireControlEvent(knob::kEventKeyDown, {static_cast<void*>(&key), 0LL});
         },
         0},
        {"a step button", [](CRadioView& v) { v.StepFrequency(IDC_RV_STEP_UP); }, 0},
    };
    MakeRig(RADIO_CAP_VHF_UHF);
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenView());
        view->m_arrowUDStep = 1000;
        // The scan stopped on a channel: the manual VFO starts from the radio's record of it.
        view->m_device.current_vfo.frequency = 162550000;
        // Filled in by hand because TuneVfo sets no tag. EnterManualMode then copies the whole
        // record, tag included, into the manual VFO.
        view->m_device.current_vfo.step = 25000;
        view->m_device.current_vfo.channel_tag = 77;
        ASSERT_TRUE(view->EnterManualMode());
        // Without this check the cases that expect 0 would also pass if the tag had never arrived.
        ASSERT_EQ(ByValue(Vfo().channel_tag), 77u);
        c.tune(*view);
        EXPECT_EQ(ByValue(Vfo().channel_tag), c.tag) << c.how;
        CloseView();
    }
}

// The VFO step of 5 kHz is multiplied by 10 with Alt, by 100 with Ctrl and by 1000 with Shift, and
// the right mouse button reverses the direction. A step past either end of the dial is refused:
// 3000 Hz stays where it is because 5000 cannot be taken from it.
TEST_F(RadioViewTuningTest, StepButtonsStepByModifierAndMouseButtonAndStopAtTheEnds) {
    struct Case {
        const char* what;
        UINT id;
        long long button, shift;
        DWORD from;
        DWORD expected;
    };
    const Case cases[] = {
        {"up", IDC_RV_STEP_UP, 1, 0, 145000000, 145005000},
        {"Shift up", IDC_RV_STEP_UP, 1, 1, 145000000, 150000000},
        {"Ctrl up", IDC_RV_STEP_UP, 1, 2, 145000000, 145500000},
        {"Alt up", IDC_RV_STEP_UP, 1, 4, 145000000, 145050000},
        {"right button on up", IDC_RV_STEP_UP, 2, 0, 145000000, 144995000},
        {"down", IDC_RV_STEP_DOWN, 1, 0, 145000000, 144995000},
        {"right button on down", IDC_RV_STEP_DOWN, 2, 0, 145000000, 145005000},
        {"down near 0", IDC_RV_STEP_DOWN, 1, 0, 3000, 3000},
        {"up near the top", IDC_RV_STEP_UP, 1, 1, 3999000000, 3999000000},
    };
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TuneVfo(c.from, 5000);
        CiLedRectangleX& led = c.id == IDC_RV_STEP_UP ? view->m_stepUp : view->m_stepDown;
        // The arguments are button, modifier and the pointer's x and y, where 3, 3 lies inside the
        // lamp.
        EXPECT_TRUE(led.FireControlEvent(led_rectangle::kEventMouseDown, {c.button, c.shift, 3LL, 3LL}));
        EXPECT_EQ(ByValue(Vfo().frequency), c.expected);
        EXPECT_TRUE(led.GetActive());
        EXPECT_EQ(led.GetColorProperty(led_rectangle::kActiveColor), 0x8000FFu);
        EXPECT_TRUE(led.FireControlEvent(led_rectangle::kEventMouseUp, {c.button, c.shift, 3LL, 3LL}));
        EXPECT_FALSE(led.GetActive());
        EXPECT_EQ(led.GetColorProperty(led_rectangle::kActiveColor), 0xFF0000u);
        // The repeat timer uses the button's control id. KillTimer returns false when no such
        // timer is running, so this shows that the release had already stopped it.
        EXPECT_FALSE(view->KillTimer(c.id)) << "released buttons stop repeating";
    }
}

TEST_F(RadioViewTuningTest, DraggingOffALitStepButtonReleasesIt) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    TuneVfo(145000000, 5000);
    ASSERT_TRUE(view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseDown, {1LL, 0LL, 3LL, 3LL}));
    view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseMove, {0LL, 4LL, 4LL});
    EXPECT_TRUE(view->m_stepUp.GetActive()) << "still inside";
    // The x of -40 is outside the lamp. Leaving it must do what a release does, including stopping
    // the timer, because the mouse-up may never reach the button.
    view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseMove, {0LL, -40LL, 4LL});
    EXPECT_FALSE(view->m_stepUp.GetActive());
    EXPECT_FALSE(view->KillTimer(IDC_RV_STEP_UP));
}

// Flag 0x100 tunes down and flag 0x001 goes to a multiple of the step in the direction of travel:
// 145006000 goes up to 145012500, although 145000000 is nearer. A step of 0 has no multiples and
// leaves the frequency alone.
TEST_F(RadioViewTuningTest, QuickTuneStepsDownUpAndToAMultiple) {
    struct Case {
        WPARAM step;
        LPARAM flags;
        DWORD from;
        DWORD expected;
    };
    const Case cases[] = {
        {12500, 0, 145000000, 145012500}, {12500, 0x100, 145000000, 144987500},
        {12500, 0x100, 10000, 10000},     {12500, 0x001, 145006000, 145012500},
        {0, 0x101, 145006000, 145006000},
    };
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (const Case& c : cases) {
        TuneVfo(c.from);
        view->SendMessage(WM_RADIO_STEP, c.step, c.flags);
        EXPECT_EQ(ByValue(Vfo().frequency), c.expected) << c.step << "/" << c.flags << " from " << c.from;
    }
}

// Switching one snap on clears the other's flag, check mark and saved value together, so the pair
// also stays exclusive after reopening. A second click leaves both off.
TEST_F(RadioViewTuningTest, AtMostOneSnapIsOnAfterAnyClickAndEachIsRemembered) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    const auto click = [&](UINT id) { view->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    click(IDC_RV_BAND_STEP_SNAP);
    EXPECT_EQ(view->m_bandStepSnap, 0xFF);
    EXPECT_EQ(view->m_bandStepSnapCheck.GetCheck(), 1);
    EXPECT_EQ(Profile("BandStepSnap"), 1);
    click(IDC_RV_TUNING_STEP_SNAP);
    EXPECT_EQ(view->m_tuningStepSnap, 0xFF);
    EXPECT_EQ(view->m_bandStepSnap, 0);
    EXPECT_EQ(view->m_bandStepSnapCheck.GetCheck(), 0);
    EXPECT_EQ(Profile("BandStepSnap"), 0);
    EXPECT_EQ(Profile("TuningStepSnap"), 1);
    click(IDC_RV_TUNING_STEP_SNAP);
    EXPECT_EQ(view->m_tuningStepSnap, 0);
    EXPECT_EQ(Profile("TuningStepSnap"), 0);
}

TEST_F(RadioViewTuningTest, BandFollowingAppliesANewBandOnceAndLeavesTheModeInsideIt) {
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF);
    // Allows every mode bit, so the band's AM cannot be turned down as unsupported by the radio.
    radio.supportedModes = 0xFFFF;
    ASSERT_TRUE(OpenView());
    // Starts outside the airband, so the move to 120.01 MHz counts as entering a new band.
    TuneVfo(145000000, 5000);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_FREQUENCY_FOLLOWING, BN_CLICKED), 0);
    EXPECT_EQ(Profile("FrequencyFollowing"), 1);
    view->TuneFrequency(120010000, 0);
    EXPECT_EQ(ByValue(Vfo().modulation), MOD_AM);
    EXPECT_EQ(view->m_vfoText[0], "VHF Airband");
    EXPECT_EQ(ByValue(Vfo().step), 5000u) << "the VFO's step is never the band's";
    // Stands for the operator choosing a mode by hand; band following must not undo it until
    // another band is entered.
    Vfo().modulation = MOD_FM;
    view->TuneFrequency(121000000, 0);
    EXPECT_EQ(ByValue(Vfo().modulation), MOD_FM) << "same band: the mode stays";
}

// 120013000 is 2013000 Hz above 118 MHz, or 80.52 steps of 25 kHz, so it goes to step 81 at
// 120025000.
TEST_F(RadioViewTuningTest, BandStepSnapPutsTheFrequencyOnTheBandRaster) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    // The VFO step of 1 kHz already divides this frequency, so any movement must come from the
    // band's raster.
    TuneVfo(120013000, 1000);
    view->m_bandStepSnap = 0xFF;
    view->TuneFrequency(120013000, 0);
    EXPECT_EQ(ByValue(Vfo().frequency), 120025000u) << "airband: 25 kHz from 118 MHz, halves up";
    // With the switch off, the command must still snap once on request.
    view->m_bandStepSnap = 0;
    Vfo().frequency = 120013000;
    view->SendMessage(WM_COMMAND, IDC_RV_SNAP_BAND_STEP, 0);
    EXPECT_EQ(ByValue(Vfo().frequency), 120025000u);
}

// With tuning-step snap on, the argument counts VFO steps: 2 times 12500 Hz is 25 kHz up.
TEST_F(RadioViewTuningTest, StepBandCountsStepsWhenSnappingAndNeverLeavesTheDial) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    TuneVfo(145000000, 12500);
    view->m_tuningStepSnap = 0xFF;
    view->StepBand(2);
    EXPECT_EQ(ByValue(Vfo().frequency), 145025000u);
    view->m_tuningStepSnap = 0;
    Vfo().frequency = 100;
    // From 100 Hz even a move of 500 Hz would go below 0, so the frequency stays as it was.
    view->StepBand(-500);
    EXPECT_EQ(ByValue(Vfo().frequency), 100u);
}

TEST_F(RadioViewTuningTest, TheArrowKeyDialogStoresBothStepsOnOkOnly) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (const bool ok : {false, true}) {
        // The handler is set up before the command is sent, because the modal dialog keeps
        // SendMessage from returning until it is closed.
        WhenShown<CArrowKeySteps>([&](CArrowKeySteps& dialog) {
            // Cancel runs first, so finding 100 again in the second pass proves that the cancelled
            // 250 was not kept.
            EXPECT_EQ(radio_view_test::ItemText(dialog, IDC_ARROW_LR_STEP), "100");
            dialog.SetDlgItemText(IDC_ARROW_LR_STEP, "250");
            dialog.SetDlgItemText(IDC_ARROW_UD_STEP, "2500");
            dialog.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
        });
        view->SendMessage(WM_COMMAND, ID_ARROW_KEY_STEPS, 0);
    }
    EXPECT_EQ(view->m_arrowLRStep, 250u);
    EXPECT_EQ(view->m_arrowUDStep, 2500u);
    EXPECT_EQ(Profile("ArrowLRStep"), 250);
    EXPECT_EQ(Profile("ArrowUDStep"), 2500);
}

} // namespace
