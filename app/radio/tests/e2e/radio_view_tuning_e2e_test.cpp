// The radio view tuning the simulated VHF receiver of the sample configuration: a burst of knob
// movement reaches the radio as one VFO write per poll, the step buttons with their modifiers
// and mouse buttons, a text-only difference written and shown by its code, and squelch outside
// VFO mode going only to the device.
#include "../radio_view_tuning_fixture.h"

#include "testing/by_value.h"

#include "engine/scan_api.h"
#include "shell/shell_module.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRadioTimeoutMs = 20000;

class RadioViewOnSimulatedReceiver : public radio_view_test::RadioViewTuningFixture {
protected:
    void SetUp() override {
        RadioViewTuningFixture::SetUp();
        AfxSetResourceModule(&VeltrimResources());
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        rig = new Rig("SIMVHF-1", 1, Radio::CreateRadio(1));
        ASSERT_TRUE(OpenView());
        ASSERT_EQ(rig->OpenDevice(view) & SCAN_ERROR_BIT, 0u);
        ASSERT_TRUE(RefreshDevice());
        ASSERT_TRUE(view->EnterManualMode());
        ASSERT_EQ(view->m_vfoMode, 0xFF);
    }
    void TearDown() override {
        CloseView();
        if (rig) rig->CloseDevice();
        RadioViewTuningFixture::TearDown();
        rig = nullptr;
        scan_shutdown();
    }

    // The view's status refresh: the device's record becomes the view's kept copy.
    bool RefreshDevice() { return rig->DeviceStatus(&view->m_device) == SCAN_OK; }
    DWORD RadioFrequency() {
        auto status = std::make_unique<device>();
        return rig->DeviceStatus(status.get()) == SCAN_OK ? status->current_vfo.frequency : 0;
    }
    // The view's timers poll until the radio reports the frequency (a write refused while the
    // radio is busy is tried again on the next poll).
    bool RadioReaches(DWORD hz) {
        return RunUntil(
            [&] {
                view->PollActiveVfo();
                return RadioFrequency() == hz;
            },
            kRadioTimeoutMs);
    }
    // Polls until the view's VFO and its kept copy of the radio's agree.
    bool Settled() {
        return RunUntil(
            [&] {
                view->PollActiveVfo();
                return !view->m_statusLamps[4].GetActive();
            },
            kRadioTimeoutMs);
    }
    std::string LampCaption() {
        return view->m_statusLamps[4].GetTextProperty(led_rectangle::kCaption).c_str();
    }
};

TEST_F(RadioViewOnSimulatedReceiver, AKnobBurstIsOneWritePerPollAndTheRadioFollows) {
    view->m_tuningStepSnap = 0;
    view->m_bandStepSnap = 0;
    ASSERT_TRUE(Settled());
    for (DWORD hz : {146000000u, 146100000u, 146520000u}) {
        view->m_tuningKnob.SetPositionNoEvent(double(hz - view->m_knobBase));
        ASSERT_TRUE(view->m_tuningKnob.FireControlEvent(knob::kEventPositionChange, {}));
    }
    EXPECT_EQ(ByValue(Vfo().frequency), 146520000u);
    EXPECT_EQ(view->m_resumePending, 0xFF) << "tuning restarts the resume timer";

    // Only the last position is ever written: the radio never shows the ones passed over.
    view->PollActiveVfo();
    EXPECT_EQ(LampCaption(), "6479");
    std::vector<DWORD> seen;
    EXPECT_TRUE(RunUntil(
        [&] {
            view->PollActiveVfo();
            seen.push_back(RadioFrequency());
            return seen.back() == 146520000;
        },
        kRadioTimeoutMs));
    for (DWORD hz : seen)
        EXPECT_TRUE(hz != 146000000 && hz != 146100000) << hz;
    EXPECT_TRUE(Settled());
}

TEST_F(RadioViewOnSimulatedReceiver, ShiftOnStepUpMovesFiveMegahertzAndTheRightButtonStepsDown) {
    Vfo().frequency = 150000000;
    Vfo().step = 5000;
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseDown, {1LL, 1LL, 2LL, 2LL}));
    view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseUp, {1LL, 1LL, 2LL, 2LL});
    EXPECT_EQ(ByValue(Vfo().frequency), 155000000u);
    EXPECT_TRUE(RadioReaches(155000000));

    ASSERT_TRUE(view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseDown, {2LL, 0LL, 2LL, 2LL}));
    view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseUp, {2LL, 0LL, 2LL, 2LL});
    EXPECT_EQ(ByValue(Vfo().frequency), 154995000u);
    EXPECT_TRUE(RadioReaches(154995000));
}

TEST_F(RadioViewOnSimulatedReceiver, AnInfoTextDifferenceIsShownByItsCodeAndWritten) {
    ASSERT_TRUE(Settled());
    std::memcpy(Vfo().info_text, "Weather channel", 15);
    view->PollActiveVfo();
    EXPECT_EQ(LampCaption(), "6566");
    EXPECT_TRUE(RunUntil(
        [&] {
            view->PollActiveVfo();
            return std::string(view->m_device.current_vfo.info_text, 15) == "Weather channel";
        },
        kRadioTimeoutMs))
        << "written";
    // A later refresh that brings the radio's own text back makes the view write it again.
    ASSERT_TRUE(RefreshDevice());
    if (std::strncmp(view->m_device.current_vfo.info_text, Vfo().info_text, 16) != 0) {
        view->PollActiveVfo();
        EXPECT_EQ(LampCaption(), "6566");
    }
}

TEST_F(RadioViewOnSimulatedReceiver, AFrequencyOfZeroIsRefilledFromTheRadio) {
    const DWORD tuned = view->m_device.current_vfo.frequency;
    Vfo().frequency = 0;
    Vfo().step = 777;
    view->PollActiveVfo();
    EXPECT_EQ(ByValue(Vfo().frequency), tuned);
    EXPECT_EQ(RadioFrequency(), tuned) << "nothing was written";
}

TEST_F(RadioViewOnSimulatedReceiver, SquelchOutsideVfoModeReachesOnlyTheDevice) {
    CloseView();
    rig->CloseDevice();
    ASSERT_TRUE(OpenView(radio_view_test::kKnobForm));
    ASSERT_EQ(rig->OpenDevice(view) & SCAN_ERROR_BIT, 0u);
    ASSERT_NE(view->m_pSquelchKnob, nullptr);
    view->m_vfoMode = 0;
    const scan_vfo_record before = Vfo();
    view->m_pSquelchKnob->SetPositionMax(255);
    view->m_pSquelchKnob->SetPositionNoEvent(20);
    ASSERT_TRUE(view->m_pSquelchKnob->FireControlEvent(knob::kEventPositionChangeUser, {}));
    const uint32_t raw = rig->radio->SquelchRadioToRaw(20);
    EXPECT_TRUE(RunUntil([&] { return rig->GetSquelch() == raw; }, kRadioTimeoutMs)) << rig->GetSquelch();
    EXPECT_EQ(std::memcmp(&before, &Vfo(), sizeof before), 0) << "the VFO record stays as it was";
}

} // namespace
