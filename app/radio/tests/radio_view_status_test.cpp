// The radio view's status display: bandwidth and mini-status texts, the scan-mode table and
// its LEDs, the squelch-closed look, the radio's name for dial-up radios, LOCAL/REMOTE, the
// caption text, the VFO buttons, the caption editor, the recorder's state and level, and the
// panel scanning and paused.
#include "radio_view_fixture.h"
#include "testing/by_value.h"

#include "mfc/resources.h"
#include "shell/audio_rec.h"
#include "testing/ui/mouse.h"
#include "testing/ui/screenshot.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace radio_view_test;

namespace {

TEST(RadioViewBandwidth, TextFollowsTheSizeOfTheBandwidth) {
    const std::pair<DWORD, const char*> cases[] = {
        {0, ""},
        {500, "500 Hz"},
        {999, "999 Hz"},
        {6000, "6 kHz"},
        {2400, "2.4 kHz"},
        {2450, "2.45 kHz"},
        {230000, "230 kHz"},
        {1000000, "1 MHz"},
        {12500000, "12.5 MHz"},
        {10710000, "10.71 MHz"},
        {10712000, "10.712 MHz"},
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(FormatBandwidth(hz), text) << hz;
}

TEST(RadioViewMiniStatus, FrequencyTextByReceiverKindAndSetting) {
    struct Case {
        DWORD hz;
        DWORD capabilities;
        bool hfInMHz;
        const char* text;
    };
    const Case cases[] = {
        {145512500, RADIO_CAP_VHF_UHF, true, "145.5125 MHz"},
        {7050000, RADIO_CAP_HF, true, "7050.000 kHz"},
        {7050000, RADIO_CAP_HF, false, "7.050000 MHz"},
        {145512500, 0, false, "145.5125 MHz"},
        {7050000, 0, true, "7050.000 kHz"},
        {7050000, 0, false, "7.050000 MHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStatusFrequency(c.hz, c.capabilities, c.hfInMHz), c.text) << c.hz;
}

class RadioViewStatus : public RadioViewFixture {
protected:
    void Show() { view->UpdateStatusDisplay(engine.get(), dev.get(), nullptr, nullptr); }
    bool Lit(int lamp) { return view->m_statusLamps[lamp].GetActive() != FALSE; }
};

TEST_F(RadioViewStatus, ScanModeTableSetsLedsAndFlagsOnlyWhenTheModeChanges) {
    struct Step {
        BYTE mode;
        BYTE scanning, paused, vfoMode;
        bool lockOutLed;
    };
    // The first refresh in mode 0 takes effect: the view starts in no mode at all.
    const Step steps[] = {
        {0, 0, 1, 0xFF, false}, {3, 1, 0, 0, false},    {15, 1, 0, 0, false}, // 15 changes nothing
        {6, 0, 0, 0, true},     {28, 0, 0, 0, true},    {40, 0, 0, 0, true},
        {26, 0, 0, 0, false},   {7, 0, 1, 0xFF, false}, {35, 1, 0, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.mode));
        engine->mode = step.mode;
        Show();
        EXPECT_EQ(view->m_scanning, step.scanning);
        EXPECT_EQ(view->m_paused, step.paused);
        EXPECT_EQ(view->m_vfoMode, step.vfoMode);
        EXPECT_EQ(Lit(0), step.scanning != 0);
        EXPECT_EQ(Lit(1), step.paused != 0);
        EXPECT_EQ(Lit(2), step.lockOutLed);
    }
    // The same mode again is not re-evaluated, even after a hold changed the VFO mode.
    view->m_vfoMode = 0xFF;
    Show();
    EXPECT_EQ(view->m_vfoMode, 0xFF);
}

// A scan taken up while the operator's tuning holds the VFO: the view keeps the VFO for the
// hold-off, and follows the scan once the hold-off ends, or at once when its window resumed the
// scan. Kept over the scan, the VFO would be written to the scanning radio at every poll.
TEST_F(RadioViewStatus, AScanTakenUpDuringATuningHoldOffIsFollowed) {
    for (const bool windowResumed : {false, true}) {
        SCOPED_TRACE(windowResumed ? "resumed by the window" : "hold-off ends");
        engine->mode = 7;
        Show();
        ASSERT_EQ(view->m_vfoMode, 0xFF);
        view->TuneFrequency(dev->current_vfo.frequency + 25000, 0);
        ASSERT_NE(view->m_resumePending, 0);
        if (windowResumed) {
            view->FollowEngine();
            EXPECT_EQ(view->m_resumePending, 0);
        }
        engine->mode = 1;
        Show();
        EXPECT_EQ(view->m_vfoMode, windowResumed ? 0 : 0xFF);
        view->SendMessage(WM_TIMER, 3, 0); // the hold-off's one shot
        Show();                            // the same mode
        EXPECT_EQ(view->m_vfoMode, 0);
        EXPECT_EQ(view->m_scanning, 1);
        EXPECT_EQ(view->m_resumePending, 0);
    }
}

TEST_F(RadioViewStatus, LeavingPauseUnchecksTheVfoButtonsAndPauseTakesTheRadiosVfo) {
    dev->current_vfo.frequency = 162400000;
    view->m_vfo[0].step = 12500;
    engine->mode = 0;
    Show();
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162400000u);
    EXPECT_EQ(ByValue(view->m_vfo[0].step), 12500u); // VFO 0 keeps its own step
    view->m_vfoButtons[0].SetCheck(1);
    engine->mode = 1;
    Show();
    EXPECT_EQ(view->m_vfoButtons[0].GetCheck(), 0);
}

// A paused radio whose record has no frequency yet (one that cannot be asked it) leaves VFO 0 as
// the window had it, and the display shows that VFO, not 0 Hz.
TEST_F(RadioViewStatus, PauseOnARadioThatHasNotToldItsTuningKeepsVfoZeroAndShowsIt) {
    dev->current_vfo = scan_vfo_record{};
    view->m_vfo[0].frequency = 162400000;
    engine->mode = 7;
    Show();
    EXPECT_EQ(view->m_vfoMode, 0xFF);
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), 162400000u);
    EXPECT_DOUBLE_EQ(view->m_mainDisplay.GetValue(), 162.4);
}

TEST_F(RadioViewStatus, SquelchClosedShowsTheMinimumAndDashesAndClearsTheId) {
    dev->squelch_open = 1;
    dev->signal = 200;
    Show();
    EXPECT_TRUE(Lit(3));
    EXPECT_STRNE(view->m_signalMeter.GetTextProperty(angular_gauge::kLabel).c_str(), "----");

    dev->squelch_open = 0;
    dev->current_vfo.id.value = 1234;
    Show();
    EXPECT_FALSE(Lit(3));
    EXPECT_DOUBLE_EQ(view->m_signalMeter.GetValue(), -127);
    EXPECT_DOUBLE_EQ(view->m_signalDisplay.GetValue(), -127);
    EXPECT_STREQ(view->m_signalMeter.GetTextProperty(angular_gauge::kLabel).c_str(), "----");
    EXPECT_EQ(ByValue(dev->current_vfo.id.value), 0u);
    // Radio types 38 and 105 keep their ID with the squelch closed.
    dev->Type = 38;
    dev->current_vfo.id.value = 1234;
    Show();
    EXPECT_EQ(ByValue(dev->current_vfo.id.value), 1234u);
}

TEST_F(RadioViewStatus, TheNameOfADialUpRadioIsWhereItWasReached) {
    struct Case {
        BYTE connection;
        const char* location;
        const char* shown;
    };
    const Case cases[] = {{1, "Hilltop site", "Hilltop site"},
                          {5, "Hilltop site", "Hilltop site"},
                          {1, "", "Scanner 1"},
                          {0, "Hilltop site", "Scanner 1"}};
    for (const Case& c : cases) {
        dev->ConnectType = c.connection;
        std::memset(dev->ModemLocation, 0, sizeof dev->ModemLocation);
        std::memcpy(dev->ModemLocation, c.location, std::strlen(c.location));
        Show();
        EXPECT_STREQ(view->m_radioName.GetCaption().c_str(), c.shown) << int(c.connection);
    }
    // A location that fills its field without a terminator is read within the field.
    dev->ConnectType = 1;
    std::memset(dev->ModemLocation, 'L', sizeof dev->ModemLocation);
    Show();
    EXPECT_EQ(std::string(view->m_radioName.GetCaption().c_str()),
              std::string(sizeof dev->ModemLocation, 'L'));
}

TEST_F(RadioViewStatus, LocalAndRemoteFollowTheFrontPanel) {
    CiLedRectangleX& local = view->m_statusLamps[5];
    dev->live_byte_7 = 1;
    Show();
    EXPECT_TRUE(local.GetActive());
    EXPECT_STREQ(local.GetTextProperty(led_rectangle::kCaption).c_str(), "LOCAL");
    dev->live_byte_7 = 0;
    Show();
    EXPECT_FALSE(local.GetActive());
    EXPECT_STREQ(local.GetTextProperty(led_rectangle::kCaption).c_str(), "REMOTE");
}

TEST_F(RadioViewStatus, StatusTextComesFromScanningVfoUserChannelOrTheRadio) {
    std::memcpy(dev->current_vfo.info_text, "  Weather   NOAA", 16);
    engine->mode = 5;
    Show();
    EXPECT_EQ(view->m_statusText, "Weather NOAA"); // trimmed, double blanks collapsed
    view->UpdateStatusDisplay(engine.get(), dev.get(), channelA, nullptr);
    EXPECT_EQ(view->m_statusText, "Tower");
    view->UpdateStatusDisplay(engine.get(), dev.get(), channelA, user);
    EXPECT_EQ(view->m_statusText, "Dispatch");
    engine->mode = 2;
    Show();
    EXPECT_EQ(view->m_statusText, "Scanning...");
    rig->ViewType = 2;
    engine->mode = 3;
    Show();
    EXPECT_EQ(view->m_statusText, "Searching...");
}

TEST_F(RadioViewStatus, AManualRetuneDropsTheCaptionOfTheChannelTheScanStoppedOn) {
    std::memcpy(dev->current_vfo.info_text, "Tower           ", 16);
    engine->mode = 5;
    view->UpdateStatusDisplay(engine.get(), dev.get(), channelA, nullptr);
    ASSERT_EQ(view->m_statusText, "Tower");

    view->TuneFrequency(dev->current_vfo.frequency, 0); // taking over on the same frequency keeps it
    ASSERT_TRUE(view->m_vfoMode);
    Show();
    EXPECT_EQ(view->m_statusText, "Tower");

    view->TuneFrequency(dev->current_vfo.frequency + 25000, 0);
    EXPECT_STREQ(view->m_shownCaption.c_str(), "") << "during the hold-off";
    view->m_resumePending = 0;
    Show();
    EXPECT_EQ(view->m_statusText, "") << "after the hold-off";
    EXPECT_STREQ(view->m_shownCaption.c_str(), "");
}

TEST_F(RadioViewStatus, CaptionEditingKeepsTheCaptionUntilEscape) {
    view->SetCaptionText("  Coast  Guard   Ch 16 ", nullptr, 0);
    EXPECT_STREQ(view->m_captionLabel.GetCaption().c_str(), "Coast Guard Ch 16");
    EventArgs click{(long long)1, (long long)0, (long long)0, (long long)0};
    view->OnControlEvent(IDC_RV_CAPTION_EDIT, 8, click);
    EXPECT_EQ(view->m_captionFlag, 0xFF);
    view->SetCaptionText("Other", nullptr, 0);
    EXPECT_STREQ(view->m_captionLabel.GetCaption().c_str(), "Coast Guard Ch 16");
    view->m_captionEdit.SetText("A label longer than sixteen");
    EventArgs none;
    view->OnControlEvent(IDC_RV_CAPTION_EDIT, 2, none);
    EXPECT_EQ(view->m_captionFlag, 0);
    EXPECT_EQ(view->m_vfoText[0], "A label longer than sixteen");
    EXPECT_EQ(std::string(view->m_vfo[0].info_text, 16), "A label longer t");
}

class HoldingView : public CRadioView {
public:
    HoldingView() : CRadioView(IDD_RADIO_VIEW) {}
    void SetVfoHold(int vfo, BYTE hold) override {
        holds.push_back(std::to_string(vfo) + (hold ? "+" : "-"));
    }
    std::vector<std::string> holds;
};

TEST_F(RadioViewStatus, VfoButtonsToggleOneAtATimeAlsoFromCtrlF1ToF5) {
    const std::vector<ACCEL>* keys = AfxFindAccelerators(IDR_RADIO_CONTROL);
    ASSERT_NE(keys, nullptr);
    for (WORD i = 0; i < 5; ++i) {
        const bool found = std::any_of(keys->begin(), keys->end(), [&](const ACCEL& a) {
            return a.key == VK_F1 + i && a.fVirt == (FVIRTKEY | FCONTROL) && a.cmd == IDC_RV_VFO1 + i;
        });
        EXPECT_TRUE(found) << "Ctrl+F" << i + 1;
    }
    // The operator's clicks on the panel's own form: the buttons keep the state the handler gives
    // them, so a hold engages and a second click releases it.
    auto* model = new HoldingView;
    ASSERT_TRUE(model->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &host, 2));
    model->rig = rig;
    model->OnInitialUpdate();
    const auto checks = [&] {
        std::string shown;
        for (CButton& button : model->m_vfoButtons)
            shown += button.GetCheck() ? '1' : '0';
        return shown;
    };
    const std::pair<int, const char*> presses[] = {{3, "00100"}, {5, "00001"}, {5, "00000"}};
    for (const auto& [number, shown] : presses) {
        ClickAt(model->GetDlgItem(IDC_RV_VFO1 + number - 1)->GetWidget(), QPoint(6, 6));
        EXPECT_EQ(checks(), shown) << number;
    }
    model->SendMessage(WM_COMMAND, IDC_RV_VFO1 + 1, 0); // Ctrl+F2
    EXPECT_EQ(checks(), "01000");
    EXPECT_EQ(model->holds, (std::vector<std::string>{"3+", "5+", "5-", "2+"}));
    model->DestroyWindow();
}

// A right click stores the tuning the panel shows: the active VFO's while the window tunes, what
// the radio reported while the panel follows it, never a VFO record the panel does not show.
TEST_F(RadioViewStatus, RightClickStoresTheTuningShownLeftClickHolds) {
    std::vector<UINT> beeps;
    const MessageBeepHook previous = SetMessageBeepHook([&](UINT type) { beeps.push_back(type); });
    view->m_activeVfo = 0;
    view->m_vfoMode = 0xFF;
    view->m_vfo[0].frequency = 121500000;
    view->m_vfoText[0] = "Guard";
    view->UpdateButtons(&view->m_vfo[0], "Guard");
    // The operator's clicks on the buttons themselves: a plain button reports the press too.
    const auto button = [&](int number) { return view->GetDlgItem(IDC_RV_VFO1 + number - 1)->GetWidget(); };
    ClickAt(button(3), QPoint(4, 4), Qt::RightButton);
    EXPECT_EQ(ByValue(view->m_vfo[3].frequency), 121500000u);
    EXPECT_EQ(view->m_vfoText[3], "Guard");
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONINFORMATION});
    // Following the scan the panel shows the radio's report; VFO 0 keeps an older tuning.
    view->m_vfoMode = 0;
    scan_vfo_record reported = view->m_vfo[0];
    reported.frequency = 10000000;
    view->UpdateButtons(&reported, "Reported");
    ClickAt(button(2), QPoint(4, 4), Qt::RightButton);
    EXPECT_EQ(ByValue(view->m_vfo[2].frequency), 10000000u);
    EXPECT_EQ(view->m_vfoText[2], "Reported");
    EXPECT_DOUBLE_EQ(view->m_mainDisplay.GetValue(), 10.0);
    const DWORD before = ByValue(view->m_vfo[4].frequency);
    ClickAt(button(4), QPoint(4, 4));
    EXPECT_EQ(ByValue(view->m_vfo[4].frequency), before); // a left click holds, it does not copy
    SetMessageBeepHook(previous);
}

// A recorder that notes what the view asks of it.
class NotingRecorder : public CAudioRec {
public:
    NotingRecorder() : CAudioRec("SIM_AudioRecorder", "SIM") {}
    void Volume(double volume) override { volumes.push_back(volume); }
    int SetMode(int mode) override {
        modes.push_back(mode);
        m_mode = BYTE(mode);
        return 0;
    }
    std::vector<double> volumes;
    std::vector<int> modes;
};

class RadioViewRecorder : public RadioViewStatus {
protected:
    void SetUp() override {
        RadioViewStatus::SetUp();
        rig->audioLog = &recorder;
    }
    void TearDown() override {
        rig->audioLog = nullptr;
        RadioViewStatus::TearDown();
    }
    std::string Indicator() {
        return view->m_recorderIndicator.GetTextProperty(led_rectangle::kCaption).c_str();
    }
    NotingRecorder recorder;
};

TEST_F(RadioViewRecorder, IndicatorShowsTheRecordersRoleAndState) {
    ScopedVirtualClock time;
    time.clock.Advance(10000);
    recorder.m_role = 2;
    recorder.m_activityTick = GetTickCount();
    time.clock.Advance(1499);
    view->UpdateAudioState();
    EXPECT_EQ(Indicator(), "REC");
    time.clock.Advance(1);
    view->UpdateAudioState();
    EXPECT_EQ(Indicator(), "PAUSE");

    recorder.m_role = 1;
    struct Case {
        BYTE state;
        BYTE playback;
        const char* caption;
    };
    const Case cases[] = {{1, 0, "PAUSE"},   {2, 0, "SAD"}, {3, 0, "DSP"}, {4, 0, "MON"},
                          {4, 0xFF, "MUTE"}, {5, 0, "REC"}, {9, 0, "OFF"}};
    for (const Case& c : cases) {
        recorder.m_state = c.state;
        view->m_playback = c.playback;
        view->UpdateAudioState();
        EXPECT_EQ(Indicator(), c.caption) << int(c.state);
        EXPECT_TRUE(view->m_recorderIndicator.GetActive());
    }
}

TEST_F(RadioViewRecorder, LevelKnobIsClampedBeforeNarrowingAndAHeldKnobStays) {
    const std::pair<double, double> cases[] = {{250, 100}, {300, 100}, {42.7, 42}, {-5, 0}};
    EventArgs none;
    for (const auto& [position, level] : cases) {
        view->m_levelKnob.SetPositionNoEvent(position);
        view->OnControlEvent(IDC_RV_LEVEL_KNOB, 18, none);
        ASSERT_FALSE(recorder.volumes.empty());
        EXPECT_DOUBLE_EQ(recorder.volumes.back(), level) << position;
    }
    view->m_levelKnob.SetPositionNoEvent(10);
    view->OnControlEvent(IDC_RV_LEVEL_KNOB, 9, none); // pressed
    view->OnRecorderIndicator(&recorder, 9, 70);
    EXPECT_DOUBLE_EQ(view->m_levelKnob.GetPosition(), 10);
    view->OnControlEvent(IDC_RV_LEVEL_KNOB, 11, none); // released
    view->OnRecorderIndicator(&recorder, 9, 70);
    EXPECT_DOUBLE_EQ(view->m_levelKnob.GetPosition(), 70);
    view->OnRecorderIndicator(&recorder, 3, 20); // other indicators are the recorder's own
    EXPECT_DOUBLE_EQ(view->m_levelKnob.GetPosition(), 70);
}

TEST_F(RadioViewRecorder, PlaybackSwitchDrivesTheRecorderAndTheLook) {
    EventArgs none;
    recorder.m_mode = 1;
    view->m_playbackSwitch.SetActive(TRUE);
    view->OnControlEvent(IDC_RV_PLAYBACK_SWITCH, 2, none);
    EXPECT_EQ(recorder.modes, std::vector<int>{2});
    EXPECT_EQ(view->m_playback, 0xFF);
    EXPECT_STREQ(view->m_liveIndicator.GetTextProperty(led_rectangle::kCaption).c_str(), "PLAY");
    // Already playing back: nothing more is sent, the look is kept.
    view->OnControlEvent(IDC_RV_PLAYBACK_SWITCH, 2, none);
    EXPECT_EQ(recorder.modes, std::vector<int>{2});
    // The recorder going live puts the switch and the look back.
    recorder.m_mode = 1;
    view->UpdateStatusToggle(&recorder);
    EXPECT_EQ(view->m_playback, 0);
    EXPECT_FALSE(view->m_playbackSwitch.GetActive());
    EXPECT_STREQ(view->m_liveIndicator.GetTextProperty(led_rectangle::kCaption).c_str(), "LIVE");
}

TEST_F(RadioViewRecorder, PlayedBackChannelInfoShowsItsTextWithinTheField) {
    dal info{};
    const DWORD hz = 154000000;
    std::memcpy(info.bytes + 4, &hz, 4);
    std::memset(info.bytes + 53, 'T', 50); // a full text without its terminator
    info.bytes[103] = 'X';
    view->ShowChannelInfo(&recorder, &info, "");
    EXPECT_STRNE(view->m_captionLabel.GetCaption().c_str(), std::string(50, 'T').c_str()); // live: ignored
    view->m_playback = 0xFF;
    view->ShowChannelInfo(&recorder, &info, "");
    EXPECT_EQ(std::string(view->m_captionLabel.GetCaption().c_str()), std::string(50, 'T'));
    std::memset(info.bytes + 4, 0, 4);
    view->ShowChannelInfo(&recorder, &info, "");
    EXPECT_STREQ(view->m_captionLabel.GetCaption().c_str(), "");
}

TEST_F(RadioViewStatus, ThePanelScanningAndPaused) {
    dev->squelch_open = 1;
    dev->signal = 180;
    std::memcpy(dev->current_vfo.info_text, "Tower", 5);
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_RADIO_VIEW);
    ASSERT_NE(form, nullptr);
    view->GetWidget()->resize(AfxDialogTemplateSize(*form, view).cx, AfxDialogTemplateSize(*form, view).cy);
    const std::pair<BYTE, const char*> states[] = {{3, "radio_view_scanning"}, {7, "radio_view_paused"}};
    for (const auto& [mode, name] : states) {
        engine->mode = mode;
        Show();
        ProcessPendingEvents();
        ExpectScreenshot(view->GetWidget(), name);
    }
}

} // namespace
