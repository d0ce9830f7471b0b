// The mini status window: its frequency texts, lamps by scan mode, S-meter scale, VFO lamps,
// placement, system menu, volume knob and frame buttons; the quick tune control's steps; the
// ID display's texts and the decoder bars.
#include "radio/tests/panel_frame_fixture.h"

#include "dravik/id_format.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/controls.h"
#include "mfc/frame.h"
#include "mfc/resources.h"
#include "radio/decoder_bar.h"
#include "radio/mini_status.h"
#include "radio/quick_tune.h"
#include "shell/audio_rec.h"
#include "testing/ui/screenshot.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in for the audio recorder and keeps each volume it is handed, in order. The volume knob
// test binds it to the rig, reads the last entry after a knob event, and compares the list's
// length to show that other events send nothing.
class VolumeLog : public CAudioRec {
public:
    VolumeLog() : CAudioRec("SIM_AudioRecorder", "SIM") {}
    std::vector<double> volumes;
    void Volume(double volume) override { volumes.push_back(volume); }
};

class MiniStatusTest : public PanelFrameTest {
protected:
    // The menu command toggles the window, so it is sent only while the frame has none; sending it
    // to a frame with an open window would close that window. The result is null when the frame's
    // role is empty or is not a CMiniStatus, so callers assert on it.
    static CMiniStatus* OpenMini(CRadioFrame* frame) {
        if (!frame->MiniStatusRole()) frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
        return dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    }
    // Builds a new rig and frame for each call, so one test can compare several radios. A frame
    // that failed to open gives null here, and the caller's assertion stops the test before the
    // pointer is used.
    CMiniStatus* OpenMiniOn(DWORD capabilities, DWORD systemTypes = 0) {
        PanelFrame* frame = OpenFrame(MakeRig(capabilities, systemTypes));
        return frame ? OpenMini(frame) : nullptr;
    }
};

// The text is cut, not rounded: 7123456 Hz gives 7.1234 where rounding would give 7.1235, and
// 4294967295 gives 4294.9672. The HF setting counts only for an HF receiver without VHF/UHF: at 0
// the text is in kHz with three decimals, at 255 in MHz with six. A radio with both capabilities
// keeps the four-decimal MHz text even at 255.
TEST_F(MiniStatusTest, FrequencyTextFollowsTheReceiverKindAndTheHfSetting) {
    struct Case {
        DWORD capabilities;
        BYTE hfInMHz;
        DWORD hz;
        const char* text;
    };
    const Case cases[] = {
        {RADIO_CAP_VHF_UHF, 0, 145512500, "145.5125"},
        {RADIO_CAP_VHF_UHF | RADIO_CAP_HF, 255, 145512500, "145.5125"},
        {0, 0, 7123456, "7.1234"},
        {RADIO_CAP_HF, 0, 7123456, "7123.456"},
        {RADIO_CAP_HF, 255, 7123456, "7.123456"},
        {RADIO_CAP_VHF_UHF, 0, 4294967295u, "4294.9672"}, // unsigned all through
    };
    for (const Case& c : cases) {
        CMiniStatus* mini = OpenMiniOn(c.capabilities);
        ASSERT_NE(mini, nullptr);
        // The setting belongs to the radio view, not to the mini status window, so it is written
        // through the owner frame once the window is open and before a text is asked for.
        mini->owner->GetRadioView()->m_hfInMHz = c.hfInMHz;
        EXPECT_EQ(mini->Bar().FrequencyText(c.hz), c.text) << c.hz;
        mini->ShowFrequency(c.hz);
        // The display takes its number in the unit of the text: the same 7123456 Hz must read
        // 7123.456 in the kHz case and 7.123456 in the MHz case.
        EXPECT_DOUBLE_EQ(mini->Bar().m_frequency.GetValue(), std::atof(c.text)) << c.text;
        mini->DestroyWindow();
    }
}

// The radio view reaches its frame's mini status window through the window's role.
TEST_F(MiniStatusTest, TheRadioViewReachesTheWindowThroughItsRole) {
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF);
    ASSERT_NE(mini, nullptr);
    CRadioView* view = mini->owner->GetRadioView();
    ASSERT_NE(view, nullptr);
    view->ShowFrequency(162550000);
    EXPECT_DOUBLE_EQ(mini->Bar().m_frequency.GetValue(), 162.55);
    auto* role = dynamic_cast<CMiniStatusPane*>(mini->owner->MiniStatusRole());
    ASSERT_EQ(role, mini);
    // The audio level control may have no window on the form in use, so the level is sent and
    // compared only when it has one. The call goes through the pane role rather than the concrete
    // class, since that is the way in for the rest of the program.
    if (mini->Bar().m_audioLevel.m_hWnd) {
        role->ShowAudioLevel(40);
        EXPECT_DOUBLE_EQ(mini->Bar().m_audioLevel.GetValue(), 40);
    }
    mini->DestroyWindow();
}

// The lamps follow the scan mode; the frequency is the panel's alone (its ShowFrequency), so a
// status changes none: the window never shows a reading of its own beside the panel's.
TEST_F(MiniStatusTest, StatusLampsFollowTheScanModeAndLeaveThePanelsFrequency) {
    struct Case {
        BYTE mode;
        // The lamps expected after one status, as 0 or 1. Each row without -1 holds at least one
        // 0, so a mode that wrongly did nothing would fail on the lamp left lit beforehand.
        int scanning, hold, lockOut; // -1: left as it was
    };
    const Case cases[] = {
        {0, 0, 1, 0},     {7, 0, 1, 0},     {3, 1, 0, 0},     {12, 1, 0, 0},     {22, 1, 0, 0},
        {35, 1, 0, 0},    {5, 0, 0, 0},     {26, 0, 0, 0},    {6, 0, 0, 1},      {30, 0, 0, 1},
        {15, -1, -1, -1}, {19, -1, -1, -1}, {37, -1, -1, -1}, {200, -1, -1, -1},
    };
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF);
    ASSERT_NE(mini, nullptr);
    CMiniStatusBar& bar = mini->Bar();
    for (const Case& c : cases) {
        // A marked state that only the modes that change something overwrite.
        for (CiLedRectangleX* lamp : {&bar.m_scanning, &bar.m_hold, &bar.m_lockOutMode})
            lamp->SetActive(TRUE);
        // A reading the status could not produce: the device below carries 145512500 Hz, so an
        // update that wrote the frequency would replace 1.5 with 145.5125.
        bar.m_frequency.SetValue(1.5);
        scan_engine engine{};
        engine.mode = c.mode;
        device dev{};
        dev.current_vfo.frequency = 145512500;
        mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, 0);
        // For -1 the lamp must still be TRUE, the state it was given before the update; otherwise
        // it must equal the wanted value. Dropping the lighting step above would break the -1
        // rows, because there would be no known state to compare with.
        const auto expect = [](int wanted, BOOL actual) {
            return wanted < 0 ? actual == TRUE : actual == (wanted != 0);
        };
        EXPECT_TRUE(expect(c.scanning, bar.m_scanning.GetActive())) << int(c.mode);
        EXPECT_TRUE(expect(c.hold, bar.m_hold.GetActive())) << int(c.mode);
        EXPECT_TRUE(expect(c.lockOut, bar.m_lockOutMode.GetActive())) << int(c.mode);
        EXPECT_DOUBLE_EQ(bar.m_frequency.GetValue(), 1.5) << int(c.mode);
    }
}

// The window's scan lamps read the panel's, through a tuning hold-off too: the panel's refresh
// sets its lamps from the scan mode and ends early while the operator's tuning holds the VFO.
TEST_F(MiniStatusTest, TheScanLampsReadThePanelsThroughATuningHoldOff) {
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF);
    ASSERT_NE(mini, nullptr);
    CRadioView* view = mini->owner->GetRadioView();
    ASSERT_NE(view, nullptr);
    CMiniStatusBar& bar = mini->Bar();
    // Pairs the window's lamps with the panel's by position: index 0 is scanning, 1 is hold and 2
    // is lock-out. A change of order in m_statusLamps has to be followed here.
    const auto same = [&] {
        return bar.m_scanning.GetActive() == view->m_statusLamps[0].GetActive() &&
               bar.m_hold.GetActive() == view->m_statusLamps[1].GetActive() &&
               bar.m_lockOutMode.GetActive() == view->m_statusLamps[2].GetActive();
    };
    scan_engine engine{};
    device dev{};
    dev.current_vfo.frequency = 145512500;
    // Each mode lights a different lamp from the one before it: 7 hold, 3 scanning, 6 lock-out,
    // then 7 hold again. A window that stopped following would therefore differ at the next step.
    // The hold-off round starts on the 7 that ended the first round, so its mode 3 is the first
    // real change there.
    const BYTE modes[] = {7, 3, 6, 7};
    for (const bool holdOff : {false, true})
        for (const BYTE mode : modes) {
            SCOPED_TRACE(std::string(holdOff ? "hold-off, mode " : "mode ") + std::to_string(mode));
            // A nonzero value puts the view in the hold-off, where its refresh ends early. The
            // lamps must already have been passed on by then, or the window would keep those of
            // the previous mode. The value is set back to 0 after the loops, so the view is not
            // left holding off when the frame closes.
            view->m_resumePending = holdOff ? 0xFF : 0;
            engine.mode = mode;
            view->UpdateStatusDisplay(&engine, &dev, nullptr, nullptr);
            EXPECT_TRUE(same()) << "the window's SCAN " << bar.m_scanning.GetActive() << ", the panel's "
                                << view->m_statusLamps[0].GetActive();
        }
    view->m_resumePending = 0;
}

TEST_F(MiniStatusTest, SquelchRecorderAndIdFollowTheStatus) {
    // The system type 0x2 gives a form with the ID display, which the next assertion confirms. The
    // texts checked further down need that control to be bound.
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF, 0x2);
    ASSERT_NE(mini, nullptr);
    CMiniStatusBar& bar = mini->Bar();
    ASSERT_TRUE(bar.IsBound(IDC_MS_ID));
    scan_engine engine{};
    engine.mode = 0;
    engine.current_id.value = 1230;
    engine.current_id.system = 4;
    device dev{};
    dev.Type = 1;
    dev.current_vfo.id.value = 77;
    struct Case {
        // The inputs of one update. Squelch drives its own lamp; activities 2 and 4 light the
        // recorder lamp, while 0 and 3 leave it dark; type is the device type.
        BYTE squelch, activity, idHold, type;
        // The last field is about the device record, not a lamp: the update may write to the
        // record it is given. With the squelch closed the VFO's ID becomes 0 for type 1, but stays
        // 77 for types 38 and 105; with it open, type 1 keeps its ID.
        bool squelchLamp, recorderLamp, idCleared;
    };
    const Case cases[] = {
        {1, 2, 0, 1, true, true, false},
        {0, 4, 0, 1, false, true, true},
        {0, 3, 0, 38, false, false, false},
        {0, 0, 0, 105, false, false, false},
    };
    for (const Case& c : cases) {
        dev.squelch_open = c.squelch;
        dev.Type = c.type;
        // Put back for each case, because an earlier update may have zeroed it in this same record
        // and the next row would then seem to have cleared it.
        dev.current_vfo.id.value = 77;
        engine.id_hold = c.idHold;
        mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, c.activity);
        EXPECT_EQ(bar.m_squelch.GetActive() != FALSE, c.squelchLamp);
        EXPECT_EQ(bar.m_recorder.GetActive() != FALSE, c.recorderLamp);
        EXPECT_EQ(dev.current_vfo.id.value == 0, c.idCleared) << int(c.type);
    }
    EXPECT_STREQ(bar.m_id.GetText().c_str(), "      123.0");
    // While scanning the ID display is cleared; an ID hold leaves it as it was.
    engine.mode = 3;
    // The held case comes first on purpose. It must find the text that mode 0 left, and the update
    // without a hold then clears that text; in the other order the display would already be empty
    // and the hold would prove nothing.
    engine.id_hold = 1;
    mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, 0);
    EXPECT_STREQ(bar.m_id.GetText().c_str(), "      123.0");
    EXPECT_TRUE(bar.m_idHold.GetActive());
    engine.id_hold = 0;
    mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, 0);
    EXPECT_STREQ(bar.m_id.GetText().c_str(), "");
}

TEST_F(MiniStatusTest, TheFormFollowsTheRadioAndTheSearchLampOnlyOnTheTrunkingForm) {
    struct Case {
        DWORD capabilities, systemTypes;
        BYTE browseOnly;
        UINT form;
    };
    // System types outrank the receiver's capabilities: an HF radio with 0x40 gets the trunking
    // form, not the HF one. A browse-only rig with a trunking type gets the browse form, while the
    // capability alone chooses between HF and VHF when the types are 0.
    const Case cases[] = {{RADIO_CAP_HF, 0, 0, IDD_MINI_STATUS_HF},
                          {RADIO_CAP_VHF_UHF, 0, 0, IDD_MINI_STATUS_VHF},
                          {RADIO_CAP_HF, 0x40, 0, IDD_MINI_STATUS_TRUNKING},
                          {RADIO_CAP_VHF_UHF, 0x1000, 1, IDD_MINI_STATUS_TRUNKING_BROWSE}};
    for (const Case& c : cases) {
        Rig* rig = MakeRig(c.capabilities, c.systemTypes);
        rig->browseOnly = c.browseOnly;
        EXPECT_EQ(CMiniStatus::FormFor(rig), c.form);
    }
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF, 0x100);
    ASSERT_NE(mini, nullptr);
    CMiniStatusBar& bar = mini->Bar();
    EXPECT_EQ(bar.lockOutIndicator, 255);
    ASSERT_TRUE(bar.IsBound(IDC_MS_SEARCHING));
    // The search lamp is not a copy of the scanning or hold lamp. Modes 3 and 22 both light
    // scanning, yet only 22 lights this one; 0 and 7 both light hold, yet only 0 does. Lit and
    // dark modes are mixed, so a lamp stuck in either state fails.
    const std::pair<BYTE, int> modes[] = {{3, 0}, {22, 1}, {0, 1}, {8, 0}, {36, 1}, {17, 1}, {6, 0}, {7, 0}};
    for (auto [mode, lit] : modes) {
        scan_engine engine{};
        engine.mode = mode;
        device dev{};
        mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, 0);
        EXPECT_EQ(bar.m_searching.GetActive() != FALSE, lit != 0) << int(mode);
    }
}

// The ends of the scale move outwards to a multiple of ten, so the whole signal range stays on it:
// -127 goes down to -130, 7 goes up to 10, and values already on a ten, such as -120 and 0, stay.
TEST_F(MiniStatusTest, SMeterScaleIsTheSignalRangeInWholeTens) {
    struct Case {
        int16_t lowest, highest;
        double minimum, maximum;
    };
    const Case cases[] = {{-127, 0, -130, 0}, {-120, -13, -120, -10}, {-95, 7, -100, 10}};
    for (const Case& c : cases) {
        PanelFrame* frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF, 0, c.lowest, c.highest));
        ASSERT_NE(frame, nullptr);
        frame->GetRadioView()->m_signalMeter.DestroyWindow(); // the scale then comes from the radio
        CMiniStatus* mini = OpenMini(frame);
        ASSERT_NE(mini, nullptr);
        const CiAngularGaugeX& meter = mini->Bar().m_sMeter;
        using namespace angular_gauge;
        EXPECT_EQ(meter.GetDoubleProperty(kMinimum), c.minimum);
        EXPECT_EQ(meter.GetDoubleProperty(kMaximum), c.maximum);
        EXPECT_EQ(meter.GetLongProperty(kSectionCount), 5);
        // The inner section ends use the exact range, not the rounded one. For -120 to -13 they
        // lie at -120, -53, -33 and -13. Adding 1 to 3 to kSectionEnd1 relies on the four
        // properties being numbered in a row.
        EXPECT_EQ(meter.GetDoubleProperty(kSectionEnd1), c.lowest);
        EXPECT_EQ(meter.GetDoubleProperty(kSectionEnd1 + 1), c.highest - 40);
        EXPECT_EQ(meter.GetDoubleProperty(kSectionEnd1 + 2), c.highest - 20);
        EXPECT_EQ(meter.GetDoubleProperty(kSectionEnd1 + 3), c.highest);
        EXPECT_STREQ(meter.GetTextProperty(kCaption).c_str(), "S - dBm");
    }
}

TEST_F(MiniStatusTest, VfoLampsShowTheViewsActiveVfo) {
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF);
    ASSERT_NE(mini, nullptr);
    CMiniStatusBar& bar = mini->Bar();
    CRadioView* view = mini->owner->GetRadioView();
    struct Case {
        BYTE active;
        // The five lamps from left to right. The view counts its VFOs from 1, so 3 lights the
        // third lamp and 0 lights none; 6 lights the fifth, the same one as 5.
        std::vector<int> lit;
    };
    const Case cases[] = {
        {3, {0, 0, 1, 0, 0}}, {0, {0, 0, 0, 0, 0}}, {5, {0, 0, 0, 0, 1}}, {6, {0, 0, 0, 0, 1}}};
    for (const Case& c : cases) {
        view->m_activeVfo = c.active;
        // The tick is sent by hand so the lamps change at once and the test need not wait for the
        // real timer.
        mini->Bar().SendMessage(WM_TIMER, CMiniStatusBar::kVfoTimer, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bar.m_vfoLeds[i].GetActive() != FALSE, c.lit[i] != 0) << int(c.active) << " lamp " << i;
    }
    // The timer runs while the window is open.
    EXPECT_TRUE(bar.KillTimer(CMiniStatusBar::kVfoTimer));
}

// The command opens the window and, sent again, closes it. Opening takes the left and top from the
// profile and ignores the size; closing writes all of them back, the size included.
TEST_F(MiniStatusTest, CommandTogglesTheWindowAndItRemembersOnlyItsPlace) {
    PanelFrame* frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF));
    ASSERT_NE(frame, nullptr);
    CScanApp* scanApp = CScanApp::GetScanApp();
    const std::string section = "SIM_MiniStatusWindow";
    scanApp->WriteProfileInt(section.c_str(), "Left", 140);
    scanApp->WriteProfileInt(section.c_str(), "Top", 90);
    // A width the window would not have by itself. If the stored size were applied, the window
    // would come up 900 wide; closing replaces the entry with the real width.
    scanApp->WriteProfileInt(section.c_str(), "Width", 900);

    CMiniStatus* mini = OpenMini(frame);
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->Section(), section);
    EXPECT_EQ(scanApp->GetProfileIntA("SIM", "MiniStatus", 0), 1);
    CRect rect;
    mini->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 140);
    EXPECT_EQ(rect.top, 90);
    EXPECT_NE(rect.Width(), 900);
    CString caption;
    mini->GetWindowText(caption);
    EXPECT_STREQ(caption.c_str(), "SIM") << "titled by its radio, which does not run here";

    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    EXPECT_EQ(frame->MiniStatusRole(), nullptr);
    EXPECT_EQ(scanApp->GetProfileIntA(section.c_str(), "Width", 0), rect.Width());
    EXPECT_EQ(scanApp->GetProfileIntA(section.c_str(), "Left", 0), 140);
    EXPECT_EQ(scanApp->GetProfileIntA(section.c_str(), "Height", 0), rect.Height());

    ASSERT_NE(OpenMini(frame), nullptr);
    mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    mini->GetWindowRect(&rect);
    EXPECT_NE(rect.Width(), 900);
}

TEST_F(MiniStatusTest, SystemMenuSizeCommandsActivateTheFrameInstead) {
    PanelFrame* first = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF));
    ASSERT_NE(first, nullptr);
    CMiniStatus* mini = OpenMini(first);
    ASSERT_NE(mini, nullptr);
    PanelFrame* second = OpenFrame(MakeRig(RADIO_CAP_HF));
    ASSERT_NE(second, nullptr);
    for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
        // The other frame is brought forward before each command, so that finding the first one
        // active afterwards can only come from the command just sent.
        main->MDIActivate(second);
        ASSERT_EQ(main->MDIGetActive(), second);
        // The system uses the low four bits of a WM_SYSCOMMAND value itself, so a handler has to
        // mask them off before comparing. The added 0x2 makes a plain comparison with SC_MINIMIZE
        // miss. The window must also stay visible and not become an icon.
        mini->SendMessage(WM_SYSCOMMAND, command | 0x2, 0);
        EXPECT_EQ(main->MDIGetActive(), first) << std::hex << command;
        EXPECT_TRUE(mini->IsWindowVisible());
        EXPECT_FALSE(mini->IsIconic());
    }
}

TEST_F(MiniStatusTest, VolumeKnobCapsAtOneHundredBeforeNarrowing) {
    PanelFrame* frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF));
    ASSERT_NE(frame, nullptr);
    VolumeLog recorder;
    frame->m_pRig->BindAudioLog(frame, &recorder);
    CMiniStatus* mini = OpenMini(frame);
    ASSERT_NE(mini, nullptr);
    CiKnobX& knob = mini->Bar().m_volume;
    ASSERT_TRUE(mini->Bar().IsBound(IDC_MS_VOLUME));
    // The largest position tried is 300, so the knob's own limit is raised above it; the cap of
    // 100 is then the work of the bar and not of the control.
    knob.SetPositionMax(400);
    // 300 is the telling case: cut to a byte first it would become 44, a legal volume, so the cap
    // has to come before any narrowing. 100 itself passes unchanged.
    for (auto [position, volume] : {std::pair{40.0, 40.0}, {150.0, 100.0}, {300.0, 100.0}, {100.0, 100.0}}) {
        // The position is set silently and the event fired by hand, so the volume read back
        // belongs to this one event.
        knob.SetPositionNoEvent(position);
        Fire(mini->Bar(), IDC_MS_VOLUME, knob::kEventPositionChange);
        ASSERT_FALSE(recorder.volumes.empty());
        EXPECT_EQ(recorder.volumes.back(), volume) << position;
    }
    const std::size_t calls = recorder.volumes.size();
    Fire(mini->Bar(), IDC_MS_VOLUME, knob::kEventReset);
    Fire(mini->Bar(), IDC_MS_VOLUME, knob::kEventMouseUp);
    EXPECT_EQ(recorder.volumes.size(), calls);
    // The recorder is a local object and ends with the test body, before the fixture closes the
    // frame. The rig must let go of it first, or it would be left with a dangling pointer.
    frame->m_pRig->BindAudioLog(frame, nullptr);
}

TEST_F(MiniStatusTest, ButtonsAndLampsSendTheFrameItsCommands) {
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF, 0x2);
    ASSERT_NE(mini, nullptr);
    auto* frame = static_cast<PanelFrame*>(mini->owner);
    CMiniStatusBar& bar = mini->Bar();
    // Pairs of button and the command expected from it. They are equal except for 27032, which
    // sends 27039, so the button's number cannot simply be passed on as the command.
    const std::pair<UINT, UINT> buttons[] = {{27038, 27038}, {27037, 27037}, {27034, 27034},
                                             {27035, 27035}, {27031, 27031}, {27032, 27039}};
    for (auto [button, command] : buttons) {
        frame->commands.clear();
        auto* control = dynamic_cast<CButton*>(bar.GetDlgItem(int(button)));
        ASSERT_NE(control, nullptr) << button;
        control->Click();
        ProcessPendingEvents();
        ASSERT_EQ(frame->commands.size(), 1u) << button;
        EXPECT_EQ(LOWORD(frame->commands[0].first), command);
        // The sender differs by kind of control: a button's command carries the mini status
        // window's handle, while a lamp's, checked below, carries the bar's. A handler in the
        // frame that looks at the sender must allow for both.
        EXPECT_EQ(HWND(frame->commands[0].second), mini->m_hWnd);
    }
    const std::pair<UINT, UINT> lamps[] = {
        {IDC_MS_SCANNING, 27038}, {IDC_MS_HOLD, 27037}, {IDC_MS_RECORDER, 27036}};
    for (auto [lamp, command] : lamps) {
        frame->commands.clear();
        Fire(bar, lamp, led_rectangle::kEventClick);
        ASSERT_EQ(frame->commands.size(), 1u) << command;
        EXPECT_EQ(LOWORD(frame->commands[0].first), command);
        EXPECT_EQ(HWND(frame->commands[0].second), bar.m_hWnd);
    }
}

// Every frame button has its own three faces, the ID hold button's too: its first bitmap is not
// three on from the temporary lock-out's.
TEST_F(MiniStatusTest, EachFrameButtonHasItsOwnThreeFaces) {
    const UINT firsts[] = {IDB_MS_RESUME,        IDB_MS_PAUSE,   IDB_MS_LOCK_OUT,
                           IDB_MS_TEMP_LOCK_OUT, IDB_MS_ID_HOLD, IDB_MS_STORE_ID};
    std::vector<QImage> ups;
    // The three bitmaps of a button have consecutive numbers from its first one, and all must
    // exist. Pictures are compared for the first of each three only; comparing it with those
    // already collected covers every pair of buttons.
    for (UINT first : firsts) {
        for (UINT variant = 0; variant < 3; ++variant)
            ASSERT_NE(AfxFindBitmap(first + variant), nullptr) << first + variant;
        const QImage up = AfxFindBitmap(first)->toImage();
        for (const QImage& other : ups)
            EXPECT_NE(up, other) << first << " looks like another button";
        ups.push_back(up);
    }
}

TEST_F(MiniStatusTest, MiniStatusWindowAsTheOperatorSeesIt) {
    // The status is chosen to light much of the form: mode 0 lights hold, the open squelch and
    // activity 2 light their lamps, and 0x1A5 of system 5 shows as D-645.
    CMiniStatus* mini = OpenMiniOn(RADIO_CAP_VHF_UHF, 0x2);
    ASSERT_NE(mini, nullptr);
    scan_engine engine{};
    engine.mode = 0;
    engine.current_id.value = 0x1A5;
    engine.current_id.system = 5;
    device dev{};
    dev.squelch_open = 1;
    dev.signal = 180;
    dev.current_vfo.frequency = 462562500;
    mini->UpdateStatus("", &engine, &dev, mini->owner->m_pRig, 2);
    // The frequency comes as the panel shows it.
    mini->owner->GetRadioView()->ShowFrequency(dev.current_vfo.frequency);
    mini->owner->GetRadioView()->m_activeVfo = 2;
    // Called directly so that the picture shows VFO 2 without depending on when the timer last
    // ticked.
    mini->Bar().RefreshVfoLeds();
    ExpectScreenshot(mini->GetWidget(), "mini_status");
}

// ---- Quick tune ----

class StepTarget : public CWnd {
public:
    // The step messages in order of arrival: first the step size, then the flags with the
    // control's number in the high word.
    std::vector<std::pair<WPARAM, LPARAM>> steps;
    // A real window is needed because the control sends its steps as window messages. The check is
    // an EXPECT because the fatal ASSERT macros return from the function, which a constructor does
    // not allow.
    StepTarget() { EXPECT_TRUE(CreateEx(0, "Steps", "", WS_POPUP, CRect(0, 0, 300, 40), nullptr, 0)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RADIO_STEP) steps.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class QuickTuneTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // Eight columns across 128 pixels make each cell 16 wide, so a press at x falls in cell x
        // / 16; the positions in the tests below are written on that basis.
        ASSERT_TRUE(tune.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 128, 16), &target, IDC_MS_QUICK_TUNE));
        tune.SetRowCount(1);
        tune.SetColumnCount(8);
    }
    void Press(UINT message, UINT keys, int x) { tune.SendMessage(message, keys, MAKELPARAM(x, 4)); }
    // Declared before the control it is the parent of. Members are destroyed in reverse order, so
    // the control goes while its parent still exists.
    StepTarget target;
    CQuickTune tune;
};

TEST_F(QuickTuneTest, PressSendsTheCellsStepWithDirectionShiftAndId) {
    struct Case {
        BYTE kind;
        UINT message, keys;
        int x;
        DWORD step;
        LPARAM flags;
    };
    // The low word of the flags holds two marks: 0xFF00 for the left button and nothing for the
    // right, and 0x00FF when Shift is down. A left press with Shift therefore gives 0xFFFF, and a
    // right press without it 0.
    const LPARAM id = LPARAM(IDC_MS_QUICK_TUNE) << 16;
    // For kind 4 the step falls tenfold per cell, from 1000000000 in cell 0. A press at 3 * 16 + 5
    // = 53 is in cell 3 and sends 1000000. The position 260 counts modulo 256, which is 4 and so
    // cell 0. Double clicks act as presses, or every second quick click would be lost.
    const Case cases[] = {
        {4, WM_LBUTTONDOWN, 0, 3 * 16 + 5, 1000000, id | 0xFF00},
        {4, WM_LBUTTONDOWN, MK_SHIFT, 3 * 16 + 5, 1000000, id | 0xFFFF},
        {3, WM_RBUTTONDOWN, 0, 7 * 16 + 1, 1, id},
        {6, WM_RBUTTONDBLCLK, MK_SHIFT, 0, 10000000, id | 0xFF},
        {4, WM_LBUTTONDBLCLK, 0, 260, 1000000000, id | 0xFF00}, // 260 wraps to cell 0
        {9, WM_LBUTTONDOWN, 0, 16, 100000000, id | 0xFF00},     // an unknown kind uses the default table
    };
    for (const Case& c : cases) {
        tune.Setup(&target, c.kind);
        target.steps.clear();
        Press(c.message, c.keys, c.x);
        ASSERT_EQ(target.steps.size(), 1u) << c.x;
        EXPECT_EQ(target.steps[0].first, WPARAM(c.step)) << c.x;
        EXPECT_EQ(target.steps[0].second, c.flags) << c.x;
        EXPECT_EQ(tune.GetColor(), CQuickTune::kPressedColor);
        // The release ends the repetition started by the press, so a late tick cannot add a step
        // to the next case, which expects exactly one.
        Press(WM_LBUTTONUP, 0, c.x);
    }
}

TEST_F(QuickTuneTest, HeldButtonRepeatsOnEveryTickUntilReleasedOrLeft) {
    tune.Setup(&target, 4);
    Press(WM_LBUTTONDOWN, 0, 2 * 16);
    tune.SendMessage(WM_TIMER, CQuickTune::kRepeatTimer, 0);
    tune.SendMessage(WM_TIMER, CQuickTune::kRepeatTimer, 0);
    tune.SendMessage(WM_TIMER, 5, 0); // another timer sends nothing
    // One step from the press itself and one from each of the two repeat ticks. All three carry
    // 10000000, the step of cell 2.
    ASSERT_EQ(target.steps.size(), 3u);
    for (const auto& step : target.steps)
        EXPECT_EQ(step.first, WPARAM(10000000));
    EXPECT_TRUE(tune.GetIndicatorActive(0, 2));

    // The left button was pressed but the right one is released: either release ends the
    // repetition. KillTimer then returns FALSE because no timer is left to stop.
    Press(WM_RBUTTONUP, 0, 2 * 16);
    EXPECT_FALSE(tune.KillTimer(CQuickTune::kRepeatTimer)) << "released: the repetition stopped";
    EXPECT_FALSE(tune.GetIndicatorActive(0, 2));
    EXPECT_EQ(tune.GetColor(), CQuickTune::kIdleColor);

    // Leaving the control stops it as well.
    Press(WM_RBUTTONDOWN, 0, 5 * 16);
    // 130 / 16 is 8, one past the last cell. The move counts as leaving, so the cell goes dark and
    // the timer ends without a release.
    tune.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 4));
    EXPECT_FALSE(tune.KillTimer(CQuickTune::kRepeatTimer));
    EXPECT_FALSE(tune.GetIndicatorActive(0, 5));
}

TEST_F(QuickTuneTest, HoverLightsWithoutSendingAndPointsOffTheCellsDoNothing) {
    tune.Setup(&target, 4);
    tune.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4 * 16 + 3, 4));
    EXPECT_TRUE(tune.GetIndicatorActive(0, 4));
    EXPECT_EQ(tune.current, 4);
    // A press past the last cell neither sends a step nor starts the timer; otherwise the ticks
    // would go on repeating a step that has no cell.
    Press(WM_LBUTTONDOWN, 0, 130); // cell 8: nothing
    EXPECT_TRUE(target.steps.empty());
    EXPECT_FALSE(tune.KillTimer(CQuickTune::kRepeatTimer));
    // Without a target the control lights and repeats but sends nothing.
    tune.Setup(nullptr, 4);
    Press(WM_LBUTTONDOWN, 0, 16);
    tune.SendMessage(WM_TIMER, CQuickTune::kRepeatTimer, 0);
    EXPECT_TRUE(target.steps.empty());
    EXPECT_TRUE(tune.GetIndicatorActive(0, 1));
}

// ---- ID display ----

TEST(IdDisplay, ShowsEveryKindOfId) {
    struct Case {
        BYTE kind;
        uint32_t value;
        // For kind 1 the size code decides how the other three are masked and split. With size 1
        // the values 9, 200 and 6 keep 3, 7 and 2 bits, giving 1, 072 and 2, shown as 1072-2. With
        // size 2 the values 3, 5 and 9 give 3, 05 and 01, shown as 305-01.
        BYTE block, fleet, subfleet, size, extra;
        // The width available. The text 1-10-023 [05] with its leading space is 14 characters
        // long, so it fits in 14 columns; at 12 the bracketed part is left out whole rather than
        // cut.
        long columns;
        const char* text;
    };
    // Kind 4 counts tenths, so 1230 is 123.0. Kind 5 is octal: 0x1A5 is 645. Kind 3 splits 0x2A17
    // into bit 13, the next five bits and the low eight: 1, 10 and 23. Kind 11 splits 0x2ABCD into
    // 2 and 0xABCD, which is 43981. A kind without a text gives an empty string, as a null record
    // does.
    const Case cases[] = {
        {4, 1230, 0, 0, 0, 0, 0, 16, "      123.0"},
        {5, 0x1A5, 0, 0, 0, 0, 0, 16, "      D-645"},
        {3, 0x2A17, 0, 0, 0, 0, 5, 14, " 1-10-023 [05]"},
        {3, 0x2A17, 0, 0, 0, 0, 0, 16, " 1-10-023 [--]"},
        {3, 0x2A17, 0, 0, 0, 0, 5, 12, " 1-10-023"},
        {2, 8191, 0, 0, 0, 0, 0, 16, " FAIL-SOFT "},
        {1, 8191, 0, 0, 0, 15, 0, 16, " FAIL-SOFT "},
        {1, 0, 9, 200, 6, 1, 0, 16, "     1072-2"},
        {1, 0, 3, 5, 9, 2, 0, 16, "     305-01"},
        {1, 8191, 0, 0, 0, 200, 0, 16, " FAIL-SOFT "}, // a size code above 15 reads as Type II
        {7, 1234, 0, 0, 0, 0, 0, 16, ""},
        {20, 1234, 0, 0, 0, 0, 0, 16, ""},
        {0, 1234, 0, 0, 0, 0, 0, 16, ""},
        {12, 1234, 0, 0, 0, 0, 0, 16, ""},
        {11, 0x2ABCD, 0, 0, 0, 0, 0x1F, 16, "2-43981 [1f]"},
    };
    for (const Case& c : cases) {
        scan_id_record id{};
        id.value = c.value;
        id.part1 = c.block;
        id.part2 = c.fleet;
        id.part3 = c.subfleet;
        id.parts_valid = c.size;
        id.system = c.kind;
        id.reserved = c.extra;
        EXPECT_EQ(CIDDisplay::IdText(&id, c.columns), c.text) << int(c.kind) << " " << c.value;
    }
    EXPECT_EQ(CIDDisplay::IdText(nullptr, 16), "");
}

TEST(IdDisplay, StylesChooseMotorolaAndEdacsTexts) {
    struct Case {
        BYTE kind;
        int motorola, edacs;
        uint32_t value;
        const char* text;
    };
    // The Motorola styles turn 0x1230 into hex without its last digit (123), into 800000 plus that
    // value (0x123 is 291, so 800291), or into plain decimal (4656). The EDACS styles show 0x2AB
    // as hex, as 5.053 because 683 is 5 * 128 + 5 * 8 + 3, or as decimal.
    const Case cases[] = {
        {2, 1, 0, 0x1230, "123"}, {2, 2, 0, 0x1230, "800291"},     {2, 0, 0, 0x1230, "4656"},
        {6, 0, 1, 0x2AB, "2AB"},  {8, 0, 2, 0x2AB, "   5.053   "}, {6, 0, 0, 683, "        683"},
    };
    // The arguments 255 and 85 ask for the current style without changing it. The styles outlive
    // one call and apply to every text formed later, so they are kept here and put back at the end
    // for the tests that follow.
    const int motorola = format_motorola_style(255), edacs = format_edacs_style(85);
    for (const Case& c : cases) {
        format_motorola_style(c.motorola);
        format_edacs_style(c.edacs);
        scan_id_record id{};
        id.value = c.value;
        id.system = c.kind;
        EXPECT_EQ(CIDDisplay::IdText(&id, 16), c.text) << int(c.kind) << " " << c.value;
        EXPECT_EQ(format_motorola_style(255), c.motorola) << "asking leaves the style";
        EXPECT_EQ(format_edacs_style(85), c.edacs);
    }
    format_motorola_style(motorola);
    format_edacs_style(edacs);
}

// ---- Decoder bars ----

class DecoderBarTest : public PanelFrameTest {
protected:
    // A frame whose rig has a tone reader of `type`, with the bar the frame makes.
    CToneBar* OpenBar(BYTE type, CAudioLog* recorder = nullptr) {
        // The decoder goes into the rig before the frame opens and the bar is made last, since it
        // needs the frame. Null comes back when the program has no reader of this type, when the
        // frame fails to open, or when the bar made is not a CToneBar. Passing a recorder selects
        // the wave form of the bar.
        Rig* rig = MakeRig(RADIO_CAP_VHF_UHF, 0x2);
        rig->toneReader = Decoder::CreateDecoder(type); // the rig owns it
        if (!rig->toneReader) return nullptr;
        rig->toneReader->modelName = "Tone Reader";
        frame = OpenFrame(rig);
        if (!frame) return nullptr;
        const UINT id = recorder ? IDD_WAVE_TONE_BAR : IDD_TONE_BAR;
        bar.reset(dynamic_cast<CToneBar*>(CreateDecoderBar(*frame, id, 0x50402830, recorder)));
        return bar.get();
    }
    void TearDown() override {
        // The bar's window is closed before the object is deleted, and both before the base class
        // takes down the frame it sits in. The pointer may be null already, as some tests release
        // the bar themselves.
        if (bar) bar->DestroyWindow();
        bar.reset();
        PanelFrameTest::TearDown();
    }
    PanelFrame* frame = nullptr;
    std::unique_ptr<CToneBar> bar;
};

TEST_F(DecoderBarTest, KindLampIsCaptionedByTheIdsKind) {
    CToneBar* tone = OpenBar(12);
    ASSERT_NE(tone, nullptr);
    EXPECT_STREQ(tone->m_name.GetCaption().c_str(), "Tone Reader");
    // A kind of -1 stands for a null record. The lamp is lit exactly when there is a caption, so
    // an unknown kind leaves it both blank and dark.
    const std::pair<int, const char*> cases[] = {{1, "MOT"},  {2, "MOT"}, {3, "LTR"}, {4, "PL"}, {5, "DPL"},
                                                 {11, "PPT"}, {6, ""},    {0, ""},    {-1, ""}};
    for (auto [kind, caption] : cases) {
        scan_id_record id{};
        id.system = BYTE(kind);
        tone->ShowIdValue(kind < 0 ? nullptr : &id);
        EXPECT_STREQ(tone->m_kindLamp.GetTextProperty(led_rectangle::kCaption).c_str(), caption) << kind;
        EXPECT_EQ(tone->m_kindLamp.GetActive() != FALSE, *caption != '\0') << kind;
    }
}

TEST_F(DecoderBarTest, ScanModeDecidesWhetherTheEnginesIdIsShown) {
    CToneBar* tone = OpenBar(12);
    ASSERT_NE(tone, nullptr);
    scan_engine engine{};
    engine.current_id.value = 1230;
    engine.current_id.system = 4;
    device dev{};
    dev.squelch_open = 1;
    struct Case {
        BYTE mode, squelch;
        const char* text;
        bool lamp;
    };
    // Modes 3 and 12 blank the ID even with the squelch open. In mode 0 with the squelch closed
    // the text stays but the lamp is dark, so the lamp needs both an ID and an open squelch. Each
    // blank row follows one with a text, which shows that the display really was cleared.
    const Case cases[] = {{7, 1, "      123.0", true},
                          {3, 1, "", false},
                          {0, 0, "      123.0", false},
                          {30, 1, "      123.0", true},
                          {12, 1, "", false}};
    for (const Case& c : cases) {
        engine.mode = c.mode;
        dev.squelch_open = c.squelch;
        tone->UpdateFromStatus(&engine, &dev);
        EXPECT_STREQ(tone->m_id.GetText().c_str(), c.text) << int(c.mode);
        EXPECT_EQ(tone->m_kindLamp.GetActive() != FALSE, c.lamp) << int(c.mode);
    }
}

TEST_F(DecoderBarTest, DecoderTextKeepsItsLastSixteenCharactersAndReadsNoFurther) {
    CToneBar* tone = OpenBar(12);
    ASSERT_NE(tone, nullptr);
    ASSERT_TRUE(tone->m_text.m_hWnd);
    struct Record {
        scan_dtmf_record record{};
        uint64_t guard = 0x2121212121212121; // '!' after an unterminated text
    };
    auto add = [&](const char* text, std::size_t length) {
        Record r;
        std::memcpy(r.record.digits, text, length);
        tone->AddDecoderText(&r.record);
    };
    add("1234", 5);
    EXPECT_STREQ(tone->m_text.GetCaption().c_str(), "1234");
    // With the earlier 1234 this makes 20 characters, so the oldest four drop out. The 16 copied
    // here leave no room for a terminator; reading on as if there were one would bring in the
    // guard's characters.
    add("ABCDEFGHIJKLMNOP", 16); // 20 characters in all, no terminator
    EXPECT_STREQ(tone->m_text.GetCaption().c_str(), "ABCDEFGHIJKLMNOP");

    // The radio view hands its digits over through the bar's role.
    auto* role = dynamic_cast<CDecoderBarPane*>(static_cast<CWnd*>(tone));
    ASSERT_NE(role, nullptr);
    scan_dtmf_record digits{};
    std::memcpy(digits.digits, "99", 3);
    role->AddDecoderText(&digits);
    EXPECT_EQ(std::string(tone->m_text.GetCaption().c_str()).substr(tone->m_text.GetCaption().size() - 2),
              "99");
}

TEST_F(DecoderBarTest, ReadersWithoutDigitsLoseTheTextLabel) {
    for (BYTE type : {25, 72, 73}) {
        CToneBar* tone = OpenBar(type);
        if (!tone) continue; // not a tone reader in this program
        EXPECT_FALSE(tone->m_text.m_hWnd) << int(type);
        bar->DestroyWindow();
        bar.reset();
    }
}

TEST_F(DecoderBarTest, WaveToneBarReportsCodesOnlyForALocalOpenToneEngine) {
    CAudioRec recorder("SIM_AudioRecorder", "SIM");
    CToneBar* tone = OpenBar(72, &recorder);
    ASSERT_NE(tone, nullptr);
    auto* wave = dynamic_cast<CWaveToneBar*>(tone);
    ASSERT_NE(wave, nullptr);
    Rig* rig = frame->m_pRig;
    // The record is filled with 0xEE first, so a result of 0xEEEEEEEE means ReportCode wrote
    // nothing there. The window handle is read from byte 20 with memcpy, which needs no alignment;
    // the offset must match the record's layout.
    const auto report = [&] {
        scan_vfo_record record{};
        std::memset(&record, 0xEE, sizeof record);
        wave->ReportCode(&record);
        uint32_t window = 0;
        std::memcpy(&window, reinterpret_cast<BYTE*>(&record) + 20, sizeof window);
        return window;
    };
    EXPECT_EQ(report(), 0xEEEEEEEEu) << "no tone engine: nothing sent";
    EXPECT_FALSE(wave->IsBelowFrequencyLimit()) << "no engine status";
    EXPECT_FALSE(wave->GetChannelData().has_value());

    // A tone engine open for the frame: the snapshot learns it at the bar's next tick.
    rig->device = 0x7F01;
    rig->toneDevice = 0x7F02;
    rig->activeWindow = frame;
    EXPECT_EQ(report(), 0xEEEEEEEEu) << "the operations read only the snapshot";
    wave->SendMessage(WM_TIMER, CDecoderBar::kTimer, 0);
    EXPECT_EQ(report(), uint32_t(wave->m_hWnd));
    rig->remoteKind = 1;
    wave->SendMessage(WM_TIMER, CDecoderBar::kTimer, 0);
    EXPECT_EQ(report(), 0xEEEEEEEEu) << "a remote rig's tone device is not this window's";
    rig->remoteKind = 0;
    rig->device = 0;
    rig->toneDevice = 0;
    rig->activeWindow = nullptr;

    // The low byte of the first parameter is the kind, so 0x1204 gives 4 and the 0x12 above it
    // must not leak in; the second parameter is the value.
    wave->SendMessage(WM_SCAN_DECODE, 0x1204, 1230);
    EXPECT_EQ(wave->m_lastValue, 1230u);
    EXPECT_EQ(wave->m_lastKind, 4);
    // The bar lets go of the recorder, which ends with this test.
    bar->DestroyWindow();
    bar.reset();
}

TEST_F(DecoderBarTest, AFloatingBarsFrameIsTitledAfterTheToneReaderUnlessItHasATitle) {
    CToneBar* tone = OpenBar(12);
    ASSERT_NE(tone, nullptr);
    struct Case {
        const char* floatingTitle; // null: docked in the radio frame
        const char* shown;
    };
    const Case cases[] = {{"", "Tone Reader"}, {"Decoder", "Decoder"}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        CString frameTitle;
        frame->GetWindowText(frameTitle);
        auto* floating = c.floatingTitle ? new CMiniFrameWnd : nullptr; // deletes itself when destroyed
        if (floating) {
            ASSERT_TRUE(floating->Create(nullptr, c.floatingTitle, WS_POPUP | WS_CAPTION,
                                         CRect(0, 0, 300, 40), frame));
            tone->SetParent(floating);
        }
        // The title is set on the bar's tick, which is sent by hand after the bar has been moved
        // to its new parent. An empty title takes the reader's name, while Decoder stays as it is.
        tone->SendMessage(WM_TIMER, CDecoderBar::kTimer, 0);
        CString title;
        if (floating) {
            floating->GetWindowText(title);
            EXPECT_STREQ(title.c_str(), c.shown) << c.floatingTitle;
            // The bar goes back to the radio frame before the floating one is destroyed, since
            // destroying a window destroys its children and would take the bar's window with it.
            tone->SetParent(frame);
            floating->DestroyWindow();
        } else {
            frame->GetWindowText(title);
            EXPECT_EQ(title, frameTitle) << "a docked bar leaves its frame's title alone";
        }
    }
}

TEST_F(DecoderBarTest, StaticTextIsDrawnInTheTablesTextColourAndOtherControlsKeepTheirs) {
    CToneBar* tone = OpenBar(12);
    ASSERT_NE(tone, nullptr);
    CScanColors* colors = CScanColors::Get();
    ASSERT_NE(colors, nullptr);
    // The colour table is shared by the whole program, so entry 17 is kept here and written back
    // at the end.
    const COLORREF kept = colors->GetColor(17);
    colors->SetColor(17, RGB(0x12, 0x34, 0x56)); // not a default colour, so the rule shows
    CStatic label;
    CEdit edit;
    ASSERT_TRUE(label.Create("CTCSS", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 14), tone, IDC_STATIC));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(70, 0, 130, 14), tone, 27999));
    // Read before anything is painted, so the later comparison shows that painting inside the bar
    // left the edit control's own colour in place.
    const QColor editText = edit.GetWidget()->palette().color(QPalette::Text);
    label.GetWidget()->grab(); // the bar picks the colours as the controls paint
    edit.GetWidget()->grab();
    EXPECT_EQ(label.GetWidget()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(edit.GetWidget()->palette().color(QPalette::Text), editText);
    colors->SetColor(17, kept);
}

} // namespace
